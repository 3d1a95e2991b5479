// The character-map label: one quad per byte of an 8-bit text, each showing
// the cell of a glyph texture that the byte selects, with no layout. Light
// enough for the director's statistics display. Engine thread only.
#pragma once

#include <string>

#include "core/AtlasNode.h"
#include "nodes/LabelProtocol.h"

namespace mosaic {

class Texture2D;

class LabelAtlas : public AtlasNode, public LabelProtocol {
public:
    // A new, empty label, autoreleased; initialise it before use.
    static LabelAtlas* create();

    // Cells of itemWidth x itemHeight (points, or pixels when the label
    // ignores the content scale factor) from startCharMap upward. False when
    // the atlas node cannot be initialised from the texture.
    bool initWithStringAndTexture(const std::string& text, Texture2D* texture, int itemWidth, int itemHeight,
                                  int startCharMap);

    // --- Label ---
    // The atlas grows only when the text is longer than its capacity.
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _string; }

    // --- Node and atlas node ---
    std::string describe() const override;
    // Colour and opacity stay apart in the node; the quads get the colour
    // multiplied by the displayed opacity (once) on a premultiplied page.
    void setColor(const Color3B& color) override;
    void updateColor() override;
    void refreshQuads() override { updateAtlasValues(); }
    // Writes one quad per byte of the text.
    void updateAtlasValues();

protected:
    LabelAtlas() = default;

    // The quads' colour: displayed colour and opacity, premultiplied when
    // the page is.
    Color4B quadColor() const;

    std::string _string;
    int _mapStartChar = 0;
};

}  // namespace mosaic
