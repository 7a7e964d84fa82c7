/*
 * Holds four channels of type PixelType, each defaulting to limit(), so a default colour is opaque
 * white at full scale; the constructors take floats and convert each with static_cast.
 */
#pragma once
// Colours of four channels; the kit draws with ofColor_<unsigned char>.

#include <limits>
#include <type_traits>

template <class PixelType>
class ofColor_ {
public:
    ofColor_() = default;
    // Each channel truncated to the channel type.
    ofColor_(float red, float green, float blue, float alpha = limit())
        : r(static_cast<PixelType>(red)), g(static_cast<PixelType>(green)), b(static_cast<PixelType>(blue)),
          a(static_cast<PixelType>(alpha)) {}
    // Uses one value for r, g and b: ofColor(128) is mid grey with alpha 255.
    ofColor_(float gray, float alpha = limit())
        : ofColor_(gray, gray, gray, alpha) {}

    // Gives full scale for the channel type: 1 for float channels, otherwise the type's maximum,
    // which is 255 for ofColor.
    static float limit() {
        if constexpr (std::is_floating_point_v<PixelType>) return 1.0f;
        else return static_cast<float>(std::numeric_limits<PixelType>::max());
    }

    bool operator==(const ofColor_& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const ofColor_& o) const { return !(*this == o); }

    PixelType r = static_cast<PixelType>(limit());
    PixelType g = static_cast<PixelType>(limit());
    PixelType b = static_cast<PixelType>(limit());
    PixelType a = static_cast<PixelType>(limit());
};

using ofColor = ofColor_<unsigned char>;
using ofFloatColor = ofColor_<float>;
