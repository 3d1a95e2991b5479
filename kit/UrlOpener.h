// Opens addresses in the desktop's browser or mail program. Only http,
// https and mailto addresses are opened, and only ones without spaces or
// control characters; anything else is refused before any program starts.
// The real back end runs xdg-open with the address as its one argument
// (never through a shell); the recording one writes the addresses down.
// Engine thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kit {

// The scheme and character rules above.
bool isOpenableUrl(const std::string& url);

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False for a refused address or when the opener could not be started.
    bool open(const std::string& url);

protected:
    virtual bool launch(const std::string& url) = 0;
};

class XdgUrlOpener : public UrlOpener {
protected:
    bool launch(const std::string& url) override;
};

class RecordingUrlOpener : public UrlOpener {
public:
    std::vector<std::string> opened;
    bool succeed = true;

protected:
    bool launch(const std::string& url) override {
        opened.push_back(url);
        return succeed;
    }
};

// The installed opener; an XdgUrlOpener until something else is installed.
std::shared_ptr<UrlOpener> currentUrlOpener();
// nullptr puts the xdg-open one back.
void installUrlOpener(std::shared_ptr<UrlOpener> opener);

}  // namespace kit
