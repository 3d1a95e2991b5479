#include "game/KLabel.h"

#include <new>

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
