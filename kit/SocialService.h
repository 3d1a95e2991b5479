// The social network, mail, sharing and store-rating stand-in. Login succeeds
// when a user id is set (the "social_user_id" setting or --social-user);
// without one the network's login page opens in the browser and the login
// ends as a cancel (no answer comes back to a desktop program). Sharing
// writes a new mail with the shared text, the support mail opens in the mail
// program and the rating request opens the store's rating page, each
// through the desktop's programs. Every request is also written down with
// its exact texts: LocalSocialService prints them to the log and opens the
// addresses with the URL opener (which tells the player when nothing can be
// started); RecordingSocialService keeps both for tests. Engine thread only.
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
    void logIn(const std::string& permission, const std::string& loginPage,
               const std::function<void(bool, bool)>& done);
    void share(const std::vector<std::string>& items, const std::string& subject);
    bool canSendMail() const { return mailAvailable; }
    // The recipient may carry a display name ("Name <address>").
    void sendMail(const std::string& recipient, const std::string& subject, const std::string& body);
    void requestReview(const std::string& reviewPage);

    // The mailto address of a new mail.
    static std::string mailAddress(const std::string& recipient, const std::string& subject,
                                   const std::string& body);

protected:
    virtual void record(const std::string& line) = 0;
    // Hands the address to the desktop's browser or mail program.
    virtual void openOutside(const std::string& url) = 0;
};

class LocalSocialService : public SocialService {
protected:
    void record(const std::string& line) override;
    void openOutside(const std::string& url) override;
};

class RecordingSocialService : public SocialService {
public:
    std::vector<std::string> lines;
    std::vector<std::string> opened;

protected:
    void record(const std::string& line) override { lines.push_back(line); }
    void openOutside(const std::string& url) override { opened.push_back(url); }
};

}  // namespace kit
