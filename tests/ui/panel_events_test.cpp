// The panel's widget event and its handlers on the kit's events.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PanelTestSupport.h"
#include "ofGraphics.h"

namespace {

struct App {
    void guiEvent(ofxUIEventArgs& args) {
        ++calls;
        widgets.push_back(args.widget);
    }
    // A shape no panel draws, so the recording shows where the application drew.
    void onDraw(ofEventArgs&) { ofDrawCircle(1, 2, 3); }
    int calls = 0;
    std::vector<ofxUIWidget*> widgets;
};

// The registrations of every kit event a panel listens on, by event name.
std::map<std::string, std::vector<int>> priorities() {
    ofCoreEvents& e = ofEvents();
    auto of = [](const auto& event) {
        std::vector<int> out;
        for (const auto& r : event.registrations()) out.push_back(r->priority);
        return out;
    };
    return {{"update", of(e.update)},           {"draw", of(e.draw)},
            {"exit", of(e.exit)},               {"mouseMoved", of(e.mouseMoved)},
            {"mouseDragged", of(e.mouseDragged)}, {"mousePressed", of(e.mousePressed)},
            {"mouseReleased", of(e.mouseReleased)}, {"mouseScrolled", of(e.mouseScrolled)},
            {"keyPressed", of(e.keyPressed)},   {"keyReleased", of(e.keyReleased)},
            {"windowResized", of(e.windowResized)}};
}

}  // namespace

TEST(PanelEvents, OneRegistrationAt200AndRepeatingKeepsOne) {
    ofxUISuperCanvas panel("", 1);
    App app;
    EXPECT_EQ(panel.newGUIEvent.size(), 0u);
    ofAddListener(panel.newGUIEvent, &app, &App::guiEvent, 200);
    ASSERT_EQ(panel.newGUIEvent.size(), 1u);
    EXPECT_EQ(panel.newGUIEvent.registrations()[0]->priority, 200);
    ofAddListener(panel.newGUIEvent, &app, &App::guiEvent, 200);
    ASSERT_EQ(panel.newGUIEvent.size(), 1u);

    panel.triggerEvent(&panel);
    EXPECT_EQ(app.calls, 1);
    EXPECT_EQ(app.widgets, (std::vector<ofxUIWidget*>{&panel}));
}

TEST(PanelEvents, PrioritiesZeroAnd200GiveTwoRegistrationsZeroFirst) {
    ofxUISuperCanvas panel("", 1);
    App app;
    ofAddListener(panel.newGUIEvent, &app, &App::guiEvent, 200);
    ofAddListener(panel.newGUIEvent, &app, &App::guiEvent, 0);
    const auto regs = panel.newGUIEvent.registrations();
    ASSERT_EQ(regs.size(), 2u);
    EXPECT_EQ(regs[0]->priority, 0);
    EXPECT_EQ(regs[1]->priority, 200);
    panel.triggerEvent(&panel);
    EXPECT_EQ(app.calls, 2);
}

TEST(PanelEvents, HandlersOnTheKitsEventsLiveAsLongAsThePanel) {
    const auto before = priorities();
    auto panel = std::make_unique<ofxUISuperCanvas>("", 1);
    auto during = priorities();
    for (auto& [name, list] : during) {
        SCOPED_TRACE(name);
        const std::vector<int>& old = before.at(name);
        ASSERT_EQ(list.size(), old.size() + 1);
        const int expected = name == "draw" ? OF_EVENT_ORDER_AFTER_APP : OF_EVENT_ORDER_BEFORE_APP;
        EXPECT_EQ(std::count(list.begin(), list.end(), expected),
                  std::count(old.begin(), old.end(), expected) + 1);
    }
    panel.reset();
    EXPECT_EQ(priorities(), before);
}

TEST(PanelEvents, PanelsDrawAfterTheAppInOrderOfConstruction) {
    of::kit::ScopedRecordingRenderer rec;
    App app;
    std::vector<float> buffer(256, 0.5f);
    ofxUISuperCanvas first("", 1);
    first.addWaveform("A", buffer.data(), 256, 0, 1, -1);
    ofxUISuperCanvas second("", 1);
    second.addSpectrum("B", buffer.data(), 256, 0, 1, 64);
    ofAddListener(ofEvents().draw, &app, &App::onDraw, OF_EVENT_ORDER_APP);
    uitest::fireDraw();
    ofRemoveListener(ofEvents().draw, &app, &App::onDraw, OF_EVENT_ORDER_APP);
    // The application first, though it registered last; then the panels in
    // the order they were built.
    const auto shapes = rec.renderer.only({"drawCircle", "drawPolyline"});
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_EQ(shapes[0].name, "drawCircle");
    EXPECT_EQ(shapes[1].name, "drawPolyline");
    EXPECT_EQ(shapes[1].args[0], 0);  // the waveform's open line
    EXPECT_EQ(shapes[2].name, "drawPolyline");
    EXPECT_EQ(shapes[2].args[0], 1);  // the area graph's closed outline
}

TEST(PanelEvents, DeletingThePanelEndsTheApplicationsRegistration) {
    App app;
    auto panel = std::make_unique<ofxUISuperCanvas>("", 1);
    ofAddListener(panel->newGUIEvent, &app, &App::guiEvent, 200);
    auto registration = panel->newGUIEvent.registrations()[0];
    panel.reset();
    // The list released it; only our look at it keeps it alive, as a firing
    // under way would, and the application is no longer called through it.
    EXPECT_EQ(registration.use_count(), 1);
    ofxUIEventArgs args;
    EXPECT_FALSE(registration->notify(nullptr, args));
    EXPECT_EQ(app.calls, 0);
}
