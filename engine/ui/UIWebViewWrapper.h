// The platform side of one web view: makes and owns the native page (through
// kit's web host, over the game window), decides its navigations (addresses
// of the JavaScript interface scheme become callbacks, not loads), and
// reports finished and failed loads through four function objects.
// Engine thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kit/WebHost.h"

namespace mosaic {

class UIWebViewWrapper {
public:
    static UIWebViewWrapper* newWebViewWrapper();
    UIWebViewWrapper();
    ~UIWebViewWrapper();  // the page goes with the wrapper
    UIWebViewWrapper(const UIWebViewWrapper&) = delete;
    UIWebViewWrapper& operator=(const UIWebViewWrapper&) = delete;

    // The native page, made on first need; null until then or where no page
    // can be shown.
    kit::WebPage* wkWebView() const { return _wkWebView.get(); }
    const std::string& jsScheme() const { return _jsScheme; }

    std::function<bool(const std::string&)> shouldStartLoading;
    std::function<void(const std::string&)> didFinishLoading;
    std::function<void(const std::string&)> didFailLoading;
    std::function<void(const std::string&)> onJsCallback;

    void setupWebView();
    void setVisible(bool visible);
    void setBounces(bool bounces);
    void setOpacityWebView(float opacity);
    float getOpacityWebView() const;
    void setBackgroundTransparent();
    // In view points, origin at the top left; set only when it changed.
    void setFrameWithX(float x, float y, float width, float height);
    void setJavascriptInterfaceScheme(const std::string& scheme);
    void loadData(const std::string& data, const std::string& MIMEType, const std::string& textEncodingName,
                  const std::string& baseURL);
    void loadHTMLString(const std::string& string, const std::string& baseURL);
    void loadUrl(const std::string& urlString, bool cleanCachedData);
    void loadFile(const std::string& filePath);
    void stopLoading();
    void reload();
    bool canGoForward() const;
    bool canGoBack() const;
    void goBack();
    void goForward();
    void evaluateJS(const std::string& js);
    // A page that scales to fit grows and shrinks with the game: it is
    // zoomed by how much wider than the phone's screen (where pages show at
    // their own size) the design is drawn. Without, it keeps its own size.
    void setScalesPageToFit(bool scalesPageToFit);
    // How wide the design is drawn now, in view points.
    void setDesignWidthInPoints(float points);

    // The delegate side, called by the page.
    bool decidePolicyForNavigation(const std::string& url);
    void didFinishNavigation(const std::string& url);
    void didFailProvisionalNavigation(const std::string& failingUrl);
    void runJavaScriptAlertPanel(const std::string& message, std::function<void()> completionHandler);

private:
    // The base of inline pages: a file address inside the resource folder.
    static std::string bundleBaseUrl(const std::string& base);
    void applyZoom();

    std::unique_ptr<kit::WebPage> _wkWebView;
    std::shared_ptr<kit::WebHost> _host;  // kept for as long as the page lives
    std::string _jsScheme;
    bool _loggedNoPage = false;
    bool _scalesPageToFit = false;
    float _designPoints = 0.0f;  // 0 until the first frame is placed
};

}  // namespace mosaic
