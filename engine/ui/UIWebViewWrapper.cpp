// The native side of a web view over kit's web host.
#include "ui/UIWebViewWrapper.h"

#include <strings.h>

#include <cctype>

#include "core/Log.h"
#include "kit/Folders.h"
#include "kit/Screen.h"

namespace mosaic {

namespace {

// The scheme of an address ("" when it has none), as written.
std::string schemeOf(const std::string& url) {
    // The colon is tested first because it is not among the valid characters. "mosaicjs:run" gives
    // "mosaicjs", ":x" gives "", and "/a:b" stops at the slash and gives "". The unsigned cast
    // matters: the std::is... functions are undefined for negative char values.
    for (size_t i = 0; i < url.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (c == ':') {
            return i == 0 ? std::string() : url.substr(0, i);
        }
        const bool valid = std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
        if (!valid) {
            return std::string();
        }
    }
    return std::string();
}

// Pages may show only these; about:blank is WebKit's own empty page.
bool isLoadableScheme(const std::string& scheme) {
    // schemeOf keeps the letters as written, so the comparison ignores case and "HTTP" passes like
    // "http". An empty scheme matches none of these.
    for (const char* loadable : {"http", "https", "file", "about"}) {
        if (strcasecmp(scheme.c_str(), loadable) == 0) return true;
    }
    return false;
}

// An address the way a URL parser would take it: a scheme, and no spaces or
// control characters.
bool isWellFormedUrl(const std::string& url) {
    if (schemeOf(url).empty()) {
        return false;
    }
    for (unsigned char c : url) {
        // 0x20 and below covers space, tab and line breaks, and 0x7F is DEL. Bytes from 0x80 up
        // pass, so an address holding raw UTF-8 text is accepted.
        if (c <= 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

std::string fileUrlOfPath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url += char(c);
        } else {
            url += '%';
            // The high four bits come first, then the low four: a space, 0x20, yields "2" and "0".
            // As c is unsigned, both indexes stay within 0 to 15.
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

// What a native request waits for a page before giving up.
constexpr double kRequestTimeoutSeconds = 60.0;

}  // namespace

// The caller owns the returned wrapper and must delete it.
UIWebViewWrapper* UIWebViewWrapper::newWebViewWrapper() { return new UIWebViewWrapper(); }

UIWebViewWrapper::UIWebViewWrapper() = default;

UIWebViewWrapper::~UIWebViewWrapper() {
    if (_wkWebView) {
        // The page's callbacks hold a bare pointer to this wrapper, so they are taken away before
        // the page goes. The explicit reset also sets the order: members are destroyed in reverse,
        // so _host would otherwise be let go before the page it made.
        _wkWebView->setDelegate(kit::WebPageDelegate());
        _wkWebView.reset();
    }
    _jsScheme.clear();
}

void UIWebViewWrapper::setupWebView() {
    // Safe to repeat: once a page exists this returns at once. After a failed attempt the next
    // call asks the current host again.
    if (_wkWebView) {
        return;
    }
    _host = kit::currentWebHost();
    _wkWebView = _host->createPage();
    if (!_wkWebView) {
        // Many setters call this method, so without the flag a place that has no pages would log
        // the same line again and again.
        if (!_loggedNoPage) {
            log("UIWebViewWrapper::setupWebView: web pages cannot be shown here; the web view stays empty");
            _loggedNoPage = true;
        }
        return;
    }
    kit::WebPageDelegate delegate;
    // These lambdas capture this without owning it, which holds because the destructor replaces
    // the delegate.
    delegate.decidePolicy = [this](const std::string& url) { return decidePolicyForNavigation(url); };
    delegate.didFinish = [this](const std::string& url) { didFinishNavigation(url); };
    delegate.didFailProvisional = [this](const std::string& url) { didFailProvisionalNavigation(url); };
    delegate.alert = [this](const std::string& message, std::function<void()> done) {
        runJavaScriptAlertPanel(message, std::move(done));
    };
    _wkWebView->setDelegate(std::move(delegate));
}

void UIWebViewWrapper::setVisible(bool visible) {
    // The page is made even when the call only hides it.
    setupWebView();
    if (_wkWebView) _wkWebView->setHidden(!visible);
}

void UIWebViewWrapper::setBounces(bool bounces) {
    if (_wkWebView) _wkWebView->setBounces(bounces);
}

void UIWebViewWrapper::setOpacityWebView(float opacity) {
    setupWebView();
    if (!_wkWebView) return;
    _wkWebView->setAlpha(opacity);
    _wkWebView->setOpaque(true);
}

float UIWebViewWrapper::getOpacityWebView() const { return _wkWebView ? _wkWebView->alpha() : 0.0f; }

void UIWebViewWrapper::setBackgroundTransparent() {
    setupWebView();
    if (_wkWebView) _wkWebView->setBackgroundClear();
}

void UIWebViewWrapper::setFrameWithX(float x, float y, float width, float height) {
    setupWebView();
    if (!_wkWebView) return;
    const kit::WebFrame frame{x, y, width, height};
    // Compared with the frame the page itself reports, so there is no second copy here to keep in
    // step.
    if (frame != _wkWebView->frame()) {
        _wkWebView->setFrame(frame);
    }
}

void UIWebViewWrapper::setScalesPageToFit(bool scalesPageToFit) {
    _scalesPageToFit = scalesPageToFit;
    applyZoom();
}

void UIWebViewWrapper::setDesignWidthInPoints(float points) {
    _designPoints = points;
    applyZoom();
}

void UIWebViewWrapper::applyZoom() {
    if (!_wkWebView) return;
    // A design drawn twice as wide as the phone's screen gives a zoom of 2.0. With scaling off, or
    // while the width is still 0, the page stays at 1.0.
    const double zoom = _scalesPageToFit && _designPoints > 0.0f ? double(_designPoints) / kit::kPhoneScreenWidth : 1.0;
    if (zoom != _wkWebView->zoom()) _wkWebView->setZoom(zoom);
}

void UIWebViewWrapper::setJavascriptInterfaceScheme(const std::string& scheme) { _jsScheme = scheme; }

void UIWebViewWrapper::loadData(const std::string& data, const std::string& MIMEType,
                                const std::string& textEncodingName, const std::string& baseURL) {
    if (_wkWebView) _wkWebView->loadData(data, MIMEType, textEncodingName, bundleBaseUrl(baseURL));
}

void UIWebViewWrapper::loadHTMLString(const std::string& string, const std::string& baseURL) {
    setupWebView();
    if (_wkWebView) _wkWebView->loadHTMLString(string, bundleBaseUrl(baseURL));
}

void UIWebViewWrapper::loadUrl(const std::string& urlString, bool cleanCachedData) {
    setupWebView();
    if (!_wkWebView) return;
    // The form is checked before the scheme so that the log can tell a malformed address from a
    // refused one. An address such as "mosaicjs:run" is refused here as well: interface addresses
    // count only when a page navigates to them.
    if (!isWellFormedUrl(urlString)) {
        log("UIWebViewWrapper::loadUrl: not an address: \"%s\"", urlString.c_str());
        return;
    }
    if (!isLoadableScheme(schemeOf(urlString))) {
        log("UIWebViewWrapper::loadUrl: refused address of scheme \"%s\"", schemeOf(urlString).c_str());
        return;
    }
    _wkWebView->loadRequest(urlString, cleanCachedData, kRequestTimeoutSeconds);
}

void UIWebViewWrapper::loadFile(const std::string& filePath) {
    setupWebView();
    // Needs none of loadUrl's checks, since fileUrlOfPath always yields the file scheme and
    // encodes spaces and control characters.
    if (_wkWebView) _wkWebView->loadRequest(fileUrlOfPath(filePath), false, kRequestTimeoutSeconds);
}

void UIWebViewWrapper::stopLoading() {
    if (_wkWebView) _wkWebView->stopLoading();
}

void UIWebViewWrapper::reload() {
    if (_wkWebView) _wkWebView->reload();
}

bool UIWebViewWrapper::canGoForward() const { return _wkWebView && _wkWebView->canGoForward(); }

bool UIWebViewWrapper::canGoBack() const { return _wkWebView && _wkWebView->canGoBack(); }

void UIWebViewWrapper::goBack() {
    if (_wkWebView) _wkWebView->goBack();
}

void UIWebViewWrapper::goForward() {
    if (_wkWebView) _wkWebView->goForward();
}

void UIWebViewWrapper::evaluateJS(const std::string& js) {
    setupWebView();
    if (_wkWebView) _wkWebView->evaluateJavaScript(js);
}

bool UIWebViewWrapper::decidePolicyForNavigation(const std::string& url) {
    const std::string scheme = schemeOf(url);
    // The empty check is needed because schemeOf gives "" for an address without a scheme, which
    // would otherwise equal an unset _jsScheme. This test also has to precede the loadable one,
    // which would refuse the interface scheme before it reached the callback.
    if (!_jsScheme.empty() && scheme == _jsScheme) {
        if (onJsCallback) onJsCallback(url);
        return false;
    }
    if (!isLoadableScheme(scheme)) {
        log("UIWebViewWrapper: refused navigation to an address of scheme \"%s\"", scheme.c_str());
        return false;
    }
    if (!url.empty() && shouldStartLoading) {
        return shouldStartLoading(url);
    }
    return true;
}

void UIWebViewWrapper::didFinishNavigation(const std::string& url) {
    if (didFinishLoading) didFinishLoading(url);
}

void UIWebViewWrapper::didFailProvisionalNavigation(const std::string& failingUrl) {
    // A failure that names no address is dropped, so listeners can rely on a non-empty one.
    if (didFailLoading && !failingUrl.empty()) didFailLoading(failingUrl);
}

void UIWebViewWrapper::runJavaScriptAlertPanel(const std::string& message,
                                               std::function<void()> completionHandler) {
    // A script's alert() waits until it is dismissed, so the handler has to be run or handed on
    // along both paths.
    if (!_host) {
        if (completionHandler) completionHandler();
        return;
    }
    _host->presentAlert(message, "Ok", std::move(completionHandler));
}

std::string UIWebViewWrapper::bundleBaseUrl(const std::string& base) {
    std::string path = kit::currentFolders()->resourceRoot();
    if (!path.empty() && path.back() != '/') path += '/';
    std::string relative = base;
    while (!relative.empty() && relative.front() == '/') relative.erase(0, 1);
    return fileUrlOfPath(path + relative);
}

}  // namespace mosaic
