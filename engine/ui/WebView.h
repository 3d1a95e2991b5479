// A widget that shows a web page in a native view laid over the game at the
// widget's place. Pages talk back by navigating to addresses of the
// JavaScript interface scheme, which arrive as a callback instead of a load.
// Engine thread only.
#pragma once

#include <functional>
#include <string>

#include "ui/Widget.h"

namespace mosaic {
namespace experimental {
namespace ui {

class WebViewImpl;

class WebView : public mosaic::ui::Widget {
public:
    using ShouldStartLoading = std::function<bool(WebView* sender, const std::string& url)>;
    using WebViewCallback = std::function<void(WebView* sender, const std::string& url)>;

    // Autoreleased; null when allocation or init fails.
    static WebView* create();

    // --- Node and widget operations ---
    ~WebView() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void setVisible(bool visible) override;
    void onEnter() override;
    void onExit() override;

    // --- Virtual operations added to the widget's, in slot order ---
    virtual void setOpacityWebView(float opacity);
    virtual float getOpacityWebView() const;
    virtual void setBackgroundTransparent();

    // The scheme without ":" ("mosaicjs").
    void setJavascriptInterfaceScheme(const std::string& scheme);
    // Loads without clearing cached data.
    void loadURL(const std::string& url);
    void loadURL(const std::string& url, bool cleanCachedData);
    void setScalesPageToFit(bool scalesPageToFit);

    void setOnShouldStartLoading(const ShouldStartLoading& callback) { _onShouldStartLoading = callback; }
    void setOnDidFinishLoading(const WebViewCallback& callback) { _onDidFinishLoading = callback; }
    void setOnDidFailLoading(const WebViewCallback& callback) { _onDidFailLoading = callback; }
    void setOnJSCallback(const WebViewCallback& callback) { _onJSCallback = callback; }
    const ShouldStartLoading& getOnShouldStartLoading() const { return _onShouldStartLoading; }
    const WebViewCallback& getOnDidFinishLoading() const { return _onDidFinishLoading; }
    const WebViewCallback& getOnDidFailLoading() const { return _onDidFailLoading; }
    const WebViewCallback& getOnJSCallback() const { return _onJSCallback; }

    WebViewImpl* getImpl() const { return _impl; }

    mosaic::ui::Widget* createCloneInstance() override;
    // Copies the four callbacks of another web view; the clone keeps a
    // native page of its own.
    void copySubclassProperties(mosaic::ui::Widget* source) override;

protected:
    WebView();

private:
    ShouldStartLoading _onShouldStartLoading;
    WebViewCallback _onDidFinishLoading;
    WebViewCallback _onDidFailLoading;
    WebViewCallback _onJSCallback;
    WebViewImpl* _impl = nullptr;
};

}  // namespace ui
}  // namespace experimental
}  // namespace mosaic
