// The character-map label (one cell of a glyph texture per character). This
// first form holds only the operations the director's statistics display
// calls; its atlas node is still to be written, so it cannot be initialised
// yet and the statistics stay absent. Engine thread only.
#pragma once

#include <string>

#include "core/Node.h"

namespace mosaic {

class Texture2D;

class LabelAtlas : public Node {
public:
    // A new, empty label, autoreleased.
    static LabelAtlas* create() {
        LabelAtlas* label = new LabelAtlas();
        label->autorelease();
        return label;
    }

    // False when the atlas node cannot be initialised from the texture.
    bool initWithStringAndTexture(const std::string& text, Texture2D* texture, int itemWidth, int itemHeight,
                                  int startCharMap) {
        (void)texture;
        (void)itemWidth;
        (void)itemHeight;
        _mapStartChar = startCharMap;
        _string = text;
        return false;
    }
    void setString(const std::string& text) { _string = text; }
    const std::string& getString() const { return _string; }
    // Set before initialisation: the cell size is then taken in pixels.
    void setIgnoreContentScaleFactor(bool ignore) { _ignoreContentScaleFactor = ignore; }

protected:
    LabelAtlas() = default;

    std::string _string;
    int _mapStartChar = 0;
    bool _ignoreContentScaleFactor = false;
};

}  // namespace mosaic
