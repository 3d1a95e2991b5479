#include "kit/SocialService.h"

#include <cstdio>

namespace kit {

void SocialService::logIn(const std::string& permission, const std::function<void(bool, bool)>& done) {
    record("login " + permission);
    if (loginUserId.empty()) {
        done(false, true);
        return;
    }
    userId = loginUserId;
    done(true, false);
}

void SocialService::share(const std::vector<std::string>& items, const std::string& subject) {
    std::string line = "share subject=" + subject;
    for (const std::string& item : items) line += " | " + item;
    record(line);
}

void SocialService::sendMail(const std::string& recipient, const std::string& subject, const std::string& body) {
    record("mail to=" + recipient + " subject=" + subject + " body=" + body);
}

void SocialService::requestReview() { record("review"); }

void LocalSocialService::record(const std::string& line) {
    std::printf("social: %s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace kit
