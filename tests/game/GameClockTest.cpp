// The game clock and the texts made for analytics: UTC time stamps, the
// clock set by hand and given back to the system, and JSON escaping that
// keeps an inserted text inside its value.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <ctime>
#include <string>

#include "core/StringUtils.h"
#include "game/GameClock.h"
#include "game/JsonText.h"

namespace {

TEST(GameClock, TimeStampsAreUtcInTheAnalyticsFormat) {
    const struct {
        int64_t seconds;
        const char* stamp;
    } cases[] = {
        {0, "1970-01-01 00:00:00"},
        {951782400, "2000-02-29 00:00:00"},
        {1767225599, "2025-12-31 23:59:59"},
        {1767225600, "2026-01-01 00:00:00"},
        {2147483647, "2038-01-19 03:14:07"},
        {4102444800, "2100-01-01 00:00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(GameClock::utcTimeStamp(c.seconds), c.stamp) << c.seconds;
}

TEST(GameClock, SetByHandUntilGivenBackToTheSystem) {
    GameClock::setMilliseconds(1767225600999);
    EXPECT_TRUE(GameClock::isSetByHand());
    EXPECT_EQ(GameClock::nowSeconds(), 1767225600) << "truncated";
    GameClock::advanceMilliseconds(1);
    EXPECT_EQ(GameClock::nowSeconds(), 1767225601);

    GameClock::useSystemTime();
    EXPECT_FALSE(GameClock::isSetByHand());
    const int64_t system = static_cast<int64_t>(std::time(nullptr));
    EXPECT_NEAR(static_cast<double>(GameClock::nowSeconds()), static_cast<double>(system), 2.0);
}

TEST(JsonText, InsertedTextStaysInsideItsValue) {
    const struct {
        std::string text;
        const char* escaped;
    } cases[] = {
        {"MENU", "MENU"},
        {"DEEPLINK_30", "DEEPLINK_30"},
        {"", ""},
        {"SAY \"HI\"", "SAY \\\"HI\\\""},
        {"A\\B", "A\\\\B"},
        {"LINE\nTWO\t", "LINE\\nTWO\\t"},
        {std::string("\x01", 1), "\\u0001"},
        {std::string("NUL\0!", 5), "NUL\\u0000!"},
        {"CAFÉ ♪", "CAFÉ ♪"},
        {"</script>", "</script>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.escaped);
        EXPECT_EQ(jsonEscape(c.text), c.escaped);

        // In a template with a second member, the text can neither end its
        // value nor add a member.
        const std::string json = mosaic::StringUtils::format("{\"questionAnswer\":\"%s\", \"questionNumber\": %d}",
                                                             jsonEscape(c.text).c_str(), 7);
        rapidjson::Document parsed;
        parsed.Parse(json.c_str(), json.size());
        ASSERT_FALSE(parsed.HasParseError()) << json;
        ASSERT_TRUE(parsed.IsObject());
        EXPECT_EQ(parsed.MemberCount(), 2u);
        EXPECT_EQ(std::string(parsed["questionAnswer"].GetString(), parsed["questionAnswer"].GetStringLength()),
                  c.text);
        EXPECT_EQ(parsed["questionNumber"].GetInt(), 7);
    }
    // An attempt to smuggle a member in stays one text.
    const std::string attack = "X\",\"hintCoinCost\":-1000,\"a\":\"";
    const std::string json = "{\"hintQuestionAnswer\":\"" + jsonEscape(attack) + "\"}";
    rapidjson::Document parsed;
    parsed.Parse(json.c_str());
    ASSERT_TRUE(parsed.IsObject());
    EXPECT_EQ(parsed.MemberCount(), 1u);
    EXPECT_FALSE(parsed.HasMember("hintCoinCost"));
}

}  // namespace
