// A web host whose real back end (WebKitGTK) lives in a shared module that
// is loaded the first time a page or an alert is asked for, so that a
// program pays for GTK and WebKit (some 40 MB and a hundred libraries) only
// once it shows a web page. Until then, and for good when the module cannot
// be loaded or its back end cannot start, it behaves as the unavailable host:
// no pages, alerts dismissed at once. Engine thread only.
#pragma once

#include <memory>
#include <string>

#include "kit/WebHost.h"

namespace kit {

// The module's one entry point, looked up by this name: fills *host with
// the back end, or leaves it null (having logged why). standalone places
// pages at their frames on the screen instead of over the game window.
using CreateWebHostFunction = void (*)(bool standalone, std::shared_ptr<WebHost>* host);
constexpr const char* kCreateWebHostEntry = "mosaicCreateWebHost";

class ModuleWebHost : public WebHost {
public:
    // The WebKitGTK module's file name, looked for beside the program and
    // then in the build's program folder.
    static constexpr const char* kWebKitModuleName = "mosaic-webkit.so";
    static std::string defaultModulePath();

    explicit ModuleWebHost(std::string modulePath, bool standalone = false);

    bool canShowPages() const override;
    std::unique_ptr<WebPage> createPage() override;
    void presentAlert(const std::string& title, const std::string& button, std::function<void()> done) override;

    // Loads the module now if it is not loaded yet; true when its back end
    // is running. Tried once: a failure is logged and kept.
    bool load();
    bool isLoaded() const { return _tried; }
    // The module's back end; null before load() or when it failed.
    WebHost* backend() const { return _backend.get(); }

private:
    std::string _modulePath;
    bool _standalone;
    bool _tried = false;
    std::shared_ptr<WebHost> _backend;
};

}  // namespace kit
