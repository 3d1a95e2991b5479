// The WebKitGTK back end with a real WebKit under a virtual X display: local
// pages load, their scripts navigate and alert, missing files fail. Waits are
// on GTK's own events with a deadline, so a page that never answers fails
// the test instead of hanging it; nothing here touches the network.
#include <gtest/gtest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/extensions/XTest.h>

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

// A zoomed page draws every part of it larger: a 100-point square at zoom 2
// covers 200 points of the screen.
TEST_F(WebKitGtkHostTest, ZoomedPageIsDrawnLarger) {
    page->setZoom(2.0);
    page->setDelegate(recorder.delegate("mosaicjs"));
    page->loadRequest(writePage("webkit-zoom.html",
                                "<html><body style='margin:0;background:#ffffff'>"
                                "<div style='width:100px;height:100px;background:#ff0000'></div></body></html>"),
                      false, 60.0);
    ASSERT_TRUE(waitFor([&] { return !recorder.finished.empty(); }));
    EXPECT_DOUBLE_EQ(page->zoom(), 2.0);
    const auto red = [](Rgb c) { return c.r > 200 && c.g < 60 && c.b < 60; };
    EXPECT_TRUE(waitFor([&] { return red(screenPixel(190, 190)); })) << "the square was not drawn twice as large";
    const Rgb beyond = screenPixel(210, 210);
    EXPECT_FALSE(red(beyond));
}

// --- Alerts over pages ---

// An alert the host shows, found among GTK's windows by its text.
GtkWidget* shownAlert(const std::string& text) {
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item && !found; item = item->next) {
        if (!GTK_IS_MESSAGE_DIALOG(item->data) || !gtk_widget_get_mapped(GTK_WIDGET(item->data))) continue;
        gchar* shown = nullptr;
        g_object_get(item->data, "text", &shown, nullptr);
        if (shown && text == shown) found = GTK_WIDGET(item->data);
        g_free(shown);
    }
    g_list_free(windows);
    return found;
}

// Whether the alert's window lies above every page's in the X server's
// stacking order (once the server has done all that was asked of it).
bool aboveEveryPage(GtkWidget* alert) {
    GdkDisplay* display = gdk_display_get_default();
    gdk_display_sync(display);
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!alert || !XQueryTree(xdisplay, GDK_ROOT_WINDOW(), &root, &parent, &children, &count)) return false;
    const Window alertWindow = GDK_WINDOW_XID(gtk_widget_get_window(alert));
    std::vector<Window> pages;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        GtkWindow* window = GTK_WINDOW(item->data);
        if (gtk_window_get_window_type(window) == GTK_WINDOW_POPUP && gtk_widget_get_mapped(GTK_WIDGET(window))) {
            pages.push_back(GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(window))));
        }
    }
    g_list_free(windows);
    // Bottom to top: no page after the alert.
    bool seen = false, above = true;
    for (unsigned i = 0; i < count; ++i) {
        if (children[i] == alertWindow) seen = true;
        else if (seen && std::find(pages.begin(), pages.end(), children[i]) != pages.end()) above = false;
    }
    if (children) XFree(children);
    return seen && above;
}

// Whether the alert can be read where a person looks, the screen (the root
// window, whatever lies over or under the alert's own window): its light
// face over half its rectangle, with dark text on it.
bool readableOnScreen(GtkWidget* alert) {
    GdkWindow* window = alert ? gtk_widget_get_window(alert) : nullptr;
    if (!window) return false;
    int x = 0, y = 0;
    gdk_window_get_origin(window, &x, &y);
    const int width = gdk_window_get_width(window), height = gdk_window_get_height(window);
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, width, height);
    if (!pixbuf) return false;
    const int stride = gdk_pixbuf_get_rowstride(pixbuf), channels = gdk_pixbuf_get_n_channels(pixbuf);
    const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    long face = 0, text = 0;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const guchar* p = pixels + row * stride + column * channels;
            if (std::min({p[0], p[1], p[2]}) > 200 && std::max({p[0], p[1], p[2]}) < 252) ++face;
            if (std::max({p[0], p[1], p[2]}) < 100) ++text;
        }
    }
    g_object_unref(pixbuf);
    return face * 2 >= long(width) * height && text >= 50;
}

// A blue page over the middle of the screen, where alerts are centred
// when no game window is there, loaded and drawn.
class AlertOverPageTest : public WebKitGtkHostTest {
protected:
    void SetUp() override {
        WebKitGtkHostTest::SetUp();
        if (IsSkipped()) return;
        GdkWindow* root = gdk_get_default_root_window();
        centreX = gdk_window_get_width(root) / 2;
        centreY = gdk_window_get_height(root) / 2;
        page->setFrame({double(centreX - 300), double(centreY - 250), 600, 500});
        page->setDelegate(recorder.delegate("mosaicjs"));
        page->loadRequest(writePage("webkit-blue.html", "<html><body style='background:#3050c0'></body></html>"),
                          false, 60.0);
        ASSERT_TRUE(waitFor([&] { return !recorder.finished.empty() && pageShown(); }));
    }

    // The page's blue near its corner, beside any alert.
    bool pageShown() const {
        const Rgb c = screenPixel(centreX - 290, centreY - 240);
        return c.b > 150 && c.r < 100;
    }

    GtkWidget* present(const std::string& text) {
        host->presentAlert(text, "OK", [this, text] { dismissed.push_back(text); });
        GtkWidget* alert = nullptr;
        EXPECT_TRUE(waitFor([&] { return (alert = shownAlert(text)) && readableOnScreen(alert); }))
            << text << " never showed readable";
        return alert;
    }

    int centreX = 0;
    int centreY = 0;
    std::vector<std::string> dismissed;
};

// A page shown again while an alert is up (a web view made visible again)
// comes back under the alert, not over it.
TEST_F(AlertOverPageTest, AlertStaysReadableOverAPageShownAgain) {
    GtkWidget* alert = present("No web browser could be started.");
    ASSERT_NE(alert, nullptr);
    page->setHidden(true);
    ASSERT_TRUE(waitFor([&] { return !pageShown(); }));
    page->setHidden(false);
    ASSERT_TRUE(waitFor([&] { return pageShown(); }));
    EXPECT_TRUE(waitFor([&] { return aboveEveryPage(alert) && readableOnScreen(alert); }))
        << "the page came back over the alert";
    gtk_dialog_response(GTK_DIALOG(alert), GTK_RESPONSE_CANCEL);
    EXPECT_TRUE(waitFor([&] { return dismissed.size() == 1; }));
}

// Two alerts at once: when the upper one is dismissed the pages are drawn
// again, and the other alert stays above them.
TEST_F(AlertOverPageTest, AlertStaysReadableWhenAnotherAlertOverItCloses) {
    GtkWidget* first = present("The first message.");
    GtkWidget* second = present("The second message.");
    ASSERT_TRUE(first && second);
    gtk_dialog_response(GTK_DIALOG(second), GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(waitFor([&] { return dismissed == std::vector<std::string>{"The second message."}; }));
    EXPECT_TRUE(waitFor([&] { return aboveEveryPage(first) && readableOnScreen(first); }))
        << "the page was raised over the first alert";
    gtk_dialog_response(GTK_DIALOG(first), GTK_RESPONSE_CANCEL);
    EXPECT_TRUE(waitFor([&] { return dismissed.size() == 2; }));
}

// An alert is modal over the pages too: a click on a page while it is up
// reaches no page. The page counts its clicks in the address it goes to;
// GTK hands on the clicks it takes in order, so once the click after the
// alert has arrived, one taken before it would have.
TEST_F(AlertOverPageTest, APageTakesNoClickWhileAnAlertIsUp) {
    const std::string url = writePage("webkit-clicks.html",
                                      "<html><body style='margin:0;background:#3050c0;height:100%'"
                                      " onclick='location.href = \"mosaicjs://clicked?\" + (++window.clicks)'>"
                                      "<script>window.clicks = 0;</script></body></html>");
    page->loadRequest(url, false, 60.0);
    ASSERT_TRUE(waitFor([&] { return recorder.finished.size() >= 2 && pageShown(); }));
    // Near the page's corner, beside the alert in its middle; each click a
    // little further along, so that none counts as another's double click.
    int along = 0;
    const auto clickPage = [&] {
        Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
        XTestFakeMotionEvent(display, -1, centreX - 280 + 40 * along++, centreY - 230, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
        // GTK takes the click (or leaves it) now, while the alert is as it is.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    };
    const auto clicks = [&] {
        std::vector<std::string> seen;
        for (const std::string& decided : recorder.decided) {
            if (decided.rfind("mosaicjs://clicked", 0) == 0) seen.push_back(decided);
        }
        return seen;
    };

    clickPage();
    ASSERT_TRUE(waitFor([&] { return clicks().size() == 1; })) << "the page takes clicks";
    GtkWidget* alert = present("No web browser could be started.");
    ASSERT_NE(alert, nullptr);
    clickPage();
    gtk_dialog_response(GTK_DIALOG(alert), GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(waitFor([&] { return dismissed.size() == 1; }));
    clickPage();
    ASSERT_TRUE(waitFor([&] { return clicks().size() >= 2; })) << "the click after the alert reached no page";
    EXPECT_EQ(clicks(), (std::vector<std::string>{"mosaicjs://clicked?1", "mosaicjs://clicked?2"}));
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
