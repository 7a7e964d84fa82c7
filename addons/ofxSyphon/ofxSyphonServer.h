#pragma once
// A frame-sharing server: the window's picture, published under a name that
// other programs find it by. On Linux a server is a PipeWire video source
// (of::kit::FramePublisher); receivers such as GStreamer's pipewiresrc take
// its frames with no code of ours.
//
// Main thread only, with the window's GL context current.

#include <memory>
#include <string>

namespace of::kit {
class FramePublisher;
}

class ofxSyphonServer {
public:
    ofxSyphonServer();
    // Stops the server: its node goes for receivers as soon as the daemon
    // reads that. Never waits on the daemon.
    ~ofxSyphonServer();

    ofxSyphonServer(const ofxSyphonServer&) = delete;
    ofxSyphonServer& operator=(const ofxSyphonServer&) = delete;

    // Creates the server under this name, or gives the existing one the new
    // name. The name is only ever a property value.
    void setName(std::string name);
    // The server's name; empty until it is named or first publishes.
    std::string getName() const;

    // Publishes what the window's frame buffer holds so far in this frame,
    // ofGetWidth() x ofGetHeight(), as the server's next frame. An unnamed
    // server is created as "Untitled". Never waits for a receiver: without a
    // free buffer the frame is dropped.
    void publishScreen();

private:
    std::string name_;
    std::unique_ptr<of::kit::FramePublisher> publisher_;
};
