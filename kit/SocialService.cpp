/*
 * Turns login, sharing, mail and rating requests into a written line followed, where needed, by an
 * address for another program. The line goes to record before openOutside gets the address, and
 * the derived class decides what both do. Sharing and mail build their address through
 * mailAddress.
 */
#include "kit/SocialService.h"

#include <cstdio>

#include "kit/UrlOpener.h"

namespace kit {

void SocialService::logIn(const std::string& permission, const std::string& loginPage,
                          const std::function<void(bool, bool)>& done) {
    record("login " + permission);
    if (loginUserId.empty()) {
        openOutside(loginPage);
        done(false, true);
        return;
    }
    // Set before the callback runs, so hasAccessToken is already true inside it.
    userId = loginUserId;
    done(true, false);
}

void SocialService::share(const std::vector<std::string>& items, const std::string& subject) {
    std::string line = "share subject=" + subject;
    std::string text;
    for (const std::string& item : items) {
        line += " | " + item;
        // The newline goes in only once there is text: "a" and "b" give "a\nb", and leading empty
        // items add no blank lines.
        text += (text.empty() ? "" : "\n") + item;
    }
    record(line);
    openOutside(mailAddress("", subject, text));
}

void SocialService::sendMail(const std::string& recipient, const std::string& subject, const std::string& body) {
    record("mail to=" + recipient + " subject=" + subject + " body=" + body);
    openOutside(mailAddress(recipient, subject, body));
}

void SocialService::requestReview(const std::string& reviewPage) {
    record("review");
    openOutside(reviewPage);
}

std::string SocialService::mailAddress(const std::string& recipient, const std::string& subject,
                                       const std::string& body) {
    // Only the address of "Name <address>" belongs in a mailto address.
    std::string address = recipient;
    const size_t open = recipient.rfind('<');
    const size_t close = recipient.rfind('>');
    if (open != std::string::npos && close != std::string::npos && open < close) {
        address = recipient.substr(open + 1, close - open - 1);
    }
    std::string encoded = percentEncode(address);
    // The separator between mailbox and host must stay a plain @, so its first encoded form is
    // turned back.
    const size_t at = encoded.find("%40");
    if (at != std::string::npos) encoded.replace(at, 3, "@");
    return "mailto:" + encoded + "?subject=" + percentEncode(subject) +
           "&body=" + percentEncode(body);
}

void LocalSocialService::record(const std::string& line) {
    std::printf("social: %s\n", line.c_str());
    std::fflush(stdout);
}

void LocalSocialService::openOutside(const std::string& url) { currentUrlOpener()->open(url); }

}  // namespace kit
