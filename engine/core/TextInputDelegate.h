// The interface of a text consumer fed by the text-input dispatcher: the one
// attached delegate receives inserted text and backspaces, every registered
// delegate hears about the on-screen keyboard appearing and disappearing.
// A delegate leaves the dispatcher when it is destroyed. Engine thread only.
#pragma once

#include <cstddef>

#include "core/Geometry.h"

namespace mosaic {

// The keyboard's frame before and after a change, in the GL view's design
// coordinates, and the seconds its animation takes.
struct KeyboardNotificationInfo {
    Rect begin;
    Rect end;
    float duration = 0.0f;
};

class TextInputDelegate {
public:
    virtual ~TextInputDelegate();

    // UTF-8 bytes, NUL-terminated; length is the byte count without the NUL.
    virtual void insertText(const char* text, size_t length);
    virtual void deleteBackward();
    // Told when the delegate starts and stops receiving text.
    virtual void didAttachWithIME();
    virtual void didDetachWithIME();
    virtual void keyboardWillShow(KeyboardNotificationInfo& info);
    virtual void keyboardDidShow(KeyboardNotificationInfo& info);
    virtual void keyboardWillHide(KeyboardNotificationInfo& info);
    virtual void keyboardDidHide(KeyboardNotificationInfo& info);

protected:
    TextInputDelegate();

private:
    friend class TextInputDispatcher;
    // Set while the dispatcher lists this delegate, so that a delegate
    // destroyed after the dispatcher does not reach back into it.
    bool _registered = false;
};

}  // namespace mosaic
