// Every widget that calls out to user code, with a callback that drops the
// widget: taken out of the scene, or with the last reference to it released.
// The widget, and what it owns and its callers go on using after the call
// (the video player's platform side, the edit box's native views, the web
// view's page), must live to the end of the call; the AddressSanitizer build
// reports any read of freed memory. Each widget runs in a real platform view
// (the edit box needs one) with a hand-set clock for drag velocities.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>

#include "core/AutoreleasePool.h"
#include "kit/VideoPlayback.h"
#include "kit/WebHost.h"
#include "nodes/Scene.h"
#include "platform/Device.h"
#include "support/PlatformViewSupport.h"
#include "ui/EditBox.h"
#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"
#include "ui/UIWebViewWrapper.h"
#include "ui/VideoPlayer.h"
#include "ui/WebView.h"
#include "ui/WebViewImpl.h"

using namespace mosaic;
using experimental::ui::VideoPlayer;
using experimental::ui::WebView;
using ui::EditBox;
using ui::ListView;
using ui::PageView;
using ui::ScrollView;
using ui::Widget;

namespace {

std::int64_t clockMilliseconds = 0;
std::int64_t handClock() { return clockMilliseconds; }

enum class Drop { REMOVE_FROM_PARENT, RELEASE_LAST_REFERENCE };

struct CalloutCase;

class CalloutLifetimeTest : public testsupport::PlatformViewTest,
                            public testing::WithParamInterface<std::tuple<CalloutCase, Drop>> {
public:
    using PlatformViewTest::key;
    using PlatformViewTest::type;

    void SetUp() override {
        screen->dotsPerInch = 160;
        setUpPlatformView(400, 640, false);
        if (!eaglView) return;
        director->setProjection(Director::Projection::TWO_D);
        GLView::resetTouches();
        video = std::make_shared<kit::NullVideoBackend>();
        kit::installVideoBackend(video);
        web = std::make_shared<kit::RecordingWebHost>();
        kit::installWebHost(web);
        ScrollView::setClock(&handClock);
        clockMilliseconds = 1000;
        scene = Scene::create();
        director->startWithScene(scene);
        frame();
    }

    void TearDown() override {
        if (!eaglView) return;
        GLView::resetTouches();
        ScrollView::setClock(nullptr);
        tearDownPlatformView();
        kit::installWebHost(nullptr);
        kit::installVideoBackend(nullptr);
    }

    void frame(float dt = 1.0f / 60.0f) {
        clockMilliseconds += static_cast<std::int64_t>(dt * 1000.0f + 0.5f);
        video->advance(dt);
        director->runFrameWithDelta(dt);
    }

    // Puts the widget in the scene as the case's owner would hold it, and
    // makes it the one the next drop() lets go of.
    template <class W>
    W* place(W* widget, Vec2 position = Vec2(100, 100)) {
        widget->setAnchorPoint(Vec2::ZERO);
        widget->setPosition(position);
        scene->addChild(widget);
        // The owner's own reference, which the callback releases.
        if (how == Drop::RELEASE_LAST_REFERENCE) widget->retain();
        target = widget;
        return widget;
    }

    // What the callback does with the widget, once.
    void drop() {
        Widget* widget = target;
        if (!widget) return;
        target = nullptr;
        widget->removeFromParent();
        if (how == Drop::RELEASE_LAST_REFERENCE) widget->release();
        dropped = true;
    }

    // Touches at design points (y upwards), as the window reports them in
    // pixels of the 400 x 640 frame.
    using Handler = void (GLView::*)(int, intptr_t[], float[], float[]);
    void touch(Handler handler, float x, float y) {
        intptr_t ids[] = {1};
        float xs[] = {x * 0.5f};
        float ys[] = {(1280.0f - y) * 0.5f};
        (glView->*handler)(1, ids, xs, ys);
    }
    void tap(float x, float y) {
        touch(&GLView::handleTouchesBegin, x, y);
        touch(&GLView::handleTouchesEnd, x, y);
    }
    // A slow drag: nothing glides after it.
    void drag(float x, float y, float dx, float dy) {
        touch(&GLView::handleTouchesBegin, x, y);
        clockMilliseconds += 10;
        touch(&GLView::handleTouchesMove, x + dx, y + dy);
        clockMilliseconds += 600;
        touch(&GLView::handleTouchesEnd, x + dx, y + dy);
    }

    // A vertical scroll view 300 x 400 over content 1,000 high.
    ScrollView* scrollView(ScrollView::EventType dropOn) {
        ScrollView* view = place(ScrollView::create());
        view->setContentSize(Size(300, 400));
        view->setInnerContainerSize(Size(300, 1000));
        listenForScrollEvent(view, dropOn);
        return view;
    }
    // Three pages of 300 x 400.
    PageView* pageView(ScrollView::EventType dropOn) {
        PageView* pages = withItems(place(PageView::create()), 3, Size(300, 400));
        listenForScrollEvent(pages, dropOn);
        return pages;
    }
    void listenForScrollEvent(ScrollView* view, ScrollView::EventType dropOn) {
        view->addEventListener(ScrollView::ccScrollViewCallback([this, dropOn](Ref*, ScrollView::EventType type) {
            if (type == dropOn) drop();
        }));
    }
    // Items that take no touches leave drags to the view's own handling;
    // touchable ones hand them up through the item.
    template <class List>
    List* withItems(List* list, int count, Size size, bool touchable = false) {
        list->setContentSize(Size(300, 400));
        for (int i = 0; i < count; ++i) {
            Widget* item = Widget::create();
            item->setContentSize(size);
            item->setTouchEnabled(touchable);
            list->addChild(item);
        }
        return list;
    }

    VideoPlayer* videoPlayer(VideoPlayer::EventType dropOn) {
        VideoPlayer* player = place(VideoPlayer::create());
        player->setContentSize(Size(300, 150));
        player->addEventListener([this, dropOn](Ref*, VideoPlayer::EventType type) {
            if (type == dropOn) drop();
        });
        return player;
    }

    // An edit box whose delegate drops it when the return key ends editing.
    EditBox* editBox(EditBox::InputMode mode) {
        EditBox* box = place(EditBox::create(Size(600, 300)), Vec2(100, 600));
        box->setInputMode(mode);
        box->setReturnType(EditBox::KeyboardReturnType::DONE);
        box->setDelegate(&droppingDelegate);
        return box;
    }

    WebView* webView() {
        WebView* view = place(WebView::create());
        view->setContentSize(Size(300, 300));
        view->setJavascriptInterfaceScheme("mosaicjs");
        return view;
    }
    static kit::RecordingWebPage* pageOf(Widget* view) {
        return static_cast<kit::RecordingWebPage*>(
            static_cast<WebView*>(view)->getImpl()->getUIWebViewWrapper()->wkWebView());
    }

    class DroppingDelegate : public ui::EditBoxDelegate {
    public:
        explicit DroppingDelegate(CalloutLifetimeTest* test) : _test(test) {}
        void editBoxReturn(EditBox*) override { _test->drop(); }

    private:
        CalloutLifetimeTest* _test;
    };

    Scene* scene = nullptr;
    std::shared_ptr<kit::NullVideoBackend> video;
    std::shared_ptr<kit::RecordingWebHost> web;
    DroppingDelegate droppingDelegate{this};
    Drop how = Drop::REMOVE_FROM_PARENT;
    Widget* target = nullptr;
    bool dropped = false;
};

struct CalloutCase {
    const char* widget;
    const char* event;
    // Places the widget with a callback that drops it on the event.
    Widget* (*make)(CalloutLifetimeTest&);
    // Makes the event happen.
    void (*trigger)(CalloutLifetimeTest&, Widget*);
};

// How the table's cases are named in test listings.
void PrintTo(const CalloutCase& c, std::ostream* out) { *out << c.widget << ", " << c.event; }
void PrintTo(Drop drop, std::ostream* out) {
    *out << (drop == Drop::REMOVE_FROM_PARENT ? "removed from its parent" : "last reference released");
}

using ScrollEvent = ScrollView::EventType;
using VideoEvent = VideoPlayer::EventType;

// Types into the edit box, ends with return and types on.
void typeAndReturn(CalloutLifetimeTest& t, Widget* box) {
    static_cast<EditBox*>(box)->openKeyboard();
    t.type("bye");
    t.key(SDLK_RETURN);
    t.type("more");  // nothing has the keyboard any more
}

const CalloutCase cases[] = {
    {"widget", "click",
     [](CalloutLifetimeTest& t) -> Widget* {
         Widget* widget = t.place(Widget::create());
         widget->setContentSize(Size(100, 100));
         widget->setTouchEnabled(true);
         widget->setClickCallback([&t](Ref*) { t.drop(); });
         return widget;
     },
     [](CalloutLifetimeTest& t, Widget*) { t.tap(150, 150); }},
    {"scroll view", "scrolling ended", [](CalloutLifetimeTest& t) -> Widget* {
         return t.scrollView(ScrollEvent::SCROLLING_ENDED);
     },
     [](CalloutLifetimeTest& t, Widget*) { t.drag(200, 200, 0, 50); }},
    {"scroll view", "autoscroll ended", [](CalloutLifetimeTest& t) -> Widget* {
         return t.scrollView(ScrollEvent::AUTOSCROLL_ENDED);
     },
     [](CalloutLifetimeTest& t, Widget* view) {
         static_cast<ScrollView*>(view)->scrollToBottom(0.1f, false);
         for (int i = 0; i < 4; ++i) t.frame(0.05f);
     }},
    {"list view", "scrolling ended",
     [](CalloutLifetimeTest& t) -> Widget* {
         ListView* list = t.withItems(t.place(ListView::create()), 10, Size(300, 100));
         t.listenForScrollEvent(list, ScrollEvent::SCROLLING_ENDED);
         return list;
     },
     [](CalloutLifetimeTest& t, Widget*) {
         t.frame();
         t.drag(200, 200, 0, 50);
     }},
    {"list view", "item selected",
     [](CalloutLifetimeTest& t) -> Widget* {
         ListView* list = t.withItems(t.place(ListView::create()), 10, Size(300, 100), true);
         list->addEventListener([&t](Ref*, ListView::EventType type) {
             if (type == ListView::EventType::SELECTED_ITEM_END) t.drop();
         });
         return list;
     },
     [](CalloutLifetimeTest& t, Widget*) {
         t.frame();
         t.tap(150, 450);  // the first item: the top 100 points of the list
     }},
    {"page view", "scrolling ended",
     [](CalloutLifetimeTest& t) -> Widget* { return t.pageView(ScrollEvent::SCROLLING_ENDED); },
     [](CalloutLifetimeTest& t, Widget*) {
         t.frame();
         t.drag(300, 300, -50, 0);
     }},
    {"page view", "autoscroll ended",
     [](CalloutLifetimeTest& t) -> Widget* { return t.pageView(ScrollEvent::AUTOSCROLL_ENDED); },
     [](CalloutLifetimeTest& t, Widget* view) {
         t.frame();
         static_cast<PageView*>(view)->scrollToItem(1, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f), 0.1f);
         for (int i = 0; i < 4; ++i) t.frame(0.05f);
     }},
    {"video player", "completed", [](CalloutLifetimeTest& t) -> Widget* {
         return t.videoPlayer(VideoEvent::COMPLETED);
     },
     [](CalloutLifetimeTest& t, Widget* player) {
         static_cast<VideoPlayer*>(player)->setFileName("clip.mkv");
         t.frame();
         static_cast<VideoPlayer*>(player)->play();
         t.frame(2.0f);
         t.frame(1.5f);
     }},
    {"video player", "failed",
     [](CalloutLifetimeTest& t) -> Widget* {
         t.video->failing.insert("file:missing.mkv");
         return t.videoPlayer(VideoEvent::FAILED);
     },
     [](CalloutLifetimeTest& t, Widget* player) {
         static_cast<VideoPlayer*>(player)->setFileName("missing.mkv");
         t.frame();
     }},
    {"video player", "stopped by a new file", [](CalloutLifetimeTest& t) -> Widget* {
         return t.videoPlayer(VideoEvent::STOPPED);
     },
     [](CalloutLifetimeTest& t, Widget* widget) {
         auto* player = static_cast<VideoPlayer*>(widget);
         player->setFileName("a.mkv");
         t.frame();
         player->play();
         player->setFileName("b.mkv");
     }},
    {"multi-line edit box", "return with DONE",
     [](CalloutLifetimeTest& t) -> Widget* { return t.editBox(EditBox::InputMode::ANY); }, typeAndReturn},
    {"one-line edit box", "return",
     [](CalloutLifetimeTest& t) -> Widget* { return t.editBox(EditBox::InputMode::SINGLE_LINE); }, typeAndReturn},
    {"web view", "should start loading",
     [](CalloutLifetimeTest& t) -> Widget* {
         WebView* view = t.webView();
         view->setOnShouldStartLoading([&t](WebView*, const std::string&) {
             t.drop();
             return true;
         });
         return view;
     },
     [](CalloutLifetimeTest&, Widget* view) { static_cast<WebView*>(view)->loadURL("https://example.org/"); }},
    {"web view", "script callback",
     [](CalloutLifetimeTest& t) -> Widget* {
         WebView* view = t.webView();
         view->setOnJSCallback([&t](WebView*, const std::string&) { t.drop(); });
         return view;
     },
     [](CalloutLifetimeTest&, Widget* view) {
         static_cast<WebView*>(view)->loadURL("https://example.org/");
         CalloutLifetimeTest::pageOf(view)->navigate("mosaicjs://close");
     }},
};

TEST_P(CalloutLifetimeTest, ACallbackMayDropItsWidget) {
    const CalloutCase& c = std::get<0>(GetParam());
    how = std::get<1>(GetParam());
    Widget* widget = c.make(*this);
    // Only the scene (and the owner's reference) hold it from here.
    frame();
    c.trigger(*this, widget);
    EXPECT_TRUE(dropped);
    EXPECT_FALSE(scene->getChildren().contains(widget));
    // The widget goes at the end of the frame; nothing reaches it after.
    frame();
    frame(1.0f);
}

// "scroll view", "scrolling ended", removed from its parent:
// ScrollViewScrollingEnded_RemovedFromParent.
std::string caseName(const testing::TestParamInfo<std::tuple<CalloutCase, Drop>>& info) {
    const CalloutCase& c = std::get<0>(info.param);
    std::string name;
    bool upper = true;
    for (const char* text : {c.widget, " ", c.event}) {
        for (const char* p = text; *p; ++p) {
            if (std::isalnum(static_cast<unsigned char>(*p))) {
                name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
                upper = false;
            } else {
                upper = true;
            }
        }
    }
    return name + (std::get<1>(info.param) == Drop::REMOVE_FROM_PARENT ? "_RemovedFromParent" : "_LastReferenceReleased");
}

INSTANTIATE_TEST_SUITE_P(Widgets, CalloutLifetimeTest,
                         testing::Combine(testing::ValuesIn(cases),
                                          testing::Values(Drop::REMOVE_FROM_PARENT, Drop::RELEASE_LAST_REFERENCE)),
                         caseName);

}  // namespace
