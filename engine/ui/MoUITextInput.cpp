#include "ui/MoUITextInput.h"

#include <algorithm>
#include <cctype>

#include "core/ClippingRectangleNode.h"
#include "core/Director.h"
#include "core/StringUtils.h"
#include "kit/TextInput.h"
#include "nodes/DrawNode.h"
#include "nodes/Label.h"
#include "platform/GLView.h"
#include "ui/Callout.h"

namespace mosaic {
namespace ui {

namespace {

constexpr float kInsetDesign = 5.0f;
constexpr float kCaretWidth = 2.0f;
// What a font without a name is drawn with.
const char* const kSystemFontName = "Helvetica";

// Control characters (C0, DEL and C1) and the line and paragraph
// separators never enter the text: a line break comes from the return key
// alone, and only where the view takes one.
bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029; }

bool isLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
char32_t upper(char32_t c) { return c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c; }

}  // namespace

bool MoUITextInput::init() {
    if (!MoUIView::init()) return false;
    setHidden(true);
    _textArea = ClippingRectangleNode::create(Rect::ZERO);
    _label = Label::createWithSystemFont("", kSystemFontName, 12.0f);
    _caret = DrawNode::create();
    if (!_textArea || !_label || !_caret) return false;
    addChild(_textArea);
    _textArea->addChildWithZOrder(_label, 1);
    _textArea->addChildWithZOrder(_caret, 2);
    return true;
}

MoUITextInput::~MoUITextInput() { removeFromSuperview(); }

size_t MoUITextInput::characterCount(const std::string& utf8) {
    size_t count = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) != 0x80) ++count;
    }
    return count;
}

std::string MoUITextInput::firstCharacters(const std::string& utf8, size_t count) {
    size_t seen = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
            if (seen == count) return utf8.substr(0, i);
            ++seen;
        }
    }
    return utf8;
}

float MoUITextInput::insetInPoints() {
    GLView* view = Director::getInstance()->getGLView();
    if (!view || view->getContentScaleFactor() == 0.0f) return kInsetDesign;
    return view->getScaleX() * kInsetDesign / view->getContentScaleFactor();
}

Rect MoUITextInput::insetRect() const {
    const float inset = pointsToDesign(insetInPoints());
    const Size& size = designFrame().size;
    return Rect(inset, inset, std::max(0.0f, size.width - 2.0f * inset), std::max(0.0f, size.height - 2.0f * inset));
}

float MoUITextInput::labelSize(const MoUIFont& font) {
    return std::max(1.0f, pointsToDesign(font.isValid() ? font.size : 17.0f));
}

// --- The text-input protocol ---

void MoUITextInput::moui_setText(const std::string& text) {
    _text = text;
    _markedText.clear();
    refreshText();
    textDidChange();
}

void MoUITextInput::moui_setPlaceholder(const std::string& placeholder) {
    _placeholder = placeholder;
    refreshText();
    textDidChange();
}

void MoUITextInput::moui_setTextColor(const Color4B& color) {
    _textColor = color;
    _hasTextColor = true;
    refreshText();
}

void MoUITextInput::moui_setFont(const MoUIFont& font) {
    _font = font;
    refreshText();
}

void MoUITextInput::moui_setTextHorizontalAlignment(TextHAlignment alignment) {
    _alignment = alignment;
    refreshText();
}

void MoUITextInput::moui_setPlaceholderTextColor(const Color4B& color) {
    _placeholderColor = color;
    _hasPlaceholderColor = true;
    refreshText();
}

void MoUITextInput::moui_setPlaceholderFont(const MoUIFont& font) {
    _placeholderFont = font;
    refreshText();
}

void MoUITextInput::moui_setSecureTextEntry(bool secure) {
    _secure = secure;
    refreshText();
}

void MoUITextInput::refreshText() {
    std::string shown = _text + _markedText;
    if (_secure) {
        std::string dots;
        for (size_t i = characterCount(shown); i > 0; --i) dots += "\xE2\x80\xA2";  // U+2022
        shown = dots;
    }
    _label->setSystemFontName(_font.name.empty() ? kSystemFontName : _font.name);
    _label->setSystemFontSize(labelSize(_font));
    _label->setTextColor(_textColor);
    _label->setString(shown);
    _textArea->setClippingRegion(Rect(Vec2::ZERO, designFrame().size));
    layoutText();
    scrollToCaret();
    drawCaret();
}

// As a device's text view scrolls: a multi-line view shows its last lines
// once they pass its bottom, a one-line field the end of its line once it
// passes the right edge.
void MoUITextInput::scrollToCaret() {
    const Rect inner = insetRect();
    const Rect box = _label->getBoundingBox();
    Vec2 shift;
    if (isMultiline()) {
        if (box.origin.y < inner.origin.y) shift.y = inner.origin.y - box.origin.y;
    } else if (box.getMaxX() > inner.getMaxX()) {
        shift.x = inner.getMaxX() - kCaretWidth - box.getMaxX();
    }
    _label->setPosition(_label->getPosition() + shift);
}

void MoUITextInput::frameChanged() { refreshText(); }

// --- First responder ---

void MoUITextInput::didMoveToGLView() {
    if (MoEAGLView* view = engineView()) view->addTextField(this);
}

void MoUITextInput::willLeaveGLView() {
    if (MoEAGLView* view = engineView()) view->removeTextField(this);
}

bool MoUITextInput::becomeFirstResponder() {
    if (_firstResponder) return true;
    // One field edits at a time, as on the device: the one editing now ends
    // first, with what it has, before this one begins; its delegate's answer
    // may take this field off the view, which then takes no typing.
    MoEAGLView* view = engineView();
    MoTextFieldResponder* editing = view ? view->editingTextField() : nullptr;
    if (editing && editing != this) {
        keepAliveUntilFrameEnds(this);
        const bool shown = isInGLView();
        editing->resignFirstResponder();
        if (editing->isFirstResponder() || (shown && !isInGLView())) return false;
    }
    if (_delegate) {
        keepAliveUntilFrameEnds(this);
        if (!_delegate->textInputShouldBeginEditing(this)) return false;
    }
    _firstResponder = true;
    kit::currentTextInput()->show();
    drawCaret();
    return true;
}

void MoUITextInput::resignFirstResponder() {
    if (!_firstResponder) return;
    // The delegate's answer may drop the box and this field with it, while
    // this call and its callers (typing, the return key) still use it.
    keepAliveUntilFrameEnds(this);
    // Leaving commits what the input method was composing, as any other
    // committed text enters.
    if (!_markedText.empty()) {
        commitMarkedText(_markedText);
        if (!_firstResponder) return;  // the delegate ended the editing itself
    }
    // Off before the delegate hears of it: its answer may close the view,
    // which must not end the editing a second time.
    _firstResponder = false;
    if (_delegate && !_delegate->textInputShouldEndEditing(this)) {
        _firstResponder = true;
        return;
    }
    drawCaret();
    // Told of the end, the edit box's delegate may have begun editing again,
    // in this field or another: the window's text input stays on for it.
    MoEAGLView* view = engineView();
    if (!_firstResponder && !(view && view->editingTextField())) kit::currentTextInput()->hide();
}

// --- Typed text ---

std::string MoUITextInput::shapeTyped(const std::string& utf8) const {
    std::u32string in, out;
    if (!StringUtils::UTF8ToUTF32(utf8, in)) return "";
    std::u32string before;
    StringUtils::UTF8ToUTF32(_text, before);
    for (char32_t c : in) {
        if (isControl(c)) continue;
        if (_keyboardType == KEYBOARD_DECIMAL_PAD && !((c >= U'0' && c <= U'9') || c == U'.' || c == U',')) continue;
        if (_keyboardType == KEYBOARD_PHONE_PAD &&
            !((c >= U'0' && c <= U'9') || c == U'+' || c == U'*' || c == U'#' || c == U',' || c == U';')) {
            continue;
        }
        const std::u32string& sofar = before + out;
        if (isLetter(c) && !_secure) {
            const char32_t last = sofar.empty() ? U' ' : sofar.back();
            if (_autocapitalization == CAPS_ALL) {
                c = upper(c);
            } else if (_autocapitalization == CAPS_WORDS && (sofar.empty() || last == U' ' || last == U'\n')) {
                c = upper(c);
            } else if (_autocapitalization == CAPS_SENTENCES) {
                size_t i = sofar.find_last_not_of(U" \n");
                if (i == std::u32string::npos || ((sofar[i] == U'.' || sofar[i] == U'!' || sofar[i] == U'?') &&
                                                  i + 1 < sofar.size())) {
                    c = upper(c);
                }
            }
        }
        out.push_back(c);
    }
    std::string result;
    StringUtils::UTF32ToUTF8(out, result);
    return result;
}

// Every way text enters the field (typed, committed by the input method,
// committed by leaving the field) goes through shapeTyped: control
// characters out, the keyboard's filter, capitals. Typed text is then asked
// about; committed text is not, as the device does not ask, and the
// delegate cuts what it added past the maximum length when it hears of the
// change.
void MoUITextInput::insertText(const std::string& utf8) {
    if (!_firstResponder) return;
    if (_delegate) keepAliveUntilFrameEnds(this);
    const bool lineBreak = utf8 == "\n" || utf8 == "\r";
    if (!_markedText.empty()) {
        if (!lineBreak) {
            // The input method's final text replaces its composition.
            commitMarkedText(utf8);
            return;
        }
        commitMarkedText(_markedText);
        if (!_firstResponder) return;
    }
    if (lineBreak && !insertsLineBreak()) return;
    const std::string typed = lineBreak ? std::string("\n") : shapeTyped(utf8);
    if (typed.empty()) return;
    if (_delegate && !_delegate->textInputShouldChangeText(this, characterCount(_text), 0, typed)) return;
    // The delegate may have closed the keyboard (a return that ends editing).
    if (!_firstResponder) return;
    const size_t lengthBefore = characterCount(_text);
    _text += typed;
    textChanged(lengthBefore);
}

void MoUITextInput::commitMarkedText(const std::string& utf8) {
    // Shaped first: utf8 may be the composition itself.
    const std::string committed = shapeTyped(utf8);
    const size_t lengthBefore = characterCount(_text);
    _markedText.clear();
    _text += committed;
    textChanged(lengthBefore);
}

void MoUITextInput::textChanged(size_t lengthBefore) {
    refreshText();
    textDidChange();
    if (_delegate) _delegate->textInputDidChange(this, lengthBefore);
}

void MoUITextInput::setMarkedText(const std::string& utf8) {
    if (!_firstResponder || utf8 == _markedText) return;
    if (_delegate) keepAliveUntilFrameEnds(this);
    _markedText = utf8;
    textChanged(characterCount(_text));
}

void MoUITextInput::deleteBackward() {
    // While composing, the input method edits its own text.
    if (!_firstResponder || !_markedText.empty()) return;
    const size_t count = characterCount(_text);
    if (count == 0) return;
    if (_delegate) {
        keepAliveUntilFrameEnds(this);
        if (!_delegate->textInputShouldChangeText(this, count - 1, 1, "")) return;
    }
    _text = firstCharacters(_text, count - 1);
    textChanged(count);
}

void MoUITextInput::drawCaret() {
    _caret->clear();
    if (!_firstResponder) return;
    const Rect box = _label->getBoundingBox();
    const float height = labelSize(_font);
    // After the last glyph of the last line as the text is laid out: a
    // multi-line label's box is the view's whole inner width, whatever its
    // lines hold. Several lines: on the last line, which for an empty text
    // is the first, under the label's top.
    float end = 0.0f;
    float bottom = 0.0f;
    const bool placed = _label->getLastLineEnd(&end, isMultiline() ? &bottom : nullptr);
    const float x = placed ? box.origin.x + end : box.getMaxX();
    const float y = !isMultiline() ? box.getMidY() - height / 2.0f : placed ? box.origin.y + bottom : box.origin.y;
    _caret->drawSolidRect(Vec2(x, y), Vec2(x + kCaretWidth, y + height), Color4F(_textColor));
}

}  // namespace ui
}  // namespace mosaic
