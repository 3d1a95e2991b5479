#include "proj.ios/SocialShareHelper.h"

#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>

#include "core/StringUtils.h"
#include "kit/UrlOpener.h"
#include "proj.ios/NativeHelper.h"

SocialShareHelper::SocialShareHelper(std::shared_ptr<kit::SocialService> service, Settings settings)
    : _service(std::move(service)), _settings(std::move(settings)) {
    utsname system{};
    if (uname(&system) == 0) {
        if (_settings.machine.empty()) _settings.machine = system.machine;
        if (_settings.systemVersion == 0) _settings.systemVersion = std::strtod(system.release, nullptr);
    }
}

void SocialShareHelper::shareApp() { _service->share({kShareText, _settings.shortLink}, _settings.displayName); }

void SocialShareHelper::inviteSocialFriends() {
    shareApp();
    // The invitation counts as done once the sheet is open.
    NativeHelper::_handleInviteCompleted();
}

void SocialShareHelper::connectSocial() {
    if (_service->hasAccessToken()) {
        handleLoginSuccess();
        return;
    }
    _service->logIn("public_profile", [this](bool succeeded, bool cancelled) {
        if (succeeded && !cancelled) handleLoginSuccess();
    });
}

void SocialShareHelper::handleLoginSuccess() {
    const std::string account = "sn" + _service->userId;
    NativeHelper::_handleLoginSuccess(account.c_str(), "");
}

std::string SocialShareHelper::mailBody(const std::string& userId) const {
    return mosaic::StringUtils::format("\n\n\n\n\n-----------\n\nUID: %s\nVER: %s\nDEV: %s\nOS: IOS %f", userId.c_str(),
                                       _settings.version.c_str(), _settings.machine.c_str(),
                                       _settings.systemVersion);
}

void SocialShareHelper::help(const std::string& userId) {
    if (!_service->canSendMail()) return;
    _service->sendMail(_settings.supportAddress, _settings.displayName + " Help (iOS)", mailBody(userId));
}

std::string SocialShareHelper::percentEncode(const std::string& value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string SocialShareHelper::dataRequestAddress() const {
    auto orMissing = [](const std::string& value) {
        return percentEncode(value.empty() ? std::string("NOT_AVAILABLE") : value);
    };
    return _settings.dataRequestPage + "?attributionid=" + orMissing(_settings.attributionDeviceId) +
           "&analyticsid=" + orMissing(_settings.analyticsUserId) + "&idfa=" + orMissing(_settings.advertisingId) +
           "&snid=" + orMissing(_service->userId) + "&package=" + percentEncode(_settings.bundleIdentifier) +
           "&os=IOS";
}

void SocialShareHelper::requestUserData() { kit::currentUrlOpener()->open(dataRequestAddress()); }

void SocialShareHelper::shareTwitter() {
    kit::currentUrlOpener()->open(_settings.postPage + "?via=" + percentEncode(_settings.makerAccount) +
                                  "&text=" + percentEncode(kShareText) + "&url=" +
                                  percentEncode(_settings.shortLink));
}

void SocialShareHelper::shareSocial() { _service->share({_settings.shortLink, kShareText}, "quote"); }
