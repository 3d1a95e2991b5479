#include "game/KLabel.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace {

const char* const kEllipsis = "\xE2\x80\xA6";

// UTF-8 bytes that continue a character rather than start one.
bool continuesCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The first count characters of the text, never a character cut in two.
std::string leadingCharacters(const std::string& text, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t seen = 0; end < text.size(); ++end) {
        if (!continuesCharacter(text[end]) && seen++ == count) break;
    }
    return text.substr(0, end);
}

std::size_t characterCount(const std::string& text) {
    std::size_t count = 0;
    for (char byte : text) count += continuesCharacter(byte) ? 0 : 1;
    return count;
}

}  // namespace

KLabel* KLabel::create(const std::string& text, const std::string& fontFile, float fontSize) {
    KLabel* label = new (std::nothrow) KLabel();
    if (!label) return nullptr;
    label->init(text, fontFile, fontSize);
    label->autorelease();
    return label;
}

bool KLabel::init(const std::string& text, const std::string& fontFile, float fontSize) {
    mosaic::TrueTypeConfig config;
    config.fontFilePath = "fonts/" + fontFile;
    config.fontSize = fontSize;
    // A font that fails to load leaves the label without one; the label is
    // still placed and coloured like any other.
    setTrueTypeConfig(config);
    setString(text);
    setAlignment(mosaic::TextHAlignment::CENTER, getVerticalAlignment());
    setAlignment(getHorizontalAlignment(), mosaic::TextVAlignment::CENTER);
    return true;
}

void KLabel::setColor(mosaic::Color3B color) { setTextColor(mosaic::Color4B(color.r, color.g, color.b, 255)); }

bool KLabel::fits(const mosaic::Size& box) {
    const mosaic::Size size = getContentSize();
    return size.width <= box.width && size.height <= box.height;
}

void KLabel::fitInside(const mosaic::Size& box, float smallestFontSize) {
    setMaxLineWidth(box.width);
    const std::string text = getString();
    // No glyph is narrower than a fifth of its font size nor a line lower
    // than the size: more characters than this never show in the box, and
    // laying out the rest of a huge text would only cost time.
    const float smallest = std::max(1.0f, smallestFontSize);
    const std::size_t shown = static_cast<std::size_t>((box.width / (0.2f * smallest) + 1.0f) *
                                                       (box.height / smallest + 1.0f));
    const std::size_t length = characterCount(text);
    if (length > shown) setString(leadingCharacters(text, shown));
    if (length <= shown && fits(box)) return;

    mosaic::TrueTypeConfig config = getTrueTypeConfig();
    while (config.fontSize - 2.0f >= smallest && !fits(box)) {
        config.fontSize -= 2.0f;
        setTrueTypeConfig(config);
    }
    if (length <= shown && fits(box)) return;

    // The longest start of the text that fits with the ellipsis after it.
    std::size_t lower = 0;
    std::size_t upper = std::min(length, shown);
    while (lower < upper) {
        const std::size_t middle = (lower + upper + 1) / 2;
        setString(leadingCharacters(text, middle) + kEllipsis);
        if (fits(box)) {
            lower = middle;
        } else {
            upper = middle - 1;
        }
    }
    std::string kept = leadingCharacters(text, lower);
    while (!kept.empty() && kept.back() == ' ') kept.pop_back();
    setString(kept + kEllipsis);
}
