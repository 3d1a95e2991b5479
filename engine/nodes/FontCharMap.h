// The character-map font: one image cut into a grid of equal cells, one
// character per cell in code order from a start character, turned into a
// font atlas for labels (through FontAtlasCache). Engine thread only.
#pragma once

#include <string>

#include "nodes/Font.h"

namespace mosaic {

class Texture2D;

class FontCharMap : public Font {
public:
    // A property list with "textureFilename" (relative to the plist),
    // "itemWidth", "itemHeight" and "firstChar". Autoreleased; null when the
    // image cannot be loaded.
    static FontCharMap* createWithPlist(const std::string& plistFile);
    // Null when the image cannot be loaded.
    static FontCharMap* createWithFile(const std::string& imageFile, int itemWidth, int itemHeight, int startChar);
    // The texture is not retained (the texture cache keeps it).
    static FontCharMap* createWithTexture(Texture2D* texture, int itemWidth, int itemHeight, int startChar);

    // --- Font ---
    // Null without a texture or with cells of no size.
    FontAtlas* createFontAtlas() override;
    int* getHorizontalKerningForText(const std::u32string& text, int& outCount) const override;
    int getFontMaxHeight() const override { return 0; }

    Texture2D* getTexture() const { return _texture; }

private:
    FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startChar)
        : _texture(texture), _mapStartChar(startChar), _itemWidth(itemWidth), _itemHeight(itemHeight) {}

    Texture2D* _texture = nullptr;
    int _mapStartChar = 0;
    int _itemWidth = 0;
    int _itemHeight = 0;
};

}  // namespace mosaic
