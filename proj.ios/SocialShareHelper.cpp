/*
 * Combines the app's settings with the social service and the URL opener to carry out sharing,
 * login, mail and web page requests. Login and invitation report back to the game through
 * NativeHelper, while the other actions end once handed over. The service must be non-null, as it
 * is used without a check.
 */
#include "proj.ios/SocialShareHelper.h"

#include <sys/utsname.h>

#include "core/StringUtils.h"
#include "kit/SystemName.h"
#include "kit/UrlOpener.h"
#include "proj.ios/NativeHelper.h"

SocialShareHelper::SocialShareHelper(std::shared_ptr<kit::SocialService> service, Settings settings)
    : _service(std::move(service)), _settings(std::move(settings)) {
    utsname system{};
    // A machine given in the settings wins, and uname is then not even called; if uname fails, the
    // text stays empty.
    if (_settings.machine.empty() && uname(&system) == 0) _settings.machine = system.machine;
    if (_settings.system.empty()) _settings.system = kit::systemName();
}

void SocialShareHelper::shareApp() { _service->share({kShareText, _settings.shortLink}, _settings.displayName); }

void SocialShareHelper::inviteSocialFriends() {
    shareApp();
    // The invitation counts as done once the sheet is open.
    NativeHelper::_handleInviteCompleted();
}

void SocialShareHelper::connectSocial() {
    // An existing token skips the login page and reports success at once, before this call
    // returns.
    if (_service->hasAccessToken()) {
        handleLoginSuccess();
        return;
    }
    // The callback captures this, so the helper must still exist when the service answers.
    _service->logIn("public_profile", _settings.loginPage, [this](bool succeeded, bool cancelled) {
        // A cancelled or failed login ends silently: the game gets no event for it.
        if (succeeded && !cancelled) handleLoginSuccess();
    });
}

void SocialShareHelper::handleLoginSuccess() {
    // Needs the service's userId to be set by now; a userId of "42" gives the account "sn42".
    const std::string account = "sn" + _service->userId;
    NativeHelper::_handleLoginSuccess(account.c_str(), "");
}

std::string SocialShareHelper::mailBody(const std::string& userId) const {
    // The leading blank lines leave the user room to write above the details.
    return mosaic::StringUtils::format("\n\n\n\n\n-----------\n\nUID: %s\nVER: %s\nDEV: %s\nOS: %s", userId.c_str(),
                                       _settings.version.c_str(), _settings.machine.c_str(),
                                       _settings.system.c_str());
}

void SocialShareHelper::help(const std::string& userId) {
    if (!_service->canSendMail()) return;
    _service->sendMail(_settings.supportAddress, _settings.displayName + " Help (iOS)", mailBody(userId));
}

std::string SocialShareHelper::dataRequestAddress() const {
    // Encodes every value, so an "&" or "=" inside an identifier cannot split the query; an empty
    // one still yields a filled parameter, such as "idfa=NOT_AVAILABLE".
    auto orMissing = [](const std::string& value) {
        return kit::percentEncode(value.empty() ? std::string("NOT_AVAILABLE") : value);
    };
    // The "?" is added here, so the configured page must not carry a query of its own.
    return _settings.dataRequestPage + "?attributionid=" + orMissing(_settings.attributionDeviceId) +
           "&analyticsid=" + orMissing(_settings.analyticsUserId) + "&idfa=" + orMissing(_settings.advertisingId) +
           "&snid=" + orMissing(_service->userId) + "&package=" + kit::percentEncode(_settings.bundleIdentifier) +
           "&os=IOS";
}

void SocialShareHelper::requestReview() { _service->requestReview(_settings.reviewPage); }

void SocialShareHelper::requestUserData() { kit::currentUrlOpener()->open(dataRequestAddress()); }

void SocialShareHelper::shareTwitter() {
    kit::currentUrlOpener()->open(_settings.postPage + "?via=" + kit::percentEncode(_settings.makerAccount) +
                                  "&text=" + kit::percentEncode(kShareText) + "&url=" +
                                  kit::percentEncode(_settings.shortLink));
}

void SocialShareHelper::shareSocial() { _service->share({_settings.shortLink, kShareText}, "quote"); }
