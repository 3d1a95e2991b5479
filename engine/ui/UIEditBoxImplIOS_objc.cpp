#include "ui/UIEditBoxImplIOS_objc.h"

#include <algorithm>
#include <cmath>

#include "core/Director.h"
#include "core/Scheduler.h"
#include "platform/GLView.h"
#include "platform/ios/MoEAGLView.h"
#include "ui/EditBoxImplIOS.h"
#include "ui/MoUIMultilineTextField.h"
#include "ui/MoUISingleLineTextField.h"

namespace mosaic {
namespace ui {

namespace {

// UIKit's return-key values for the edit box's return types.
int returnKeyFor(int returnType) {
    switch (returnType) {
        case 1: return 9;  // done
        case 2: return 7;  // send
        case 3: return 6;  // search
        case 4: return 1;  // go
        case 5: return 4;  // next
        default: return 0;
    }
}

}  // namespace

UIEditBoxImplIOS_objc::UIEditBoxImplIOS_objc(const Rect& frameRect, EditBoxImplIOS* editBox)
    : _editBox(editBox), _frameRect(frameRect) {
    createMultiLineTextField();
}

UIEditBoxImplIOS_objc::~UIEditBoxImplIOS_objc() {
    // The implementation object is going away with its box, which has ended
    // any editing already (its delegate heard "ended"): nothing more reaches
    // either.
    _editBox = nullptr;
    if (_textInput) {
        _textInput->moui_setDelegate(nullptr);
        _textInput->resignFirstResponder();
        _textInput->removeFromSuperview();
        _textInput->release();
        _textInput = nullptr;
    }
}

void UIEditBoxImplIOS_objc::createSingleLineTextField() {
    setTextInput(MoUISingleLineTextField::create(_frameRect));
}

void UIEditBoxImplIOS_objc::createMultiLineTextField() {
    setTextInput(MoUIMultilineTextField::create(_frameRect));
}

void UIEditBoxImplIOS_objc::setTextInput(MoUITextInput* textInput) {
    if (!textInput || textInput == _textInput) return;
    textInput->retain();
    // A view that is editing ends its editing before it goes, as any editing
    // ends: its composition is committed through the usual checks and the
    // edit box hears "ended" with the text the new view takes over. The
    // edit box's delegate may replace the view meanwhile: the current one is
    // read afterwards.
    if (_textInput && _textInput->isFirstResponder()) _textInput->resignFirstResponder();
    textInput->setBackgroundClear(true);
    textInput->setHidden(true);
    textInput->setReturnKeyType(0);
    textInput->moui_setDelegate(this);

    MoUITextInput* old = _textInput;
    textInput->moui_setTextColor(old && old->hasTextColor() ? old->moui_textColor() : Color4B::WHITE);
    textInput->moui_setText(old ? old->moui_text() : "");
    textInput->moui_setPlaceholder(old ? old->moui_placeholder() : "");
    MoUIFont font;
    if (old && old->moui_font().isValid()) {
        font = old->moui_font();
    } else {
        font.size = _frameRect.size.height * 2.0f / 3.0f;
    }
    textInput->moui_setFont(font);
    textInput->moui_setPlaceholderFont(old && old->moui_placeholderFont().isValid() ? old->moui_placeholderFont()
                                                                                   : textInput->moui_font());
    textInput->moui_setPlaceholderTextColor(old && old->hasPlaceholderTextColor() ? old->moui_placeholderTextColor()
                                                                                 : Color4B(191, 191, 191, 255));
    if (old) {
        old->moui_setDelegate(nullptr);
        old->resignFirstResponder();
        old->removeFromSuperview();
        old->release();
    }
    _textInput = textInput;
    setInputFlag(_dataInputMode);
    setReturnType(_keyboardReturnType);
}

void UIEditBoxImplIOS_objc::setInputMode(int inputMode) {
    const bool multiline = inputMode == 0;
    if (!_textInput || _textInput->isMultiline() != multiline) {
        if (multiline) {
            createMultiLineTextField();
        } else {
            createSingleLineTextField();
        }
    }
    switch (inputMode) {
        case 0: setKeyboardType(0); break;
        case 1: setKeyboardType(7); break;
        case 2: setKeyboardType(8); break;
        case 3: setKeyboardType(5); break;
        case 4: setKeyboardType(3); break;
        case 5: setKeyboardType(8); break;
        default: setKeyboardType(0); break;
    }
}

void UIEditBoxImplIOS_objc::setKeyboardType(int keyboardType) {
    if (_textInput) _textInput->setKeyboardType(keyboardType);
}

void UIEditBoxImplIOS_objc::setInputFlag(int inputFlag) {
    _dataInputMode = inputFlag;
    if (!_textInput) return;
    switch (inputFlag) {
        case 0: _textInput->moui_setSecureTextEntry(true); break;
        case 1: _textInput->setAutocorrectionType(1); break;
        case 2: _textInput->setAutocapitalizationType(MoUITextInput::CAPS_WORDS); break;
        case 3: _textInput->setAutocapitalizationType(MoUITextInput::CAPS_SENTENCES); break;
        case 4: _textInput->setAutocapitalizationType(MoUITextInput::CAPS_ALL); break;
        case 5: _textInput->setAutocapitalizationType(MoUITextInput::CAPS_NONE); break;
        default: break;
    }
}

void UIEditBoxImplIOS_objc::setReturnType(int returnType) {
    _keyboardReturnType = returnType;
    if (_textInput) _textInput->setReturnKeyType(returnKeyFor(returnType));
}

void UIEditBoxImplIOS_objc::setFont(const MoUIFont& font) {
    if (_textInput) _textInput->moui_setFont(font);
}
void UIEditBoxImplIOS_objc::setTextColor(const Color4B& color) {
    if (_textInput) _textInput->moui_setTextColor(color);
}
void UIEditBoxImplIOS_objc::setPlaceholderFont(const MoUIFont& font) {
    if (_textInput) _textInput->moui_setPlaceholderFont(font);
}
void UIEditBoxImplIOS_objc::setPlaceholderTextColor(const Color4B& color) {
    if (_textInput) _textInput->moui_setPlaceholderTextColor(color);
}
void UIEditBoxImplIOS_objc::setTextHorizontalAlignment(TextHAlignment alignment) {
    if (_textInput) _textInput->moui_setTextHorizontalAlignment(alignment);
}
void UIEditBoxImplIOS_objc::setText(const std::string& text) {
    if (_textInput) _textInput->moui_setText(text);
}
void UIEditBoxImplIOS_objc::setPlaceHolder(const std::string& text) {
    if (_textInput) _textInput->moui_setPlaceholder(text);
}
void UIEditBoxImplIOS_objc::setVisible(bool visible) {
    if (_textInput) _textInput->setHidden(!visible);
}
void UIEditBoxImplIOS_objc::updateFrame(const Rect& rect) {
    _frameRect = rect;
    if (_textInput) _textInput->setFrame(rect);
}

std::string UIEditBoxImplIOS_objc::text() const { return _textInput ? _textInput->moui_text() : ""; }

std::string UIEditBoxImplIOS_objc::getDefaultFontName() const {
    return _textInput ? _textInput->moui_font().name : "";
}

void UIEditBoxImplIOS_objc::openKeyboard() {
    if (!_textInput) return;
    _textInput->addToGLView();
    _textInput->becomeFirstResponder();
}

void UIEditBoxImplIOS_objc::closeKeyboard() {
    if (!_textInput) return;
    _textInput->resignFirstResponder();
    // The edit box's delegate may have opened the keyboard again on hearing
    // of the end (the view it opened is read afterwards): that editing stays
    // over the game.
    if (_textInput && !_textInput->isFirstResponder()) _textInput->removeFromSuperview();
}

void UIEditBoxImplIOS_objc::doAnimationWhenKeyboardMoveWithDuration(float duration, float distance) {
    if (MoEAGLView* view = MoUIView::engineView()) view->doAnimationWhenKeyboardMoveWithDuration(duration, distance);
}

void UIEditBoxImplIOS_objc::animationSelector() {
    if (MoEAGLView* view = MoUIView::engineView()) view->doAnimationWhenAnotherEditBeClicked();
}

int UIEditBoxImplIOS_objc::getEndAction() const {
    if (!_returnPressed) return 0;
    switch (_keyboardReturnType) {
        case 5: return 1;
        case 2:
        case 3:
        case 4: return 3;
        default: return 0;
    }
}

// --- Delegate answers ---

bool UIEditBoxImplIOS_objc::textInputShouldBeginEditing(MoUITextInput*) {
    _editState = true;
    _returnPressed = false;
    MoEAGLView* view = MoUIView::engineView();
    if (view && view->isKeyboardShown()) {
        // On the next turn, when this controller may be gone: the view is kept.
        view->retain();
        Director::getInstance()->getScheduler()->runOnEngineThread([view] {
            view->doAnimationWhenAnotherEditBeClicked();
            view->release();
        });
    }
    if (_editBox) _editBox->notifyEditingBegan();
    return true;
}

bool UIEditBoxImplIOS_objc::textInputShouldEndEditing(MoUITextInput* input) {
    _editState = false;
    if (_editBox) {
        if (input->isMultiline()) _editBox->onEndEditingMultiline();
        _editBox->notifyEditingEnded(input->moui_text(), getEndAction());
    }
    return true;
}

bool UIEditBoxImplIOS_objc::textInputShouldReturn(MoUITextInput* input) {
    if (input == _textInput) {
        _returnPressed = true;
        input->resignFirstResponder();
    }
    return false;
}

bool UIEditBoxImplIOS_objc::textInputShouldChangeText(MoUITextInput* input, size_t location, size_t length,
                                                      const std::string& replacement) {
    if (input->isMultiline() && replacement == "\n" && _keyboardReturnType == 1) {
        closeKeyboard();
        // The return ended the editing: its line break enters no text, nor
        // that of an editing the delegate began again on hearing of the end.
        return false;
    }
    const int maxLength = _editBox ? _editBox->getMaxLength() : -1;
    if (maxLength < 0) return true;
    const size_t current = MoUITextInput::characterCount(input->moui_text());
    if (location + length > current) return false;
    // Deleting is always allowed, also from a text longer than a maximum
    // set after it.
    if (replacement.empty()) return true;
    const size_t after = current + MoUITextInput::characterCount(replacement) - length;
    return static_cast<size_t>(maxLength) >= after;
}

void UIEditBoxImplIOS_objc::textInputDidChange(MoUITextInput* input, size_t lengthBefore) {
    const int maxLength = _editBox ? _editBox->getMaxLength() : -1;
    // What the change added past the maximum is cut; what was there before
    // stays, so that a text longer than a maximum set after it loses nothing
    // but what is deleted from it.
    const size_t keep = std::max(static_cast<size_t>(maxLength), lengthBefore);
    if (!input->hasMarkedText() && maxLength >= 0 && MoUITextInput::characterCount(input->moui_text()) > keep) {
        input->moui_setText(MoUITextInput::firstCharacters(input->moui_text(), keep));
    }
    if (_editBox) _editBox->notifyTextChanged(input->moui_text());
}

}  // namespace ui
}  // namespace mosaic
