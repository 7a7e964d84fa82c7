#pragma once
// Fonts found through fontconfig and loaded with FreeType. Main thread only.

#include <string>

class ofTrueTypeFont {
public:
    ofTrueTypeFont();
    ~ofTrueTypeFont();
    ofTrueTypeFont(const ofTrueTypeFont&) = delete;
    ofTrueTypeFont& operator=(const ofTrueTypeFont&) = delete;

    // name is a fontconfig pattern ("sans-serif"); size in points at 72 dpi.
    bool load(const std::string& name, int size);
    bool isLoaded() const;
    // The height of the ink of text, in pixels (0 when not loaded).
    float stringHeight(const std::string& text) const;
    float stringWidth(const std::string& text) const;

private:
    struct Face;
    Face* face = nullptr;
};

// Releases the font library. A shutdown step of the kit, registered when the
// library first opens.
void ofTrueTypeShutdown();
