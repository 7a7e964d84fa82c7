#pragma once
// The one close request of the kit's window. The close button, Escape,
// ofRequestClose() and the termination signals all set one async-signal-safe
// flag; the main loop looks at it between frames.

namespace of::kit {

// Any thread or a signal handler.
void requestClose();
// Main thread.
bool closeRequested();
void clearCloseRequest();

// SIGTERM, SIGQUIT, SIGINT, SIGHUP and SIGABRT become close requests until
// restoreSignalHandlers() puts the previous dispositions back. Main thread.
void installSignalHandlers();
void restoreSignalHandlers();

}  // namespace of::kit
