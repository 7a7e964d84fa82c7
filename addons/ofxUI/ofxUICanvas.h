#pragma once
// A panel: a widget that owns widgets, lays them out one under the other and
// draws them over its own background after the application has drawn. It
// listens on the kit's events from construction to destruction: draw after
// the application (200), everything else before it (0). Its handlers return
// nothing, so they never stop an event: stacked panels all see it.
// Main thread only.

#include <string>
#include <vector>

#include "ofEvents.h"
#include "ofxUIEventArgs.h"
#include "ofxUIMovingGraph.h"
#include "ofxUISpectrum.h"
#include "ofxUIWaveform.h"
#include "ofxUIWidget.h"

class ofxUICanvas : public ofxUIWidget {
public:
    ofxUICanvas(float x, float y, float width, float height);
    // Takes the handlers off the kit's events and deletes the widgets.
    ~ofxUICanvas() override;

    // The panel's top-left corner in window pixels; its widgets move with it.
    virtual void setPosition(int x, int y);

    float getGlobalGraphHeight() const { return globalGraphHeight; }

    // Takes ownership; gives the widget the panel's margin and a copy of its
    // seven current colours (later colour changes of the panel don't reach
    // it) and places it at the left margin, one margin below the last widget.
    ofxUIWidget* addWidget(ofxUIWidget* widget);
    // Copies the panel's seven current colours into the widget.
    void setWidgetColor(ofxUIWidget* widget);

    // height -1 stands for the global graph height; any other is kept.
    ofxUIWaveform* addWaveform(std::string name, float* buffer, int bufferSize, float min, float max,
                               float height = -1);
    // Any height other than the global graph height is replaced by it.
    ofxUISpectrum* addSpectrum(std::string name, float* buffer, int bufferSize, float min, float max,
                               float height = -1);
    // Copies the values. Any height other than the global graph height is replaced by it.
    ofxUIMovingGraph* addMovingGraph(std::string name, std::vector<float> buffer, int bufferSize, float min,
                                     float max, float height = -1);

    const std::vector<ofxUIWidget*>& getWidgets() const { return widgets; }

    // Fires the widget event with widget as the event's widget and the panel as sender.
    void triggerEvent(ofxUIWidget* widget);

    // The widget event: fired when something in the panel changes.
    ofEvent<ofxUIEventArgs> newGUIEvent;

    // The background in the back colour (never the fill colour), then the
    // visible widgets, the last added first; the kit's style and the GL
    // attributes are restored afterwards.
    void draw() override;

    // Handlers on the kit's events.
    virtual void onUpdate(ofEventArgs& args);
    virtual void onDraw(ofEventArgs& args);
    virtual void onExit(ofEventArgs& args);
    virtual void onMouseMoved(ofMouseEventArgs& args);
    virtual void onMouseDragged(ofMouseEventArgs& args);
    virtual void onMousePressed(ofMouseEventArgs& args);
    virtual void onMouseReleased(ofMouseEventArgs& args);
    virtual void onMouseScrolled(ofMouseEventArgs& args);
    virtual void onKeyPressed(ofKeyEventArgs& args);
    virtual void onKeyReleased(ofKeyEventArgs& args);
    virtual void onWindowResized(ofResizeEventArgs& args);

protected:
    // Width of a widget that spans the panel between its margins.
    float innerWidth() const { return rect.width - 2 * padding; }

    std::vector<ofxUIWidget*> widgets;
    float globalGraphHeight = 64;

private:
    // Calls visit(event, handler, priority) for every kit event the panel listens on.
    template <class Visit>
    void forEachListener(Visit visit);
    void addListeners();
    void removeListeners();

    ofxUIEventArgs eventArgs;  // one object serves every firing
};
