// The real web back end: each page is a WebKitGTK web view in an undecorated
// popup window laid over the game's SDL window at the page's frame, moved
// with the game window and hidden while it is minimised. GTK's main context
// is pumped from the engine's run loop (never blocking), so WebKit's
// callbacks arrive on the engine thread.
// Kept in a library of its own (kit_webkit) so that only programs that show
// web pages load GTK and WebKit. Engine thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/WebHost.h"

struct SDL_Window;
typedef struct _GtkWidget GtkWidget;

namespace kit {

class WebKitGtkPage;

class WebKitGtkHost : public WebHost, public std::enable_shared_from_this<WebKitGtkHost> {
public:
    enum class Placement {
        // Over the window of the current GL context; no pages where that
        // window is not on a real display (the offscreen driver).
        OverGameWindow,
        // At the frame in screen coordinates, with no game window (tests).
        Standalone,
    };

    // Null when GTK cannot open the display; logs why.
    static std::shared_ptr<WebKitGtkHost> create(Placement placement = Placement::OverGameWindow);
    ~WebKitGtkHost() override;

    bool canShowPages() const override;
    std::unique_ptr<WebPage> createPage() override;
    void presentAlert(const std::string& title, const std::string& button,
                      std::function<void()> done) override;

    // Runs GTK's pending work without waiting. The run loop calls it every
    // turn; tests call it while they wait for a page.
    void pump();

    // Every page drawn again whole and raised (after a dialog that covered
    // them), the alerts still open kept above them.
    void redrawPages();

    // Alerts lie above every page: pages are windows of their own over the
    // game's, and one shown or raised after an alert would hide it. Called
    // whenever a page is shown or raised.
    void keepAlertsAbovePages();

    // For the pages: where the game window's client area is on screen, and
    // whether it is shown at all.
    bool gameWindowOrigin(int* x, int* y, bool* shown) const;
    void forget(WebKitGtkPage* page);

private:
    explicit WebKitGtkHost(Placement placement);
    void followGameWindow();
    // Centres an alert on the game window, inside the screen.
    void placeOverGameWindow(GtkWidget* dialog) const;
    // Titles an alert as the game window is and makes it that window's
    // transient (its dialog, to a window manager).
    void belongToGameWindow(GtkWidget* dialog) const;

    Placement _placement;
    int _runLoopSource = 0;
    std::vector<WebKitGtkPage*> _pages;
    // Alerts shown and not yet dismissed, oldest first.
    std::vector<GtkWidget*> _alerts;
    int _lastX = 0;
    int _lastY = 0;
    bool _lastShown = true;
};

}  // namespace kit
