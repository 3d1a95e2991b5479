// The predictable text rasteriser of tests.
#include "kit/NullTextRasteriser.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kit {

namespace {

struct Cells {
    int width = 0;
    int height = 0;
    std::vector<std::u32string> lines;
};

Cells layOut(const std::u32string& text, const TextStyle& style) {
    Cells cells;
    // Leaves no lines at all, so measure reports a size of 0 by 0 and draw touches nothing.
    if (text.empty() || style.fontSize < 1.0f) {
        return cells;
    }
    cells.height = int(std::lround(style.fontSize));
    // lround takes halves away from zero: font size 15 gives cells 15 high and 8 wide (7.5 rounded
    // up).
    cells.width = std::max(1, int(std::lround(style.fontSize / 2.0f)));
    // At least one cell per line, or the inner loop would never advance when the wrap width is
    // narrower than a cell. With cells 8 wide, a wrap width of 50 holds 6. Without wrapping, the
    // count exceeds the length of any line.
    const size_t perLine =
        style.wrapWidth > 0.0f ? std::max<size_t>(1, size_t(style.wrapWidth / float(cells.width))) : text.size() + 1;
    size_t begin = 0;
    // The test includes the end position so that a text ending in a line feed gets a last, empty
    // line: "a\n" makes two lines.
    while (begin <= text.size()) {
        size_t end = text.find(U'\n', begin);
        if (end == std::u32string::npos) end = text.size();
        size_t start = begin;
        // Runs at least once, so an empty line still takes a row. Ten characters at four per line
        // become 4, 4 and 2.
        do {
            const size_t count = std::min(perLine, end - start);
            cells.lines.push_back(text.substr(start, count));
            start += count;
        } while (start < end);
        begin = end + 1;
    }
    return cells;
}

}  // namespace

std::string NullTextRasteriser::findFont(const std::string&) { return "null"; }

bool NullTextRasteriser::measure(const std::u32string& text, const TextStyle& style, TextExtent* extent) {
    const Cells cells = layOut(text, style);
    size_t longest = 0;
    for (const std::u32string& line : cells.lines) longest = std::max(longest, line.size());
    const size_t count = cells.lines.size();
    extent->width = int(longest) * cells.width;
    if (!cells.lines.empty()) {
        // Trailing spaces do not count here, though they do in the width above: "ab  " in cells 8
        // wide has width 32 and last line width 16.
        const size_t inked = cells.lines.back().find_last_not_of(U' ') + 1;  // npos + 1 is 0
        extent->lastLineWidth = float(inked * size_t(cells.width));
    }
    extent->height = count == 0 ? 0 : int(std::ceil(float(count * cells.height) + float(count - 1) * style.lineSpacing));
    return true;
}

bool NullTextRasteriser::draw(const std::u32string& text, const TextStyle& style, int x, int y, int boxWidth,
                              const RgbaBitmap& target) {
    const Cells cells = layOut(text, style);
    for (size_t l = 0; l < cells.lines.size(); ++l) {
        const std::u32string& line = cells.lines[l];
        // Negative when the line is wider than the box; a right-aligned or centred line then
        // starts left of x.
        const int room = boxWidth - int(line.size()) * cells.width;
        const int left = x + (style.alignment == TextAlignment::Right    ? room
                              : style.alignment == TextAlignment::Centre ? room / 2
                                                                         : 0);
        // Rounded from the line's whole offset, so fractional spacing does not build up an error
        // from line to line.
        const int top = y + int(std::lround(float(l) * (float(cells.height) + style.lineSpacing)));
        for (size_t c = 0; c < line.size(); ++c) {
            if (line[c] == U' ') continue;
            // Clipped to the target, so a cell partly outside is cut and one wholly outside gives
            // empty loops.
            const int x0 = std::max(0, left + int(c) * cells.width);
            const int x1 = std::min(target.width, left + int(c + 1) * cells.width);
            const int y0 = std::max(0, top);
            const int y1 = std::min(target.height, top + cells.height);
            for (int py = y0; py < y1; ++py) {
                for (int px = x0; px < x1; ++px) {
                    blendPremultiplied(target.pixels + (size_t(py) * size_t(target.width) + size_t(px)) * 4,
                                       style.fill, 255);
                }
            }
        }
    }
    return true;
}

}  // namespace kit
