// The WebKitGTK back end with a real WebKit under a virtual X display: local
// pages load, their scripts navigate and alert, missing files fail. Waits are
// on GTK's own events with a deadline, so a page that never answers fails
// the test instead of hanging it; nothing here touches the network.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "kit/webkit/WebKitGtkHost.h"

namespace {

struct Recorder {
    std::vector<std::string> decided;
    std::vector<std::string> finished;
    std::vector<std::string> failed;
    std::vector<std::string> alerts;

    kit::WebPageDelegate delegate(const std::string& refusedScheme) {
        kit::WebPageDelegate d;
        d.decidePolicy = [this, refusedScheme](const std::string& url) {
            decided.push_back(url);
            return url.compare(0, refusedScheme.size() + 1, refusedScheme + ":") != 0;
        };
        d.didFinish = [this](const std::string& url) { finished.push_back(url); };
        d.didFailProvisional = [this](const std::string& url) { failed.push_back(url); };
        d.alert = [this](const std::string& message, std::function<void()> done) {
            alerts.push_back(message);
            done();
        };
        return d;
    }
};

std::string writePage(const std::string& name, const std::string& html) {
    const std::string path = std::string(MOSAIC_TEST_OUTPUT_DIR) + "/" + name;
    std::ofstream(path) << html;
    return "file://" + path;
}

// Runs GTK until the condition holds or 30 s of real time have passed.
template <typename Condition>
bool waitFor(Condition condition) {
    bool expired = false;
    const guint deadline = g_timeout_add_seconds(
        30, [](gpointer flag) { *static_cast<bool*>(flag) = true; return G_SOURCE_REMOVE; },
        &expired);
    while (!condition() && !expired) {
        g_main_context_iteration(nullptr, TRUE);
    }
    if (!expired) {
        g_source_remove(deadline);
    }
    return condition();
}

class WebKitGtkHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = kit::WebKitGtkHost::create(kit::WebKitGtkHost::Placement::Standalone);
        if (!host) {
            GTEST_SKIP() << "no X display for GTK";
        }
        page = host->createPage();
        ASSERT_NE(page, nullptr);
        page->setFrame({0, 0, 320, 240});
    }

    std::shared_ptr<kit::WebKitGtkHost> host;
    std::unique_ptr<kit::WebPage> page;
    Recorder recorder;
};

TEST_F(WebKitGtkHostTest, ScriptNavigationToTheInterfaceSchemeIsAskedAndTheOwnPageFinishes) {
    const std::string url = writePage(
        "webkit-ready.html",
        "<html><body>ready<script>window.location.href = 'mosaicjs://ready?x=1';</script></body></html>");
    page->setDelegate(recorder.delegate("mosaicjs"));
    page->loadRequest(url, false, 60.0);

    ASSERT_TRUE(waitFor([&] {
        return !recorder.finished.empty() &&
               std::find(recorder.decided.begin(), recorder.decided.end(), "mosaicjs://ready?x=1") !=
                   recorder.decided.end();
    }));
    EXPECT_EQ(recorder.decided.front(), url);
    EXPECT_EQ(recorder.finished.front(), url);
    EXPECT_EQ(page->currentUrl(), url);  // the refused navigation left the page where it was
    EXPECT_TRUE(recorder.failed.empty());
}

TEST_F(WebKitGtkHostTest, MissingFileIsReportedAsAProvisionalFailure) {
    const std::string url = "file://" + std::string(MOSAIC_TEST_OUTPUT_DIR) + "/no-such-page.html";
    page->setDelegate(recorder.delegate("mosaicjs"));
    page->loadRequest(url, false, 60.0);

    ASSERT_TRUE(waitFor([&] { return !recorder.failed.empty(); }));
    EXPECT_EQ(recorder.failed.front(), url);
    EXPECT_TRUE(recorder.finished.empty());
}

TEST_F(WebKitGtkHostTest, AlertReachesTheDelegateAndTheScriptGoesOnOnceDismissed) {
    const std::string url = writePage(
        "webkit-alert.html",
        "<html><body><script>alert('Hello \"there\"'); window.location.href = 'mosaicjs://after';"
        "</script></body></html>");
    page->setDelegate(recorder.delegate("mosaicjs"));
    page->loadRequest(url, false, 60.0);

    ASSERT_TRUE(waitFor([&] { return recorder.decided.size() >= 2; }));
    ASSERT_EQ(recorder.alerts.size(), 1u);
    EXPECT_EQ(recorder.alerts[0], "Hello \"there\"");
    EXPECT_EQ(recorder.decided.back(), "mosaicjs://after");
}

struct Rgb {
    int r, g, b;
};

// The pixel as the X screen shows it, whichever window is on top there.
Rgb screenPixel(int x, int y) {
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
    if (!pixbuf) return {-1, -1, -1};
    const guchar* p = gdk_pixbuf_get_pixels(pixbuf);
    const Rgb rgb = {p[0], p[1], p[2]};
    g_object_unref(pixbuf);
    return rgb;
}

// What a person sees: the page is drawn on the screen at its frame, and a
// clear page on a screen without a compositor, where nothing can show
// through, keeps white rather than black.
TEST_F(WebKitGtkHostTest, ClearPageIsDrawnOnTheScreenAtItsFrame) {
    const std::string url = writePage(
        "webkit-drawn.html",
        "<html><body style='margin:0;background:transparent'>"
        "<div style='width:160px;height:240px;background:#ff0000'></div></body></html>");
    page->setBackgroundClear();
    page->setDelegate(recorder.delegate("mosaicjs"));
    page->loadRequest(url, false, 60.0);
    ASSERT_TRUE(waitFor([&] { return !recorder.finished.empty(); }));

    const auto red = [](Rgb c) { return c.r > 200 && c.g < 60 && c.b < 60; };
    ASSERT_TRUE(waitFor([&] { return red(screenPixel(80, 120)); })) << "the page's red block never showed";
    if (!gdk_screen_is_composited(gdk_screen_get_default())) {
        const Rgb clear = screenPixel(240, 120);
        EXPECT_TRUE(clear.r > 200 && clear.g > 200 && clear.b > 200)
            << "clear part drawn as " << clear.r << "," << clear.g << "," << clear.b;
    }
}

}  // namespace

namespace {

TEST(WebKitGtkHostOverGameWindow, WithoutAVisibleGameWindowNoPageIsMade) {
    auto host = kit::WebKitGtkHost::create(kit::WebKitGtkHost::Placement::OverGameWindow);
    if (!host) {
        GTEST_SKIP() << "no X display for GTK";
    }
    // No GL window is current (and tests draw on the offscreen driver).
    EXPECT_FALSE(host->canShowPages());
    EXPECT_EQ(host->createPage(), nullptr);
}

}  // namespace
