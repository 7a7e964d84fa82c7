/*
 * Names the widget behind a panel event, or returns empty when there is none.
 */
#include "ofxUIEventArgs.h"

#include "ofxUIWidget.h"

std::string ofxUIEventArgs::getName() const { return widget ? widget->getName() : std::string(); }
