// The web view widget over kit's recording web host: the callback table
// (interface-scheme addresses become callbacks, should-start answers, finish
// and provisional failure), alerts, the native frame following the widget,
// visibility with the scene's life cycle, and clones with pages of their own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/WebHost.h"
#include "nodes/Scene.h"
#include "support/DirectorTestSupport.h"
#include "ui/UIWebViewWrapper.h"
#include "ui/WebView.h"
#include "ui/WebViewImpl.h"

using mosaic::Scene;
using mosaic::Size;
using mosaic::Vec2;
using mosaic::experimental::ui::WebView;

namespace {

// A GL view showing the 800 x 1280 design at a scale, as the game's window
// does: half by default (its 400 x 640 window).
class ScaledGLView : public testsupport::FakeGLView {
public:
    // The reference from `new` goes to the autorelease pool, so the caller gets a pointer it does
    // not own and should hand the view straight to the director.
    static ScaledGLView* create(float scale = 0.5f) {
        auto* view = new ScaledGLView(scale);
        view->autorelease();
        return view;
    }

private:
    // The base class is given the design size, while frame size, viewport and both scales come
    // from the same factor. They have to agree, or design coordinates would no longer map onto the
    // window: at 0.5 the 800 x 1280 design fills a 400 x 640 frame exactly.
    explicit ScaledGLView(float scale) : FakeGLView(800.0f, 1280.0f) {
        _frameSize = Size(800.0f * scale, 1280.0f * scale);
        _viewPortRect = mosaic::Rect(0.0f, 0.0f, 800.0f * scale, 1280.0f * scale);
        _scaleX = scale;
        _scaleY = scale;
    }
};

// The fixture shares ownership of the installed host, so tests can look at its pages and alerts
// directly. The callbacks capture the fixture and write to one log, which makes the order between
// different callbacks testable.
class WebViewTest : public testsupport::DirectorTest {
protected:
    // The host is installed before a test makes its first web view, because the pages under test
    // have to come from it.
    void SetUp() override {
        DirectorTest::SetUp();
        host = std::make_shared<kit::RecordingWebHost>();
        kit::installWebHost(host);
    }

    // The director goes first, so web views still held by its scene are destroyed while their host
    // is installed. Clearing the host afterwards keeps it from reaching into the next test.
    void TearDown() override {
        destroyDirector();
        kit::installWebHost(nullptr);
    }

    // A web view with every callback writing to the log.
    WebView* recordingWebView() {
        WebView* webView = WebView::create();
        webView->setJavascriptInterfaceScheme("mosaicjs");
        // The address is logged before the answer is given, so a refused navigation leaves a
        // "should" entry too. The flag is read at each call, which lets a test change its mind
        // between two navigations.
        webView->setOnShouldStartLoading([this](WebView*, const std::string& url) {
            events.push_back("should " + url);
            return allowLoads;
        });
        webView->setOnDidFinishLoading([this](WebView*, const std::string& url) { events.push_back("finish " + url); });
        webView->setOnDidFailLoading([this](WebView*, const std::string& url) { events.push_back("fail " + url); });
        webView->setOnJSCallback([this](WebView*, const std::string& url) { events.push_back("js " + url); });
        return webView;
    }

    // The cast holds only because this fixture installs the recording host. The result is null as
    // long as the web view has made no page, and a null pointer passes through the cast unchanged,
    // so tests can compare it with nullptr.
    kit::RecordingWebPage* pageOf(WebView* webView) {
        return static_cast<kit::RecordingWebPage*>(webView->getImpl()->getUIWebViewWrapper()->wkWebView());
    }

    std::shared_ptr<kit::RecordingWebHost> host;
    std::vector<std::string> events;
    bool allowLoads = true;
};

TEST_F(WebViewTest, NavigationsFollowTheCallbackTable) {
    WebView* webView = recordingWebView();
    webView->loadURL("https://example.org/terms.html");
    kit::RecordingWebPage* page = pageOf(webView);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->loads, std::vector<std::string>{"request https://example.org/terms.html"});

    page->finish();
    // The interface scheme: a callback with the whole address, no load, no failure.
    EXPECT_FALSE(page->navigate("mosaicjs://accept?consent=1"));
    EXPECT_EQ(page->currentUrl(), "https://example.org/terms.html");
    // From here on the should-start callback refuses. The first load needed the default answer to
    // get through.
    allowLoads = false;
    EXPECT_FALSE(page->navigate("https://example.org/elsewhere"));
    page->failProvisional("https://example.org/missing");

    // The interface address appears as "js" with no "should" before it, so it is sorted out before
    // the should-start callback is asked. The refused address leaves only its "should" entry: a
    // refusal is not reported as a failure.
    EXPECT_EQ(events, (std::vector<std::string>{"should https://example.org/terms.html",
                                                "finish https://example.org/terms.html",
                                                "js mosaicjs://accept?consent=1",
                                                "should https://example.org/elsewhere",
                                                "fail https://example.org/missing"}));
}

TEST_F(WebViewTest, WithoutAShouldStartCallbackEveryLoadableNavigationIsAllowed) {
    WebView* webView = WebView::create();
    webView->loadURL("file:///tmp/page.html");
    kit::RecordingWebPage* page = pageOf(webView);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->navigate("http://example.org/"));
    // Capital letters must not matter when the scheme is compared.
    EXPECT_TRUE(page->navigate("HTTPS://example.org/"));
    // No interface scheme set: such an address is just another unknown scheme.
    EXPECT_FALSE(page->navigate("mosaicjs://ready"));
}

TEST_F(WebViewTest, AddressesOfOtherSchemesAreNeitherLoadedNorNavigatedTo) {
    WebView* webView = recordingWebView();
    // The fifth address has a permitted scheme and is refused for the space in its host, so
    // looking at the scheme alone is not enough. The last one covers empty input.
    const char* refused[] = {"javascript:alert(1)", "ftp://example.org/f", "data:text/html,hi", "no scheme",
                             "https://exa mple.org/", ""};
    for (const char* url : refused) {
        webView->loadURL(url);
    }
    // The page exists although every address was refused, so its empty load list shows refusals
    // and not a page that was never made.
    kit::RecordingWebPage* page = pageOf(webView);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->loads.empty());
    EXPECT_FALSE(page->navigate("intent://x"));
    // This scheme begins with the interface scheme but is longer. A comparison by prefix would
    // wrongly turn it into a callback.
    EXPECT_FALSE(page->navigate("mosaicjsx://not-the-scheme"));
    // Refused addresses stay out of the log altogether: neither the should-start nor the failure
    // callback hears of them.
    EXPECT_TRUE(events.empty());
}

TEST_F(WebViewTest, CleanLoadsBypassTheCache) {
    WebView* webView = WebView::create();
    webView->loadURL("https://example.org/a", true);
    // The recording page writes "request!" for a load that bypasses the cache and "request" for a
    // plain one.
    EXPECT_EQ(pageOf(webView)->loads, std::vector<std::string>{"request! https://example.org/a"});
}

TEST_F(WebViewTest, AlertIsShownWithOneOkButtonAndThePageWaitsForIt) {
    WebView* webView = recordingWebView();
    webView->loadURL("https://example.org/");
    // The returned flag stands for the waiting page: it stays false while the alert is up and
    // turns true once the alert is dismissed.
    std::shared_ptr<bool> dismissed = pageOf(webView)->alert("Saved");
    ASSERT_EQ(host->alertsShown.size(), 1u);
    EXPECT_EQ(host->alertsShown[0].title, "Saved");
    EXPECT_EQ(host->alertsShown[0].button, "Ok");
    EXPECT_FALSE(*dismissed);
    EXPECT_TRUE(host->dismissAlert());
    EXPECT_TRUE(*dismissed);
}

TEST_F(WebViewTest, NativeFrameCoversTheWidgetsBoxAndIsSetOnlyWhenItMoves) {
    director->setGLView(ScaledGLView::create());
    Scene* scene = Scene::create();
    WebView* webView = WebView::create();
    webView->setContentSize(Size(400.0f, 300.0f));
    webView->setAnchorPoint(Vec2(0.5f, 0.5f));
    webView->setPosition(Vec2(400.0f, 640.0f));  // centred in the 800 x 1280 window
    scene->addChild(webView);
    director->startWithScene(scene);
    director->runFrameWithDelta(1.0f / 60.0f);

    kit::RecordingWebPage* page = pageOf(webView);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->frames.size(), 1u);
    // Half scale, content scale 1: centred on F.width / 2 = 200, 200 wide, 150 high.
    EXPECT_FLOAT_EQ(page->frame().x, 100.0f);
    // Native y grows downwards from the top, so the upper edge of the widget's box counts. The box
    // spans y 490 to 790, which gives 320 - (790 - 640) * 0.5 = 245.
    EXPECT_FLOAT_EQ(page->frame().y, 245.0f);
    EXPECT_FLOAT_EQ(page->frame().width, 200.0f);
    EXPECT_FLOAT_EQ(page->frame().height, 150.0f);

    director->runFrameWithDelta(1.0f / 60.0f);
    EXPECT_EQ(page->frames.size(), 1u);  // nothing moved: not set again

    webView->setPosition(Vec2(200.0f, 150.0f));
    webView->setScale(2.0f);
    director->runFrameWithDelta(1.0f / 60.0f);
    // Position and scale both changed, yet only one frame was added: the setters do not each pass
    // a frame on.
    ASSERT_EQ(page->frames.size(), 2u);
    // World box: (-200, -150) to (600, 450).
    EXPECT_FLOAT_EQ(page->frame().x, 200.0f + (-200.0f - 400.0f) * 0.5f);
    EXPECT_FLOAT_EQ(page->frame().y, 320.0f - (450.0f - 640.0f) * 0.5f);
    EXPECT_FLOAT_EQ(page->frame().width, 400.0f);
    EXPECT_FLOAT_EQ(page->frame().height, 300.0f);
}

// A page that scales to fit grows with the window as the game does: at its
// own size where the design is drawn as wide as the phone's 400-point
// screen, twice as large where the window doubles it. One that does not
// scale keeps its own size.
TEST_F(WebViewTest, PageThatScalesToFitIsZoomedWithTheGame) {
    // The expected zoom is the drawn width of the design over 400 points: 800 * 0.4 / 400 = 0.8
    // for the smallest window.
    const struct {
        float scale;
        bool scalesToFit;
        double zoom;
    } cases[] = {
        {0.5f, true, 1.0},   // 400 x 640
        {1.0f, true, 2.0},   // 800 x 1280
        {0.4f, true, 0.8},   // 320 x 512
        {1.0f, false, 1.0},
    };
    for (const auto& c : cases) {
        director->setGLView(ScaledGLView::create(c.scale));
        Scene* scene = Scene::create();
        WebView* webView = WebView::create();
        webView->setContentSize(Size(700.0f, 900.0f));
        webView->setPosition(Vec2(50.0f, 200.0f));
        webView->setScalesPageToFit(c.scalesToFit);
        scene->addChild(webView);
        // The director lives through all the cases, so only the first scene starts it and later
        // ones replace the running scene.
        if (director->getRunningScene()) {
            director->replaceScene(scene);
        } else {
            director->startWithScene(scene);
        }
        director->runFrameWithDelta(1.0f / 60.0f);
        director->runFrameWithDelta(1.0f / 60.0f);
        kit::RecordingWebPage* page = pageOf(webView);
        ASSERT_NE(page, nullptr);
        // 0.4f is not exactly 0.4, so the zoom is compared with a tolerance.
        EXPECT_NEAR(page->zoom(), c.zoom, 1e-6) << "scale " << c.scale << (c.scalesToFit ? "" : ", not scaling");
        EXPECT_FLOAT_EQ(page->frame().width, 700.0f * c.scale) << "the frame follows the design in any case";
    }
}

TEST_F(WebViewTest, PageIsShownOnlyWhileTheWidgetRunsAndIsVisible) {
    WebView* webView = WebView::create();
    webView->setVisible(true);  // not running: no page is made or shown
    EXPECT_EQ(pageOf(webView), nullptr);

    Scene* scene = Scene::create();
    scene->addChild(webView);
    director->startWithScene(scene);
    director->runFrameWithDelta(1.0f / 60.0f);
    kit::RecordingWebPage* page = pageOf(webView);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->isHidden());

    // Hiding and showing take effect at once, with no frame drawn in between.
    webView->setVisible(false);
    EXPECT_TRUE(page->isHidden());
    webView->setVisible(true);
    EXPECT_FALSE(page->isHidden());
    // The extra reference keeps the web view alive after its parent lets go. Without it the
    // removal could destroy the web view and close the page that is read next.
    webView->retain();
    webView->removeFromParent();  // onExit hides it
    EXPECT_TRUE(page->isHidden());
    webView->release();
}

TEST_F(WebViewTest, OpacityAndTransparentBackgroundReachThePage) {
    WebView* webView = WebView::create();
    // Setting the opacity is enough to have a page made; neither a load nor a running scene is
    // needed.
    webView->setOpacityWebView(0.25f);
    EXPECT_FLOAT_EQ(webView->getOpacityWebView(), 0.25f);
    kit::RecordingWebPage* page = pageOf(webView);
    // Being partly see-through does not change the page's opaque flag; only the call for a
    // transparent background clears it.
    EXPECT_TRUE(page->opaque_);
    webView->setBackgroundTransparent();
    EXPECT_FALSE(page->opaque_);
    EXPECT_TRUE(page->backgroundClear);
}

TEST_F(WebViewTest, CloneKeepsTheCallbacksWithAPageOfItsOwn) {
    WebView* source = recordingWebView();
    source->loadURL("https://example.org/");
    auto* clone = dynamic_cast<WebView*>(source->clone());
    ASSERT_NE(clone, nullptr);
    // The scheme is set on the clone explicitly, so the test relies only on the callbacks having
    // been carried over.
    clone->setJavascriptInterfaceScheme("mosaicjs");
    clone->loadURL("https://example.org/clone");
    kit::RecordingWebPage* page = pageOf(clone);
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page, pageOf(source));
    EXPECT_EQ(host->pages.size(), 2u);
    page->navigate("mosaicjs://from-clone");
    EXPECT_EQ(events.back(), "js mosaicjs://from-clone");
}

TEST_F(WebViewTest, WithoutAHostThatShowsPagesTheWebViewStaysEmpty) {
    // The switch is thrown before the web view is made, so there is never a page for it to fall
    // back on.
    host->showsPages = false;
    WebView* webView = recordingWebView();
    webView->loadURL("https://example.org/");
    webView->setOpacityWebView(0.5f);
    EXPECT_EQ(pageOf(webView), nullptr);
    // The opacity is kept by the page and not by the widget, so without a page the 0.5 is lost and
    // reads back as 0.
    EXPECT_FLOAT_EQ(webView->getOpacityWebView(), 0.0f);
    EXPECT_TRUE(events.empty());
}

TEST_F(WebViewTest, DestroyingTheWebViewClosesItsPage) {
    WebView* webView = WebView::create();
    webView->retain();
    webView->loadURL("https://example.org/");
    EXPECT_EQ(host->pages.size(), 1u);
    // The pool may still hold the reference from create(), so the web view is gone only once the
    // pool is cleared too. The host lists open pages, hence the empty list.
    webView->release();
    mosaic::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(host->pages.empty());
}

}  // namespace
