// The native side of the edit box: owns the current text-input view (a
// one-line field or a multi-line view, swapped when the input mode needs the
// other kind), maps the edit box's input modes, flags and return types onto
// it, answers its delegate questions (begin, end, return, maximum length)
// and tells the edit box's platform implementation when editing begins,
// ends and changes the text. Engine thread only.
#pragma once

#include <string>

#include "core/Geometry.h"
#include "ui/MoUITextInput.h"

namespace mosaic {
namespace ui {

class EditBoxImplIOS;

class UIEditBoxImplIOS_objc : public MoUITextInputDelegate {
public:
    UIEditBoxImplIOS_objc(const Rect& frameRect, EditBoxImplIOS* editBox);
    ~UIEditBoxImplIOS_objc() override;
    UIEditBoxImplIOS_objc(const UIEditBoxImplIOS_objc&) = delete;
    UIEditBoxImplIOS_objc& operator=(const UIEditBoxImplIOS_objc&) = delete;

    static void initialize() {}

    void createSingleLineTextField();
    void createMultiLineTextField();
    void setTextInput(MoUITextInput* textInput);

    void setInputMode(int inputMode);
    void setInputFlag(int inputFlag);
    void setReturnType(int returnType);
    void setKeyboardType(int keyboardType);

    void setFont(const MoUIFont& font);
    void setTextColor(const Color4B& color);
    void setPlaceholderFont(const MoUIFont& font);
    void setPlaceholderTextColor(const Color4B& color);
    void setTextHorizontalAlignment(TextHAlignment alignment);
    void setText(const std::string& text);
    void setPlaceHolder(const std::string& text);
    void setVisible(bool visible);
    void updateFrame(const Rect& rect);
    std::string text() const;
    std::string getDefaultFontName() const;

    void openKeyboard();
    void closeKeyboard();
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    void animationSelector();

    // 0 without the return key; with it, 1 for "next", 3 for send, search
    // and go, 0 otherwise.
    int getEndAction() const;

    bool editState() const { return _editState; }
    void setEditState(bool state) { _editState = state; }
    bool returnPressed() const { return _returnPressed; }
    void setReturnPressed(bool pressed) { _returnPressed = pressed; }
    int dataInputMode() const { return _dataInputMode; }
    int keyboardReturnType() const { return _keyboardReturnType; }
    MoUITextInput* textInput() const { return _textInput; }
    EditBoxImplIOS* editBox() const { return _editBox; }
    void setEditBox(EditBoxImplIOS* editBox) { _editBox = editBox; }
    const Rect& frameRect() const { return _frameRect; }

    // --- MoUITextInputDelegate ---
    bool textInputShouldBeginEditing(MoUITextInput* input) override;
    bool textInputShouldEndEditing(MoUITextInput* input) override;
    bool textInputShouldReturn(MoUITextInput* input) override;
    bool textInputShouldChangeText(MoUITextInput* input, size_t location, size_t length,
                                   const std::string& replacement) override;
    void textInputDidChange(MoUITextInput* input, size_t lengthBefore) override;

private:
    bool _editState = false;
    bool _returnPressed = false;
    int _dataInputMode = 5;
    int _keyboardReturnType = 0;
    MoUITextInput* _textInput = nullptr;
    EditBoxImplIOS* _editBox = nullptr;
    Rect _frameRect;
};

}  // namespace ui
}  // namespace mosaic
