// WebKitGTK pages in popup windows over the game window.
#include "kit/webkit/WebKitGtkHost.h"

#include <SDL.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kit/RunLoop.h"
#include "kit/X11Window.h"

namespace kit {

namespace {

void logLine(const char* text, const std::string& detail = std::string()) {
    std::fprintf(stderr, "%s%s\n", text, detail.c_str());
}

bool offscreenVideo() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "offscreen") == 0;
}

}  // namespace

// --- One page ---

class WebKitGtkPage : public WebPage {
public:
    explicit WebKitGtkPage(std::shared_ptr<WebKitGtkHost> host) : _host(std::move(host)) {
        _window = gtk_window_new(GTK_WINDOW_POPUP);
        gtk_window_set_decorated(GTK_WINDOW(_window), FALSE);
        _view = WEBKIT_WEB_VIEW(webkit_web_view_new());
        // Pages are drawn in software: over the game's GL window on an X
        // server without a GPU (Xvfb) the accelerated compositor left them
        // empty, and the game's short local pages gain nothing from it.
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(_view),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        gtk_container_add(GTK_CONTAINER(_window), GTK_WIDGET(_view));
        gtk_widget_show(GTK_WIDGET(_view));
        g_signal_connect(_view, "decide-policy", G_CALLBACK(onDecidePolicy), this);
        g_signal_connect(_view, "load-changed", G_CALLBACK(onLoadChanged), this);
        g_signal_connect(_view, "load-failed", G_CALLBACK(onLoadFailed), this);
        g_signal_connect(_view, "script-dialog", G_CALLBACK(onScriptDialog), this);
    }

    ~WebKitGtkPage() override {
        cancelTimeout();
        g_signal_handlers_disconnect_by_data(_view, this);
        webkit_web_view_stop_loading(_view);
        gtk_widget_destroy(_window);
        _host->forget(this);
    }

    void setDelegate(WebPageDelegate delegate) override { _delegate = std::move(delegate); }

    void setFrame(const WebFrame& frame) override {
        _frame = frame;
        place();
    }
    WebFrame frame() const override { return _frame; }

    void setHidden(bool hidden) override {
        _hidden = hidden;
        place();
    }
    bool isHidden() const override { return _hidden; }

    void setAlpha(float alpha) override {
        _alpha = alpha;
        gtk_widget_set_opacity(_window, alpha);
    }
    float alpha() const override { return _alpha; }

    void setOpaque(bool opaque) override {
        if (opaque) {
            const GdkRGBA white = {1.0, 1.0, 1.0, 1.0};
            webkit_web_view_set_background_color(_view, &white);
        }
    }
    void setBackgroundClear() override {
        // Without a compositor nothing shows through a window: a clear page
        // would be drawn on black, so it keeps the web's white instead.
        if (!gdk_screen_is_composited(gtk_widget_get_screen(_window))) {
            return;
        }
        const GdkRGBA clear = {0.0, 0.0, 0.0, 0.0};
        webkit_web_view_set_background_color(_view, &clear);
    }
    // WebKitGTK pages do not bounce.
    void setBounces(bool) override {}
    void setZoom(double zoom) override { webkit_web_view_set_zoom_level(_view, zoom); }
    double zoom() const override { return webkit_web_view_get_zoom_level(_view); }

    void loadRequest(const std::string& url, bool ignoreCache, double timeout) override {
        if (ignoreCache) {
            WebKitWebsiteDataManager* data =
                webkit_web_context_get_website_data_manager(webkit_web_view_get_context(_view));
            webkit_website_data_manager_clear(
                data,
                WebKitWebsiteDataTypes(WEBKIT_WEBSITE_DATA_MEMORY_CACHE | WEBKIT_WEBSITE_DATA_DISK_CACHE),
                0, nullptr, nullptr, nullptr);
        }
        startTimeout(url, timeout);
        webkit_web_view_load_uri(_view, url.c_str());
    }

    void loadHTMLString(const std::string& html, const std::string& baseUrl) override {
        webkit_web_view_load_html(_view, html.c_str(), baseUrl.empty() ? nullptr : baseUrl.c_str());
    }

    void loadData(const std::string& bytes, const std::string& mimeType, const std::string& encoding,
                  const std::string& baseUrl) override {
        GBytes* data = g_bytes_new(bytes.data(), bytes.size());
        webkit_web_view_load_bytes(_view, data, mimeType.empty() ? nullptr : mimeType.c_str(),
                                   encoding.empty() ? nullptr : encoding.c_str(),
                                   baseUrl.empty() ? nullptr : baseUrl.c_str());
        g_bytes_unref(data);
    }

    void stopLoading() override { webkit_web_view_stop_loading(_view); }
    void reload() override { webkit_web_view_reload(_view); }
    bool canGoBack() const override { return webkit_web_view_can_go_back(_view); }
    bool canGoForward() const override { return webkit_web_view_can_go_forward(_view); }
    void goBack() override { webkit_web_view_go_back(_view); }
    void goForward() override { webkit_web_view_go_forward(_view); }

    void evaluateJavaScript(const std::string& script) override {
        webkit_web_view_evaluate_javascript(_view, script.c_str(), gssize(script.size()), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
    }

    std::string currentUrl() const override {
        const char* uri = webkit_web_view_get_uri(_view);
        return uri ? uri : "";
    }

    // Draws the page again whole, above the game window.
    void redraw() {
        if (!gtk_widget_get_visible(_window)) return;
        if (GdkWindow* window = gtk_widget_get_window(_window)) gdk_window_raise(window);
        gtk_widget_queue_draw(GTK_WIDGET(_view));
    }

    // Puts the popup where the frame says, over the game window's client area.
    void place() {
        int originX = 0;
        int originY = 0;
        bool shown = true;
        if (!_host->gameWindowOrigin(&originX, &originY, &shown)) {
            shown = false;
        }
        const int width = std::max(1, int(_frame.width + 0.5));
        const int height = std::max(1, int(_frame.height + 0.5));
        if (_hidden || !shown || _frame.width <= 0.0 || _frame.height <= 0.0) {
            gtk_widget_hide(_window);
            return;
        }
        gtk_window_move(GTK_WINDOW(_window), originX + int(_frame.x), originY + int(_frame.y));
        gtk_window_resize(GTK_WINDOW(_window), width, height);
        gtk_widget_set_size_request(GTK_WIDGET(_view), width, height);
        // A window shown goes on top of the others, alerts included.
        const bool wasShown = gtk_widget_get_visible(_window);
        gtk_widget_show(_window);
        if (!wasShown) _host->keepAlertsAbovePages();
    }

private:
    // A page that has not started to arrive within the timeout is given up,
    // as a native request's timeout does: stopped and reported as failed.
    void startTimeout(const std::string& url, double seconds) {
        cancelTimeout();
        if (seconds <= 0.0) {
            return;
        }
        _timeoutUrl = url;
        _timeoutSource = g_timeout_add(guint(seconds * 1000.0), onTimeout, this);
    }

    void cancelTimeout() {
        if (_timeoutSource) {
            g_source_remove(_timeoutSource);
            _timeoutSource = 0;
        }
    }

    static gboolean onTimeout(gpointer data) {
        auto* page = static_cast<WebKitGtkPage*>(data);
        page->_timeoutSource = 0;
        const std::string url = page->_timeoutUrl;
        logLine("WebKitGtkHost: page did not load in time: ", url);
        page->_timedOut = true;
        webkit_web_view_stop_loading(page->_view);
        if (page->_delegate.didFailProvisional) {
            page->_delegate.didFailProvisional(url);
        }
        return G_SOURCE_REMOVE;
    }

    static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            return FALSE;  // WebKit's own choice of what to show
        }
        auto* page = static_cast<WebKitGtkPage*>(data);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const char* uri = webkit_uri_request_get_uri(request);
        const std::string url = uri ? uri : "";
        const bool allowed = !page->_delegate.decidePolicy || page->_delegate.decidePolicy(url);
        if (allowed && type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            // One page per view: a link meant for a new window opens here.
            webkit_policy_decision_ignore(decision);
            webkit_web_view_load_uri(page->_view, url.c_str());
            return TRUE;
        }
        if (allowed) {
            webkit_policy_decision_use(decision);
        } else {
            webkit_policy_decision_ignore(decision);
        }
        return TRUE;
    }

    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
        auto* page = static_cast<WebKitGtkPage*>(data);
        if (event == WEBKIT_LOAD_STARTED) {
            page->_failed = false;
            page->_timedOut = false;
        } else if (event == WEBKIT_LOAD_COMMITTED) {
            page->cancelTimeout();
        } else if (event == WEBKIT_LOAD_FINISHED) {
            page->cancelTimeout();
            // A failed load finishes too; only a page that arrived is reported.
            if (!page->_failed && !page->_timedOut && page->_delegate.didFinish) {
                const char* uri = webkit_web_view_get_uri(view);
                page->_delegate.didFinish(uri ? uri : "");
            }
        }
    }

    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent event, gchar* failingUri,
                                 GError* error, gpointer data) {
        auto* page = static_cast<WebKitGtkPage*>(data);
        page->_failed = true;
        page->cancelTimeout();
        // Cancelled loads (a navigation refused by policy, or stopped) and
        // failures after content arrived are not reported, as on the platform
        // this stands in for.
        const bool cancelled =
            g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
            g_error_matches(error, WEBKIT_POLICY_ERROR,
                            WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
        if (event == WEBKIT_LOAD_STARTED && !cancelled && !page->_timedOut &&
            page->_delegate.didFailProvisional) {
            page->_delegate.didFailProvisional(failingUri ? failingUri : "");
        }
        return TRUE;  // no WebKit error page
    }

    static gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
        auto* page = static_cast<WebKitGtkPage*>(data);
        if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_ALERT ||
            !page->_delegate.alert) {
            return FALSE;  // confirm and prompt keep WebKit's own dialogs
        }
        webkit_script_dialog_ref(dialog);
        page->_delegate.alert(webkit_script_dialog_get_message(dialog), [dialog] {
            // Closed from the main context, never inside the signal that
            // opened it: WebKit still holds the dialog until the handler returns.
            g_idle_add(
                [](gpointer data) {
                    auto* shown = static_cast<WebKitScriptDialog*>(data);
                    webkit_script_dialog_close(shown);
                    webkit_script_dialog_unref(shown);
                    return G_SOURCE_REMOVE;
                },
                dialog);
        });
        return TRUE;
    }

    std::shared_ptr<WebKitGtkHost> _host;
    GtkWidget* _window = nullptr;
    WebKitWebView* _view = nullptr;
    WebPageDelegate _delegate;
    WebFrame _frame;
    bool _hidden = false;
    float _alpha = 1.0f;
    bool _failed = false;
    bool _timedOut = false;
    guint _timeoutSource = 0;
    std::string _timeoutUrl;
};

// --- The host ---

std::shared_ptr<WebKitGtkHost> WebKitGtkHost::create(Placement placement) {
    // GTK would switch the whole process to the environment's locale; the
    // engine writes and reads numbers (JSON, property lists, printf) in the C
    // locale, and a page opened mid-game must not change that.
    static bool gtkReady = (gtk_disable_setlocale(), gtk_init_check(nullptr, nullptr));
    if (!gtkReady) {
        logLine("WebKitGtkHost::create: no display for GTK; web pages cannot be shown");
        return nullptr;
    }
    return std::shared_ptr<WebKitGtkHost>(new WebKitGtkHost(placement));
}

WebKitGtkHost::WebKitGtkHost(Placement placement) : _placement(placement) {
    _runLoopSource = RunLoop::main().addSource([this] { pump(); });
}

WebKitGtkHost::~WebKitGtkHost() { RunLoop::main().removeSource(_runLoopSource); }

bool WebKitGtkHost::canShowPages() const {
    if (_placement == Placement::Standalone) {
        return true;
    }
    return SDL_GL_GetCurrentWindow() != nullptr && !offscreenVideo();
}

std::unique_ptr<WebPage> WebKitGtkHost::createPage() {
    if (!canShowPages()) {
        return nullptr;
    }
    auto page = std::make_unique<WebKitGtkPage>(shared_from_this());
    _pages.push_back(page.get());
    return page;
}

void WebKitGtkHost::forget(WebKitGtkPage* page) {
    _pages.erase(std::remove(_pages.begin(), _pages.end(), page), _pages.end());
}

void WebKitGtkHost::presentAlert(const std::string& title, const std::string& button,
                                 std::function<void()> done) {
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                                               GTK_BUTTONS_NONE, "%s", title.c_str());
    gtk_dialog_add_button(GTK_DIALOG(dialog), button.c_str(), GTK_RESPONSE_CANCEL);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    placeOverGameWindow(dialog);
    belongToGameWindow(dialog);
    struct Shown {
        std::weak_ptr<WebKitGtkHost> host;
        std::function<void()> done;
    };
    auto* held = new Shown{weak_from_this(), std::move(done)};
    g_signal_connect_data(
        dialog, "response",
        G_CALLBACK(+[](GtkDialog* shown, gint, gpointer data) {
            auto* alert = static_cast<Shown*>(data);
            gtk_widget_destroy(GTK_WIDGET(shown));
            // What the dialog covered is drawn again at once, not left to
            // whenever the X server's expose reaches the page.
            if (auto host = alert->host.lock()) host->redrawPages();
            if (alert->done) alert->done();
        }),
        held, +[](gpointer data, GClosure*) { delete static_cast<Shown*>(data); }, GConnectFlags(0));
    // However the dialog goes, it is no longer kept above the pages.
    auto* owner = new std::weak_ptr<WebKitGtkHost>(weak_from_this());
    g_signal_connect_data(
        dialog, "destroy",
        G_CALLBACK(+[](GtkWidget* shown, gpointer data) {
            if (auto host = static_cast<std::weak_ptr<WebKitGtkHost>*>(data)->lock()) {
                host->_alerts.erase(std::remove(host->_alerts.begin(), host->_alerts.end(), shown),
                                    host->_alerts.end());
            }
        }),
        owner, +[](gpointer data, GClosure*) { delete static_cast<std::weak_ptr<WebKitGtkHost>*>(data); },
        GConnectFlags(0));
    _alerts.push_back(dialog);
    gtk_widget_show(dialog);
}

void WebKitGtkHost::placeOverGameWindow(GtkWidget* dialog) const {
    GdkWindow* root = gdk_screen_get_root_window(gtk_widget_get_screen(dialog));
    const int screenWidth = gdk_window_get_width(root);
    const int screenHeight = gdk_window_get_height(root);
    int x = 0, y = 0, width = screenWidth, height = screenHeight;
    bool shown = true;
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if (_placement == Placement::OverGameWindow && window && gameWindowOrigin(&x, &y, &shown) && shown) {
        SDL_GetWindowSize(window, &width, &height);
    } else {
        x = 0;
        y = 0;
    }
    // About as wide as the game window (never wider than the screen): the
    // text wraps to it.
    const int textWidth = std::max(160, std::min(width, screenWidth) - 80);
    GList* labels = gtk_container_get_children(
        GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))));
    for (GList* item = labels; item; item = item->next) {
        if (GTK_IS_LABEL(item->data)) gtk_label_set_max_width_chars(GTK_LABEL(item->data), textWidth / 8);
    }
    g_list_free(labels);
    GtkRequisition natural{};
    gtk_widget_get_preferred_size(dialog, nullptr, &natural);
    const int dialogWidth = std::min(natural.width, screenWidth);
    const int dialogHeight = std::min(natural.height, screenHeight);
    const int left = std::max(0, std::min(x + (width - dialogWidth) / 2, screenWidth - dialogWidth));
    const int top = std::max(0, std::min(y + (height - dialogHeight) / 2, screenHeight - dialogHeight));
    gtk_window_move(GTK_WINDOW(dialog), left, top);
}

void WebKitGtkHost::belongToGameWindow(GtkWidget* dialog) const {
    SDL_Window* window = _placement == Placement::OverGameWindow ? SDL_GL_GetCurrentWindow() : nullptr;
    if (!window) return;
    // The game's name, where a window manager titles the box.
    const char* title = SDL_GetWindowTitle(window);
    if (title && *title) gtk_window_set_title(GTK_WINDOW(dialog), title);
    // The game window is an SDL window, not one of GTK's: the box is made
    // its transient by the X property itself. A window manager then keeps
    // the box over the game and places it without asking the player (twm
    // asks for a window of no parent, holding the whole screen meanwhile).
    const unsigned long parent = x11WindowId(window);
    GdkDisplay* display = gtk_widget_get_display(dialog);
    if (!parent || !GDK_IS_X11_DISPLAY(display)) return;
    gtk_widget_realize(dialog);
    XSetTransientForHint(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(gtk_widget_get_window(dialog)), Window(parent));
}

void WebKitGtkHost::redrawPages() {
    for (WebKitGtkPage* page : _pages) page->redraw();
    keepAlertsAbovePages();
}

void WebKitGtkHost::keepAlertsAbovePages() {
    // Oldest first, so that the newest stays on top; each is drawn again
    // whole where a page lay over it.
    for (GtkWidget* alert : _alerts) {
        GdkWindow* window = gtk_widget_get_window(alert);
        if (!window || !gtk_widget_get_visible(alert)) continue;
        gdk_window_raise(window);
        gtk_widget_queue_draw(alert);
    }
}

bool WebKitGtkHost::gameWindowOrigin(int* x, int* y, bool* shown) const {
    *x = 0;
    *y = 0;
    *shown = true;
    if (_placement == Placement::Standalone) {
        return true;
    }
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if (!window) {
        return false;
    }
    SDL_GetWindowPosition(window, x, y);
    const Uint32 flags = SDL_GetWindowFlags(window);
    *shown = (flags & SDL_WINDOW_SHOWN) && !(flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN));
    return true;
}

void WebKitGtkHost::followGameWindow() {
    if (_pages.empty()) {
        return;
    }
    int x = 0;
    int y = 0;
    bool shown = true;
    gameWindowOrigin(&x, &y, &shown);
    if (x == _lastX && y == _lastY && shown == _lastShown) {
        return;
    }
    _lastX = x;
    _lastY = y;
    _lastShown = shown;
    for (WebKitGtkPage* page : _pages) {
        page->place();
    }
}

void WebKitGtkHost::pump() {
    followGameWindow();
    // Bounded, so a page that keeps GTK busy cannot stall a frame for long.
    for (int i = 0; i < 200 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}

}  // namespace kit
