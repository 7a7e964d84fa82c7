#include "ofTrueTypeFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <limits>
#include <set>

#include "ShutdownSteps.h"
#include "ofLog.h"

// Only metrics are read: no glyph is ever rendered. A size of n points at
// 72 dpi is n pixels per em.

struct ofTrueTypeFont::Face {
    FT_Face face = nullptr;
};

namespace {

FT_Library library = nullptr;
bool libraryFailed = false;
// The handles of the loaded fonts, cleared when the library goes first.
std::set<FT_Face*>& liveFaces() {
    static std::set<FT_Face*> faces;
    return faces;
}
// Names already reported as missing: one warning per name, not per panel.
std::set<std::string>& reportedNames() {
    static std::set<std::string> names;
    return names;
}

void releaseFace(FT_Face& handle) {
    if (handle != nullptr) FT_Done_Face(handle);
    liveFaces().erase(&handle);
    handle = nullptr;
}

void warnOnce(const std::string& name, const std::string& message) {
    if (reportedNames().insert(name).second) ofLogWarning("ofTrueTypeFont") << message;
}

FT_Library freetype() {
    if (library == nullptr && !libraryFailed) {
        of::kit::addShutdownStep(of::kit::ShutdownStage::FontLibrary, ofTrueTypeShutdown);
        if (FT_Init_FreeType(&library) != 0) {
            library = nullptr;
            libraryFailed = true;
            ofLogWarning("ofTrueTypeFont") << "could not initialise FreeType, no fonts";
        }
    }
    return library;
}

// The file fontconfig picks for a pattern such as "sans-serif"; empty when none.
std::string findFontFile(const std::string& name, int* index) {
    std::string path;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
    if (pattern == nullptr) return path;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match != nullptr) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
            path = reinterpret_cast<const char*>(file);
            if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return path;
}

}  // namespace

ofTrueTypeFont::ofTrueTypeFont() = default;

ofTrueTypeFont::~ofTrueTypeFont() {
    if (face == nullptr) return;
    releaseFace(face->face);
    delete face;
}

bool ofTrueTypeFont::load(const std::string& name, int size) {
    if (face != nullptr) {
        releaseFace(face->face);
        delete face;
        face = nullptr;
    }
    FT_Library lib = freetype();
    if (lib == nullptr) return false;

    int index = 0;
    const std::string path = findFontFile(name, &index);
    if (path.empty()) {
        warnOnce(name, "no font found for \"" + name + "\"");
        return false;
    }
    FT_Face loaded = nullptr;
    if (FT_New_Face(lib, path.c_str(), index, &loaded) != 0) {
        warnOnce(name, "could not load \"" + path + "\" for \"" + name + "\"");
        return false;
    }
    if (FT_Set_Char_Size(loaded, 0, static_cast<FT_F26Dot6>(size) * 64, 72, 72) != 0) {
        FT_Done_Face(loaded);
        warnOnce(name, "\"" + path + "\" has no size " + std::to_string(size));
        return false;
    }
    face = new Face{loaded};
    liveFaces().insert(&face->face);
    return true;
}

bool ofTrueTypeFont::isLoaded() const { return face != nullptr && face->face != nullptr; }

float ofTrueTypeFont::stringHeight(const std::string& text) const {
    if (!isLoaded()) return 0;
    FT_Pos top = std::numeric_limits<FT_Pos>::min();
    FT_Pos bottom = std::numeric_limits<FT_Pos>::max();
    for (unsigned char c : text) {
        if (FT_Load_Char(face->face, c, FT_LOAD_DEFAULT) != 0) continue;
        const FT_Glyph_Metrics& m = face->face->glyph->metrics;
        if (m.height == 0) continue;  // a blank has no ink
        top = std::max(top, m.horiBearingY);
        bottom = std::min(bottom, m.horiBearingY - m.height);
    }
    if (top < bottom) return 0;
    return static_cast<float>(top - bottom) / 64.0f;
}

// The advance of the text: where the next character would start.
float ofTrueTypeFont::stringWidth(const std::string& text) const {
    if (!isLoaded()) return 0;
    FT_Pos width = 0;
    for (unsigned char c : text) {
        if (FT_Load_Char(face->face, c, FT_LOAD_DEFAULT) != 0) continue;
        width += face->face->glyph->advance.x;
    }
    return static_cast<float>(width) / 64.0f;
}

void ofTrueTypeShutdown() {
    if (library != nullptr) {
        // FreeType frees the faces with the library; fonts that outlive it
        // must not free theirs again.
        for (FT_Face* handle : liveFaces()) *handle = nullptr;
        liveFaces().clear();
        FT_Done_FreeType(library);
        library = nullptr;
    }
    libraryFailed = false;
    FcFini();
}
