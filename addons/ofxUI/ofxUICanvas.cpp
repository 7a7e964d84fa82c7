/*
 * Builds a panel that owns its widgets, stacks each new one under the previous one and draws them
 * all over its background. The constructor registers every handler on the kit's events through
 * forEachListener, and the destructor removes the same set. addWidget gives each widget the
 * panel's margin and colours, and makes the panel's rectangle its origin. draw then paints the
 * background and walks the widgets in reverse. triggerEvent reuses one member args object for
 * every notification.
 */
#include "ofxUICanvas.h"

#include <cassert>

#include "ofGraphics.h"

namespace {
// Update and input handlers run before the application's own handlers.
constexpr int inputOrder = OF_EVENT_ORDER_BEFORE_APP;
// Drawing after the application puts the panel on top of whatever the application drew that frame.
constexpr int drawOrder = OF_EVENT_ORDER_AFTER_APP;
}  // namespace

ofxUICanvas::ofxUICanvas(float x, float y, float width, float height) {
    rect = ofxUIRectangle(x, y, width, height);
    padding = 4;
    addListeners();
}

ofxUICanvas::~ofxUICanvas() {
    // The listeners come off before the widgets are deleted, so no event reaches the panel while
    // it is being torn down.
    removeListeners();
    // The panel owns every widget passed to addWidget, including a derived panel's header.
    for (ofxUIWidget* widget : widgets) delete widget;
}

// The member pointers name the virtual handlers, so overrides in derived
// panels are the ones called.
template <class Visit>
void ofxUICanvas::forEachListener(Visit visit) {
    ofCoreEvents& events = ofEvents();
    visit(events.update, &ofxUICanvas::onUpdate, inputOrder);
    visit(events.draw, &ofxUICanvas::onDraw, drawOrder);
    visit(events.exit, &ofxUICanvas::onExit, inputOrder);
    visit(events.mouseMoved, &ofxUICanvas::onMouseMoved, inputOrder);
    visit(events.mouseDragged, &ofxUICanvas::onMouseDragged, inputOrder);
    visit(events.mousePressed, &ofxUICanvas::onMousePressed, inputOrder);
    visit(events.mouseReleased, &ofxUICanvas::onMouseReleased, inputOrder);
    visit(events.mouseScrolled, &ofxUICanvas::onMouseScrolled, inputOrder);
    visit(events.keyPressed, &ofxUICanvas::onKeyPressed, inputOrder);
    visit(events.keyReleased, &ofxUICanvas::onKeyReleased, inputOrder);
    visit(events.windowResized, &ofxUICanvas::onWindowResized, inputOrder);
}

void ofxUICanvas::addListeners() {
    forEachListener([this](auto& event, auto method, int priority) { ofAddListener(event, this, method, priority); });
}

// Adding and removing walk the same list of events, handlers and priorities. A removal has to
// match the priority used when the handler was added, or the handler stays registered.
void ofxUICanvas::removeListeners() {
    forEachListener(
        [this](auto& event, auto method, int priority) { ofRemoveListener(event, this, method, priority); });
}

// Only the panel's own rectangle changes. Each widget reads that rectangle as its origin through
// rect.parent, so the widgets follow without being touched.
void ofxUICanvas::setPosition(int x, int y) {
    rect.x = static_cast<float>(x);
    rect.y = static_cast<float>(y);
}

void ofxUICanvas::setWidgetColor(ofxUIWidget* widget) {
    widget->setColorBack(colorBack);
    widget->setColorOutline(colorOutline);
    widget->setColorOutlineHighlight(colorOutlineHighlight);
    widget->setColorFill(colorFill);
    widget->setColorFillHighlight(colorFillHighlight);
    widget->setColorPadded(colorPadded);
    widget->setColorPaddedOutline(colorPaddedOutline);
}

ofxUIWidget* ofxUICanvas::addWidget(ofxUIWidget* widget) {
    assert(widget != nullptr);
    // With padding 4 the first widget goes to y 4. A widget added after one at y 4 that is 10 high
    // goes to 4 + 10 + 4 = 18.
    float y = padding;
    if (!widgets.empty()) {
        const ofxUIRectangle* last = widgets.back()->getRect();
        y = last->y + last->height + padding;
    }
    widget->setPadding(padding);
    setWidgetColor(widget);
    // setParent links the widget's rectangle to the panel's, so the x and y set next are offsets
    // from the panel's corner.
    widget->setParent(this);
    widget->getRect()->x = padding;
    widget->getRect()->y = y;
    widgets.push_back(widget);
    return widget;
}

ofxUIWaveform* ofxUICanvas::addWaveform(std::string name, float* buffer, int bufferSize, float min, float max,
                                        float height) {
    // With the default of 64, a waveform added without a height is 64 high and innerWidth() wide,
    // which is 211 - 2 * 4 = 203 on a 211-wide panel.
    if (height == -1) height = globalGraphHeight;
    auto* widget = new ofxUIWaveform(innerWidth(), height, buffer, bufferSize, min, max, std::move(name));
    addWidget(widget);
    return widget;
}

ofxUISpectrum* ofxUICanvas::addSpectrum(std::string name, float* buffer, int bufferSize, float min, float max,
                                        float height) {
    // Area graphs are always as high as the panel's graphs.
    static_cast<void>(height);
    auto* widget = new ofxUISpectrum(innerWidth(), globalGraphHeight, buffer, bufferSize, min, max, std::move(name));
    addWidget(widget);
    return widget;
}

ofxUIMovingGraph* ofxUICanvas::addMovingGraph(std::string name, std::vector<float> buffer, int bufferSize,
                                              float min, float max, float height) {
    // Moving graphs are always as high as the panel's graphs.
    static_cast<void>(height);
    auto* widget =
        new ofxUIMovingGraph(innerWidth(), globalGraphHeight, std::move(buffer), bufferSize, min, max, std::move(name));
    addWidget(widget);
    return widget;
}

void ofxUICanvas::triggerEvent(ofxUIWidget* widget) {
    // The args object is a member, so a listener that keeps the reference sees its widget change
    // on the next firing.
    eventArgs.widget = widget;
    ofNotifyEvent(newGUIEvent, eventArgs, this);
}

void ofxUICanvas::draw() {
    ofPushStyle();
    of::kit::Renderer* renderer = of::kit::currentRenderer();
    // There may be no current renderer; the push and the pop are then both skipped, so they stay
    // paired.
    if (renderer) renderer->pushAttributes();
    // Depth test off, no lighting, alpha blending and rectangles by their
    // corner are the kit's frame-start state already; only the width is ours.
    ofSetLineWidth(1);

    ofFill();
    ofSetColor(colorBack);
    ofDrawRectangle(rect.getX(), rect.getY(), rect.width, rect.height);

    // Reverse order draws the earliest-added widgets last, so they end up on top wherever widgets
    // overlap.
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
        if ((*it)->isVisible()) (*it)->draw();
    }

    if (renderer) renderer->popAttributes();
    ofPopStyle();
}

// These empty handlers are there to be overridden; the panel itself reacts only to draw.
void ofxUICanvas::onUpdate(ofEventArgs&) {}
void ofxUICanvas::onDraw(ofEventArgs&) {
    // A hidden panel still receives every other event; only its drawing is skipped.
    if (visible) draw();
}
void ofxUICanvas::onExit(ofEventArgs&) {}
void ofxUICanvas::onMouseMoved(ofMouseEventArgs&) {}
void ofxUICanvas::onMouseDragged(ofMouseEventArgs&) {}
void ofxUICanvas::onMousePressed(ofMouseEventArgs&) {}
void ofxUICanvas::onMouseReleased(ofMouseEventArgs&) {}
void ofxUICanvas::onMouseScrolled(ofMouseEventArgs&) {}
void ofxUICanvas::onKeyPressed(ofKeyEventArgs&) {}
void ofxUICanvas::onKeyReleased(ofKeyEventArgs&) {}
void ofxUICanvas::onWindowResized(ofResizeEventArgs&) {}
