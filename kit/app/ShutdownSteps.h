#pragma once
// The kit's modules close their libraries here, each by a step it registers
// itself, so the runner needs to know none of them. ofRunApp runs the steps
// once the application object is destroyed, before the window closes.

namespace of::kit {

// The order in which the libraries close, first to last.
enum class ShutdownStage { SoundLibrary, FontLibrary };

// Adds a step to its stage. A step registered again stays where it was and
// runs once. Steps stay registered and run at the end of every ofRunApp, so a
// module registers when it first opens its library and need not again.
// Main thread.
void addShutdownStep(ShutdownStage stage, void (*step)());

// Runs every step, stage by stage, in the order of registration within a
// stage. Main thread.
void runShutdownSteps();

}  // namespace of::kit
