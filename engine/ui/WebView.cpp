// The web view widget: forwards to its implementation.
#include "ui/WebView.h"

#include <new>

#include "ui/WebViewImpl.h"

namespace mosaic {
namespace experimental {
namespace ui {

WebView* WebView::create() {
    auto* webView = new (std::nothrow) WebView();
    if (webView && webView->init()) {
        webView->autorelease();
        return webView;
    }
    delete webView;
    return nullptr;
}

// The implementation exists from construction on, before init runs, which is why the methods below
// use _impl unchecked.
WebView::WebView() : _impl(new WebViewImpl(this)) {}

WebView::~WebView() {
    // The destructor's body runs before the members are destroyed, so the four callbacks still
    // exist while the implementation is taken down.
    delete _impl;
    _impl = nullptr;
}

void WebView::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Node::draw(renderer, transform, flags);
    _impl->draw(renderer, transform, flags);
}

void WebView::setVisible(bool visible) {
    Node::setVisible(visible);
    // Shown only while running: a page must not appear over a scene that is
    // not on screen; hiding is always passed on.
    if (!visible || isRunning()) {
        _impl->setVisible(visible);
    }
}

void WebView::onEnter() {
    Widget::onEnter();
    // Makes up for a setVisible(true) that was held back while the widget was not running.
    if (isVisible()) {
        _impl->setVisible(true);
    }
}

void WebView::onExit() {
    Widget::onExit();
    // Hides only the native page. The widget's own visible flag stays as it was, so onEnter can
    // bring the page back when the scene returns.
    _impl->setVisible(false);
}

void WebView::setOpacityWebView(float opacity) { _impl->setOpacityWebView(opacity); }

float WebView::getOpacityWebView() const { return _impl->getOpacityWebView(); }

void WebView::setBackgroundTransparent() { _impl->setBackgroundTransparent(); }

void WebView::setJavascriptInterfaceScheme(const std::string& scheme) {
    _impl->setJavascriptInterfaceScheme(scheme);
}

void WebView::loadURL(const std::string& url) { _impl->loadURL(url, false); }

void WebView::loadURL(const std::string& url, bool cleanCachedData) { _impl->loadURL(url, cleanCachedData); }

void WebView::setScalesPageToFit(bool scalesPageToFit) { _impl->setScalesPageToFit(scalesPageToFit); }

// Like any result of create(), the clone is autoreleased and may be null.
mosaic::ui::Widget* WebView::createCloneInstance() { return WebView::create(); }

void WebView::copySubclassProperties(mosaic::ui::Widget* source) {
    // A source that is null or not a web view fails the cast and leaves the present callbacks in
    // place.
    auto* webView = dynamic_cast<WebView*>(source);
    if (!webView) {
        return;
    }
    // The callbacks receive the sending web view as an argument, so one function can serve both
    // the source and its clone.
    _onShouldStartLoading = webView->_onShouldStartLoading;
    _onDidFinishLoading = webView->_onDidFinishLoading;
    _onDidFailLoading = webView->_onDidFailLoading;
    _onJSCallback = webView->_onJSCallback;
}

}  // namespace ui
}  // namespace experimental
}  // namespace mosaic
