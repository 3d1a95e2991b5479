// Web pages shown over the game's window: the stand-in for the platform's
// native web views. A WebHost makes WebPages; a page loads addresses, runs
// their scripts and reports navigation decisions, finished loads, failures
// and script alerts to its delegate. Frames are in window points with the
// origin at the top left, as native views are placed.
// The real back end (kit/webkit) is WebKitGTK; the recording one here lets a
// test play what a page would do. Until a host is installed, the current one
// is unavailable: it makes no pages. Engine thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kit {

struct WebFrame {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    bool operator==(const WebFrame& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    bool operator!=(const WebFrame& o) const { return !(*this == o); }
};

struct WebPageDelegate {
    // Asked before every navigation of the main frame; true lets it go on.
    std::function<bool(const std::string& url)> decidePolicy;
    // The page at this address finished loading.
    std::function<void(const std::string& url)> didFinish;
    // A navigation to this address failed before any content arrived.
    std::function<void(const std::string& url)> didFailProvisional;
    // The page's script called alert(message); call done once it is dismissed.
    std::function<void(const std::string& message, std::function<void()> done)> alert;
};

class WebPage {
public:
    virtual ~WebPage() = default;

    virtual void setDelegate(WebPageDelegate delegate) = 0;
    virtual void setFrame(const WebFrame& frame) = 0;
    virtual WebFrame frame() const = 0;
    virtual void setHidden(bool hidden) = 0;
    virtual bool isHidden() const = 0;
    virtual void setAlpha(float alpha) = 0;
    virtual float alpha() const = 0;
    virtual void setOpaque(bool opaque) = 0;
    // A clear background (the page's own colours show over the game).
    virtual void setBackgroundClear() = 0;
    virtual void setBounces(bool bounces) = 0;
    // How large the page is drawn: 1 at its own size, 2 with every part of it
    // twice as large (its layout as wide as half the frame).
    virtual void setZoom(double zoom) = 0;
    virtual double zoom() const = 0;

    // ignoreCache reloads without the local cache; timeout in seconds (0: none).
    virtual void loadRequest(const std::string& url, bool ignoreCache, double timeout) = 0;
    virtual void loadHTMLString(const std::string& html, const std::string& baseUrl) = 0;
    virtual void loadData(const std::string& bytes, const std::string& mimeType,
                          const std::string& encoding, const std::string& baseUrl) = 0;
    virtual void stopLoading() = 0;
    virtual void reload() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual void evaluateJavaScript(const std::string& script) = 0;
    // The address of the page shown now ("" before the first load).
    virtual std::string currentUrl() const = 0;
};

class WebHost {
public:
    virtual ~WebHost() = default;
    // False where pages cannot be shown (no display, or a window nobody sees).
    virtual bool canShowPages() const = 0;
    // Null when pages cannot be shown.
    virtual std::unique_ptr<WebPage> createPage() = 0;
    // A native alert with a title and one button; done runs when it is dismissed.
    virtual void presentAlert(const std::string& title, const std::string& button,
                              std::function<void()> done) = 0;
};

// --- Recording back end, for tests ---

class RecordingWebHost;

// Keeps what the engine asked of it; a test plays the page's side with
// navigate(), finish(), failProvisional() and alert().
class RecordingWebPage : public WebPage {
public:
    explicit RecordingWebPage(RecordingWebHost* host) : _host(host) {}
    ~RecordingWebPage() override;

    void setDelegate(WebPageDelegate delegate) override { _delegate = std::move(delegate); }
    void setFrame(const WebFrame& frame) override;
    WebFrame frame() const override { return _frame; }
    void setHidden(bool hidden) override { _hidden = hidden; }
    bool isHidden() const override { return _hidden; }
    void setAlpha(float alpha) override { _alpha = alpha; }
    float alpha() const override { return _alpha; }
    void setOpaque(bool opaque) override { opaque_ = opaque; }
    void setBackgroundClear() override {
        opaque_ = false;
        backgroundClear = true;
    }
    void setBounces(bool bounces) override { this->bounces = bounces; }
    void setZoom(double zoom) override { _zoom = zoom; }
    double zoom() const override { return _zoom; }

    void loadRequest(const std::string& url, bool ignoreCache, double timeout) override;
    void loadHTMLString(const std::string& html, const std::string& baseUrl) override;
    void loadData(const std::string& bytes, const std::string& mimeType,
                  const std::string& encoding, const std::string& baseUrl) override;
    void stopLoading() override { loads.push_back("stop"); }
    void reload() override { loads.push_back("reload"); }
    bool canGoBack() const override { return false; }
    bool canGoForward() const override { return false; }
    void goBack() override {}
    void goForward() override {}
    void evaluateJavaScript(const std::string& script) override { scripts.push_back(script); }
    std::string currentUrl() const override { return _url; }

    // --- The page's side ---
    // A navigation the page starts (a link, a script, a load): asks the
    // delegate and, when allowed, the page is at that address. True if allowed.
    bool navigate(const std::string& url);
    void finish();  // didFinish with the present address
    void failProvisional(const std::string& url);
    // A script alert. The returned flag turns true when the delegate calls
    // the alert's completion (the page's script goes on then).
    std::shared_ptr<bool> alert(const std::string& message);

    // What the engine asked for, in order: "request <url>", "request! <url>"
    // (ignoring the cache), "html <base>", "data <mime> <base>", "stop", "reload".
    std::vector<std::string> loads;
    std::vector<std::string> scripts;
    std::vector<WebFrame> frames;  // every frame set, in order
    bool opaque_ = true;
    bool backgroundClear = false;
    bool bounces = true;

private:
    RecordingWebHost* _host;
    WebPageDelegate _delegate;
    WebFrame _frame;
    bool _hidden = false;
    float _alpha = 1.0f;
    double _zoom = 1.0;
    std::string _url;
};

class RecordingWebHost : public WebHost {
public:
    bool canShowPages() const override { return showsPages; }
    std::unique_ptr<WebPage> createPage() override;
    void presentAlert(const std::string& title, const std::string& button,
                      std::function<void()> done) override;
    // Taps the button of the oldest alert shown; false when none is up.
    bool dismissAlert();

    struct Alert {
        std::string title;
        std::string button;
    };
    std::vector<Alert> alertsShown;
    bool showsPages = true;
    // The pages alive now, oldest first.
    std::vector<RecordingWebPage*> pages;
    int pagesCreated = 0;

private:
    std::vector<std::function<void()>> _openAlerts;
};

// The installed host. Until one is installed it is an unavailable host that
// makes no pages (the program installs the WebKitGTK one at start-up).
std::shared_ptr<WebHost> currentWebHost();
// nullptr puts the unavailable one back.
void installWebHost(std::shared_ptr<WebHost> host);

}  // namespace kit
