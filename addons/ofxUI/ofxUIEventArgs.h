#pragma once
// What a panel's widget event carries: the widget that fired it.

#include <string>

class ofxUIWidget;

class ofxUIEventArgs {
public:
    ofxUIEventArgs() = default;
    explicit ofxUIEventArgs(ofxUIWidget* widget) : widget(widget) {}

    // The widget's name; empty when no widget is set.
    std::string getName() const;

    ofxUIWidget* widget = nullptr;
};
