/*
 * Attaches an ofBaseApp's handlers to the core events, or detaches them, at application priority.
 * One helper drives both directions from the same sixteen event-handler pairs, so a removal always
 * undoes exactly what the addition registered.
 */
#include "AppListeners.h"

#include "ofBaseApp.h"
#include "ofEvents.h"

namespace {

// Adding and removing share this function so both get the same object, method and priority; a
// removal passing any other priority would not match the registered listener.
template <class Args, class Method>
void listen(ofEvent<Args>& event, ofBaseApp* app, Method method, bool add) {
    if (add) ofAddListener(event, app, method, OF_EVENT_ORDER_APP);
    else ofRemoveListener(event, app, method, OF_EVENT_ORDER_APP);
}

void appListeners(ofBaseApp* app, bool add) {
    ofCoreEvents& e = ofEvents();
    using A = ofBaseApp;
    // The casts pick the overload that takes the event's argument type, since each handler name
    // here names more than one member function and a bare &A::setup would be ambiguous.
    listen(e.setup, app, static_cast<void (A::*)(ofEventArgs&)>(&A::setup), add);
    listen(e.update, app, static_cast<void (A::*)(ofEventArgs&)>(&A::update), add);
    listen(e.draw, app, static_cast<void (A::*)(ofEventArgs&)>(&A::draw), add);
    listen(e.exit, app, static_cast<void (A::*)(ofEventArgs&)>(&A::exit), add);
    listen(e.windowResized, app, static_cast<void (A::*)(ofResizeEventArgs&)>(&A::windowResized), add);
    listen(e.keyPressed, app, static_cast<void (A::*)(ofKeyEventArgs&)>(&A::keyPressed), add);
    listen(e.keyReleased, app, static_cast<void (A::*)(ofKeyEventArgs&)>(&A::keyReleased), add);
    listen(e.mouseMoved, app, static_cast<void (A::*)(ofMouseEventArgs&)>(&A::mouseMoved), add);
    listen(e.mouseDragged, app, static_cast<void (A::*)(ofMouseEventArgs&)>(&A::mouseDragged), add);
    listen(e.mousePressed, app, static_cast<void (A::*)(ofMouseEventArgs&)>(&A::mousePressed), add);
    listen(e.mouseReleased, app, static_cast<void (A::*)(ofMouseEventArgs&)>(&A::mouseReleased), add);
    listen(e.mouseScrolled, app, static_cast<void (A::*)(ofMouseEventArgs&)>(&A::mouseScrolled), add);
    listen(e.mouseEntered, app, static_cast<void (A::*)(ofMouseEventArgs&)>(&A::mouseEntered), add);
    listen(e.mouseExited, app, static_cast<void (A::*)(ofMouseEventArgs&)>(&A::mouseExited), add);
    // The handler names differ from the event names here: dragged for file drops and
    // messageReceived for messages.
    listen(e.fileDragEvent, app, static_cast<void (A::*)(ofDragInfo&)>(&A::dragged), add);
    listen(e.messageEvent, app, static_cast<void (A::*)(ofMessage&)>(&A::messageReceived), add);
}

}  // namespace

namespace of::kit {

void addAppListeners(ofBaseApp* app) { appListeners(app, true); }
void removeAppListeners(ofBaseApp* app) { appListeners(app, false); }

}  // namespace of::kit
