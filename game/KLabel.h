// The game's text: a label in one of the game's TrueType fonts (a file under
// "fonts/"), centred both ways on its position, whose setColor sets the text
// colour at full opacity, and which can be kept inside a box whatever the
// length of its text. Main thread only.
#pragma once

#include <string>

#include "nodes/Label.h"

class KLabel : public mosaic::Label {
public:
    // The font file name is taken inside "fonts/" ("GameSansBlack.ttf").
    // A font that cannot be loaded leaves a label without a font, which is
    // still returned.
    static KLabel* create(const std::string& text, const std::string& fontFile, float fontSize);

    // Always true.
    bool init(const std::string& text, const std::string& fontFile, float fontSize);

    // Keeps the text inside a box of that size (texts from outside can be
    // of any length): wrapped to the box's width, then made smaller, down to
    // the smallest font size, and, when it still does not fit, cut short
    // with an ellipsis at a character boundary.
    void fitInside(const mosaic::Size& box, float smallestFontSize);

    // The text colour, opaque. Through a mosaic::Node pointer, setColor is
    // still the node's tint.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif
    virtual void setColor(mosaic::Color3B color);
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

protected:
    KLabel() : mosaic::Label(mosaic::TextHAlignment::LEFT, mosaic::TextVAlignment::TOP) {}

private:
    bool fits(const mosaic::Size& box);
};
