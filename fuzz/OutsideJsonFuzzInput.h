// One outside text pushed through every place the game takes JSON from
// outside, by the code the program uses: as the local engagement answers
// file (read by FileAnalyticsLog, answered through AnalyticsHelper to the
// game parameters), as one engagement answer, as the game parameters
// themselves, as a push payload and as an attribution result. Shared by the
// libFuzzer target and the damaged-JSON test. Needs the game state, the
// user defaults and an installed platform. Main thread only.
#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "game/KGame.h"
#include "kit/AnalyticsLog.h"
#include "kit/BoundedJson.h"
#include "platform/UserDefault.h"
#include "proj.ios/AnalyticsHelper.h"
#include "proj.ios/NativeHelper.h"

namespace jsonfuzz {

// The program's analytics file log, reading its answers file as the program
// does, but checking each line instead of appending it to a file that
// would grow with every input.
class CheckedAnalyticsLog : public kit::FileAnalyticsLog {
public:
    using kit::FileAnalyticsLog::FileAnalyticsLog;
    int badLines = 0;

protected:
    void write(const std::string& line) override {
        // A line holds the parameters one level down, escaped.
        kit::JsonDocument document;
        const kit::JsonLimits limits{16 * kit::JsonLimits::kMessageBytes, kit::JsonLimits::kMessageDepth + 1};
        if (!kit::parseBoundedJson(line, &document, nullptr, limits) || !document.IsObject()) ++badLines;
    }
};

class OutsideJson {
public:
    // The answers file is written in the folder.
    explicit OutsideJson(const std::string& answersFolder)
        : folder(answersFolder),
          log(std::make_shared<CheckedAnalyticsLog>(folder)),
          helper(log, nullptr, [] { return std::string("2026-01-01 00:00:00"); }) {}

    void exercise(const std::string& text) {
        {
            std::ofstream out(folder + "/engagements.json", std::ios::binary | std::ios::trunc);
            out << text;
        }
        // Without a queue the answer comes inside the request.
        helper.engagementWithDecisionPoint("AppLaunch", "");
        helper.handleEngagementResponse("HomeScreen", text);
        NativeHelper::_handleGameParameterChanged("QuestionStarted", text.c_str());
        helper.handlePush(text);
        helper.trackInstallAttribution(text);
    }

    // What outside JSON must never change: the balance and the coins that
    // wait to be claimed.
    static std::pair<int, int> earnings() {
        return {KGame::getInstance()->getCoins(),
                mosaic::UserDefault::getInstance()->getIntegerForKey("pending_coins", 0)};
    }

    const std::string folder;
    std::shared_ptr<CheckedAnalyticsLog> log;
    AnalyticsHelper helper;
};

}  // namespace jsonfuzz
