// Text-input delegates. Engine thread only.
#include "core/TextInputDelegate.h"

#include "core/TextInputDispatcher.h"

namespace mosaic {

// Gives the callbacks do-nothing bodies, so a subclass overrides just those it needs; the
// destructor withdraws a delegate that is still listed.
TextInputDelegate::TextInputDelegate() {}

TextInputDelegate::~TextInputDelegate() {
    // The subclass part is already destroyed here, so a detach triggered by this call reaches the
    // empty didDetachWithIME below.
    if (_registered) TextInputDispatcher::getInstance()->removeDelegate(this);
}

void TextInputDelegate::insertText(const char*, size_t) {}
void TextInputDelegate::deleteBackward() {}
void TextInputDelegate::didAttachWithIME() {}
void TextInputDelegate::didDetachWithIME() {}
void TextInputDelegate::keyboardWillShow(KeyboardNotificationInfo&) {}
void TextInputDelegate::keyboardDidShow(KeyboardNotificationInfo&) {}
void TextInputDelegate::keyboardWillHide(KeyboardNotificationInfo&) {}
void TextInputDelegate::keyboardDidHide(KeyboardNotificationInfo&) {}

}  // namespace mosaic
