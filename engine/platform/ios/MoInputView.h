// The invisible view the keyboard types into: while it is first responder
// (text input on) it passes inserted text and backspaces to the text-input
// dispatcher, and keeps the text an input method is composing ("marked")
// until it is committed or dropped. It lies over the whole GL view while
// shown, so a tap anywhere closes the keyboard. Main thread only.
#pragma once

#include <string>

namespace mosaic {

class MoInputView {
public:
    MoInputView() = default;
    ~MoInputView();
    MoInputView(const MoInputView&) = delete;
    MoInputView& operator=(const MoInputView&) = delete;

    bool canBecomeFirstResponder() const { return true; }
    // Switches text input on (showing the keyboard); false when it cannot.
    bool becomeFirstResponder();
    void resignFirstResponder();
    bool isFirstResponder() const { return _firstResponder; }

    // Shown over the GL view or not.
    void addToSuperview() { _inSuperview = true; }
    void removeFromSuperview() { _inSuperview = false; }
    bool isInSuperview() const { return _inSuperview; }

    // A tap on the input view closes the keyboard.
    void touchesBegan();

    // Drops any marked text, then sends the text on.
    void insertText(const std::string& text);
    void deleteBackward();
    void setMarkedText(const std::string& text);
    // Sends the marked text on as inserted text.
    void unmarkText();
    bool hasMarkedText() const { return _hasMarkedText; }
    // The marked text, or empty.
    const std::string& markedText() const { return _myMarkedText; }
    bool hasText() const { return false; }
    int autocorrectionType() const { return _autocorrectionType; }

private:
    std::string _myMarkedText;
    bool _hasMarkedText = false;
    bool _firstResponder = false;
    bool _inSuperview = false;
    // No autocorrection: a game's answers are not words of a dictionary.
    int _autocorrectionType = 1;
};

}  // namespace mosaic
