// The kit releases the font library when it shuts down; test programs that
// never run the kit's loop do the same at their end, so leak checks stay clean.

#include <gtest/gtest.h>

#include "ofTrueTypeFont.h"

namespace {

class FontShutdown : public ::testing::Environment {
public:
    void TearDown() override { ofTrueTypeShutdown(); }
};

[[maybe_unused]] ::testing::Environment* const fontShutdown =
    ::testing::AddGlobalTestEnvironment(new FontShutdown);

}  // namespace
