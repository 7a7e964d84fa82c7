#pragma once
// Small helpers shared by the panel tests: firing the kit's events by hand and
// reading the recording renderer's calls as text.

#include <cstdio>
#include <string>
#include <vector>

#include "RecordingRenderer.h"
#include "ofEvents.h"
#include "ofxUI.h"

namespace uitest {

inline void fireDraw() {
    ofEventArgs args;
    ofNotifyEvent(ofEvents().draw, args);
}

inline void mouse(ofEvent<ofMouseEventArgs>& event, ofMouseEventArgs::Type type, float x, float y) {
    ofMouseEventArgs args(type, x, y, 0);
    ofNotifyEvent(event, args);
}
inline void press(float x, float y) { mouse(ofEvents().mousePressed, ofMouseEventArgs::Pressed, x, y); }
inline void drag(float x, float y) { mouse(ofEvents().mouseDragged, ofMouseEventArgs::Dragged, x, y); }
inline void release(float x, float y) { mouse(ofEvents().mouseReleased, ofMouseEventArgs::Released, x, y); }

// "name a, b, c" for every call but the polyline's points.
inline std::vector<std::string> callText(const std::vector<of::kit::RecordedCall>& calls) {
    std::vector<std::string> out;
    for (const auto& c : calls) {
        std::string line = c.name;
        for (std::size_t i = 0; i < c.args.size(); ++i) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%s%g", i == 0 ? " " : ", ", c.args[i]);
            line += buf;
        }
        out.push_back(line);
    }
    return out;
}

inline std::string call(const char* name, std::vector<float> args) {
    return callText({of::kit::RecordedCall{name, std::move(args), {}, {}}})[0];
}

// The graph's expected y for a value in [0, 1], clamped to the edges.
inline float graphY(float value, float top, float height) {
    const float t = value < 0 ? 0 : (value > 1 ? 1 : value);
    return (top + height) - t * height;
}

// Where a panel's graph widget (the second widget) starts, in window pixels.
inline float graphTop(ofxUISuperCanvas& panel) {
    const ofxUIRectangle* header = panel.getCanvasTitle()->getRect();
    return panel.getRect()->getY() + header->y + header->height + 4;
}

// A point in the middle of the panel's header.
inline void pressHeader(ofxUISuperCanvas& panel) {
    const ofxUIRectangle* header = panel.getCanvasTitle()->getRect();
    press(header->getX() + 20, header->getY() + header->height / 2);
}

}  // namespace uitest
