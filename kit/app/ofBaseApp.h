#pragma once
// The application base: virtual handlers that do nothing, and the adapters
// through which the kit's core events reach them.

#include "ofEvents.h"

class ofSoundBuffer;

// Sound-stream callbacks. The kit opens no sound stream for the application,
// so nothing calls these; they exist so that applications may override them.
class ofBaseSoundInput {
public:
    virtual ~ofBaseSoundInput() = default;
    virtual void audioIn(ofSoundBuffer&) {}
};

class ofBaseSoundOutput {
public:
    virtual ~ofBaseSoundOutput() = default;
    virtual void audioOut(ofSoundBuffer&) {}
};

class ofBaseApp : public ofBaseSoundInput, public ofBaseSoundOutput {
public:
    ofBaseApp() = default;
    ~ofBaseApp() override = default;

    virtual void setup() {}
    virtual void update() {}
    virtual void draw() {}
    virtual void exit() {}

    virtual void windowResized(int, int) {}

    virtual void keyPressed(int) {}
    virtual void keyReleased(int) {}

    virtual void mouseMoved(int, int) {}
    virtual void mouseDragged(int, int, int) {}
    virtual void mousePressed(int, int, int) {}
    virtual void mouseReleased(int, int, int) {}
    virtual void mouseScrolled(int, int, float, float) {}
    virtual void mouseEntered(int, int) {}
    virtual void mouseExited(int, int) {}

    virtual void dragEvent(ofDragInfo) {}
    virtual void gotMessage(ofMessage) {}

    // Event adapters, registered by ofRunApp at OF_EVENT_ORDER_APP.
    virtual void setup(ofEventArgs&) { setup(); }
    virtual void update(ofEventArgs&) { update(); }
    virtual void draw(ofEventArgs&) { draw(); }
    virtual void exit(ofEventArgs&) { exit(); }
    virtual void windowResized(ofResizeEventArgs& r) { windowResized(r.width, r.height); }
    virtual void keyPressed(ofKeyEventArgs& k) { keyPressed(k.key); }
    virtual void keyReleased(ofKeyEventArgs& k) { keyReleased(k.key); }
    virtual void mouseMoved(ofMouseEventArgs& m) { mouseMoved(int(m.x), int(m.y)); }
    virtual void mouseDragged(ofMouseEventArgs& m) { mouseDragged(int(m.x), int(m.y), m.button); }
    virtual void mousePressed(ofMouseEventArgs& m) { mousePressed(int(m.x), int(m.y), m.button); }
    virtual void mouseReleased(ofMouseEventArgs& m) { mouseReleased(int(m.x), int(m.y), m.button); }
    virtual void mouseScrolled(ofMouseEventArgs& m) { mouseScrolled(int(m.x), int(m.y), m.scrollX, m.scrollY); }
    virtual void mouseEntered(ofMouseEventArgs& m) { mouseEntered(int(m.x), int(m.y)); }
    virtual void mouseExited(ofMouseEventArgs& m) { mouseExited(int(m.x), int(m.y)); }
    virtual void dragged(ofDragInfo& d) { dragEvent(d); }
    virtual void messageReceived(ofMessage& m) { gotMessage(m); }

    // Touch input never arrives on this platform.
    virtual void touchDown(int, int, int) {}
    virtual void touchMoved(int, int, int) {}
    virtual void touchUp(int, int, int) {}
};
