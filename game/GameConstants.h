// The shared game header: the custom-event name the game's screens listen
// for, the texts of the game events sent through it, and the product
// constants. Every game source file that includes it builds its own copy of
// these texts before main (they are plain constants, safe from any thread).
#pragma once

#include <string>

// --- Game events ---
// One engine custom event of this name carries every game event; its user
// data points at a std::string holding one of the texts below, valid only
// while the event is being dispatched.
static const std::string CUSTOM_EVENT = "custom_event";

static const std::string EVENT_CHECK_KEY_STATUS = "EVENT_CHECK_KEY_STATUS";
static const std::string EVENT_COINS_UPDATED = "EVENT_COINS_UPDATED";
static const std::string EVENT_RATE_APP = "EVENT_RATE_APP";
static const std::string EVENT_SHOW_STORE = "EVENT_SHOW_STORE";
static const std::string EVENT_VIDEO_COMPLETED = "EVENT_VIDEO_COMPLETED";
static const std::string EVENT_DAILY_REWARDS_DIALOG = "EVENT_DAILY_REWARDS_DIALOG";
static const std::string EVENT_BANNER_SHOWING = "EVENT_BANNER_SHOWING";
static const std::string EVENT_BANNER_HIDING = "EVENT_BANNER_HIDING";
static const std::string EVENT_USER_LOGIN = "EVENT_USER_LOGIN";
static const std::string EVENT_CLAIM_COINS = "EVENT_CLAIM_COINS";
static const std::string EVENT_SHOW_MESSAGE_POPUP = "EVENT_SHOW_MESSAGE_POPUP";
static const std::string EVENT_HELP_DIALOG = "EVENT_HELP_DIALOG";
static const std::string EVENT_MORE_APPS = "EVENT_MORE_APPS";
static const std::string EVENT_DATA_SETTINGS = "EVENT_DATA_SETTINGS";

// --- Product ---
static const std::string APP_NAME = "Vantorel";
static const std::string APP_BUNDLE_ID = "com.kestrova.vantorel";
// The one support address: shown in the help dialog, and where the support
// mail goes.
static const std::string SUPPORT_EMAIL = "support@vantorel.example";

// The five coin packs, cheapest first; a pack's position decides its grant.
static const std::string COIN_PACK_IDS[5] = {
    "com.kestrova.vantorel.99",  "com.kestrova.vantorel.199",  "com.kestrova.vantorel.499",
    "com.kestrova.vantorel.999", "com.kestrova.vantorel.1999",
};

// Deep links to rewarded videos and the placements their videos are shown
// for, index for index.
static const std::string DEEPLINK_VIDEO_LINKS[6] = {
    "vtl://videoad5",  "vtl://videoad10", "vtl://videoad15",
    "vtl://videoad30", "vtl://videoad50", "vtl://videoad100",
};
static const std::string DEEPLINK_VIDEO_PLACEMENTS[6] = {
    "DEEPLINK_5", "DEEPLINK_10", "DEEPLINK_15", "DEEPLINK_30", "DEEPLINK_50", "DEEPLINK_100",
};

static const std::string DEEPLINK_INTERSTITIAL = "vtl://interstitial";
static const std::string DEEPLINK_RATE_APP = "vtl://ratetheapp";
static const std::string DEEPLINK_SHARE = "vtl://share";
static const std::string DEEPLINK_LOGIN = "vtl://login";
static const std::string DEEPLINK_INVITE_FRIENDS = "vtl://invitefriends";
