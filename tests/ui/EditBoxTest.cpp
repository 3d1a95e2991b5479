// The edit box over a real platform view on the offscreen driver: text typed
// as SDL text events (composition included), Backspace and Return through
// the window's event source; the delegate's calls and end actions for each
// return type; the maximum length with and without composed text, and the
// same checks for composed text however it is committed (also when the
// input mode replaces the view); one box editing at a time, and editing
// ending when the box or an ancestor is hidden, when it is removed or its
// scene replaced, and when it is destroyed (the delegate taking and dropping
// a reference to it); a delegate that opens the box, or the next one, on
// hearing the end; line breaks and wrapping in the multi-line view; input
// modes and flags; the placeholder's fade; script events; bad sizes.
#include "ui/EditBox.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ScriptEngine.h"
#include "core/Vector.h"
#include "kit/ApplicationState.h"
#include "kit/Clock.h"
#include "kit/GLSurface.h"
#include "kit/Screen.h"
#include "kit/TextInput.h"
#include "nodes/Label.h"
#include "nodes/Scene.h"
#include "platform/ios/GLViewImpl.h"
#include "platform/ios/MoDirectorCaller.h"
#include "platform/ios/MoEAGLView.h"
#include "support/DirectorTestSupport.h"
#include "support/PlatformViewSupport.h"
#include "ui/EditBoxImplIOS.h"
#include "ui/MoUIMultilineTextField.h"
#include "ui/MoUISingleLineTextField.h"
#include "ui/UIEditBoxImplIOS_objc.h"

using namespace mosaic;
using ui::EditBox;
using ui::EditBoxDelegate;

namespace {

// Turns the delegate's calls into words in one log, so that a single string comparison checks
// which calls came, how often and in what order. A plain open, type and close of a one-line box
// reads "began changed:a endedWith:0 ended return".
class RecordingDelegate : public EditBoxDelegate {
public:
    void editBoxEditingDidBegin(EditBox*) override { log.push_back("began"); }
    void editBoxEditingDidEnd(EditBox*) override { log.push_back("ended"); }
    // Logs the whole text as it stands after the change, not the part added: typing "ab" and then
    // "c" gives "changed:ab changed:abc".
    void editBoxTextChanged(EditBox*, const std::string& text) override { log.push_back("changed:" + text); }
    void editBoxReturn(EditBox*) override { log.push_back("return"); }
    // Logs the action as its number, which the expectations spell out: 0 for an end without a
    // special return key, 1 for NEXT, 3 for SEND, SEARCH and GO.
    void editBoxEditingDidEndWithAction(EditBox*, EditBoxEndAction action) override {
        log.push_back("endedWith:" + std::to_string(static_cast<int>(action)));
    }
    // Hands over the log joined by spaces and empties it, so an expectation covers what happened
    // since the last take(). Where a test ignores the result, it throws away the calls of its own
    // preparation.
    std::string take() {
        std::string text = testsupport::joined(log);
        log.clear();
        return text;
    }
    // Open to the tests, since some derived delegates add entries of their own and one test looks
    // at the last entry alone.
    std::vector<std::string> log;
};

// A script engine that writes down the edit box's events and answers the rest of the interface
// with fixed values or nothing. An entry reads "event@handler".
class RecordingScriptEngine : public ScriptEngine {
public:
    explicit RecordingScriptEngine(std::vector<std::string>* log) : _log(log) {}
    int getScriptType() override { return kScriptTypeNotify; }
    void forgetObject(Ref*) override {}
    void removeUpdateHandler(int) override {}
    // The kind has to be checked before the cast, because the data pointer means an
    // EditBoxScriptData for this kind of event alone. Other kinds are left out of the log but
    // still answered with true.
    bool sendEvent(ScriptEvent* event) override {
        if (event->kind == ui::EditBoxImplIOS::kScriptEventKind) {
            auto* data = static_cast<ui::EditBoxScriptData*>(event->data);
            // For handler 7 this gives "began@7"; an event that names no source box gives
            // "began@7!". An expectation without the mark therefore proves that the source was
            // filled in too.
            _log->push_back(std::string(data->eventName) + "@" + std::to_string(data->handler) +
                            (data->eventSource ? "" : "!"));
        }
        return true;
    }
    void setInsideScriptCall(bool) override {}
    bool isInsideScriptCall() override { return false; }
    void dropObjectProxy(Ref*) override {}

private:
    // Borrowed, not owned: it points at a vector local to the test body, so no edit box event may
    // be sent once that body has ended.
    std::vector<std::string>* _log;
};

// Runs the edit box in a window of 400 x 640 points whose design space is twice as large, 800 x
// 1280 with y upwards. Boxes are placed in design units and touches are given in window points.
// Typing, composing and keys come from the base class.
class EditBoxTest : public testsupport::PlatformViewTest {
protected:
    void SetUp() override {
        setUpPlatformView(400, 640, false);
        // Without a platform view there is no director state to prepare. TearDown makes the same
        // check, so it undoes nothing that was not set up.
        if (!eaglView) return;
        director->setProjection(Director::Projection::TWO_D);
        scene = Scene::create();
        director->startWithScene(scene);
        // Runs one frame before a test adds its boxes, so that they join a scene that is already
        // the running one.
        frame();
    }

    void TearDown() override {
        if (!eaglView) return;
        // Done before the view and its nodes are torn down: a recording engine would write to a
        // vector that went away with the test body.
        ScriptEngineHook::destroyInstance();
        tearDownPlatformView();
    }

    // The time step goes straight to the director, so fades advance by exactly what a test asks
    // for and not by the machine's clock.
    void frame(float dt = 1.0f / 60.0f) { director->runFrameWithDelta(dt); }

    // Makes a box whose lower left corner is at (100, 600) and which reports to the fixture's
    // delegate. Two boxes made this way lie on top of each other and share one log, so tests with
    // two of them move the second and give it a delegate of its own.
    EditBox* addBox(EditBox::InputMode mode, float height = 80.0f) {
        EditBox* box = EditBox::create(Size(600.0f, height));
        box->setAnchorPoint(Vec2::ZERO);
        box->setPosition(Vec2(100.0f, 600.0f));
        box->setDelegate(&delegate);
        box->setInputMode(mode);
        scene->addChild(box);
        frame();
        return box;
    }

    // Each character its own event, as a keyboard types.
    void typeEach(const std::string& text) {
        // Splits by byte, so it suits ASCII text only. One event per character matters to the
        // length limit: with room for three, "abcd" sent this way leaves "abc", while one event
        // too long for the room is refused whole.
        for (char c : text) type(std::string(1, c));
    }

    // Fetches the native field anew at each call. A change of input mode may put another field in
    // its place, so a pointer kept across setInputMode would be stale.
    static ui::MoUITextInput* input(EditBox* box) { return box->getImpl()->getSystemControl()->textInput(); }

    // A popup: a layer holding a panel holding the box, in a scene of its
    // own; the test holds a reference to each until release().
    struct Popup {
        Node* layer;
        Node* panel;
        EditBox* box;
        void release() {
            // Gives back the one reference per node that showPopup took. To be called once, and
            // the three pointers are not to be used after it.
            for (Ref* kept : std::initializer_list<Ref*>{layer, panel, box}) kept->release();
        }
    };
    // Puts up the popup in a new scene that takes the place of the running one. The fixture's own
    // scene is no longer running afterwards, and tests that use popups leave it alone.
    Popup showPopup(EditBox::InputMode mode, EditBoxDelegate* boxDelegate) {
        Scene* popupScene = Scene::create();
        director->replaceScene(popupScene);
        frame();
        Popup popup{Node::create(), Node::create(), EditBox::create(Size(600.0f, 200.0f))};
        popupScene->addChild(popup.layer);
        popup.layer->addChild(popup.panel);
        popup.box->setPosition(Vec2(100.0f, 600.0f));
        popup.box->setDelegate(boxDelegate);
        popup.box->setInputMode(mode);
        popup.panel->addChild(popup.box);
        // The test's own references keep the nodes readable after the panel is taken out or the
        // scene replaced, which is when the tests look at the box.
        for (Ref* kept : std::initializer_list<Ref*>{popup.layer, popup.panel, popup.box}) kept->retain();
        frame();
        return popup;
    }

    Scene* scene = nullptr;
    // A member, so it outlives TearDown: a box still in the scene when a test ends has a valid
    // delegate until the scene is gone.
    RecordingDelegate delegate;
};

// Follows one field from opening to return. The end is reported in a fixed order, the action
// first, then "ended", then "return", and the other tests here rely on that order.
TEST_F(EditBoxTest, TypedTextDeletionAndReturnInAOneLineField) {
    EditBox* box = addBox(EditBox::InputMode::SINGLE_LINE);
    box->openKeyboard();
    EXPECT_EQ(delegate.take(), "began");
    EXPECT_TRUE(textInput->isActive());
    EXPECT_TRUE(box->isEditing());
    EXPECT_TRUE(input(box)->isInGLView());
    EXPECT_FALSE(input(box)->isHidden());

    type("ab");
    type("\xC3\xA9");  // é: one character of two bytes
    EXPECT_EQ(delegate.take(), "changed:ab changed:ab\xC3\xA9");
    EXPECT_EQ(box->getText(), "ab\xC3\xA9");
    key(SDLK_BACKSPACE);
    EXPECT_EQ(delegate.take(), "changed:ab");
    // Three presses on "ab": the first leaves "a", the second leaves nothing, and the third finds
    // nothing to delete, which is why two changes are expected and not three.
    key(SDLK_BACKSPACE);
    key(SDLK_BACKSPACE);
    key(SDLK_BACKSPACE);  // nothing left to delete: no change
    EXPECT_EQ(delegate.take(), "changed:a changed:");
    type("ok");
    delegate.take();

    key(SDLK_RETURN);
    EXPECT_EQ(delegate.take(), "endedWith:0 ended return");
    EXPECT_EQ(box->getText(), "ok");
    EXPECT_FALSE(box->isEditing());
    EXPECT_FALSE(textInput->isActive());
    // The native field is in the view only while it edits. Afterwards the box draws its text with
    // its own label.
    EXPECT_FALSE(input(box)->isInGLView());
    // Not editing: the box's own label shows the text; typing reaches nothing.
    EXPECT_TRUE(box->getImpl()->getLabel()->isVisible());
    EXPECT_EQ(box->getImpl()->getLabel()->getString(), "ok");
    type("late");
    EXPECT_EQ(delegate.take(), "");
    EXPECT_EQ(box->getText(), "ok");
}

// Goes through the return types on one box, so each round also shows that the box opens again
// after a return and that the previous return type leaves no trace.
TEST_F(EditBoxTest, ReturnTypesGiveTheirEndActions) {
    const struct {
        EditBox::KeyboardReturnType type;
        int action;
    } cases[] = {{EditBox::KeyboardReturnType::DEFAULT, 0}, {EditBox::KeyboardReturnType::DONE, 0},
                 {EditBox::KeyboardReturnType::SEND, 3},    {EditBox::KeyboardReturnType::SEARCH, 3},
                 {EditBox::KeyboardReturnType::GO, 3},      {EditBox::KeyboardReturnType::NEXT, 1}};
    EditBox* box = addBox(EditBox::InputMode::SINGLE_LINE);
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        box->setReturnType(c.type);
        box->openKeyboard();
        key(SDLK_RETURN);
        EXPECT_EQ(delegate.take(), "began endedWith:" + std::to_string(c.action) + " ended return");
    }
    // Ended another way than by the return key: always 0.
    box->setReturnType(EditBox::KeyboardReturnType::NEXT);
    box->openKeyboard();
    box->closeKeyboard();
    EXPECT_EQ(delegate.take(), "began endedWith:0 ended return");
}

TEST_F(EditBoxTest, ATouchOnTheGameClosesTheKeyboard) {
    EditBox* box = addBox(EditBox::InputMode::SINGLE_LINE);
    box->openKeyboard();
    type("x");
    delegate.take();
    // (10, 10) in the window is (20, 1260) in the design space, well outside the box, which covers
    // 100 to 700 across and 600 to 680 upwards. The touch thus lands on the game and not on the
    // box.
    eaglView->touchesBegan({kit::TouchPoint{1, 10.0f, 10.0f}});
    eaglView->touchesEnded({kit::TouchPoint{1, 10.0f, 10.0f}});
    EXPECT_EQ(delegate.take(), "endedWith:0 ended return");
    EXPECT_FALSE(box->isEditing());
}

// Shows that typed text with no room is refused as a whole event, while text being composed may
// exceed the limit until it is committed and is then cut to fit.
TEST_F(EditBoxTest, MaximumLengthRefusesAndCutsOnlyCommittedText) {
    EditBox* box = addBox(EditBox::InputMode::SINGLE_LINE);
    box->setMaxLength(3);
    box->openKeyboard();
    delegate.take();
    // The fourth letter finds the field full and is dropped without a call to the delegate, so the
    // log stops at "changed:abc".
    typeEach("abcd");
    EXPECT_EQ(box->getText(), "abc");
    EXPECT_EQ(delegate.take(), "changed:a changed:ab changed:abc");
    key(SDLK_BACKSPACE);
    // The text is "ab", so one more character would fit. The event brings three and nothing of it
    // is taken, not even the "x".
    type("xyz");  // pasted: more than the room left, refused whole
    EXPECT_EQ(box->getText(), "ab");
    delegate.take();

    // Composition: not cut while uncommitted, cut once committed.
    compose("x");
    // Each composition replaces the one before it: "ab" with "x" becomes "ab" with "xyz", five
    // characters under a limit of three.
    compose("xyz");
    EXPECT_EQ(delegate.take(), "changed:abx changed:abxyz");
    EXPECT_TRUE(input(box)->hasMarkedText());
    key(SDLK_BACKSPACE);  // the input method's own business
    EXPECT_EQ(box->getText(), "abxyz");
    // Commits the composition. The marked "xyz" gives way to the committed one, which is cut to
    // the single free place: "abx". The same event without a composition was refused whole above.
    type("xyz");
    EXPECT_EQ(delegate.take(), "changed:abx");
    EXPECT_EQ(box->getText(), "abx");
    EXPECT_FALSE(input(box)->hasMarkedText());

    // Text set by the program is cut too.
    box->closeKeyboard();
    box->setText("12345");
    EXPECT_EQ(box->getText(), "123");
}

TEST_F(EditBoxTest, ComposedTextPassesTheSameChecksWhicheverWayItIsCommitted) {
    // The ways a composition can end. RETURN_KEY ends a one-line field's editing as well; in the
    // multi-line view it commits and editing goes on, hence the value that also closes the
    // keyboard.
    enum class Commit { LEAVE, RETURN_KEY, RETURN_KEY_THEN_LEAVE, INPUT_METHOD };
    // A maxLength of -1 means no limit. In the first row "abcdef" with a tab and a line break
    // becomes "abc": control characters go and the limit of 3 cuts the rest. In the numeric row
    // the letters are dropped and "12" stays. In the fifth row "a" and "bcdef" are cut at 4 to
    // "abcd", and the return key adds no line break.
    const struct {
        const char* what;
        EditBox::InputMode mode;
        int maxLength;
        const char* typed;
        const char* composed;
        Commit commit;
        const char* text;
    } cases[] = {
        {"leaving a one-line field", EditBox::InputMode::SINGLE_LINE, 3, "", "abcdef\t\n", Commit::LEAVE, "abc"},
        {"the return key of a one-line field", EditBox::InputMode::SINGLE_LINE, 3, "", "abcdef\t\n",
         Commit::RETURN_KEY, "abc"},
        {"leaving a numeric field", EditBox::InputMode::NUMERIC, -1, "12", "xyz", Commit::LEAVE, "12"},
        {"leaving a multi-line view", EditBox::InputMode::ANY, -1, "a", "b\tc\n", Commit::LEAVE, "abc"},
        {"a line break in a multi-line view", EditBox::InputMode::ANY, 4, "a", "bcdef",
         Commit::RETURN_KEY_THEN_LEAVE, "abcd"},
        {"the input method's own text", EditBox::InputMode::PHONE_NUMBER, 5, "+1", "2x34\x7f", Commit::INPUT_METHOD,
         "+1234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EditBox* box = addBox(c.mode, c.mode == EditBox::InputMode::ANY ? 300.0f : 80.0f);
        box->setMaxLength(c.maxLength);
        box->openKeyboard();
        type(c.typed);
        compose(c.composed);
        // Drops the calls made while typing and composing, so that the log holds what the commit
        // itself reports.
        delegate.take();
        switch (c.commit) {
            case Commit::LEAVE: box->closeKeyboard(); break;
            case Commit::RETURN_KEY: key(SDLK_RETURN); break;
            case Commit::RETURN_KEY_THEN_LEAVE:
                key(SDLK_RETURN);
                box->closeKeyboard();
                break;
            // The committed text differs from the composed one and replaces it. After "+1" three
            // places are free; the "x" and the tab are dropped and the digits 2, 3 and 4 fill
            // them, giving "+1234".
            case Commit::INPUT_METHOD: type("2x345\t6"); break;
        }
        EXPECT_EQ(box->getText(), c.text);
        EXPECT_FALSE(input(box)->hasMarkedText());
        // The delegate heard of the text the field ended with, and never of
        // a control character.
        const std::string log = delegate.take();
        // Searches the log instead of comparing it whole, since the calls around the change differ
        // from row to row.
        EXPECT_NE(log.find(std::string("changed:") + c.text), std::string::npos) << log;
        EXPECT_EQ(log.find('\t'), std::string::npos) << log;
        // Ends the editing in the row where the input method's commit leaves the field open.
        // Whatever this logs is thrown away by the take() of the next round.
        box->closeKeyboard();
        box->removeFromParent();
    }
}

TEST_F(EditBoxTest, MultiLineViewBreaksLinesAndGrows) {
    EditBox* box = addBox(EditBox::InputMode::ANY, 300.0f);
    // Checks the kind of view as well as fetching it: with a different native field the cast gives
    // null and the test stops here.
    auto* view = dynamic_cast<ui::MoUIMultilineTextField*>(input(box));
    ASSERT_NE(view, nullptr);
    box->setFontSize(30);
    box->openKeyboard();
    type("one");
    Label* label = view->textLabel();
    // The height of one line serves as the unit for the checks below, so they do not depend on the
    // font's exact metrics.
    const float oneLine = label->getContentSize().height;
    EXPECT_GT(oneLine, 0.0f);
    key(SDLK_RETURN);
    type("two");
    key(SDLK_RETURN);
    type("three");
    EXPECT_EQ(box->getText(), "one\ntwo\nthree");
    // With the default return type the return key adds a line break and editing goes on. The next
    // test shows how DONE changes that.
    EXPECT_TRUE(box->isEditing());
    const float threeLines = label->getContentSize().height;
    // Three lines should be about three units high; the half unit either way leaves room for line
    // spacing.
    EXPECT_GT(threeLines, 2.5f * oneLine);
    EXPECT_LT(threeLines, 3.5f * oneLine);
    // A line longer than the view wraps onto more lines.
    typeEach(" and a much longer line of words that cannot fit on one line of the view");
    // Half a line more than before is enough to prove that at least one further line was begun,
    // although no return was typed.
    EXPECT_GT(label->getContentSize().height, threeLines + 0.5f * oneLine);
    EXPECT_LE(label->getContentSize().width, view->getContentSize().width);
    box->closeKeyboard();
    // Looks at the last entry alone, because typing the long line has filled the log with one
    // change per character.
    EXPECT_EQ(delegate.log.back(), "return");
    // Fourteen characters: "one" and "two" with a line break each make eight, and "three" with the
    // first space typed after it makes six.
    EXPECT_EQ(box->getText().substr(0, 14), "one\ntwo\nthree ");
}

// With DONE the return key ends editing in the multi-line view as in a one-line field, and the
// text stays "note" with no line break added.
TEST_F(EditBoxTest, DoneInAMultiLineViewClosesTheKeyboard) {
    EditBox* box = addBox(EditBox::InputMode::ANY, 300.0f);
    box->setReturnType(EditBox::KeyboardReturnType::DONE);
    box->openKeyboard();
    type("note");
    delegate.take();
    key(SDLK_RETURN);
    EXPECT_EQ(delegate.take(), "endedWith:0 ended return");
    EXPECT_EQ(box->getText(), "note");
    EXPECT_FALSE(box->isEditing());
}

TEST_F(EditBoxTest, EmailModeSwapsInAOneLineFieldKeepingTextAndColours) {
    EditBox* box = addBox(EditBox::InputMode::ANY);
    ASSERT_TRUE(input(box)->isMultiline());
    box->setText("me@example.org");
    box->setPlaceHolder("address");
    box->setFontColor(Color4B(10, 20, 30, 255));
    box->setPlaceholderFontColor(Color4B(40, 50, 60, 255));
    // This replaces the multi-line view by a one-line field. What was set on the old one has to be
    // carried over to the new one, and the checks below go through it item by item.
    box->setInputMode(EditBox::InputMode::EMAIL_ADDRESS);
    ui::MoUITextInput* field = input(box);
    ASSERT_FALSE(field->isMultiline());
    EXPECT_NE(dynamic_cast<ui::MoUISingleLineTextField*>(field), nullptr);
    EXPECT_EQ(field->keyboardType(), 7);
    EXPECT_EQ(field->moui_text(), "me@example.org");
    EXPECT_EQ(field->moui_placeholder(), "address");
    EXPECT_TRUE(field->moui_textColor() == Color4B(10, 20, 30, 255));
    EXPECT_TRUE(field->moui_placeholderTextColor() == Color4B(40, 50, 60, 255));
    // The native field reports to the control object, not to the box. A new field without this
    // link would take typing that the box hears nothing of.
    EXPECT_EQ(field->moui_delegate(), box->getImpl()->getSystemControl());
    // The box is not editing, so the field that was swapped in must start hidden; the box's own
    // label is what shows.
    EXPECT_TRUE(field->isHidden());

    // The keyboard types of the other modes.
    const struct {
        EditBox::InputMode mode;
        int keyboard;
        bool multiline;
    } modes[] = {{EditBox::InputMode::ANY, 0, true},          {EditBox::InputMode::NUMERIC, 8, false},
                 {EditBox::InputMode::PHONE_NUMBER, 5, false}, {EditBox::InputMode::URL, 3, false},
                 {EditBox::InputMode::DECIMAL, 8, false},      {EditBox::InputMode::SINGLE_LINE, 0, false}};
    for (const auto& m : modes) {
        // The rounds lead from one line to several and back to one, so the text is carried across
        // swaps in both directions. Each round fetches the field again through input().
        box->setInputMode(m.mode);
        EXPECT_EQ(input(box)->keyboardType(), m.keyboard) << static_cast<int>(m.mode);
        EXPECT_EQ(input(box)->isMultiline(), m.multiline) << static_cast<int>(m.mode);
        EXPECT_EQ(input(box)->moui_text(), "me@example.org");
    }
}

// Checks what capitals and keyboard filters make of typed text. LOWERCASE_ALL_CHARACTERS leaves
// "big Red" as it is, so the last two rows use it to test the filter alone: "1a2.5b" loses its
// letters, and "+44 (0)1" its spaces and brackets.
TEST_F(EditBoxTest, InputFlagsAndKeyboardsShapeTypedText) {
    const struct {
        EditBox::InputMode mode;
        EditBox::InputFlag flag;
        const char* typed;
        const char* text;
    } cases[] = {
        {EditBox::InputMode::SINGLE_LINE, EditBox::InputFlag::INITIAL_CAPS_ALL_CHARACTERS, "abc d", "ABC D"},
        {EditBox::InputMode::SINGLE_LINE, EditBox::InputFlag::INITIAL_CAPS_WORD, "big red dog", "Big Red Dog"},
        {EditBox::InputMode::SINGLE_LINE, EditBox::InputFlag::INITIAL_CAPS_SENTENCE, "hi. so it is", "Hi. So it is"},
        {EditBox::InputMode::SINGLE_LINE, EditBox::InputFlag::LOWERCASE_ALL_CHARACTERS, "big Red", "big Red"},
        {EditBox::InputMode::DECIMAL, EditBox::InputFlag::LOWERCASE_ALL_CHARACTERS, "1a2.5b", "12.5"},
        {EditBox::InputMode::PHONE_NUMBER, EditBox::InputFlag::LOWERCASE_ALL_CHARACTERS, "+44 (0)1", "+4401"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EditBox* box = addBox(c.mode);
        box->setInputFlag(c.flag);
        box->openKeyboard();
        typeEach(c.typed);
        EXPECT_EQ(box->getText(), c.text);
        box->closeKeyboard();
        box->removeFromParent();
    }
}

// Bullets are a matter of display. The native field's label and the box's own label show one for
// each of the four characters, while getText() still gives the real text.
TEST_F(EditBoxTest, PasswordsShowBulletsOnly) {
    EditBox* box = addBox(EditBox::InputMode::SINGLE_LINE);
    box->setInputFlag(EditBox::InputFlag::PASSWORD);
    EXPECT_TRUE(input(box)->moui_secureTextEntry());
    box->openKeyboard();
    type("s3cr");
    EXPECT_EQ(input(box)->textLabel()->getString(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
    box->closeKeyboard();
    EXPECT_EQ(box->getText(), "s3cr");
    EXPECT_EQ(box->getImpl()->getLabel()->getString(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
}

TEST_F(EditBoxTest, PlaceholdersShowWhileTheTextIsEmpty) {
    EditBox* box = addBox(EditBox::InputMode::ANY, 300.0f);
    box->setPlaceHolder("Your message");
    EXPECT_TRUE(box->getImpl()->getPlaceholderLabel()->isVisible());
    EXPECT_FALSE(box->getImpl()->getLabel()->isVisible());

    auto* view = dynamic_cast<ui::MoUIMultilineTextField*>(input(box));
    ASSERT_NE(view, nullptr);
    // The multi-line view has a separate label for its placeholder, which it fades in and out; the
    // one-line field draws its placeholder without one.
    ASSERT_NE(view->placeHolderLabel(), nullptr);
    box->openKeyboard();
    frame(0.0f);  // the first drawing shows it at once
    EXPECT_EQ(view->placeHolderLabel()->getOpacity(), 255);
    type("h");
    frame(0.1f);
    // The step before this one merely starts the fade. This one runs it for 0.3 seconds, which is
    // enough to finish it.
    frame(0.3f);
    EXPECT_EQ(view->placeHolderLabel()->getOpacity(), 0);
    key(SDLK_BACKSPACE);
    frame(0.1f);  // an action's first step starts it
    frame(0.1f);
    // The fade has run for 0.1 seconds and must be part of the way, neither at 0 nor at 255. That
    // tells a real fade from a jump.
    EXPECT_GT(view->placeHolderLabel()->getOpacity(), 0);
    EXPECT_LT(view->placeHolderLabel()->getOpacity(), 255);
    frame(0.3f);
    EXPECT_EQ(view->placeHolderLabel()->getOpacity(), 255);

    // A one-line field draws its placeholder itself, vertically centred.
    EXPECT_EQ(ui::MoUISingleLineTextField::placeholderOffset(40.0f, 21.0f), 10.0f);
    // The free height is halved: above, (40 - 21) / 2 = 9.5 becomes 10. Here the text is taller
    // than the field and half the difference would be -5.5, so the offset is held at 0 and the
    // text does not start above the field.
    EXPECT_EQ(ui::MoUISingleLineTextField::placeholderOffset(10.0f, 21.0f), 0.0f);
}

TEST_F(EditBoxTest, ScriptHandlersHearTheEvents) {
    std::vector<std::string> script;
    ScriptEngineHook::getInstance()->setScriptEngine(new RecordingScriptEngine(&script));
    EditBox* box = addBox(EditBox::InputMode::SINGLE_LINE);
    box->openKeyboard();
    type("a");
    box->closeKeyboard();
    EXPECT_TRUE(script.empty());  // no handler registered

    // The handler's number is the test's choice; it comes back after the "@" of each entry below.
    box->registerScriptEditBoxHandler(7);
    box->openKeyboard();
    type("b");
    key(SDLK_RETURN);
    // Scripts hear four events. The end action has no event of its own, and the change is told
    // without the new text.
    EXPECT_EQ(testsupport::joined(script), "began@7 changed@7 ended@7 return@7");
}

TEST_F(EditBoxTest, ADelegateMayDropTheBoxWhileEditingEnds) {
    class Dropping : public EditBoxDelegate {
    public:
        void editBoxReturn(EditBox* box) override { box->removeFromParent(); }
    } dropping;
    EditBox* box = addBox(EditBox::InputMode::SINGLE_LINE);
    box->setDelegate(&dropping);
    box->openKeyboard();
    type("bye");
    key(SDLK_RETURN);
    // Empties the pool now, so that a box which was waiting there is freed before the typing and
    // the frame that follow, and a late use of it would show.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    type("more");  // nothing has the keyboard any more
    frame();
}

TEST_F(EditBoxTest, OpeningAnotherBoxEndsTheEditingOfTheFirst) {
    enum class Open { BY_THE_PROGRAM, BY_A_TAP };
    for (Open how : {Open::BY_THE_PROGRAM, Open::BY_A_TAP}) {
        SCOPED_TRACE(how == Open::BY_THE_PROGRAM ? "opened by the program" : "tapped");
        RecordingDelegate other;
        EditBox* first = addBox(EditBox::InputMode::SINGLE_LINE);
        EditBox* second = addBox(EditBox::InputMode::SINGLE_LINE);
        second->setPosition(Vec2(100.0f, 300.0f));
        // Two separate logs tell which box a call came from. Both boxes start with the fixture's
        // delegate.
        second->setDelegate(&other);
        frame();
        first->openKeyboard();
        type("one");
        // Leaves "two" uncommitted. The change reported for composing it is discarded in the next
        // line; the "changed:onetwo" expected later is the commit made when the first box ends.
        compose("two");
        delegate.take();
        if (how == Open::BY_THE_PROGRAM) {
            second->openKeyboard();
        } else {
            // The middle of the second box, in the window's points (the
            // design is twice the window's size).
            const kit::TouchPoint point{1, 200.0f, (1280.0f - 340.0f) * 0.5f};
            // The point is (200, 470) in the window, or (400, 340) in the design space: the middle
            // of a box that covers 100 to 700 across and 300 to 380 upwards.
            eaglView->touchesBegan({point});
            eaglView->touchesEnded({point});
        }
        // The first ends with what it had, composition included, before the
        // second begins.
        EXPECT_EQ(delegate.take(), "changed:onetwo endedWith:0 ended return");
        EXPECT_EQ(other.take(), "began");
        EXPECT_FALSE(first->isEditing());
        EXPECT_TRUE(second->isEditing());
        EXPECT_EQ(first->getText(), "onetwo");
        type("new");
        EXPECT_EQ(second->getText(), "new");
        // The two boxes share one keyboard session after another, so typing meant for the second
        // must not reach the first as well.
        EXPECT_EQ(first->getText(), "onetwo");
        EXPECT_EQ(delegate.take(), "");
        EXPECT_EQ(other.take(), "changed:new");
        second->closeKeyboard();
        EXPECT_EQ(other.take(), "endedWith:0 ended return");
        first->removeFromParent();
        second->removeFromParent();
    }
}

TEST_F(EditBoxTest, ADelegateMayOpenTheNextBoxOnHearingTheEnd) {
    // "Next" on the keyboard moves to the next field, as forms do.
    class MovingOn : public RecordingDelegate {
    public:
        // Opens the next box while the first is still ending: "ended" and "return" of the first
        // have yet to come. The rest of that ending must not close the keyboard the second box has
        // just opened.
        void editBoxEditingDidEndWithAction(EditBox* box, EditBoxEndAction action) override {
            RecordingDelegate::editBoxEditingDidEndWithAction(box, action);
            next->openKeyboard();
        }
        // Must point at a live box whenever the first one ends, since it is used without a check.
        // Each round sets it before opening the first box.
        EditBox* next = nullptr;
    } movingOn;
    enum class End { RETURN_KEY, PROGRAM_CLOSE };
    for (End how : {End::RETURN_KEY, End::PROGRAM_CLOSE}) {
        SCOPED_TRACE(how == End::RETURN_KEY ? "the return key" : "closed by the program");
        RecordingDelegate other;
        EditBox* first = addBox(EditBox::InputMode::SINGLE_LINE);
        first->setDelegate(&movingOn);
        first->setReturnType(EditBox::KeyboardReturnType::NEXT);
        EditBox* second = addBox(EditBox::InputMode::SINGLE_LINE);
        second->setPosition(Vec2(100.0f, 300.0f));
        second->setDelegate(&other);
        movingOn.next = second;
        frame();
        first->openKeyboard();
        type("one");
        movingOn.take();
        if (how == End::RETURN_KEY) {
            key(SDLK_RETURN);
        } else {
            first->closeKeyboard();
        }
        // Runs a frame before the checks, so that a closing put off until then would be noticed.
        frame();
        // The return type is NEXT in both rounds, but action 1 is reported only for the return
        // key; closing by the program gives 0.
        EXPECT_EQ(movingOn.take(), how == End::RETURN_KEY ? "endedWith:1 ended return" : "endedWith:0 ended return");
        EXPECT_EQ(other.take(), "began");
        EXPECT_FALSE(first->isEditing());
        EXPECT_TRUE(second->isEditing());
        EXPECT_TRUE(textInput->isActive());
        type("two");
        EXPECT_EQ(second->getText(), "two");
        EXPECT_EQ(first->getText(), "one");
        second->closeKeyboard();
        // Both boxes leave the scene before the round ends, because the second box's delegate is
        // local to the round.
        first->removeFromParent();
        second->removeFromParent();
    }
}

// Opening the second box ends the editing of the first, whose delegate then removes the second.
// The opening must notice that its box has gone and must not give it the keyboard.
TEST_F(EditBoxTest, ABoxDroppedWhileAnotherEndsItsEditingTakesNoTyping) {
    class DroppingOther : public RecordingDelegate {
    public:
        void editBoxEditingDidEnd(EditBox* box) override {
            RecordingDelegate::editBoxEditingDidEnd(box);
            // Runs while openKeyboard() of this very box is still under way, and takes away the
            // last reference to it.
            if (other) other->removeFromParent();
            // Cleared so that another end of editing does not touch a box that may already be
            // freed.
            other = nullptr;
        }
        EditBox* other = nullptr;
    } dropping;
    RecordingDelegate other;
    EditBox* first = addBox(EditBox::InputMode::SINGLE_LINE);
    first->setDelegate(&dropping);
    EditBox* second = addBox(EditBox::InputMode::SINGLE_LINE);
    second->setDelegate(&other);
    // The scene holds the second box's last reference.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    dropping.other = second;
    first->openKeyboard();
    type("one");
    dropping.take();
    second->openKeyboard();
    EXPECT_EQ(dropping.take(), "endedWith:0 ended return");
    // An empty log: the second box was removed before it began, so it reports neither a beginning
    // nor an end.
    EXPECT_EQ(other.take(), "");
    EXPECT_FALSE(textInput->isActive());
    type("lost");
    // "lost" reaches nobody. The first box had already ended and keeps the text it had then.
    EXPECT_EQ(first->getText(), "one");
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    frame();
}

TEST_F(EditBoxTest, HidingOrRemovingTheEditingBoxEndsItsEditing) {
    enum class Leave { HIDDEN, REMOVED };
    for (Leave how : {Leave::HIDDEN, Leave::REMOVED}) {
        SCOPED_TRACE(how == Leave::HIDDEN ? "hidden" : "removed");
        EditBox* box = addBox(EditBox::InputMode::SINGLE_LINE);
        // In the removed round the scene's reference goes, and the box is still read and typed at
        // afterwards.
        box->retain();
        box->openKeyboard();
        type("ab");
        compose("c");
        delegate.take();
        if (how == Leave::HIDDEN) {
            // No frame runs between this and the checks, so the editing has to end within the call
            // itself; the same holds for removal below.
            box->setVisible(false);
        } else {
            box->removeFromParent();
        }
        // Nothing typed so far is lost: the delegate hears the whole text.
        EXPECT_EQ(delegate.take(), "changed:abc endedWith:0 ended return");
        EXPECT_FALSE(box->isEditing());
        EXPECT_FALSE(textInput->isActive());
        EXPECT_FALSE(input(box)->isInGLView());
        type("late");
        compose("x");
        key(SDLK_BACKSPACE);
        EXPECT_EQ(delegate.take(), "");
        EXPECT_EQ(box->getText(), "abc");
        // Takes the box out in the hidden round; in the other it has no parent any more. The
        // release that follows gives back the test's own reference.
        box->removeFromParent();
        box->release();
    }
}

// Editing must end, once, when the box leaves the screen through a node above it. The box's own
// visible flag does not change in any of these cases.
TEST_F(EditBoxTest, ABoxNoLongerOnScreenThroughAnAncestorEndsItsEditingOnce) {
    enum class Leave { PARENT_HIDDEN, GRANDPARENT_HIDDEN, PARENT_REMOVED, SCENE_REPLACED };
    const struct {
        const char* what;
        Leave how;
    } leaves[] = {{"parent hidden", Leave::PARENT_HIDDEN},
                  {"grandparent hidden", Leave::GRANDPARENT_HIDDEN},
                  {"parent removed", Leave::PARENT_REMOVED},
                  {"scene replaced", Leave::SCENE_REPLACED}};
    for (const auto& leave : leaves) {
        for (EditBox::InputMode mode : {EditBox::InputMode::SINGLE_LINE, EditBox::InputMode::ANY}) {
            SCOPED_TRACE(std::string(leave.what) + (mode == EditBox::InputMode::ANY ? ", several lines" : ", one line"));
            Popup popup = showPopup(mode, &delegate);
            Node* layer = popup.layer;
            Node* panel = popup.panel;
            EditBox* box = popup.box;
            box->openKeyboard();
            type("ab");
            delegate.take();

            // None of these calls is made on the box itself, so it has to learn of them through
            // its ancestors or its scene.
            switch (leave.how) {
                case Leave::PARENT_HIDDEN: panel->setVisible(false); break;
                case Leave::GRANDPARENT_HIDDEN: layer->setVisible(false); break;
                case Leave::PARENT_REMOVED: panel->removeFromParent(); break;
                case Leave::SCENE_REPLACED: director->replaceScene(Scene::create()); break;
            }
            frame();
            // The exact string shows that the end was reported once, although a frame ran after
            // the event and may have noticed it again.
            EXPECT_EQ(delegate.take(), "endedWith:0 ended return");
            EXPECT_EQ(box->getText(), "ab");
            EXPECT_FALSE(box->isEditing());
            EXPECT_FALSE(textInput->isActive());
            EXPECT_FALSE(input(box)->isInGLView());
            type("late");
            key(SDLK_BACKSPACE);
            frame();
            EXPECT_EQ(box->getText(), "ab");

            // Shown again, the box does not reopen by itself.
            layer->setVisible(true);
            // Both nodes are made visible whichever was hidden. In the rows where the panel was
            // removed or the scene replaced, the box stays off the screen all the same.
            panel->setVisible(true);
            frame();
            frame();
            EXPECT_FALSE(box->isEditing());
            type("later");
            EXPECT_EQ(delegate.take(), "");
            EXPECT_EQ(box->getText(), "ab");
            popup.release();
        }
    }
}

TEST_F(EditBoxTest, ADelegateThatOpensTheBoxAgainOnHearingTheEndIsHeardOnce) {
    // On hearing "ended", the delegate opens the box again, as a form that
    // keeps its field editing until the text is right does.
    class Reopening : public RecordingDelegate {
    public:
        void editBoxEditingDidEnd(EditBox* box) override {
            RecordingDelegate::editBoxEditingDidEnd(box);
            // Opens the box between "ended" and "return", which is why a reopening that stands is
            // logged as "endedWith:0 ended began return".
            if (reopen) box->openKeyboard();
        }
        // Lets a test stop the reopening. While it is true, closing the keyboard opens it again
        // from within the close.
        bool reopen = true;
    };
    enum class End { PROGRAM_CLOSE, RETURN_KEY, PARENT_HIDDEN, GRANDPARENT_HIDDEN, SELF_HIDDEN, PARENT_REMOVED };
    const struct {
        const char* what;
        End how;
        // Decides which half of the checks below applies: an opening is accepted while the box is
        // still on screen and refused once it or a node above it is hidden or removed.
        bool stillShown;  // the reopening stands; else it is refused
    } ends[] = {{"closed by the program", End::PROGRAM_CLOSE, true},
                {"the return key", End::RETURN_KEY, true},
                {"parent hidden", End::PARENT_HIDDEN, false},
                {"grandparent hidden", End::GRANDPARENT_HIDDEN, false},
                {"box hidden", End::SELF_HIDDEN, false},
                {"parent removed", End::PARENT_REMOVED, false}};
    for (const auto& end : ends) {
        for (EditBox::InputMode mode : {EditBox::InputMode::SINGLE_LINE, EditBox::InputMode::ANY}) {
            SCOPED_TRACE(std::string(end.what) + (mode == EditBox::InputMode::ANY ? ", several lines" : ", one line"));
            Reopening reopening;
            Popup popup = showPopup(mode, &reopening);
            EditBox* box = popup.box;
            // The return key ends the editing of a multi-line view too.
            box->setReturnType(EditBox::KeyboardReturnType::DONE);
            box->openKeyboard();
            type("ab");
            reopening.take();

            switch (end.how) {
                case End::PROGRAM_CLOSE: box->closeKeyboard(); break;
                case End::RETURN_KEY: key(SDLK_RETURN); break;
                case End::PARENT_HIDDEN: popup.panel->setVisible(false); break;
                case End::GRANDPARENT_HIDDEN: popup.layer->setVisible(false); break;
                case End::SELF_HIDDEN: box->setVisible(false); break;
                case End::PARENT_REMOVED: popup.panel->removeFromParent(); break;
            }
            // Two frames, so that an end reported again, or a refused opening tried again in a
            // later frame, would add entries to the log.
            frame();
            frame();
            if (end.stillShown) {
                // Heard once, and the box edits again: it takes the typing,
                // and the return that ended it left no line break.
                EXPECT_EQ(reopening.take(), "endedWith:0 ended began return");
                EXPECT_TRUE(box->isEditing());
                EXPECT_TRUE(textInput->isActive());
                EXPECT_TRUE(input(box)->isInGLView());
                EXPECT_FALSE(input(box)->isHidden());
                type("c");
                EXPECT_EQ(reopening.take(), "changed:abc");
                EXPECT_EQ(box->getText(), "abc");
                // Has to be off before the close. Otherwise the box would start editing once more,
                // with a delegate that goes away at the end of the round.
                reopening.reopen = false;
                box->closeKeyboard();
                EXPECT_EQ(reopening.take(), "endedWith:0 ended return");
            } else {
                // Heard once; no longer on screen, the box is not opened.
                EXPECT_EQ(reopening.take(), "endedWith:0 ended return");
                EXPECT_FALSE(box->isEditing());
                EXPECT_FALSE(textInput->isActive());
                EXPECT_FALSE(input(box)->isInGLView());
                type("late");
                frame();
                EXPECT_EQ(reopening.take(), "");
                EXPECT_EQ(box->getText(), "ab");
            }
            popup.release();
        }
    }
}

// The last reference goes while the box is editing, so the editing ends from within its
// destruction. The delegate still gets the committed text and one complete set of calls, whatever
// it does with the box meanwhile.
TEST_F(EditBoxTest, ABoxDestroyedWhileEditingTellsItsDelegateOnce) {
    // The delegate, on hearing the end, takes and drops a reference to the
    // box (as a smart pointer on the stack does, or a list the box goes in
    // and out of), reads it and tries to edit it again.
    class Touching : public RecordingDelegate {
    public:
        void editBoxEditingDidEnd(EditBox* box) override {
            // Takes the count of a dying object up and down again. Dropping this reference must
            // not start a second destruction; the held list below tries the same through a
            // container.
            box->retain();
            box->release();
            Vector<EditBox*> held;
            held.pushBack(box);
            held.eraseObject(box);
            // Adds the text to the entry, to prove that the box can still be read and that the
            // composition was committed before this call.
            log.push_back("ended:" + box->getText());
            // Setting the text must do no harm here, and it is not reported: the expected log has
            // no change to "abc!".
            box->setText(box->getText() + "!");
            box->openKeyboard();
        }
    };
    // Where the box lives decides what holds its last reference: the test itself, a scene that the
    // director does not run, or the running scene.
    enum class Where { NO_SCENE, A_SCENE_NOT_RUNNING, THE_RUNNING_SCENE };
    const struct {
        const char* what;
        Where where;
        EditBox::InputMode mode;
    } cases[] = {
        {"in no scene, one line", Where::NO_SCENE, EditBox::InputMode::SINGLE_LINE},
        {"in no scene, several lines", Where::NO_SCENE, EditBox::InputMode::ANY},
        {"in a scene not running", Where::A_SCENE_NOT_RUNNING, EditBox::InputMode::SINGLE_LINE},
        {"in the running scene", Where::THE_RUNNING_SCENE, EditBox::InputMode::SINGLE_LINE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Touching touching;
        EditBox* box = EditBox::create(Size(600.0f, 200.0f));
        box->setDelegate(&touching);
        box->setInputMode(c.mode);
        Scene* holder = nullptr;
        if (c.where == Where::A_SCENE_NOT_RUNNING) {
            holder = Scene::create();
            holder->retain();
            holder->addChild(box);
        } else if (c.where == Where::THE_RUNNING_SCENE) {
            scene->addChild(box);
            frame();
        } else {
            box->retain();
        }
        // Drops the references left in the pool from creation, so that the box has one owner in
        // each row and letting go of it below really destroys the box.
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        // Editing starts even in the rows where the box is in no running scene, and so it is in
        // progress when the box is destroyed.
        box->openKeyboard();
        type("ab");
        compose("c");
        touching.take();

        // The last reference goes.
        switch (c.where) {
            case Where::NO_SCENE: box->release(); break;
            case Where::A_SCENE_NOT_RUNNING: holder->release(); break;
            case Where::THE_RUNNING_SCENE: box->removeFromParent(); break;
        }
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        // One change for the commit, then one end. There is no "began", so the opening tried
        // during destruction was refused, and no second "ended" from the references taken and
        // dropped.
        EXPECT_EQ(touching.take(), "changed:abc endedWith:0 ended:abc return");
        EXPECT_FALSE(textInput->isActive());
        type("late");
        key(SDLK_BACKSPACE);
        frame();
        EXPECT_EQ(touching.take(), "");
    }
}

TEST_F(EditBoxTest, AReferenceKeptFromABoxBeingDestroyedIsNamed) {
    // The box goes all the same: a reference the delegate keeps cannot be
    // honoured, and the log says so.
    class Keeping : public EditBoxDelegate {
    public:
        // Takes a reference and does not give it back, unlike the delegate of the test before. It
        // dangles once the box is destroyed.
        void editBoxEditingDidEnd(EditBox* box) override { box->retain(); }
        void editBoxReturn(EditBox*) override {}
    } keeping;
    EditBox* box = EditBox::create(Size(600.0f, 200.0f));
    box->setDelegate(&keeping);
    box->retain();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    box->openKeyboard();
    // Captures from just before the last release, which is where the message is expected.
    testing::internal::CaptureStdout();
    box->release();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("EditBox::~EditBox error: a reference taken while the box was destroyed outlives it"),
              std::string::npos)
        << out;
    EXPECT_FALSE(textInput->isActive());
}

TEST_F(EditBoxTest, ADelegateMayDropTheLastReferenceWhenAnAncestorIsHidden) {
    class Dropping : public RecordingDelegate {
    public:
        void editBoxEditingDidEnd(EditBox* box) override {
            RecordingDelegate::editBoxEditingDidEnd(box);
            // Removes the box while its editing is still ending because the panel was hidden. The
            // "return" expected below comes after this, so the box has to stay alive until its
            // calls are done.
            box->removeFromParent();
        }
    } dropping;
    Node* panel = Node::create();
    scene->addChild(panel);
    EditBox* box = EditBox::create(Size(600.0f, 200.0f));
    box->setDelegate(&dropping);
    panel->addChild(box);
    frame();
    box->openKeyboard();
    type("bye");
    dropping.take();
    panel->setVisible(false);
    frame();
    EXPECT_EQ(dropping.take(), "endedWith:0 ended return");
    type("more");
    frame();
}

// Changing the mode replaces the native field that holds the composition. The text must be
// committed through the filter and the limit first, the editing ended, and the result handed to
// the new field.
TEST_F(EditBoxTest, ChangingTheInputModeWhileComposingEndsTheEditingThroughTheUsualChecks) {
    const struct {
        const char* what;
        EditBox::InputMode from;
        EditBox::InputMode to;
        // In the first row the literal is split after \x85, because the letters c, d, e and f are
        // hex digits and would be read as part of the escape.
        const char* composed;
        const char* text;
    } cases[] = {
        {"one line to several", EditBox::InputMode::SINGLE_LINE, EditBox::InputMode::ANY, "b\x01\xC2\x85" "cdef", "abcd"},
        {"several lines to one", EditBox::InputMode::ANY, EditBox::InputMode::EMAIL_ADDRESS, "b\tcdef\n", "abcd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EditBox* box = addBox(c.from, 200.0f);
        box->setMaxLength(4);
        box->openKeyboard();
        type("a");
        compose(c.composed);
        delegate.take();
        box->setInputMode(c.to);
        // One place of the four is taken by "a". Without its control characters the composition is
        // "bcdef", of which "bcd" fits: "abcd", reported once and followed by a normal end.
        EXPECT_EQ(delegate.take(), std::string("changed:") + c.text + " endedWith:0 ended return");
        EXPECT_FALSE(box->isEditing());
        EXPECT_EQ(box->getText(), c.text);
        EXPECT_EQ(input(box)->moui_text(), c.text);
        EXPECT_FALSE(textInput->isActive());
        // Opened again: one "began", and the new field takes the typing.
        box->openKeyboard();
        EXPECT_EQ(delegate.take(), "began");
        // The new field has "abcd" as its text, so one press leaves "abc". This proves that keys
        // reach the new field and not the one it replaced.
        key(SDLK_BACKSPACE);
        EXPECT_EQ(box->getText(), std::string(c.text).substr(0, 3));
        box->closeKeyboard();
        box->removeFromParent();
        delegate.take();
    }
}

// A new flag keeps the native field, so unlike a new mode it neither commits the composition nor
// ends the editing. The flag takes effect at the commit.
TEST_F(EditBoxTest, ChangingTheInputFlagWhileComposingKeepsEditing) {
    EditBox* box = addBox(EditBox::InputMode::SINGLE_LINE);
    box->setMaxLength(4);
    box->openKeyboard();
    type("a");
    compose("bcdef");
    delegate.take();
    box->setInputFlag(EditBox::InputFlag::INITIAL_CAPS_ALL_CHARACTERS);
    EXPECT_EQ(delegate.take(), "");
    EXPECT_TRUE(box->isEditing());
    box->closeKeyboard();
    // The "a" was typed under the old flag and stays small. The composed "bcdef" is put in
    // capitals and cut to the three free places, giving "aBCD".
    EXPECT_EQ(delegate.take(), "changed:aBCD endedWith:0 ended return");
    EXPECT_EQ(box->getText(), "aBCD");
    box->openKeyboard();
    EXPECT_EQ(delegate.take(), "began");
}

TEST_F(EditBoxTest, LineSeparatorsAndC1ControlsNeverEnterTheText) {
    // U+0085, U+0080, U+009F, U+2028 and U+2029 between the letters.
    const std::string typed = "a\xC2\x85" "b\xC2\x80\xC2\x9F" "c\xE2\x80\xA8" "d\xE2\x80\xA9" "e";
    // The multi-line view refuses these characters as well, although it accepts the line break of
    // the return key.
    for (EditBox::InputMode mode : {EditBox::InputMode::SINGLE_LINE, EditBox::InputMode::ANY}) {
        for (bool composed : {false, true}) {
            SCOPED_TRACE(std::string(mode == EditBox::InputMode::ANY ? "several lines, " : "one line, ") +
                         (composed ? "composed" : "typed"));
            EditBox* box = addBox(mode);
            box->openKeyboard();
            if (composed) {
                compose(typed);
                // Commits what was composed. The committed text replaces the marked one; were it
                // added instead, the letters would appear twice.
                type(typed);
            } else {
                type(typed);
            }
            EXPECT_EQ(box->getText(), "abcde");
            box->closeKeyboard();
            box->removeFromParent();
        }
    }
}

TEST_F(EditBoxTest, BackspaceDeletesFromATextLongerThanTheMaximum) {
    EditBox* box = addBox(EditBox::InputMode::SINGLE_LINE);
    box->setText("abcdef");
    // Lowering the limit does not cut a text that is already there: "abcdef" stays six characters
    // long. Text set while a limit is in force is cut.
    box->setMaxLength(3);
    box->openKeyboard();
    delegate.take();
    type("x");  // no room: refused
    EXPECT_EQ(box->getText(), "abcdef");
    // The first two presses leave five and four characters, still over the limit. Each must be
    // allowed all the same, or the user could not get back under it.
    for (int i = 0; i < 4; ++i) key(SDLK_BACKSPACE);
    EXPECT_EQ(delegate.take(), "changed:abcde changed:abcd changed:abc changed:ab");
    EXPECT_EQ(box->getText(), "ab");
    // Two characters are left, so one more fits under the limit of three.
    type("x");
    EXPECT_EQ(box->getText(), "abx");
    // A composition committed onto a text past the maximum adds nothing and
    // takes nothing away.
    box->closeKeyboard();
    // Lifts the limit for a moment, so that setText can put in six characters before the limit
    // returns.
    box->setMaxLength(-1);
    box->setText("abcdef");
    box->setMaxLength(3);
    box->openKeyboard();
    compose("xy");
    type("xy");
    // The text is three over the limit, so no place is free for the composition. The cut applies
    // to what is added and must not reach the six characters already there.
    EXPECT_EQ(box->getText(), "abcdef");
}

TEST_F(EditBoxTest, ATextTheDelegateSetsOnHearingTheEndIsKept) {
    // As a form that trims what was typed does.
    class Trimming : public RecordingDelegate {
    public:
        // Sets the text in the middle of the ending. What the ending still does afterwards must
        // not copy the native field's "  typed  " back over it.
        void editBoxEditingDidEnd(EditBox* box) override { box->setText("trimmed"); }
    } trimming;
    for (EditBox::InputMode mode : {EditBox::InputMode::SINGLE_LINE, EditBox::InputMode::ANY}) {
        SCOPED_TRACE(mode == EditBox::InputMode::ANY ? "several lines" : "one line");
        EditBox* box = addBox(mode);
        box->setDelegate(&trimming);
        box->openKeyboard();
        type("  typed  ");
        box->closeKeyboard();
        EXPECT_EQ(box->getText(), "trimmed");
        EXPECT_EQ(box->getImpl()->getLabel()->getString(), "trimmed");
        box->openKeyboard();
        // The native field must have the new text as well, or opening the box again would bring
        // back what was typed.
        EXPECT_EQ(input(box)->moui_text(), "trimmed");
        box->closeKeyboard();
        box->removeFromParent();
    }
}

// Covers a width of zero, a negative height and a width far beyond use. create() answers with null
// and a message, so callers with sizes they do not control have to check the result.
TEST_F(EditBoxTest, AbsurdSizesAreRefused) {
    for (const Size& size : {Size(0.0f, 40.0f), Size(200.0f, -1.0f), Size(1e9f, 40.0f)}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(EditBox::create(size), nullptr);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("EditBox::create error"), std::string::npos) << out;
    }
}

}  // namespace
