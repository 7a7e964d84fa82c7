#pragma once
// The receiver the benchmarks and the soak count frames with: it links as
// soon as the node appears in the registry (recording when) and keeps
// nothing per frame, so it neither copies nor allocates in the loop.

#include "PipeWireReceiver.h"

namespace bench {

using testsupport::PipeWireReceiver;

inline const PipeWireReceiver::Options kCounting{.accepted = std::nullopt,
                                                 .keep = PipeWireReceiver::Keep::Count,
                                                 .dontReconnect = false,
                                                 .linkWhenListed = true,
                                                 .name = "bench-counter"};

}  // namespace bench
