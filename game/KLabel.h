// The game's text node: a label that always renders a TrueType font file
// from the game's "fonts/" folder, centred on its position both ways, whose
// setColor sets the text colour at full opacity. Main thread only.
#pragma once

#include <string>

#include "nodes/Label.h"

class KLabel : public mosaic::Label {
public:
    // Autoreleased; null only when allocation fails. A font that cannot be
    // loaded leaves a label without a font (logged by the label).
    static KLabel* create(const std::string& text, const std::string& fontFile, float fontSize);

    // Always true.
    bool init(const std::string& text, const std::string& fontFile, float fontSize);

    // The text colour with alpha 255. Unlike the node colour (which tints
    // the whole node), this is the colour the glyphs are drawn in.
    virtual void setColor(mosaic::Color3B color);

protected:
    KLabel() : mosaic::Label(mosaic::TextHAlignment::LEFT, mosaic::TextVAlignment::TOP) {}
};
