// The platform side of one web view widget: owns the native wrapper and keeps
// the page's frame and visibility in step with the widget (the frame is
// recomputed only when the widget is drawn with a changed transform).
// Engine thread only.
#pragma once

#include <cstdint>
#include <string>

#include "core/Mat4.h"

namespace mosaic {

class Renderer;
class UIWebViewWrapper;

namespace experimental {
namespace ui {

class WebView;

class WebViewImpl {
public:
    explicit WebViewImpl(WebView* webView);
    virtual ~WebViewImpl();
    WebViewImpl(const WebViewImpl&) = delete;
    WebViewImpl& operator=(const WebViewImpl&) = delete;

    // --- Virtual operations, in slot order ---
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void setVisible(bool visible);
    virtual void setOpacityWebView(float opacity);
    virtual float getOpacityWebView() const;
    virtual void setBackgroundTransparent();

    void setJavascriptInterfaceScheme(const std::string& scheme);
    void loadURL(const std::string& url, bool cleanCachedData);
    void setScalesPageToFit(bool scalesPageToFit);

    UIWebViewWrapper* getUIWebViewWrapper() const { return _uiWebViewWrapper; }

private:
    UIWebViewWrapper* _uiWebViewWrapper;
    WebView* _webView;  // not owned: the widget owns this implementation
};

}  // namespace ui
}  // namespace experimental
}  // namespace mosaic
