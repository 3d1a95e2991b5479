// The recording web back end and the installed host.
#include "kit/WebHost.h"

#include <algorithm>

namespace kit {

namespace {

// Where no host was installed: no pages, so web views stay empty.
class UnavailableWebHost : public WebHost {
public:
    bool canShowPages() const override { return false; }
    std::unique_ptr<WebPage> createPage() override { return nullptr; }
    void presentAlert(const std::string&, const std::string&, std::function<void()> done) override {
        // Completes at once, so a caller waiting for the dismissal still goes on.
        if (done) done();
    }
};

std::shared_ptr<WebHost>& installedHost() {
    static std::shared_ptr<WebHost> host = std::make_shared<UnavailableWebHost>();
    return host;
}

}  // namespace

std::shared_ptr<WebHost> currentWebHost() { return installedHost(); }

void installWebHost(std::shared_ptr<WebHost> host) {
    installedHost() = host ? std::move(host) : std::make_shared<UnavailableWebHost>();
}

// --- Recording back end ---

std::unique_ptr<WebPage> RecordingWebHost::createPage() {
    if (!showsPages) {
        return nullptr;
    }
    auto page = std::make_unique<RecordingWebPage>(this);
    // The host keeps a bare pointer while the caller owns the page. The page's destructor takes it
    // off this list, so the host must outlive its pages.
    pages.push_back(page.get());
    ++pagesCreated;
    return page;
}

RecordingWebPage::~RecordingWebPage() {
    auto& pages = _host->pages;
    pages.erase(std::remove(pages.begin(), pages.end(), this), pages.end());
}

void RecordingWebPage::setFrame(const WebFrame& frame) {
    _frame = frame;
    frames.push_back(frame);
}

void RecordingWebPage::loadRequest(const std::string& url, bool ignoreCache, double) {
    // Recorded before the delegate is asked, so a refused load still appears in the list.
    loads.push_back((ignoreCache ? "request! " : "request ") + url);
    navigate(url);
}

void RecordingWebPage::loadHTMLString(const std::string&, const std::string& baseUrl) {
    loads.push_back("html " + baseUrl);
    navigate(baseUrl);
}

void RecordingWebPage::loadData(const std::string&, const std::string& mimeType,
                                const std::string&, const std::string& baseUrl) {
    loads.push_back("data " + mimeType + " " + baseUrl);
    navigate(baseUrl);
}

bool RecordingWebPage::navigate(const std::string& url) {
    // Without a policy callback every navigation is allowed. A refused one leaves the present
    // address as it was.
    const bool allowed = !_delegate.decidePolicy || _delegate.decidePolicy(url);
    if (allowed) {
        _url = url;
    }
    return allowed;
}

void RecordingWebPage::finish() {
    // Nothing checks that a load took place: the address reported is the last allowed one, or an
    // empty string if there was none.
    if (_delegate.didFinish) {
        _delegate.didFinish(_url);
    }
}

void RecordingWebPage::failProvisional(const std::string& url) {
    if (_delegate.didFailProvisional) {
        _delegate.didFailProvisional(url);
    }
}

std::shared_ptr<bool> RecordingWebPage::alert(const std::string& message) {
    // Shared between the caller and the completion, so the delegate may keep the completion and
    // call it later, even after the page is gone.
    auto dismissed = std::make_shared<bool>(false);
    if (!_delegate.alert) {
        *dismissed = true;
        // With nobody to show the alert, it counts as dismissed straight away.
        return dismissed;
    }
    _delegate.alert(message, [dismissed] { *dismissed = true; });
    return dismissed;
}

void RecordingWebHost::presentAlert(const std::string& title, const std::string& button,
                                    std::function<void()> done) {
    alertsShown.push_back({title, button});
    // An empty callback is queued too, so each alert shown takes one dismissal.
    _openAlerts.push_back(std::move(done));
}

bool RecordingWebHost::dismissAlert() {
    if (_openAlerts.empty()) {
        return false;
    }
    // Taken off the queue before it runs, so a callback that presents or dismisses another alert
    // finds the queue consistent. With A and B waiting, the first call runs A's callback; the
    // record in alertsShown stays.
    auto done = std::move(_openAlerts.front());
    _openAlerts.erase(_openAlerts.begin());
    if (done) {
        done();
    }
    return true;
}

}  // namespace kit
