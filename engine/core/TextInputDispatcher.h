// Routes what the on-screen keyboard produces: inserted text and backspaces
// go to the one attached delegate, keyboard show/hide notifications to every
// registered delegate in registration order. The platform's keyboard input
// view and GL surface are its producers. getInstance is safe from any
// thread; everything else is engine thread only.
#pragma once

#include <cstddef>
#include <list>

namespace mosaic {

struct KeyboardNotificationInfo;
class TextInputDelegate;

class TextInputDispatcher {
public:
    // Created on first use, destroyed at process exit.
    static TextInputDispatcher* getInstance();

    // --- Registration ---
    // A delegate is listed once; adding it again does nothing.
    void addDelegate(TextInputDelegate* delegate);
    // Detaches it first when it is the attached one.
    void removeDelegate(TextInputDelegate* delegate);
    // The delegate must be registered; the previously attached one is
    // detached. False when it is not registered.
    bool attachDelegate(TextInputDelegate* delegate);
    // False when the delegate is not the attached one.
    bool detachDelegate(TextInputDelegate* delegate);
    TextInputDelegate* getAttachedDelegate() const { return _attached; }
    bool isRegistered(const TextInputDelegate* delegate) const;

    // --- Producers ---
    // Ignored for null or empty text and while no delegate is attached.
    void dispatchInsertText(const char* text, size_t length);
    void dispatchDeleteBackward();
    void dispatchKeyboardWillShow(KeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(KeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(KeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(KeyboardNotificationInfo& info);

    ~TextInputDispatcher();
    TextInputDispatcher(const TextInputDispatcher&) = delete;
    TextInputDispatcher& operator=(const TextInputDispatcher&) = delete;

private:
    TextInputDispatcher();
    void notifyAll(void (TextInputDelegate::*notification)(KeyboardNotificationInfo&), KeyboardNotificationInfo& info);

    // Entries removed during a notification walk are nulled, not erased, and
    // swept out when the outermost walk ends.
    std::list<TextInputDelegate*> _delegates;
    TextInputDelegate* _attached = nullptr;
    int _walking = 0;
};

}  // namespace mosaic
