// The social network, mail, sharing and store-rating stand-in. Login succeeds
// when a user id is set (the "social_user_id" setting or --social-user) and
// otherwise ends as a cancel; share, mail and rating requests are written
// down with their exact texts. LocalSocialService prints them to the log;
// RecordingSocialService keeps them for tests. Engine thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kit {

class SocialService {
public:
    virtual ~SocialService() = default;

    // The user id of the logged-in account; "" before a login.
    std::string userId;
    // The id a login will get; "" makes every login end as a cancel.
    std::string loginUserId;
    bool mailAvailable = true;

    bool hasAccessToken() const { return !userId.empty(); }
    // done(succeeded, cancelled) is called before logIn returns.
    void logIn(const std::string& permission, const std::function<void(bool, bool)>& done);
    void share(const std::vector<std::string>& items, const std::string& subject);
    bool canSendMail() const { return mailAvailable; }
    void sendMail(const std::string& recipient, const std::string& subject, const std::string& body);
    void requestReview();

protected:
    virtual void record(const std::string& line) = 0;
};

class LocalSocialService : public SocialService {
protected:
    void record(const std::string& line) override;
};

class RecordingSocialService : public SocialService {
public:
    std::vector<std::string> lines;

protected:
    void record(const std::string& line) override { lines.push_back(line); }
};

}  // namespace kit
