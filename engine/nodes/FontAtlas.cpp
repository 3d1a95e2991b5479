// Glyph pages of one font: packing rendered glyphs into 512 x 512 pages
// (a glyph larger than that on a page of its own), the definitions labels
// lay text out with, and the GBK mapping of GB2312 fonts.
#include "nodes/FontAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/Log.h"
#include "nodes/Font.h"
#include "nodes/FontFreeType.h"
#include "renderer/Texture2D.h"

namespace mosaic {

const char* const FontAtlas::CMD_PURGE_FONTATLAS = "__mo_PURGE_FONTATLAS";
const char* const FontAtlas::CMD_RESET_FONTATLAS = "__mo_RESET_FONTATLAS";

namespace {

const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

// A page is a quarter or half a megabyte (a page of its own more): under
// memory exhaustion its allocation is the one that fails, and it must fail
// that page only.
std::unique_ptr<unsigned char[]> newPagePixels(std::size_t bytes) {
    return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[bytes]());
}

}  // namespace

FontAtlas::FontAtlas(Font* font) : _font(font) {
    if (_font == nullptr) return;
    _font->retain();
    _fontFreeType = dynamic_cast<FontFreeType*>(font);
    if (_fontFreeType != nullptr) {
        _lineHeight = static_cast<float>(_font->getFontMaxHeight());
        _fontAscender = _fontFreeType->getFontAscender();
        _letterEdgeExtend = 2;
        if (_fontFreeType->isDistanceFieldEnabled()) _letterPadding += 2 * FontFreeType::DistanceMapSpread;
        if (_fontFreeType->getOutlineSize() > 0) _lineHeight += 2 * _fontFreeType->getOutlineSize();
    }
}

FontAtlas::~FontAtlas() {
    if (_fontFreeType != nullptr && _fontFreeType->_fontAtlas == this) _fontFreeType->_fontAtlas = nullptr;
    if (_font != nullptr) _font->release();
    for (auto& page : _textures) page.second->release();
    _textures.clear();
    if (_iconvHandle != kNoIconv) iconv_close(_iconvHandle);
}

// --- Glyph definitions ---

void FontAtlas::addLetterDefinition(char32_t code, const GlyphDefinition& definition) {
    _letterDefinitions[code] = definition;
}

bool FontAtlas::getLetterDefinitionForChar(char32_t code, GlyphDefinition& out) const {
    auto it = _letterDefinitions.find(code);
    if (it == _letterDefinitions.end()) return false;
    out = it->second;
    return out.validDefinition;
}

void FontAtlas::scaleFontLetterDefinition(float scale) {
    for (auto& entry : _letterDefinitions) {
        GlyphDefinition& def = entry.second;
        def.width *= scale;
        def.height *= scale;
        def.offsetX *= scale;
        def.offsetY *= scale;
        def.xAdvance = static_cast<int>(def.xAdvance * scale);
    }
}

// --- Pages ---

void FontAtlas::addTexture(Texture2D* texture, int slot) {
    if (texture == nullptr) return;
    texture->retain();
    auto it = _textures.find(slot);
    if (it != _textures.end()) {
        it->second->release();
        it->second = texture;
    } else {
        _textures[slot] = texture;
    }
}

Texture2D* FontAtlas::getTexture(int slot) const {
    auto it = _textures.find(slot);
    return it == _textures.end() ? nullptr : it->second;
}

void FontAtlas::setAntiAliasTexParameters() {
    _antialiasEnabled = true;
    for (auto& page : _textures) page.second->useLinearFiltering();
}

void FontAtlas::setAliasTexParameters() {
    _antialiasEnabled = false;
    for (auto& page : _textures) page.second->useNearestFiltering();
}

std::string FontAtlas::getFontName() const {
    if (_fontFreeType == nullptr) return std::string();
    const std::string& path = _fontFreeType->getFontName();
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool FontAtlas::isOutlined() const { return _fontFreeType->getOutlineSize() > 0; }

bool FontAtlas::initPageTexture(Texture2D* texture, const unsigned char* pixels, int width, int height) const {
    const int bytes = width * height * (isOutlined() ? 2 : 1);
    const bool made = texture->initWithData(pixels, bytes, isOutlined() ? PixelFormat::AI88 : PixelFormat::A8, width,
                                            height, Size(static_cast<float>(width), static_cast<float>(height)));
    if (_antialiasEnabled) {
        texture->useLinearFiltering();
    } else {
        texture->useNearestFiltering();
    }
    return made;
}

int FontAtlas::nextPageSlot() const {
    return _textures.empty() ? 0 : static_cast<int>(_textures.rbegin()->first) + 1;
}

bool FontAtlas::setUpPage(int slot) {
    const int bytes = CacheTextureWidth * CacheTextureHeight * (isOutlined() ? 2 : 1);
    std::unique_ptr<unsigned char[]> pixels = newPagePixels(static_cast<std::size_t>(bytes));
    if (!pixels) {
        log("FontAtlas::setUpPage error: no memory for page %d; the glyphs that need it wait for a later layout",
            slot);
        return false;
    }
    _currentPage = slot;
    _currentPageDataSize = bytes;
    _currentPageData = std::move(pixels);
    auto* texture = new Texture2D();
    if (!initPageTexture(texture, _currentPageData.get(), CacheTextureWidth, CacheTextureHeight)) {
        log("FontAtlas::setUpPage error: page %d cannot be made into a texture", _currentPage);
    }
    addTexture(texture, _currentPage);
    texture->release();
    return true;
}

bool FontAtlas::addPageOfItsOwn(char32_t code, unsigned char* bitmap, long bitmapWidth, long bitmapHeight,
                                GlyphDefinition& def) {
    const int width = static_cast<int>(std::ceil(def.width));
    const int height = static_cast<int>(std::ceil(def.height));
    const std::unique_ptr<unsigned char[]> pixels =
        newPagePixels(static_cast<std::size_t>(width) * height * (isOutlined() ? 2 : 1));
    if (!pixels) {
        log("FontAtlas::prepareLetterDefinitions error: no memory for the page of glyph U+%04X (%d x %d); it is not "
            "drawn",
            static_cast<unsigned int>(code), width, height);
        return false;
    }
    const int halfEdge = _letterEdgeExtend / 2;
    _fontFreeType->renderCharAt(pixels.get(), width, height, halfEdge, halfEdge, bitmap, bitmapWidth, bitmapHeight);
    auto* texture = new Texture2D();
    if (!initPageTexture(texture, pixels.get(), width, height)) {
        // Past the GPU's largest texture.
        log("FontAtlas::prepareLetterDefinitions error: glyph U+%04X (%d x %d) cannot be made into a texture; it "
            "is not drawn",
            static_cast<unsigned int>(code), width, height);
        texture->release();
        return false;
    }
    const int slot = nextPageSlot();
    addTexture(texture, slot);
    texture->release();
    const float csf = Director::getInstance()->getContentScaleFactor();
    def.U = 0.0f;
    def.V = 0.0f;
    def.width /= csf;
    def.height /= csf;
    def.textureID = slot;
    def.rotated = false;
    return true;
}

void FontAtlas::uploadRows(int fromY, int height) {
    height = std::min(height, CacheTextureHeight - fromY);
    Texture2D* page = getTexture(_currentPage);
    if (height <= 0 || page == nullptr) return;
    const int bytesPerPixel = _currentPageDataSize / (CacheTextureWidth * CacheTextureHeight);
    page->updateWithData(_currentPageData.get() + fromY * CacheTextureWidth * bytesPerPixel, 0, fromY,
                         CacheTextureWidth, height);
}

bool FontAtlas::openNewPage(int& startY) {
    uploadRows(startY, CacheTextureHeight - startY);
    // After the pages of their own that glyphs too large for a page took.
    // Without memory for it the pen stays on the current page, whose rows
    // the caller uploads again at its end.
    if (!setUpPage(nextPageSlot())) return false;
    _currentPageOrigX = 0;
    _currentPageOrigY = 0;
    _currentRowHeight = 0;
    startY = 0;
    return true;
}

// --- Rendering glyphs ---

bool FontAtlas::collectNewCodes(const std::u32string& text, std::unordered_map<char32_t, unsigned int>& codes) {
    std::u32string fresh;
    if (_letterDefinitions.empty()) {
        fresh = text;
    } else {
        for (char32_t c : text) {
            if (_letterDefinitions.find(c) == _letterDefinitions.end()) fresh.push_back(c);
        }
    }
    if (fresh.empty()) return false;
    switch (_fontFreeType->getEncoding()) {
    case FT_ENCODING_UNICODE:
        for (char32_t c : fresh) codes.emplace(c, static_cast<unsigned int>(c));
        break;
    case FT_ENCODING_GB2312:
        mapToGBK(fresh, codes);
        break;
    default:
        log("FontAtlas::prepareLetterDefinitions error: the font's character map (0x%08X) is not supported",
            static_cast<unsigned int>(_fontFreeType->getEncoding()));
        break;
    }
    return !codes.empty();
}

bool FontAtlas::prepareLetterDefinitions(const std::u32string& text) {
    if (_fontFreeType == nullptr) return false;
    if (!_currentPageData && !setUpPage(_currentPage)) return false;

    std::unordered_map<char32_t, unsigned int> codes;
    if (!collectNewCodes(text, codes)) return false;
    // Rendered in the order the text first shows them, so pages come out the
    // same on every run.
    std::vector<std::pair<char32_t, unsigned int>> ordered;
    ordered.reserve(codes.size());
    for (char32_t c : text) {
        auto it = codes.find(c);
        if (it == codes.end()) continue;
        ordered.emplace_back(it->first, it->second);
        codes.erase(it);
    }

    const int padding = _letterPadding;
    const int edge = _letterEdgeExtend;
    const int halfPadding = padding / 2;
    const int halfEdge = edge / 2;
    int startY = static_cast<int>(_currentPageOrigY);
    const float csf = Director::getInstance()->getContentScaleFactor();

    bool paged = true;
    for (const auto& entry : ordered) {
        long bitmapWidth = 0;
        long bitmapHeight = 0;
        Rect rect;
        int xAdvance = 0;
        unsigned char* bitmap = _fontFreeType->getGlyphBitmap(entry.second, bitmapWidth, bitmapHeight, rect, xAdvance);
        GlyphDefinition def;
        def.xAdvance = xAdvance;
        if (bitmap != nullptr && bitmapWidth > 0 && bitmapHeight > 0) {
            // Unhinted (distance-field) glyphs can cover a pixel more than
            // their metrics say; the rectangle holds every pixel written.
            def.width = std::max(rect.size.width, static_cast<float>(bitmapWidth)) + padding + edge;
            def.height = std::max(rect.size.height, static_cast<float>(bitmapHeight)) + padding + edge;
            def.offsetX = rect.origin.x - halfPadding - halfEdge;
            def.offsetY = rect.origin.y + _fontAscender - halfPadding - halfEdge;
            if (def.width > CacheTextureWidth || def.height > CacheTextureHeight) {
                // A large size with a thick outline: the glyph goes on a page
                // of its own and the shared page goes on as it was.
                def.validDefinition = addPageOfItsOwn(entry.first, bitmap, bitmapWidth, bitmapHeight, def);
                if (!def.validDefinition) def = GlyphDefinition();
                _letterDefinitions[entry.first] = def;
                continue;
            }
            def.validDefinition = true;

            bool rowBroken = false;
            if (def.width + _currentPageOrigX > CacheTextureWidth) {
                _currentPageOrigY += _currentRowHeight;
                _currentRowHeight = 0;
                _currentPageOrigX = 0;
                rowBroken = true;
            }
            // A new page when the next row would reach the page's end, and
            // whenever this glyph itself would not fit below the pen.
            if ((rowBroken && _currentPageOrigY + _lineHeight + padding + edge >= CacheTextureHeight) ||
                _currentPageOrigY + def.height > CacheTextureHeight) {
                // This glyph and the rest stay undefined, so that a later
                // layout renders them.
                paged = openNewPage(startY);
                if (!paged) break;
            }
            _currentRowHeight = std::max(_currentRowHeight, static_cast<int>(std::ceil(def.height)));

            _fontFreeType->renderCharAt(_currentPageData.get(), static_cast<int>(_currentPageOrigX + halfEdge),
                                        static_cast<int>(_currentPageOrigY + halfEdge), bitmap, bitmapWidth,
                                        bitmapHeight);

            def.U = _currentPageOrigX / csf;
            def.V = _currentPageOrigY / csf;
            _currentPageOrigX += def.width + 1;
            def.width /= csf;
            def.height /= csf;
            def.textureID = _currentPage;
            def.rotated = false;
        } else {
            // No pixels: a space is still a valid letter through its advance.
            def.validDefinition = xAdvance != 0;
            def.textureID = 0;
            _currentPageOrigX += 1;
        }
        _letterDefinitions[entry.first] = def;
    }

    uploadRows(startY, static_cast<int>(_currentPageOrigY) - startY + _currentRowHeight);
    return paged;
}

void FontAtlas::mapToGBK(const std::u32string& text, std::unordered_map<char32_t, unsigned int>& codes) {
    if (_iconvHandle == kNoIconv) {
        _iconvHandle = iconv_open("GBK//TRANSLIT", "UTF-32LE");
        if (_iconvHandle == kNoIconv) log("FontAtlas::mapToGBK error: iconv cannot convert UTF-32LE to GBK");
    }
    // One code point at a time: GBK gives one byte or two per code point
    // (one for the euro sign, two for an accented Latin letter), so codes
    // cut from one converted run would slip by a byte after the first such
    // character and every later glyph would be the wrong one.
    for (char32_t c : text) {
        if (codes.count(c)) continue;
        unsigned int code = static_cast<unsigned int>(c);
        if (c > 255) {
            code = 0;
            char input[4] = {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF),
                             static_cast<char>((c >> 16) & 0xFF), static_cast<char>((c >> 24) & 0xFF)};
            // A transliteration may give several characters ("fi" for the
            // ligature); only one GBK character makes a code.
            char output[8] = {};
            if (_iconvHandle != kNoIconv) {
                char* in = input;
                std::size_t inLeft = sizeof(input);
                char* out = output;
                std::size_t outLeft = sizeof(output);
                const std::size_t converted = iconv(_iconvHandle, &in, &inLeft, &out, &outLeft);
                // Back to the initial state for the next code point.
                iconv(_iconvHandle, nullptr, nullptr, nullptr, nullptr);
                const std::size_t written = sizeof(output) - outLeft;
                const unsigned int lead = static_cast<unsigned char>(output[0]);
                const unsigned int trail = static_cast<unsigned char>(output[1]);
                if (converted != static_cast<std::size_t>(-1)) {
                    if (written == 1) {
                        code = lead;
                    } else if (written == 2 && lead >= 0x81) {
                        code = lead << 8 | trail;
                    }
                }
            }
        }
        codes.emplace(c, code);
    }
}

// --- Purge ---

void FontAtlas::purgeTexturesAtlas() {
    if (_fontFreeType == nullptr) return;
    // The listeners give their references back; this call still needs the
    // atlas until the second event has gone out.
    retain();
    for (auto& page : _textures) page.second->release();
    _textures.clear();
    _currentRowHeight = 0;
    _currentPage = 0;
    _currentPageOrigX = 0;
    _currentPageOrigY = 0;
    _letterDefinitions.clear();
    // Without memory for it now, the next text's layout makes it.
    _currentPageData.reset();
    setUpPage(0);
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->dispatchCustomEvent(CMD_PURGE_FONTATLAS, this);
    dispatcher->dispatchCustomEvent(CMD_RESET_FONTATLAS, this);
    release();
}

}  // namespace mosaic
