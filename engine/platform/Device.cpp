// The device services: screen density, accelerometer, screen and vibration,
// and the text bitmap renderer with the box, shrinking and alignment rules of
// text textures over the platform layer's text rasteriser.
#include "platform/Device.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/Log.h"
#include "core/StringUtils.h"
#include "kit/Screen.h"
#include "kit/TextRasteriser.h"
#include "platform/ios/MoAccelerometerDispatcher.h"

namespace mosaic {

namespace {

// Stands for "no limit" in a measuring box, as the platform's own text
// measuring did.
constexpr float kUnbounded = 10000.0f;
// A bitmap larger than this on a side could never become a texture.
constexpr int kMaxBitmapSide = 16384;

// "fonts/Some.Folder/Marker Felt.ttf" -> "Marker Felt".
std::string fontBaseName(const std::string& fontName) {
    std::string base = fontName.substr(fontName.find_last_of('/') + 1);
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        base.erase(dot);
    }
    return base;
}

kit::TextAlignment textAlignmentFromFlags(std::uint8_t alignment) {
    switch (alignment & 0x0F) {
        case 2: return kit::TextAlignment::Right;
        case 3: return kit::TextAlignment::Centre;
        default: return kit::TextAlignment::Left;
    }
}

// Where a text of textSize starts in a bitmap of bitmapSize for the alignment
// nibble (2 far end, 3 centre, else start).
int alignedOffset(int nibble, int bitmapSize, int textSize) {
    switch (nibble) {
        case 2: return bitmapSize - textSize;
        case 3: return (bitmapSize - textSize) / 2;
        default: return 0;
    }
}

// Lowers the font size one step at a time from its own until the text fits a
// box of boxWidth x boxHeight (a side that is not positive takes the first
// measured size). Leaves the final size in style and returns the extent
// measured last; (0, 0) when even the smallest size does not fit.
kit::TextExtent shrinkTextToFit(kit::TextRasteriser& rasteriser, const std::u32string& text, kit::TextStyle* style,
                                float boxWidth, float boxHeight, bool wrap) {
    int size = int(style->fontSize) + 1;
    kit::TextExtent measured;
    float measuredWidth = boxWidth + 1.0f;
    float measuredHeight = boxHeight + 1.0f;
    while (measuredHeight > boxHeight || measuredWidth > boxWidth) {
        --size;
        if (size < 0) {
            measured = {};
            break;
        }
        style->fontSize = float(size);
        style->wrapWidth = wrap ? boxWidth : 0.0f;
        kit::TextExtent extent;
        if (!rasteriser.measure(text, *style, &extent) || extent.width == 0 || extent.height == 0) {
            continue;
        }
        if (boxWidth <= 0.0f) boxWidth = float(extent.width);
        if (boxHeight <= 0.0f) boxHeight = float(extent.height);
        measured = extent;
        measuredWidth = float(extent.width);
        measuredHeight = float(extent.height);
        if (size == 0) {
            break;
        }
    }
    style->fontSize = float(std::max(size, 0));
    return measured;
}

// How renderTextToBitmap lays a text out: the text and its style, its
// measured extent, the bitmap's sides and where the text starts in it.
struct TextPlan {
    std::u32string text;
    kit::TextStyle style;
    kit::TextExtent extent;
    int bitmapWidth = 0;
    int bitmapHeight = 0;
    int offsetX = 0;
    int offsetY = 0;
};

void logNoSize(const char* operation, const TextPlan& plan) {
    log("%s error: a text of %zu characters has no size in font \"%s\" at %d", operation, plan.text.size(),
        plan.style.fontName.c_str(), int(plan.style.fontSize));
}

// Lays the text out for the definition's font, box and alignment; false,
// with a log line naming operation, when it cannot be.
bool planText(kit::TextRasteriser* rasteriser, const char* text, const FontDefinition& definition,
              std::uint8_t alignment, const char* operation, TextPlan* plan) {
    const std::string fontName = fontBaseName(definition._fontName);
    if (!rasteriser || rasteriser->findFont(fontName).empty()) {
        log("%s error: no font for \"%s\" and no sans-serif fallback", operation, definition._fontName.c_str());
        return false;
    }
    std::u32string& utf32 = plan->text;
    if (!text || !StringUtils::UTF8ToUTF32(text, utf32)) {
        log("%s error: the text is missing or not valid UTF-8", operation);
        return false;
    }

    kit::TextStyle& style = plan->style;
    style.fontName = fontName;
    style.fontSize = float(definition._fontSize);
    style.lineSpacing = definition._lineSpacing;
    style.alignment = textAlignmentFromFlags(alignment);
    style.fill[0] = definition._fontFillColor.r;
    style.fill[1] = definition._fontFillColor.g;
    style.fill[2] = definition._fontFillColor.b;
    style.fill[3] = definition._fontAlpha;
    if (definition._stroke._strokeEnabled) {
        style.strokeSize = definition._stroke._strokeSize;
        style.stroke[0] = definition._stroke._strokeColor.r;
        style.stroke[1] = definition._stroke._strokeColor.g;
        style.stroke[2] = definition._stroke._strokeColor.b;
        style.stroke[3] = definition._stroke._strokeAlpha;
    }

    // Whole pixels, as the box is counted in; a negative side means none.
    const float boxWidth = std::floor(std::max(definition._dimensions.width, 0.0f));
    const float boxHeight = std::floor(std::max(definition._dimensions.height, 0.0f));
    kit::TextExtent& textSize = plan->extent;
    if (definition._overflow == 2) {
        textSize = shrinkTextToFit(*rasteriser, utf32, &style, boxWidth, boxHeight, definition._enableWrap);
    } else {
        style.wrapWidth = boxWidth != 0.0f ? boxWidth : kUnbounded;
        if (definition._overflow == 1 && !definition._enableWrap) {
            style.wrapWidth = kUnbounded;
        }
        if (!rasteriser->measure(utf32, style, &textSize)) {
            textSize = {};
        }
    }
    // A text of line breaks or spaces only inks nothing but has its lines:
    // it is laid out, with a last line that starts where the alignment puts
    // it (in a box with a width, its bitmap is a transparent one as high as
    // its lines).
    if (textSize.height <= 0) {
        logNoSize(operation, *plan);
        return false;
    }

    const float sideX = boxWidth != 0.0f ? boxWidth : float(textSize.width);
    const float sideY = boxHeight != 0.0f ? boxHeight : float(textSize.height);
    if (sideX > float(kMaxBitmapSide) || sideY > float(kMaxBitmapSide)) {
        log("%s error: a bitmap of %.0f x %.0f is too large", operation, double(sideX), double(sideY));
        return false;
    }
    plan->bitmapWidth = int(sideX);
    plan->bitmapHeight = int(sideY);
    plan->offsetX = alignedOffset(alignment & 0x0F, plan->bitmapWidth, textSize.width);
    plan->offsetY = alignedOffset(alignment >> 4, plan->bitmapHeight, textSize.height);
    return true;
}

// Until the first screenDPI call.
int s_dpi = -1;

}  // namespace

int Device::screenDPI() {
    if (s_dpi >= 0) {
        return s_dpi;
    }
    const kit::Screen& screen = *kit::currentScreen();
    s_dpi = screen.dpi();
    if (s_dpi <= 0) {
        float base = 160.0f;
        switch (screen.idiom()) {
            case kit::DeviceIdiom::Pad: base = 132.0f; break;
            case kit::DeviceIdiom::Phone: base = 163.0f; break;
            case kit::DeviceIdiom::Other: break;
        }
        s_dpi = int(screen.scale() * base);
    }
    return s_dpi;
}

void Device::setAccelerometerEnabled(bool isEnabled) {
    MoAccelerometerDispatcher::sharedAccelerometerDispatcher()->setAccelerometerEnabled(isEnabled);
}

void Device::setAccelerometerInterval(float interval) {
    MoAccelerometerDispatcher::sharedAccelerometerDispatcher()->setAccelerometerInterval(interval);
}

void Device::setKeepScreenOn(bool keepScreenOn) { kit::currentScreen()->setKeepScreenOn(keepScreenOn); }

void Device::vibrate(float duration) {
    log("Device::vibrate: this device cannot vibrate (%.2f s asked)", double(duration));
}

Data Device::renderTextToBitmap(const char* text, const FontDefinition& definition, std::uint8_t alignment,
                                int& width, int& height, bool& premultiplied) {
    std::shared_ptr<kit::TextRasteriser> rasteriser = kit::currentTextRasteriser();
    TextPlan plan;
    if (!planText(rasteriser.get(), text, definition, alignment, "Device::renderTextToBitmap", &plan)) {
        return Data();
    }
    if (plan.bitmapWidth <= 0) {
        logNoSize("Device::renderTextToBitmap", plan);
        return Data();
    }
    const int bitmapWidth = plan.bitmapWidth;
    const int bitmapHeight = plan.bitmapHeight;

    const size_t length = size_t(bitmapWidth) * size_t(bitmapHeight) * 4;
    auto* pixels = static_cast<unsigned char*>(std::calloc(length, 1));
    if (!pixels) {
        log("Device::renderTextToBitmap error: no memory for a bitmap of %d x %d", bitmapWidth, bitmapHeight);
        return Data();
    }
    const kit::RgbaBitmap target{pixels, bitmapWidth, bitmapHeight};
    if (!rasteriser->draw(plan.text, plan.style, plan.offsetX, plan.offsetY, plan.extent.width, target)) {
        std::free(pixels);
        log("Device::renderTextToBitmap error: font \"%s\" could not draw the text", plan.style.fontName.c_str());
        return Data();
    }

    width = bitmapWidth;
    height = bitmapHeight;
    premultiplied = true;
    Data data;
    data.adoptBuffer(pixels, ssize_t(length));
    return data;
}

bool Device::lastLineEnd(const char* text, const FontDefinition& definition, std::uint8_t alignment, float& right,
                         float& bottom) {
    TextPlan plan;
    if (!planText(kit::currentTextRasteriser().get(), text, definition, alignment, "Device::lastLineEnd", &plan)) {
        return false;
    }
    // Each line is aligned within the text's extent, as draw is asked to;
    // the rasteriser starts a line on a whole pixel, half a pixel at most
    // from this.
    const float room = float(plan.extent.width) - plan.extent.lastLineWidth;
    float start = float(plan.offsetX);
    if (plan.style.alignment == kit::TextAlignment::Right) {
        start += room;
    } else if (plan.style.alignment == kit::TextAlignment::Centre) {
        start += room / 2.0f;
    }
    right = start + plan.extent.lastLineWidth;
    bottom = float(plan.offsetY + plan.extent.height);
    return true;
}

}  // namespace mosaic
