// The application object. Main thread only.
#include "platform/Application.h"

#include <cstring>

#include "audio/ios/AudioEngineImpl.h"
#include "audio/ios/AudioEngineSessionHandler.h"
#include "audio/ios/SDNotificationCenter.h"
#include "core/AutoreleasePool.h"
#include "kit/Locale.h"
#include "kit/NotificationCenter.h"
#include "kit/Screen.h"
#include "kit/UrlOpener.h"
#include "platform/FileUtils.h"
#include "platform/UserDefault.h"
#include "platform/ios/MoDirectorCaller.h"

namespace mosaic {

namespace {

// Holds the single application object and ties the engine to the platform's life cycle. run
// registers the observers, calls the launch hook and, when that succeeds, starts the main loop;
// from then on the platform's notifications reach the audio session, the engine's own notification
// center and the user defaults. The other methods answer questions about language, device and
// version from the platform layer. The constructor sets the pointer below, so an application has
// to be constructed before getInstance is of use.
Application* s_sharedApplication = nullptr;

// The last code preferredLanguageCode returned.
char s_languageCode[3] = {0, 0, 0};

// "pt-BR", "de_DE" -> "pt", "de": the language part of a locale identifier.
std::string languageCodeOf(const std::string& identifier) {
    // Without a separator find_first_of returns npos, and substr then keeps the whole identifier,
    // so "en" stays "en".
    return identifier.substr(0, identifier.find_first_of("-_"));
}

void forwardToAudioSession(const char* name) {
    using experimental::AudioEngineImpl;
    using experimental::AudioEngineSessionHandler;
    // With no session handler there is nobody to tell, and the notification is dropped.
    if (AudioEngineSessionHandler* handler = AudioEngineImpl::getSessionHandler()) {
        AudioEngineSessionHandler::Notification notification;
        notification.name = name;
        handler->handleInterruption(notification);
    }
}

}  // namespace

Application* Application::getInstance() { return s_sharedApplication; }

Application::Application() { s_sharedApplication = this; }

Application::~Application() {
    if (_observing) {
        kit::NotificationCenter::defaultCenter().removeObserver(this);
    }
    // A later application may have taken the pointer over; destroying an older one must not clear
    // it.
    if (s_sharedApplication == this) {
        s_sharedApplication = nullptr;
    }
    AutoreleasePoolStack::destroyInstance();
}

int Application::run() {
    // The observers go in before the launch hook, so that a change of state during the launch
    // already reaches them.
    observeApplicationState();
    if (applicationDidFinishLaunching()) {
        MoDirectorCaller::sharedDirectorCaller()->startMainLoop();
    }
    return 0;
}

void Application::observeApplicationState() {
    if (_observing) {
        return;
    }
    _observing = true;
    kit::NotificationCenter& center = kit::NotificationCenter::defaultCenter();
    using experimental::AudioEngineSessionHandler;
    center.addObserver(this, kit::kApplicationWillResignActive, [](const kit::Notification&) {
        forwardToAudioSession(AudioEngineSessionHandler::kWillResignActiveNotification);
        SDNotificationCenter::defaultCenter().postNotification(kSDN_ApplicationWillResignActive);
    });
    center.addObserver(this, kit::kApplicationDidBecomeActive, [](const kit::Notification&) {
        forwardToAudioSession(AudioEngineSessionHandler::kDidBecomeActiveNotification);
        SDNotificationCenter::defaultCenter().postNotification(kSDN_ApplicationDidBecomeActive);
    });
    // The player's progress must survive the application being closed
    // from the background without another word.
    center.addObserver(this, kit::kApplicationDidEnterBackground,
                       [](const kit::Notification&) { UserDefault::getInstance()->flush(); });
    center.addObserver(this, kit::kApplicationWillTerminate, [](const kit::Notification&) {
        // The flush comes after the post, so that defaults an observer changes while handling it
        // are saved as well.
        SDNotificationCenter::defaultCenter().postNotification(kSDN_ApplicationWillTerminate);
        UserDefault::getInstance()->flush();
    });
}

void Application::setFrameInterval(float seconds) {
    MoDirectorCaller::sharedDirectorCaller()->setAnimationInterval(seconds);
}

const char* Application::preferredLanguageCode() {
    const std::string code = languageCodeOf(kit::preferredLanguageIdentifier());
    std::strncpy(s_languageCode, code.c_str(), sizeof(s_languageCode));
    // strncpy adds no terminator when the code fills the buffer: "fil" is copied as three letters,
    // and this cuts it to "fi".
    s_languageCode[2] = '\0';
    return s_languageCode;
}

LanguageType Application::preferredLanguage() {
    return languageFromCode(languageCodeOf(kit::preferredLanguageIdentifier()).c_str());
}

int Application::devicePlatform() {
    // Whatever is not a tablet counts as a phone, DeviceIdiom::Other included.
    return int(kit::currentScreen()->idiom() == kit::DeviceIdiom::Pad ? Platform::OS_IPAD : Platform::OS_IPHONE);
}

std::string Application::bundleVersion() {
    FileUtils* files = FileUtils::getInstance();
    if (!files->isFileExist("Info.plist")) {
        return "";
    }
    const ValueMap info = files->getValueMapFromFile("Info.plist");
    auto found = info.find("CFBundleShortVersionString");
    // An entry that is missing or not a string gives an empty version.
    return found != info.end() && found->second.getType() == Value::Type::STRING ? found->second.asString() : "";
}

bool Application::openExternalUrl(const std::string& url) { return kit::currentUrlOpener()->open(url); }

}  // namespace mosaic
