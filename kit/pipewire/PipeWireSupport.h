#pragma once
// What every PipeWire connection of the program shares: one pw_init, with
// PipeWire's own log replaced by one that drops everything, so that nothing
// PipeWire says reaches the console.

namespace of::kit {

// Any thread; the first call blocks while PipeWire loads its support
// libraries, later calls return at once.
void initPipeWireOnce();

}  // namespace of::kit
