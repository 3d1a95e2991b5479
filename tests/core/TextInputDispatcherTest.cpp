// The text-input dispatcher: text to the attached delegate only, keyboard
// notifications to every delegate in registration order, delegates leaving
// during a notification or by being destroyed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/TextInputDelegate.h"
#include "core/TextInputDispatcher.h"

using namespace mosaic;

namespace {

using Calls = std::vector<std::string>;

// Logs callbacks as "name.event" into a list owned by the fixture, so one sequence shows the order
// across several delegates and stays readable after a delegate is destroyed.
class RecordingDelegate : public TextInputDelegate {
public:
    RecordingDelegate(const std::string& name, Calls* calls) : _name(name), _calls(calls) {}

    void insertText(const char* text, size_t length) override {
        // Builds the string from the given length, not up to a terminator, so the log shows
        // exactly the bytes the dispatcher passed on.
        _calls->push_back(_name + ".insert " + std::string(text, length));
    }
    void deleteBackward() override { _calls->push_back(_name + ".delete"); }
    void didAttachWithIME() override { _calls->push_back(_name + ".attached"); }
    void didDetachWithIME() override { _calls->push_back(_name + ".detached"); }
    void keyboardWillShow(KeyboardNotificationInfo& info) override {
        _calls->push_back(_name + ".willShow " + std::to_string(info.duration));
        // The hook runs after the entry is logged, so a hook that destroys another delegate still
        // leaves this delegate's own call in the list.
        if (onWillShow) onWillShow();
    }
    void keyboardDidShow(KeyboardNotificationInfo&) override { _calls->push_back(_name + ".didShow"); }
    void keyboardWillHide(KeyboardNotificationInfo&) override { _calls->push_back(_name + ".willHide"); }
    void keyboardDidHide(KeyboardNotificationInfo&) override { _calls->push_back(_name + ".didHide"); }

    std::function<void()> onWillShow;

private:
    std::string _name;
    Calls* _calls;
};

class TextInputDispatcherTest : public ::testing::Test {
protected:
    // The fixture does not reset the dispatcher, so a test that expects no delegates at its start
    // relies on those of earlier tests having left it when they were destroyed.
    TextInputDispatcher* _dispatcher = TextInputDispatcher::getInstance();
    Calls _calls;
};

TEST_F(TextInputDispatcherTest, TextGoesOnlyToTheAttachedDelegate) {
    RecordingDelegate first("first", &_calls);
    RecordingDelegate second("second", &_calls);

    // Nothing is attached yet: nothing happens.
    _dispatcher->dispatchInsertText("a", 1);
    _dispatcher->dispatchDeleteBackward();
    EXPECT_TRUE(_calls.empty());

    EXPECT_FALSE(_dispatcher->attachDelegate(&first));  // not registered
    _dispatcher->addDelegate(&first);
    _dispatcher->addDelegate(&second);
    EXPECT_TRUE(_dispatcher->attachDelegate(&first));
    // The length counts bytes: "é" takes two in UTF-8, so the five characters make 6.
    _dispatcher->dispatchInsertText("héllo", 6);
    _dispatcher->dispatchInsertText("", 0);
    // Neither the empty text nor the null pointer with a non-zero length may reach the delegate;
    // the expected list has "first.delete" directly after "first.insert héllo".
    _dispatcher->dispatchInsertText(nullptr, 3);
    _dispatcher->dispatchDeleteBackward();
    // Attaching a second delegate takes the first one off, and "first.detached" must come before
    // "second.attached".
    EXPECT_TRUE(_dispatcher->attachDelegate(&second));
    _dispatcher->dispatchInsertText("b", 1);
    // The first delegate is no longer attached, so this returns false, logs nothing and leaves the
    // second attached for the next line.
    EXPECT_FALSE(_dispatcher->detachDelegate(&first));
    EXPECT_TRUE(_dispatcher->detachDelegate(&second));
    _dispatcher->dispatchInsertText("c", 1);

    EXPECT_EQ(_calls, (Calls{"first.attached", "first.insert héllo", "first.delete", "first.detached", "second.attached",
                             "second.insert b", "second.detached"}));
}

TEST_F(TextInputDispatcherTest, KeyboardNotificationsReachEveryDelegateInRegistrationOrder) {
    KeyboardNotificationInfo info;
    // 0.25 is exact in binary, so std::to_string gives the stable text "0.250000".
    info.duration = 0.25f;
    _dispatcher->dispatchKeyboardWillShow(info);  // no delegate: nothing
    EXPECT_TRUE(_calls.empty());

    RecordingDelegate second("second", &_calls);
    RecordingDelegate first("first", &_calls);
    // "second" is registered ahead of "first", so the expected order can come from registration
    // and not from the names.
    _dispatcher->addDelegate(&second);
    _dispatcher->addDelegate(&first);
    _dispatcher->addDelegate(&second);  // listed once
    _dispatcher->dispatchKeyboardWillShow(info);
    _dispatcher->dispatchKeyboardDidShow(info);
    _dispatcher->dispatchKeyboardWillHide(info);
    _dispatcher->dispatchKeyboardDidHide(info);
    EXPECT_EQ(_calls, (Calls{"second.willShow 0.250000", "first.willShow 0.250000", "second.didShow", "first.didShow",
                             "second.willHide", "first.willHide", "second.didHide", "first.didHide"}));
}

TEST_F(TextInputDispatcherTest, DelegateDestroyedDuringANotificationIsSkippedAndForgotten) {
    auto leaving = std::make_unique<RecordingDelegate>("leaving", &_calls);
    RecordingDelegate first("first", &_calls);
    RecordingDelegate last("last", &_calls);
    // Runs while the dispatcher is still walking its delegates. The destroyed one is registered
    // between "first" and "last", so it goes just before its turn, and "last" must still be
    // reached.
    first.onWillShow = [&leaving] { leaving.reset(); };
    _dispatcher->addDelegate(&first);
    _dispatcher->addDelegate(leaving.get());
    _dispatcher->addDelegate(&last);

    KeyboardNotificationInfo info;
    _dispatcher->dispatchKeyboardWillShow(info);
    // A second notification shows that the destroyed delegate was dropped for later walks too, not
    // merely passed over once.
    _dispatcher->dispatchKeyboardDidShow(info);
    EXPECT_EQ(_calls, (Calls{"first.willShow 0.000000", "last.willShow 0.000000", "first.didShow", "last.didShow"}));
}

TEST_F(TextInputDispatcherTest, DestroyedAttachedDelegateIsDetached) {
    {
        RecordingDelegate attached("attached", &_calls);
        _dispatcher->addDelegate(&attached);
        _dispatcher->attachDelegate(&attached);
        EXPECT_TRUE(_dispatcher->isRegistered(&attached));
    }
    EXPECT_EQ(_dispatcher->getAttachedDelegate(), nullptr);
    // If the dispatcher still held the old pointer, this insert would call into a destroyed
    // object.
    _dispatcher->dispatchInsertText("x", 1);
    // Its own detach hook is gone by then; nothing reaches the dead object.
    EXPECT_EQ(_calls, Calls{"attached.attached"});
}

}  // namespace
