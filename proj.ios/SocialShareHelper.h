// The bridge's social and support actions over the social service: the
// share sheet (also the invitation), the social login, the support mail, the
// personal-data request page and the second network's post page. Addresses
// open through kit's URL opener (http, https and mailto only). Owned by
// LinuxPlatform. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "game/GameConstants.h"
#include "kit/SocialService.h"

class SocialShareHelper {
public:
    static constexpr const char* kShareText = "Check out this awesome new app! Vantorel on the App Store!";

    struct Settings {
        std::string shortLink = "https://vantorel.example.com/get";
        std::string supportAddress = "Vantorel Support <" + SUPPORT_EMAIL + ">";
        std::string dataRequestPage = "https://vantorel.example.com/data-request";
        std::string postPage = "https://twitter.com/intent/tweet";
        std::string makerAccount = "vantorelgame";
        std::string displayName = "Vantorel";
        std::string bundleIdentifier = "com.vantorel.quiz";
        std::string version = "1.0";
        // The social network's login page and the store's rating page,
        // opened in the browser.
        std::string loginPage = "https://social.example/login?app=com.vantorel.quiz";
        std::string reviewPage = "https://vantorel.example.com/rate";
        std::string machine;  // uname's machine; filled in when empty
        std::string system;   // name and version of the running system; filled in when empty
        // Identifiers of the other services; "" sends "NOT_AVAILABLE".
        std::string attributionDeviceId;
        std::string analyticsUserId;
        std::string advertisingId;
    };

    SocialShareHelper(std::shared_ptr<kit::SocialService> service, Settings settings);

    void configure() {}
    void shareApp();
    void inviteSocialFriends();
    void connectSocial();
    void handleLoginSuccess();
    void help(const std::string& userId);
    void requestReview();
    void requestUserData();
    void shareTwitter();
    void shareSocial();

    // The support mail's body for a user id.
    std::string mailBody(const std::string& userId) const;
    std::string dataRequestAddress() const;

private:
    std::shared_ptr<kit::SocialService> _service;
    Settings _settings;
};
