#include "ofApp.h"
#include "ofMain.h"

int main() {
    ofSetupOpenGL(1280, 720, OF_WINDOW);
    // Value-initialised: every member of the application starts zeroed.
    ofRunApp(new ofApp());
    return 0;
}
