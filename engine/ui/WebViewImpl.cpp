// Keeps a web view's native page in step with the widget.
#include "ui/WebViewImpl.h"

#include "core/Director.h"
#include "platform/GLView.h"
#include "platform/ios/MoEAGLView.h"
#include "ui/Callout.h"
#include "ui/UIWebViewWrapper.h"
#include "ui/WebView.h"

namespace mosaic {
namespace experimental {
namespace ui {

namespace {

// The web view's callbacks may drop the web view, and with it this object,
// the wrapper and the page that are still reporting: they live to the end
// of the frame. Copies run, as a callback may replace itself.
bool askShouldStart(WebView* webView, const std::string& url) {
    const WebView::ShouldStartLoading& callback = webView->getOnShouldStartLoading();
    if (!callback) return true;
    mosaic::ui::keepAliveUntilFrameEnds(webView);
    const WebView::ShouldStartLoading copy = callback;
    return copy(webView, url);
}

void report(WebView* webView, const WebView::WebViewCallback& callback, const std::string& url) {
    mosaic::ui::callOut(webView, callback, webView, url);
}

}  // namespace

WebViewImpl::WebViewImpl(WebView* webView)
    : _uiWebViewWrapper(UIWebViewWrapper::newWebViewWrapper()), _webView(webView) {
    _uiWebViewWrapper->shouldStartLoading = [this](const std::string& url) { return askShouldStart(_webView, url); };
    _uiWebViewWrapper->didFinishLoading = [this](const std::string& url) {
        report(_webView, _webView->getOnDidFinishLoading(), url);
    };
    _uiWebViewWrapper->didFailLoading = [this](const std::string& url) {
        report(_webView, _webView->getOnDidFailLoading(), url);
    };
    _uiWebViewWrapper->onJsCallback = [this](const std::string& url) {
        report(_webView, _webView->getOnJSCallback(), url);
    };
}

WebViewImpl::~WebViewImpl() { delete _uiWebViewWrapper; }

void WebViewImpl::draw(Renderer*, const Mat4&, uint32_t flags) {
    if (!(flags & Node::FLAGS_TRANSFORM_DIRTY)) {
        return;
    }
    Director* director = Director::getInstance();
    GLView* glView = director->getGLView();
    if (!glView) {
        return;
    }
    MoEAGLView* eaglView = glView->getEAGLView();
    const float scale = eaglView && eaglView->contentScaleFactor() > 0.0f ? eaglView->contentScaleFactor() : 1.0f;
    const Size window = director->getWindowSize();
    const float sx = glView->getScaleX();
    const float sy = glView->getScaleY();
    const Size& content = _webView->getContentSize();
    const Vec2 lower = _webView->convertToWorldSpace(Vec2(0.0f, 0.0f));
    const Vec2 upper = _webView->convertToWorldSpace(Vec2(content.width, content.height));

    // The design need not be centred in the frame (an inset along its
    // bottom): the top left corner goes through the view's own mapping.
    const Vec2 topLeft = glView->convertUIToFrame(Vec2(lower.x, window.height - upper.y));
    const float x = topLeft.x / scale;
    const float y = topLeft.y / scale;
    const float width = (upper.x - lower.x) * sx / scale;
    const float height = (upper.y - lower.y) * sy / scale;
    _uiWebViewWrapper->setFrameWithX(x, y, width, height);
    _uiWebViewWrapper->setDesignWidthInPoints(window.width * sx / scale);
}

void WebViewImpl::setVisible(bool visible) { _uiWebViewWrapper->setVisible(visible); }

void WebViewImpl::setOpacityWebView(float opacity) { _uiWebViewWrapper->setOpacityWebView(opacity); }

float WebViewImpl::getOpacityWebView() const { return _uiWebViewWrapper->getOpacityWebView(); }

void WebViewImpl::setBackgroundTransparent() { _uiWebViewWrapper->setBackgroundTransparent(); }

void WebViewImpl::setJavascriptInterfaceScheme(const std::string& scheme) {
    _uiWebViewWrapper->setJavascriptInterfaceScheme(scheme);
}

void WebViewImpl::loadURL(const std::string& url, bool cleanCachedData) {
    _uiWebViewWrapper->loadUrl(url, cleanCachedData);
}

void WebViewImpl::setScalesPageToFit(bool scalesPageToFit) {
    _uiWebViewWrapper->setScalesPageToFit(scalesPageToFit);
}

}  // namespace ui
}  // namespace experimental
}  // namespace mosaic
