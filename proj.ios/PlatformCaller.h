// The game's only way to the platform: plain functions over standard types
// and UTF-8 text, each forwarding to the installed PlatformBackend, some
// after storing a placement, sending a game event or recording an analytics
// event of their own. They never fail; what the platform cannot do simply
// does not happen. Main thread only.
#pragma once

#include <string>

// The current UTC time as "yyyy-MM-dd HH:mm:ss". The text stays valid until
// the current autorelease pool drains (the end of the frame): copy it.
const char* PCGetTimeStamp();
// The locale's country code, "US" when the locale has none; same lifetime.
const char* PCGetCountryCode();
// Opens the support mail with the stored "user_account" as the user id.
void PCHelp();
float PCGetBannerAdHeight();
// parameters: "" or the text of one JSON object (values escaped with
// jsonEscape).
void PCTrackEventAnalytics(std::string event, std::string parameters);
void PCEngagementWithDecisionPoint(std::string decisionPoint, std::string parameters);
void PCEmailLogin();
void PCConnectSocial();
// The notification comes 2 seconds after the delay.
void PCScheduleDailyRewardsNotification(int delay);
// The two ad requests do nothing once ads are removed.
void PCShowFullscreenAd();
void PCShowBannerAd();
// Sends "EVENT_BANNER_HIDING" and hides, whether or not a banner shows.
void PCHideBannerAd();
void PCRateApp(std::string triggeredBy);
// Stores the placement under "invite_placement" first.
void PCInviteFriends(std::string placement);
// Stores the placement under "video_placement" first.
void PCWatchVideo(std::string placement);
void PCShare(std::string triggeredBy);
void PCNotifyConsent(int answer);
void PCRequestData();
