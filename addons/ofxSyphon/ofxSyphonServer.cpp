/*
 * Shares the window's frames through a FramePublisher that is made when the server is first named.
 * setName creates it at the window's size or renames it, and publishScreen, which names an unnamed
 * server first, reads the pixels straight into a free shared buffer.
 */
#include "ofxSyphonServer.h"

#include "FramePublisher.h"
#include "ofAppRunner.h"
#include "ofFrameCapture.h"

namespace {
const char* const kUnnamed = "Untitled";
}

ofxSyphonServer::ofxSyphonServer() = default;
ofxSyphonServer::~ofxSyphonServer() = default;

void ofxSyphonServer::setName(std::string name) {
    name_ = std::move(name);
    if (publisher_) {
        publisher_->rename(name_);
    } else {
        publisher_ = std::make_unique<of::kit::FramePublisher>(name_, ofGetWidth(), ofGetHeight());
    }
}

std::string ofxSyphonServer::getName() const { return name_; }

void ofxSyphonServer::publishScreen() {
    // setName always leaves publisher_ set, so the publish call below always has a publisher.
    if (!publisher_) setName(kUnnamed);
    publisher_->publish(ofGetWidth(), ofGetHeight(),
                        [](void* dst, int width, int height, std::size_t stride, of::kit::PixelOrder order) {
                            return of::kit::readFramePixels(dst, width, height, stride, order);
                        });
}
