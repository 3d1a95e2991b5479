// Opens addresses in the desktop's browser or mail program. Only http,
// https and mailto addresses are opened, and only ones without spaces or
// control characters; anything else is refused before any program starts.
// When no browser or mail program can be started for an address the player
// is told so in an alert box, besides the log. The real back end runs
// xdg-open with the address as its one argument (never through a shell);
// the recording one writes the addresses down. Engine thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kit {

// The scheme and character rules above.
bool isOpenableUrl(const std::string& url);

// Every byte outside the unreserved characters of an address as %XX, for a
// value inside a query.
std::string percentEncode(const std::string& value);

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False for a refused address or when no program could be started for
    // it (the player is told then).
    bool open(const std::string& url);

    // Tells the player in an alert box that no browser (or, for a mail
    // address, no mail program) could be started for the address; only the
    // log line is left where no alert can show.
    static void tellCannotOpen(const std::string& url);
    // The alert's text for the address.
    static std::string cannotOpenMessage(const std::string& url);

protected:
    virtual bool launch(const std::string& url) = 0;
};

// xdg-open that cannot be started fails at once; one that starts but
// finds nothing to open the address with ends with an error status, which is
// told to the player on the main run loop's next turn.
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
