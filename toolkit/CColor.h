#pragma once

// A colour: red, green, blue, each 0 to 255, and a fourth byte that drawing ignores (every
// colour is opaque; blending is done with CBitmap::drawAlphaBlend).
struct CColor {
    unsigned char red = 0;
    unsigned char green = 0;
    unsigned char blue = 0;
    unsigned char unused = 0;

    bool operator==(const CColor& o) const
    {
        return red == o.red && green == o.green && blue == o.blue;
    }
    bool operator!=(const CColor& o) const { return !(*this == o); }
};

constexpr CColor kBlackCColor { 0, 0, 0, 0 };
constexpr CColor kWhiteCColor { 255, 255, 255, 0 };
constexpr CColor kGreyCColor { 127, 127, 127, 0 };
constexpr CColor kRedCColor { 255, 0, 0, 0 };
constexpr CColor kGreenCColor { 0, 255, 0, 0 };
constexpr CColor kBlueCColor { 0, 0, 255, 0 };
constexpr CColor kYellowCColor { 255, 255, 0, 0 };
