#pragma once
// The application object on the kit's events: each of ofBaseApp's handlers
// listens at OF_EVENT_ORDER_APP. Main thread.

class ofBaseApp;

namespace of::kit {

void addAppListeners(ofBaseApp* app);
void removeAppListeners(ofBaseApp* app);

}  // namespace of::kit
