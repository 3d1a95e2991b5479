// The maker's more-apps page over the whole screen in a web view. The page
// closes it by navigating to "mosaicjs:back" and asks for an address to be
// opened in the browser with "mosaicjs:<address>" (http and https only).
// Main thread only.
#pragma once

#include <string>

#include "game/Overlay.h"

namespace mosaic {
namespace experimental {
namespace ui {
class WebView;
}
}  // namespace experimental
}  // namespace mosaic

class MoreApps : public Overlay {
public:
    // The page's host; the path and the app query follow.
    static const char* const kPageHost;
    static const char* const kScheme;

    static MoreApps* createMoreApps(KScene* scene);
    bool init(KScene* scene);
    void show() override;
    void hide() override;

    // The address of the page for this application.
    static std::string pageAddress();
    // What the page's navigation to the interface scheme does.
    void handleJavascript(const std::string& url);

    bool isPageShown() const { return pageShown; }
    mosaic::experimental::ui::WebView* getWebView() const { return webView; }

protected:
    MoreApps() = default;

private:
    bool pageShown = false;
    mosaic::experimental::ui::WebView* webView = nullptr;
};
