// The keyboard input view. Main thread only.
#include "platform/ios/MoInputView.h"

#include "core/TextInputDispatcher.h"
#include "kit/TextInput.h"

namespace mosaic {

MoInputView::~MoInputView() {
    if (_firstResponder) {
        resignFirstResponder();
    }
}

bool MoInputView::becomeFirstResponder() {
    kit::currentTextInput()->show();
    _firstResponder = true;
    return true;
}

void MoInputView::resignFirstResponder() {
    if (!_firstResponder) {
        return;
    }
    _firstResponder = false;
    kit::currentTextInput()->hide();
}

void MoInputView::touchesBegan() {
    resignFirstResponder();
    removeFromSuperview();
}

void MoInputView::insertText(const std::string& text) {
    // Marked text is dropped, not sent: the inserted text replaces it.
    _myMarkedText.clear();
    _hasMarkedText = false;
    TextInputDispatcher::getInstance()->dispatchInsertText(text.c_str(), text.size());
}

void MoInputView::deleteBackward() {
    _myMarkedText.clear();
    _hasMarkedText = false;
    TextInputDispatcher::getInstance()->dispatchDeleteBackward();
}

void MoInputView::setMarkedText(const std::string& text) {
    if (_hasMarkedText && text == _myMarkedText) {
        return;
    }
    // An input method drops its composition by marking nothing.
    _myMarkedText = text;
    _hasMarkedText = !text.empty();
}

void MoInputView::unmarkText() {
    if (!_hasMarkedText) {
        return;
    }
    const std::string text = _myMarkedText;
    _myMarkedText.clear();
    _hasMarkedText = false;
    TextInputDispatcher::getInstance()->dispatchInsertText(text.c_str(), text.size());
}

}  // namespace mosaic
