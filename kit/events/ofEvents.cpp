#include "ofEvents.h"

// A function-local static, built on first call and shared afterwards.
ofCoreEvents& ofEvents() {
    static ofCoreEvents events;
    return events;
}
