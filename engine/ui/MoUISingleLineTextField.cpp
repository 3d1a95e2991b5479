/*
 * Keeps text on one line, aligned left, centre or right, with a placeholder label in the same
 * clipped area. The base class's refreshText calls layoutText after each change, so the
 * placeholder's look, visibility and place are worked out afresh there.
 */
#include "ui/MoUISingleLineTextField.h"

#include <algorithm>
#include <cmath>

#include "core/ClippingRectangleNode.h"
#include "nodes/Label.h"

namespace mosaic {
namespace ui {

MoUISingleLineTextField* MoUISingleLineTextField::create(const Rect& viewFrame) {
    auto* field = new (std::nothrow) MoUISingleLineTextField();
    if (field && field->init()) {
        field->autorelease();
        field->setFrame(viewFrame);
        return field;
    }
    delete field;
    return nullptr;
}

bool MoUISingleLineTextField::init() {
    // The base init comes first because it makes the text area that the placeholder is added to.
    if (!MoUITextInput::init()) return false;
    _placeholderLabel = Label::createWithSystemFont("", "Helvetica", 12.0f);
    if (!_placeholderLabel) return false;
    _textArea->addChildWithZOrder(_placeholderLabel, 0);
    return true;
}

float MoUISingleLineTextField::placeholderOffset(float rectHeight, float textHeight) {
    // A rectangle 30 high and text 17 high leave 13, so the offset is 6.5 rounded up to 7; text
    // taller than the rectangle gets 0.
    return std::ceil(std::max(rectHeight - textHeight, 0.0f) * 0.5f);
}

bool MoUISingleLineTextField::insertsLineBreak() {
    if (moui_delegate()) moui_delegate()->textInputShouldReturn(this);
    // False makes insertText stop there, so the line break never reaches the text.
    return false;
}

void MoUISingleLineTextField::layoutText() {
    const Rect inner = insetRect();
    // One fraction serves as anchor and as position across the inset rectangle: 0.5 puts the
    // label's middle at the rectangle's middle.
    const float anchorX = _alignment == TextHAlignment::LEFT ? 0.0f : _alignment == TextHAlignment::CENTER ? 0.5f : 1.0f;
    const float x = inner.origin.x + inner.size.width * anchorX;
    _label->setAnchorPoint(Vec2(anchorX, 0.5f));
    _label->setPosition(Vec2(x, inner.getMidY()));

    const MoUIFont& font = _placeholderFont.isValid() ? _placeholderFont : _font;
    _placeholderLabel->setSystemFontName(font.name.empty() ? "Helvetica" : font.name);
    _placeholderLabel->setSystemFontSize(labelSize(font));
    _placeholderLabel->setTextColor(_placeholderColor);
    // Font and string are set before the height is measured below, since the offset depends on it.
    _placeholderLabel->setString(_placeholder);
    _placeholderLabel->setVisible(_text.empty() && _markedText.empty());
    // Vertically centred as the device draws it: the offset is counted from
    // the top in whole points.
    const float textHeight = designToPoints(_placeholderLabel->getContentSize().height);
    const float top = inner.getMaxY() - pointsToDesign(placeholderOffset(designToPoints(inner.size.height), textHeight));
    _placeholderLabel->setAnchorPoint(Vec2(anchorX, 1.0f));
    _placeholderLabel->setPosition(Vec2(x, top));
}

}  // namespace ui
}  // namespace mosaic
