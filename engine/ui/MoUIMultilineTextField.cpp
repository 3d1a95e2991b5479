/*
 * Wraps text over several lines and shows a separate placeholder label behind it. The base class's
 * refreshText calls layoutText, which pins both labels to the top of the inset rectangle, and then
 * scrolls the text label alone. Each change of text or placeholder ends in textDidChange, which
 * fades the placeholder in or out; only the first draw sets its opacity directly.
 */
#include "ui/MoUIMultilineTextField.h"

#include "core/ActionInterval.h"
#include "core/ActionManager.h"
#include "core/ClippingRectangleNode.h"
#include "core/Director.h"
#include "nodes/Label.h"

namespace mosaic {
namespace ui {

MoUIMultilineTextField* MoUIMultilineTextField::create(const Rect& viewFrame) {
    auto* view = new (std::nothrow) MoUIMultilineTextField();
    if (view && view->init()) {
        view->autorelease();
        view->setFrame(viewFrame);
        return view;
    }
    // Reached with null when allocation failed, which delete accepts.
    delete view;
    return nullptr;
}

Label* MoUIMultilineTextField::ensurePlaceHolderLabel() {
    if (_placeHolderLabel) return _placeHolderLabel;
    _placeHolderLabel = Label::createWithSystemFont("", "Helvetica", 12.0f);
    if (!_placeHolderLabel) return nullptr;
    _placeHolderLabel->setTextColor(Color4B(191, 191, 191, 255));
    _placeHolderLabel->setOpacity(0);
    // Behind the text.
    _textArea->addChildWithZOrder(_placeHolderLabel, 0);
    return _placeHolderLabel;
}

void MoUIMultilineTextField::moui_setPlaceholder(const std::string& placeholder) {
    // The label must exist before the base call, which lays it out and starts its fade.
    if (ensurePlaceHolderLabel()) _placeHolderLabel->setString(placeholder);
    MoUITextInput::moui_setPlaceholder(placeholder);
}

void MoUIMultilineTextField::layoutText() {
    const Rect inner = insetRect();
    _label->setDimensions(inner.size.width, 0.0f);
    _label->setAlignment(_alignment, TextVAlignment::TOP);
    // Anchored by the top edge, so added lines extend the label downwards and leave the first line
    // in place.
    _label->setAnchorPoint(Vec2(0.0f, 1.0f));
    _label->setPosition(Vec2(inner.origin.x, inner.getMaxY()));
    if (!_placeHolderLabel) return;
    const MoUIFont& font = _placeholderFont.isValid() ? _placeholderFont : _font;
    _placeHolderLabel->setSystemFontName(font.name.empty() ? "Helvetica" : font.name);
    _placeHolderLabel->setSystemFontSize(labelSize(font));
    if (_hasPlaceholderColor) _placeHolderLabel->setTextColor(_placeholderColor);
    _placeHolderLabel->setDimensions(inner.size.width, 0.0f);
    _placeHolderLabel->setAnchorPoint(Vec2(0.0f, 1.0f));
    _placeHolderLabel->setPosition(Vec2(inner.origin.x, inner.getMaxY()));
}

void MoUIMultilineTextField::textDidChange() {
    if (!_placeHolderLabel || _placeholder.empty()) return;
    ActionManager* actions = Director::getInstance()->getActionManager();
    if (!actions) return;
    // A fade still running would go on changing the opacity against the new one.
    actions->removeAllActionsFromTarget(_placeHolderLabel);
    // Text still being composed counts as text, so the placeholder leaves with the first composed
    // character.
    const bool empty = _text.empty() && _markedText.empty();
    actions->addAction(FadeTo::create(kPlaceholderFadeSeconds, empty ? 255 : 0), _placeHolderLabel, false);
}

void MoUIMultilineTextField::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // The first drawing of an empty view shows its placeholder at once.
    if (!_drawn && _placeHolderLabel && _text.empty() && _markedText.empty()) _placeHolderLabel->setOpacity(255);
    _drawn = true;
    MoUITextInput::draw(renderer, transform, flags);
}

}  // namespace ui
}  // namespace mosaic
