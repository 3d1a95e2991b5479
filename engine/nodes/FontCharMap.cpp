// Character-map fonts: the grid of cells as glyph definitions on one page.
#include "nodes/FontCharMap.h"

#include "core/Director.h"
#include "core/Log.h"
#include "core/Value.h"
#include "nodes/FontAtlas.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace mosaic {

namespace {

// Null also when the director has no texture cache; the callers log and give up in either case.
Texture2D* loadTexture(const std::string& path) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    return cache ? cache->addImage(path) : nullptr;
}

// A missing key reads as 0. For a cell size, createFontAtlas then refuses the font; for the first
// character, the grid starts at code 0.
int intValue(const ValueMap& dict, const char* key) {
    auto it = dict.find(key);
    return it == dict.end() ? 0 : it->second.asInt();
}

}  // namespace

FontCharMap* FontCharMap::createWithPlist(const std::string& plistFile) {
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->resolveFullPath(plistFile);
    // Keeps the slash: "fonts/digits.plist" gives "fonts/". Without a slash rfind returns npos,
    // which wraps to 0 when 1 is added, so the folder is empty.
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    const ValueMap dict = files->getValueMapFromFile(path);
    auto name = dict.find("textureFilename");
    const std::string image = name == dict.end() ? std::string() : name->second.asString();
    // An absent image name skips the load, which would otherwise be asked for the bare folder.
    Texture2D* texture = image.empty() ? nullptr : loadTexture(folder + image);
    if (!texture) {
        log("FontCharMap::createWithPlist error: no image for %s", plistFile.c_str());
        return nullptr;
    }
    return createWithTexture(texture, intValue(dict, "itemWidth"), intValue(dict, "itemHeight"),
                             intValue(dict, "firstChar"));
}

FontCharMap* FontCharMap::createWithFile(const std::string& imageFile, int itemWidth, int itemHeight,
                                         int startChar) {
    Texture2D* texture = loadTexture(imageFile);
    if (!texture) {
        log("FontCharMap::createWithFile error: no image %s", imageFile.c_str());
        return nullptr;
    }
    return createWithTexture(texture, itemWidth, itemHeight, startChar);
}

// Cell sizes are accepted as given and checked only in createFontAtlas. The autoreleased font
// lives on when an atlas retains it.
FontCharMap* FontCharMap::createWithTexture(Texture2D* texture, int itemWidth, int itemHeight, int startChar) {
    auto* font = new FontCharMap(texture, itemWidth, itemHeight, startChar);
    font->autorelease();
    return font;
}

// Null means no kerning at all, while the count still reports the text's length, so callers must
// test the pointer before indexing.
int* FontCharMap::getHorizontalKerningForText(const std::u32string& text, int& outCount) const {
    outCount = static_cast<int>(text.size());
    return nullptr;
}

FontAtlas* FontCharMap::createFontAtlas() {
    // A property list without its cell size would divide by zero below.
    if (!_texture || _itemWidth <= 0 || _itemHeight <= 0) {
        log("FontCharMap::createFontAtlas error: cells of %d x %d", _itemWidth, _itemHeight);
        return nullptr;
    }
    auto* atlas = new FontAtlas(this);
    // The line height stays in pixels, unlike the glyph rectangles below, which are divided into
    // points.
    atlas->setLineHeight(static_cast<float>(_itemHeight));

    const Size pixels = _texture->getContentSizeInPixels();
    // Truncation leaves out partial cells: a 100 pixel wide image with 16 pixel cells has 6
    // columns and 4 unused pixels. An image smaller than one cell yields an atlas without glyphs.
    const int columns = static_cast<int>(pixels.width / _itemWidth);
    const int rows = static_cast<int>(pixels.height / _itemHeight);
    const float csf = Director::getInstance()->getContentScaleFactor();

    GlyphDefinition glyph;
    glyph.width = _itemWidth / csf;
    glyph.height = _itemHeight / csf;
    glyph.textureID = 0;
    glyph.validDefinition = true;
    glyph.xAdvance = _itemWidth;
    glyph.rotated = false;
    char32_t code = static_cast<char32_t>(_mapStartChar);
    // Codes run along each row, then down. With start 32 and 16 columns, row 1, column 2 is code
    // 32 + 16 + 2 = 50; for 16 x 32 pixel cells at scale factor 2 its corner is U = 16, V = 16.
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            glyph.U = _itemWidth * column / csf;
            glyph.V = _itemHeight * row / csf;
            atlas->addLetterDefinition(code, glyph);
            ++code;
        }
    }
    // Slot 0 matches the textureID given to every glyph above.
    atlas->addTexture(_texture, 0);
    return atlas;
}

}  // namespace mosaic
