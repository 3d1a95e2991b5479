// What the edit box's two text-input views answer (the single-line field and
// the multi-line view): text, placeholder, colours, fonts, alignment, secure
// entry and the delegate, plus the editing itself. Text arrives from the GL
// view's window (SDL text input, composition included) while the view is
// first responder, and is drawn by the engine with labels over the game,
// clipped to the view's frame and scrolled to keep the caret in view.
// Engine thread only.
#pragma once

#include <string>

#include "renderer/FontDefinition.h"
#include "renderer/Types.h"
#include "platform/ios/MoEAGLView.h"
#include "ui/MoUIView.h"

namespace mosaic {

class ClippingRectangleNode;
class DrawNode;
class Label;

namespace ui {

class MoUITextInput;

// A font as the platform names it: a family or file and a size in points.
struct MoUIFont {
    std::string name;
    float size = 0.0f;
    bool isValid() const { return size > 0.0f; }
};

// The delegate of a text input (the edit box's controller).
class MoUITextInputDelegate {
public:
    virtual ~MoUITextInputDelegate() = default;
    virtual bool textInputShouldBeginEditing(MoUITextInput* input) = 0;
    virtual bool textInputShouldEndEditing(MoUITextInput* input) = 0;
    // The return key in a single-line field; true lets the field insert it.
    virtual bool textInputShouldReturn(MoUITextInput* input) = 0;
    // The characters [location, location + length) are about to become
    // replacement (lengths in characters).
    virtual bool textInputShouldChangeText(MoUITextInput* input, size_t location, size_t length,
                                           const std::string& replacement) = 0;
    // The text changed; lengthBefore is the committed text's length (in
    // characters) before the change.
    virtual void textInputDidChange(MoUITextInput* input, size_t lengthBefore) = 0;
};

class MoUITextInput : public MoUIView, public MoTextFieldResponder {
public:
    // UIKit's keyboard types and autocapitalisation, as the controller sets them.
    enum KeyboardType : int { KEYBOARD_DEFAULT = 0, KEYBOARD_PHONE_PAD = 5, KEYBOARD_EMAIL = 7,
                              KEYBOARD_DECIMAL_PAD = 8, KEYBOARD_URL = 3 };
    enum Autocapitalization : int { CAPS_NONE = 0, CAPS_WORDS = 1, CAPS_SENTENCES = 2, CAPS_ALL = 3 };

    ~MoUITextInput() override;

    virtual bool isMultiline() const = 0;

    // --- The text-input protocol ---
    // The text shown, with any uncommitted (marked) text at its end.
    std::string moui_text() const { return _text + _markedText; }
    virtual void moui_setText(const std::string& text);
    const std::string& moui_placeholder() const { return _placeholder; }
    virtual void moui_setPlaceholder(const std::string& placeholder);
    const Color4B& moui_textColor() const { return _textColor; }
    void moui_setTextColor(const Color4B& color);
    bool hasTextColor() const { return _hasTextColor; }
    const MoUIFont& moui_font() const { return _font; }
    void moui_setFont(const MoUIFont& font);
    TextHAlignment moui_alignment() const { return _alignment; }
    void moui_setTextHorizontalAlignment(TextHAlignment alignment);
    const Color4B& moui_placeholderTextColor() const { return _placeholderColor; }
    bool hasPlaceholderTextColor() const { return _hasPlaceholderColor; }
    void moui_setPlaceholderTextColor(const Color4B& color);
    const MoUIFont& moui_placeholderFont() const { return _placeholderFont; }
    void moui_setPlaceholderFont(const MoUIFont& font);
    bool moui_secureTextEntry() const { return _secure; }
    void moui_setSecureTextEntry(bool secure);
    void moui_setDelegate(MoUITextInputDelegate* delegate) { _delegate = delegate; }
    MoUITextInputDelegate* moui_delegate() const { return _delegate; }

    // --- Keyboard settings ---
    void setKeyboardType(int type) { _keyboardType = type; }
    int keyboardType() const { return _keyboardType; }
    void setReturnKeyType(int type) { _returnKeyType = type; }
    int returnKeyType() const { return _returnKeyType; }
    void setAutocorrectionType(int type) { _autocorrection = type; }
    int autocorrectionType() const { return _autocorrection; }
    void setAutocapitalizationType(int type) { _autocapitalization = type; }
    int autocapitalizationType() const { return _autocapitalization; }
    void setBackgroundClear(bool clear) { _backgroundClear = clear; }
    bool isBackgroundClear() const { return _backgroundClear; }

    // --- First responder ---
    // Asks the delegate, switches the window's text input on and takes the
    // typed text; false when refused.
    bool becomeFirstResponder();
    bool isFirstResponder() const override { return _firstResponder; }
    void resignFirstResponder() override;

    // --- Typed text (from the GL view) ---
    void insertText(const std::string& utf8) override;
    void setMarkedText(const std::string& utf8) override;
    void deleteBackward() override;
    bool hasMarkedText() const { return !_markedText.empty(); }

    // The inset of the text and editing rectangles on every side, in points
    // (5 design units).
    static float insetInPoints();
    // The label the text is drawn with and the caret (tests read them).
    Label* textLabel() const { return _label; }
    DrawNode* caretNode() const { return _caret; }

    // Characters (code points) in UTF-8 text, and its first n characters.
    static size_t characterCount(const std::string& utf8);
    static std::string firstCharacters(const std::string& utf8, size_t count);

protected:
    bool init() override;
    void frameChanged() override;
    void didMoveToGLView() override;
    void willLeaveGLView() override;
    // The return key: a field asks its delegate and keeps the text; true
    // when the line break is to be inserted instead.
    virtual bool insertsLineBreak() = 0;
    // Lays the labels out inside the inset rectangle, as if the text fitted:
    // the view scrolls it afterwards.
    virtual void layoutText() = 0;
    // The text or the placeholder changed.
    virtual void textDidChange() {}
    void refreshText();
    // The label's font size in design units for a font.
    static float labelSize(const MoUIFont& font);
    Rect insetRect() const;

    // Holds what the view draws (the labels and the caret) and clips it to
    // the view's frame.
    ClippingRectangleNode* _textArea = nullptr;
    Label* _label = nullptr;
    DrawNode* _caret = nullptr;
    std::string _text;
    std::string _markedText;
    std::string _placeholder;
    MoUIFont _font;
    MoUIFont _placeholderFont;
    Color4B _textColor = Color4B::WHITE;
    Color4B _placeholderColor = Color4B(191, 191, 191, 255);
    bool _hasTextColor = false;
    bool _hasPlaceholderColor = false;
    TextHAlignment _alignment = TextHAlignment::LEFT;

private:
    // What the keyboard type and autocapitalisation let through of typed text.
    std::string shapeTyped(const std::string& utf8) const;
    // The composition ends: utf8 (the input method's final text, or what it
    // was composing) enters the text.
    void commitMarkedText(const std::string& utf8);
    // Shows the text and tells the view and the delegate it changed from a
    // committed text of lengthBefore characters.
    void textChanged(size_t lengthBefore);
    // Moves the laid-out text so that the caret, at its end, is in view.
    void scrollToCaret();
    void drawCaret();

    MoUITextInputDelegate* _delegate = nullptr;
    bool _secure = false;
    bool _firstResponder = false;
    bool _backgroundClear = false;
    int _keyboardType = KEYBOARD_DEFAULT;
    int _returnKeyType = 0;
    int _autocorrection = 0;
    int _autocapitalization = CAPS_SENTENCES;
};

}  // namespace ui
}  // namespace mosaic
