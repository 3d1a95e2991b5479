// The text-input dispatcher. Engine thread only, apart from getInstance.
#include "core/TextInputDispatcher.h"

#include <algorithm>

#include "core/TextInputDelegate.h"

namespace mosaic {

// Keeps a list of registered delegates and at most one attached delegate, which must be in that
// list. Text and backspaces go straight to the attached one, while the four keyboard dispatchers
// share notifyAll, which walks the list. Callbacks may add, remove or attach delegates, so state
// is updated before a callback runs and _walking holds back erasure during a walk.
TextInputDispatcher* TextInputDispatcher::getInstance() {
    // Function-local statics are initialised once even when first reached
    // from several threads, and destroyed at exit.
    static TextInputDispatcher instance;
    return &instance;
}

TextInputDispatcher::TextInputDispatcher() {}

TextInputDispatcher::~TextInputDispatcher() {
    // Delegates that outlive the dispatcher must not call it from their destructors, so their flag
    // is dropped here.
    for (TextInputDelegate* delegate : _delegates) {
        if (delegate) delegate->_registered = false;
    }
}

bool TextInputDispatcher::isRegistered(const TextInputDelegate* delegate) const {
    // The null test matters during a walk, when nulled entries would match a null pointer.
    return delegate && std::find(_delegates.begin(), _delegates.end(), delegate) != _delegates.end();
}

void TextInputDispatcher::addDelegate(TextInputDelegate* delegate) {
    if (!delegate || isRegistered(delegate)) return;
    _delegates.push_back(delegate);
    delegate->_registered = true;
}

void TextInputDispatcher::removeDelegate(TextInputDelegate* delegate) {
    auto entry = std::find(_delegates.begin(), _delegates.end(), delegate);
    if (!delegate || entry == _delegates.end()) return;
    // Detaching comes first, so didDetachWithIME runs while the delegate is still listed.
    if (_attached == delegate) detachDelegate(delegate);
    delegate->_registered = false;
    if (_walking > 0) {
        *entry = nullptr;
    } else {
        _delegates.erase(entry);
    }
}

bool TextInputDispatcher::attachDelegate(TextInputDelegate* delegate) {
    if (!isRegistered(delegate)) return false;
    if (_attached == delegate) return true;
    if (_attached) detachDelegate(_attached);
    _attached = delegate;
    delegate->didAttachWithIME();
    return true;
}

bool TextInputDispatcher::detachDelegate(TextInputDelegate* delegate) {
    if (!delegate || _attached != delegate) return false;
    // Cleared before the callback, so a second detach from inside didDetachWithIME returns false
    // instead of recursing.
    _attached = nullptr;
    delegate->didDetachWithIME();
    return true;
}

void TextInputDispatcher::dispatchInsertText(const char* text, size_t length) {
    if (!text || length == 0 || !_attached) return;
    _attached->insertText(text, length);
}

void TextInputDispatcher::dispatchDeleteBackward() {
    if (_attached) _attached->deleteBackward();
}

void TextInputDispatcher::dispatchKeyboardWillShow(KeyboardNotificationInfo& info) {
    notifyAll(&TextInputDelegate::keyboardWillShow, info);
}

void TextInputDispatcher::dispatchKeyboardDidShow(KeyboardNotificationInfo& info) {
    notifyAll(&TextInputDelegate::keyboardDidShow, info);
}

void TextInputDispatcher::dispatchKeyboardWillHide(KeyboardNotificationInfo& info) {
    notifyAll(&TextInputDelegate::keyboardWillHide, info);
}

void TextInputDispatcher::dispatchKeyboardDidHide(KeyboardNotificationInfo& info) {
    notifyAll(&TextInputDelegate::keyboardDidHide, info);
}

void TextInputDispatcher::notifyAll(void (TextInputDelegate::*notification)(KeyboardNotificationInfo&),
                                    KeyboardNotificationInfo& info) {
    // A counter, not a flag, because a callback can start another walk. Delegates added meanwhile
    // go to the end and are still reached by this walk.
    ++_walking;
    // List iterators survive appends, and removals only null entries while
    // the walk runs.
    for (TextInputDelegate* delegate : _delegates) {
        if (delegate) (delegate->*notification)(info);
    }
    // An inner walk leaves the nulls alone, since the outer one may be standing on such an entry.
    if (--_walking == 0) _delegates.remove(nullptr);
}

}  // namespace mosaic
