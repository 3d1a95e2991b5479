// Font look-up with fontconfig, line layout and glyph rendering with FreeType.
#include "kit/FreeTypeTextRasteriser.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H
#include <dirent.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "kit/PathNames.h"

namespace kit {

namespace {

// Turns a font name into a face, breaks text into lines and blends the glyphs into an RGBA buffer.
// A name goes through lookUp to a file and index, and openFace makes that a FreeType face that
// stays open until the rasteriser is destroyed. measure and draw both run layout, which sizes the
// faces, measures the glyphs and wraps the paragraphs; draw then hands the result to composite,
// first for the stroke and then for the fill. The caches and the faces' current size are shared,
// so findFont, measure and draw each hold one mutex throughout.
struct FontFile {
    std::string path;
    int index = 0;
};

// What font names are compared by: letters and digits only, lower case, so
// "Roboto-Bold", "Roboto Bold" and "robotobold" meet.
std::string nameKey(const std::string& name) {
    std::string key;
    // Read as unsigned char because std::isalnum is undefined for negative values, which bytes of
    // UTF-8 names can be.
    for (unsigned char c : name) {
        if (std::isalnum(c)) {
            key += char(std::tolower(c));
        }
    }
    return key;
}

// "fonts/Roboto-Bold.ttf" -> "Roboto-Bold".
std::string baseName(const std::string& name) {
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    std::string base = name.substr(name.find_last_of("/\\") + 1);
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        base.erase(dot);
    }
    return base;
}

bool isFolder(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Adds the regular files of a folder, and of the folders below it (not
// through links), to the application's fonts one file at a time, in name
// order. fontconfig's own folder scan opens every entry, and a pipe or a
// device there would hold the launch forever. Files that are not fonts
// (licences) fontconfig passes over.
void addFontFiles(FcConfig* config, const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    // readdir gives no fixed order. Sorting makes the order of the font set repeatable, and
    // matchName takes the first font that fits.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = withTrailingSlash(folder) + name;
        struct stat info;
        // lstat does not follow links, so a link back to a parent folder cannot make this recurse
        // forever. The stat below does follow them, so a link to a regular file still counts.
        if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            addFontFiles(config, path);
        } else if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()));
        }
    }
}

// Every string value of a pattern element (families and full names come in
// several languages).
std::vector<std::string> patternStrings(FcPattern* pattern, const char* object) {
    std::vector<std::string> values;
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, object, i, &value) == FcResultMatch; ++i) {
        // Copied because the string belongs to the pattern and goes when the pattern does.
        values.emplace_back(reinterpret_cast<const char*>(value));
    }
    return values;
}

FontFile fontFileOf(FcPattern* pattern) {
    FontFile font;
    FcChar8* file = nullptr;
    if (FcPatternGetString(pattern, FC_FILE, 0, &file) == FcResultMatch) {
        font.path = reinterpret_cast<const char*>(file);
    }
    int index = 0;
    if (FcPatternGetInteger(pattern, FC_INDEX, 0, &index) == FcResultMatch) {
        font.index = index;
    }
    return font;
}

// The places where wrap may end a line. A no-break space (U+00A0) is not among them, so it holds
// its neighbours together.
bool isSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

// From 26.6 units to whole pixels, for values of zero or more: 64 gives 1 and 65 gives 2.
FT_Pos roundUpToPixels(FT_Pos value) { return (value + 63) / 64; }

// One glyph placed on a line; x is the pen position from the line's start in
// 26.6 fixed point.
struct PlacedGlyph {
    FT_Face face;
    FT_UInt index;
    FT_Pos x;
};

struct Line {
    std::vector<PlacedGlyph> glyphs;
    FT_Pos width = 0;  // without trailing spaces
};

// ascender and lineHeight are whole pixels, while the positions and widths inside lines stay in
// 26.6.
struct Layout {
    std::vector<Line> lines;
    int ascender = 0;
    int lineHeight = 0;
    TextExtent extent;
};

// One character before wrapping. The advance is in 26.6 and includes the kerning towards the next
// character.
struct Item {
    char32_t code;
    FT_Face face;
    FT_UInt index;
    FT_Pos advance;
};

}  // namespace

// None of these methods locks: the caller must hold the mutex, which is not recursive.
struct FreeTypeTextRasteriser::Impl {
    std::mutex mutex;
    FcConfig* config = nullptr;
    FT_Library library = nullptr;
    FT_Stroker stroker = nullptr;
    std::map<std::string, FontFile> fontsByKey;
    std::map<std::pair<std::string, int>, FT_Face> faces;
    FontFile fallback;
    bool fallbackSearched = false;

    // Faces and stroker were made from the library, so they have to go before it.
    ~Impl() {
        for (auto& entry : faces) {
            FT_Done_Face(entry.second);
        }
        if (stroker) {
            FT_Stroker_Done(stroker);
        }
        if (library) {
            FT_Done_FreeType(library);
        }
        if (config) {
            FcConfigDestroy(config);
        }
    }

    const FontFile& fallbackFont() {
        if (!fallbackSearched && config) {
            // Set before the search, so that one that finds nothing is not repeated on each call.
            fallbackSearched = true;
            FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
            FcConfigSubstitute(config, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
                fallback = fontFileOf(match);
                FcPatternDestroy(match);
            }
            FcPatternDestroy(pattern);
        }
        return fallback;
    }

    // A font that carries the name as its PostScript name, a full name,
    // family plus style, or its file's base name; else the best style of a
    // family of that name. Empty path when nothing matches. The bundle's own
    // fonts are searched before the system's: a player who has a font of the
    // same name installed (another version, other metrics) must still see
    // the game's copy.
    FontFile matchName(const std::string& key) {
        FontFile found;
        std::string family;
        for (FcSetName set : {FcSetApplication, FcSetSystem}) {
            FcFontSet* fonts = FcConfigGetFonts(config, set);
            // The path test ends the search in both sets at the first full match. A family match
            // alone does not end it: a full match among the system's fonts still beats a mere
            // family match in the bundle.
            for (int i = 0; fonts && i < fonts->nfont && found.path.empty(); ++i) {
                FcPattern* font = fonts->fonts[i];
                std::vector<std::string> names = patternStrings(font, FC_FULLNAME);
                for (const std::string& ps : patternStrings(font, FC_POSTSCRIPT_NAME)) names.push_back(ps);
                const FontFile file = fontFileOf(font);
                names.push_back(baseName(file.path));
                const std::vector<std::string> styles = patternStrings(font, FC_STYLE);
                for (const std::string& f : patternStrings(font, FC_FAMILY)) {
                    // Family "Roboto" with style "Bold" gives "RobotoBold", whose key equals that
                    // of "Roboto-Bold".
                    for (const std::string& s : styles) names.push_back(f + s);
                    if (family.empty() && nameKey(f) == key) family = f;
                }
                for (const std::string& name : names) {
                    if (nameKey(name) == key) {
                        found = file;
                        break;
                    }
                }
            }
        }
        if (!found.path.empty() || family.empty()) {
            return found;
        }

        // Only the family matched, so fontconfig picks the style from its defaults. FcFontMatch
        // returns its nearest font whatever is asked for, which is why the family had to be seen
        // in a set first.
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
            found = fontFileOf(match);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
        return found;
    }

    FontFile lookUp(const std::string& name) {
        // A name without letters or digits has an empty key and gets the fallback font.
        const std::string key = nameKey(baseName(name));
        if (key.empty() || !config) {
            return fallbackFont();
        }
        auto known = fontsByKey.find(key);
        if (known != fontsByKey.end()) {
            return known->second;
        }
        FontFile font = matchName(key);
        if (font.path.empty()) {
            font = fallbackFont();
        }
        // Misses are remembered too, with the fallback as their answer, so an unknown name walks
        // the font sets once.
        fontsByKey.emplace(key, font);
        return font;
    }

    // The map owns the face and callers only borrow it. A file that fails to open is not
    // remembered and is tried again next time.
    FT_Face openFace(const FontFile& font) {
        if (font.path.empty() || !library) {
            return nullptr;
        }
        const auto key = std::make_pair(font.path, font.index);
        auto open = faces.find(key);
        if (open != faces.end()) {
            return open->second;
        }
        FT_Face face = nullptr;
        if (FT_New_Face(library, font.path.c_str(), font.index, &face) != 0) {
            return nullptr;
        }
        faces.emplace(key, face);
        return face;
    }

    static bool setSize(FT_Face face, float pixels) {
        // At 72 dots per inch a point is a pixel, so 12.5 pixels are passed as 800. The size stays
        // on the shared face until the next call changes it.
        if (FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(pixels * 64.0f)), 72, 72) == 0) {
            return true;
        }
        // Bitmap-only fonts come in fixed sizes.
        return face->num_fixed_sizes > 0 && FT_Select_Size(face, 0) == 0;
    }

    // Breaks one paragraph's glyphs into lines no wider than limit (26.6; 0:
    // no limit). Spaces never start a break; a word wider than the limit is
    // broken where it overflows.
    static void wrap(const std::vector<Item>& items, FT_Pos limit, std::vector<Line>* lines) {
        size_t start = 0;
        // The body runs at least once, so an empty paragraph still yields one empty line.
        do {
            FT_Pos width = 0;
            size_t afterSpace = 0;
            size_t i = start;
            for (; i < items.size(); ++i) {
                if (isSpace(items[i].code)) {
                    width += items[i].advance;
                    afterSpace = i + 1;
                    continue;
                }
                // The i > start test lets a line take its first glyph however wide it is; without
                // it a narrow limit would leave end at start and loop forever.
                if (limit > 0 && i > start && width + items[i].advance > limit) {
                    break;
                }
                width += items[i].advance;
            }
            // Break after the last space seen, or at the overflowing glyph if there was none. With
            // a limit of 640 and advances of 192, "ab cd" reaches 576 after the space; "c" would
            // make 768, so the line ends at index 3, and its width is 384 because the trailing
            // space is not counted.
            const size_t end = i == items.size() ? i : afterSpace > start ? afterSpace : i;

            Line line;
            FT_Pos x = 0;
            for (size_t k = start; k < end; ++k) {
                line.glyphs.push_back({items[k].face, items[k].index, x});
                x += items[k].advance;
                if (!isSpace(items[k].code)) line.width = x;
            }
            lines->push_back(std::move(line));
            start = end;
        } while (start < items.size());
    }

    // False when no font opens or the main one cannot be sized. On success the faces are left at
    // the style's size, which composite relies on when it loads the glyphs again.
    bool layout(const std::u32string& text, const TextStyle& style, Layout* out) {
        FT_Face primary = openFace(lookUp(style.fontName));
        if (!primary) {
            return false;
        }
        // Success with no lines: composite then has nothing to draw.
        if (text.empty() || style.fontSize < 1.0f) {
            return true;
        }
        FT_Face second = openFace(fallbackFont());
        if (!setSize(primary, style.fontSize)) {
            return false;
        }
        if (second && second != primary && !setSize(second, style.fontSize)) {
            second = nullptr;
        }

        const FT_Size_Metrics& metrics = primary->size->metrics;
        out->ascender = int(roundUpToPixels(metrics.ascender));
        // FreeType's descender is negative, so subtracting it adds. The larger value keeps lines
        // apart in fonts whose height is too small: 950 and -250 give 1200 against a height of
        // 1100, thus 19 pixels.
        out->lineHeight =
            int(roundUpToPixels(std::max<FT_Pos>(metrics.height, metrics.ascender - metrics.descender)));
        const FT_Pos limit = FT_Pos(std::lround(std::max(style.wrapWidth, 0.0f) * 64.0f));

        std::vector<Item> items;
        size_t begin = 0;
        // The <= lets text ending in a newline produce a last empty line, and guarantees at least
        // one line for back() and count - 1 below.
        while (begin <= text.size()) {
            size_t end = text.find(U'\n', begin);
            if (end == std::u32string::npos) end = text.size();
            items.clear();
            for (size_t i = begin; i < end; ++i) {
                const char32_t code = text[i];
                if (code == U'\r') continue;
                Item item{code, primary, FT_Get_Char_Index(primary, code), 0};
                // Index 0 means the font lacks the character. If the second font lacks it too, the
                // main font's missing-glyph shape stays.
                if (item.index == 0 && second) {
                    if (FT_UInt index = FT_Get_Char_Index(second, code)) {
                        item.face = second;
                        item.index = index;
                    }
                }
                if (FT_Load_Glyph(item.face, item.index, FT_LOAD_DEFAULT) == 0) {
                    item.advance = item.face->glyph->advance.x;
                }
                // Kerning holds only within one face. It goes to the previous item's advance,
                // which moves this glyph's pen position.
                if (!items.empty() && items.back().face == item.face && FT_HAS_KERNING(item.face)) {
                    FT_Vector kerning{0, 0};
                    if (FT_Get_Kerning(item.face, items.back().index, item.index, FT_KERNING_DEFAULT,
                                       &kerning) == 0) {
                        items.back().advance += kerning.x;
                    }
                }
                items.push_back(item);
            }
            wrap(items, limit, &out->lines);
            begin = end + 1;
        }

        FT_Pos widest = 0;
        for (const Line& line : out->lines) widest = std::max(widest, line.width);
        const size_t count = out->lines.size();
        out->extent.width = int(roundUpToPixels(widest));
        out->extent.lastLineWidth = float(out->lines.back().width) / 64.0f;
        // Spacing lies between lines only: three lines of 19 with spacing 2.5 make 57 + 5 = 62.
        out->extent.height =
            int(std::ceil(float(count * out->lineHeight) + float(count - 1) * style.lineSpacing));
        return true;
    }

    // Renders every glyph of the layout, outlined when stroking, and
    // composites it in colour.
    void composite(const Layout& layout, const TextStyle& style, int x, int y, int boxWidth, bool stroking,
                   const RgbaBitmap& target) {
        const std::uint8_t* colour = stroking ? style.stroke : style.fill;
        if (stroking) {
            // The radius is half the stroke size in 26.6, hence 32 and not 64: size 3 gives 96, or
            // 1.5 pixels to either side of the outline.
            FT_Stroker_Set(stroker, FT_Fixed(std::lround(style.strokeSize * 32.0f)), FT_STROKER_LINECAP_ROUND,
                           FT_STROKER_LINEJOIN_ROUND, 0);
        }
        for (size_t l = 0; l < layout.lines.size(); ++l) {
            const Line& line = layout.lines[l];
            FT_Pos lineX = FT_Pos(x) * 64;
            // Negative when the line is wider than the box: right-aligned text then sticks out on
            // the left, centred text on both sides.
            const FT_Pos room = FT_Pos(boxWidth) * 64 - line.width;
            if (style.alignment == TextAlignment::Right) {
                lineX += room;
            } else if (style.alignment == TextAlignment::Centre) {
                lineX += room / 2;
            }
            lineX = (lineX + 32) & ~FT_Pos(63);  // whole pixels keep stems crisp
            // Rounded from the line number instead of summed, so fractions do not pile up: a step
            // of 21.5 puts lines at 0, 22 and 43.
            const int baseline =
                y + int(std::lround(float(l) * (float(layout.lineHeight) + style.lineSpacing))) + layout.ascender;

            for (const PlacedGlyph& placed : line.glyphs) {
                if (FT_Load_Glyph(placed.face, placed.index, FT_LOAD_DEFAULT) != 0) continue;
                FT_Glyph glyph = nullptr;
                if (FT_Get_Glyph(placed.face->glyph, &glyph) != 0) continue;
                // A bitmap glyph has no outline to stroke and is drawn unchanged in the stroke
                // colour.
                if (stroking && glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
                    FT_Glyph_Stroke(&glyph, stroker, 1);
                }
                // The pen is split in two: pen 1300 renders the glyph shifted by 20/64 of a pixel
                // and places it at pixel 20.
                const FT_Pos pen = lineX + placed.x;
                FT_Vector origin{pen & 63, 0};
                if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, &origin, 1) == 0) {
                    const auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
                    blit(bitmapGlyph->bitmap, int(pen >> 6) + bitmapGlyph->left, baseline - bitmapGlyph->top,
                         colour, target);
                }
                // The calls above free the glyph they replace and leave it alone on failure, so
                // exactly one is left to free here.
                FT_Done_Glyph(glyph);
            }
        }
    }

    static void blit(const FT_Bitmap& bitmap, int left, int top, const std::uint8_t* colour,
                     const RgbaBitmap& target) {
        const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
        if (!mono && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
            return;  // colour bitmaps (emoji) are not drawn
        }
        const int rows = int(bitmap.rows);
        const int columns = int(bitmap.width);
        const int pitch = bitmap.pitch;
        for (int r = 0; r < rows; ++r) {
            const int ty = top + r;
            if (ty < 0 || ty >= target.height) continue;
            // A negative pitch means that the bottom row comes first in memory.
            const unsigned char* row =
                pitch >= 0 ? bitmap.buffer + r * pitch : bitmap.buffer + (rows - 1 - r) * -pitch;
            for (int c = 0; c < columns; ++c) {
                const int tx = left + c;
                if (tx < 0 || tx >= target.width) continue;
                // Mono rows hold eight pixels a byte, highest bit first: column 10 is bit 5 of
                // byte 1.
                const unsigned coverage = mono ? (((row[c >> 3] >> (7 - (c & 7))) & 1) ? 255u : 0u) : row[c];
                if (coverage) {
                    blendPremultiplied(target.pixels + (size_t(ty) * size_t(target.width) + size_t(tx)) * 4,
                                       colour, coverage);
                }
            }
        }
    }
};

FreeTypeTextRasteriser::FreeTypeTextRasteriser(const std::vector<std::string>& fontFolders)
    : _impl(std::make_unique<Impl>()) {
    // Failures here do not throw. Without a configuration or library no face opens, so measure and
    // draw return false; without a stroker text is drawn unstroked.
    _impl->config = FcInitLoadConfigAndFonts();
    if (_impl->config) {
        for (const std::string& folder : fontFolders) {
            if (isFolder(folder)) {
                addFontFiles(_impl->config, folder);
            }
        }
    }
    if (FT_Init_FreeType(&_impl->library) != 0) {
        _impl->library = nullptr;
    } else if (FT_Stroker_New(_impl->library, &_impl->stroker) != 0) {
        _impl->stroker = nullptr;
    }
}

// Defined here, where Impl is complete, because unique_ptr needs that to delete it.
FreeTypeTextRasteriser::~FreeTypeTextRasteriser() = default;

// An unknown name gives the fallback's path; the result is empty only when there is no fallback
// either. The font is not opened.
std::string FreeTypeTextRasteriser::findFont(const std::string& name) {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    return _impl->lookUp(name).path;
}

// extent is left untouched on failure.
bool FreeTypeTextRasteriser::measure(const std::u32string& text, const TextStyle& style, TextExtent* extent) {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    Layout layout;
    if (!_impl->layout(text, style, &layout)) {
        return false;
    }
    *extent = layout.extent;
    return true;
}

// boxWidth only aligns the lines; wrapping follows style.wrapWidth. Layout runs before the target
// is checked, so an unusable font returns false even with nothing to draw on.
bool FreeTypeTextRasteriser::draw(const std::u32string& text, const TextStyle& style, int x, int y, int boxWidth,
                                  const RgbaBitmap& target) {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    Layout layout;
    if (!_impl->layout(text, style, &layout)) {
        return false;
    }
    if (!target.pixels || target.width <= 0 || target.height <= 0) {
        return true;
    }
    // The whole stroke pass comes first, so the fill covers the inner half of each stroke and no
    // stroke covers a neighbouring letter's fill.
    if (style.strokeSize > 0.0f && style.stroke[3] > 0 && _impl->stroker) {
        _impl->composite(layout, style, x, y, boxWidth, true, target);
    }
    _impl->composite(layout, style, x, y, boxWidth, false, target);
    return true;
}

}  // namespace kit
