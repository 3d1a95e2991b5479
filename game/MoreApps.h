// The maker's more-apps page over the whole screen in a web view, under a
// bar with its title and a close button. The page closes it by navigating
// to "mosaicjs:back" and asks for an address to be opened in the browser
// with "mosaicjs:<address>" (http and https only). A page that cannot be
// loaded is replaced by a message with a button back to the game.
// Main thread only.
#pragma once

#include <string>

#include "game/Overlay.h"

namespace mosaic {
class LayerColor;
class Ref;
namespace experimental {
namespace ui {
class WebView;
}
}  // namespace experimental
}  // namespace mosaic
class KLabel;

class MoreApps : public Overlay {
public:
    // Where the page lives: a web address, or a folder of the bundle (the
    // local page shipped with the game); the path and the app query follow.
    static const char* const kPageHost;
    static const char* const kScheme;
    static constexpr const char* kFailureText = "The page could not be loaded.";

    static MoreApps* createMoreApps(KScene* scene);
    bool init(KScene* scene);
    void show() override;
    void hide() override;

    // The address of the page for this application; "" when the local page
    // is missing from the bundle.
    static std::string pageAddress();
    // What the page's navigation to the interface scheme does.
    void handleJavascript(const std::string& url);
    // The bar's close button and the failure message's back button.
    void handleClick(mosaic::Ref* sender);
    // The page did not load: the web view gives way to the message.
    void showFailure();

    bool isPageShown() const { return pageShown; }
    mosaic::experimental::ui::WebView* getWebView() const { return webView; }
    mosaic::LayerColor* getBar() const { return bar; }
    // Null until the page failed.
    KLabel* getFailureLabel() const { return failureLabel; }

protected:
    MoreApps() = default;

private:
    bool pageShown = false;
    mosaic::experimental::ui::WebView* webView = nullptr;
    mosaic::LayerColor* bar = nullptr;
    KLabel* failureLabel = nullptr;
};
