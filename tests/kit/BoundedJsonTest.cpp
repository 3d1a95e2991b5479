// JSON from outside: texts within the limits parse and write back as the
// library writes them; texts too long, nested too deep or not JSON are
// refused with a reason; texts nested a hundred thousand deep cost neither
// parse nor write a stack frame per level; a text that finds no memory is
// refused, and a document written as nothing, without a fault.
#include <gtest/gtest.h>

#include <string>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "kit/BoundedJson.h"
#include "kit/MemoryShortage.h"
#include "support/MemoryExhaustion.h"
#include "support/NestedText.h"

namespace {

using testsupport::nestedText;

// The library's own, recursive writer: the reference for shallow values.
std::string acceptWritten(const kit::JsonValue& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

TEST(BoundedJson, TextsWithinTheLimitsParseAndWriteBackAsTheLibraryWrites) {
    const char* const texts[] = {
        "{}",
        "[]",
        "null",
        "\"text\"",
        "{\"quickSolveCost\":20,\"cmTitleText\":\"Hi \\\"there\\\"\",\"showCustomMessage\":true}",
        " { \"a\" : [1, -2, 3.5, 1e300, 18446744073709551615, -9223372036854775808, false, null] } ",
        "{\"nested\":{\"deeper\":[[{\"x\":[]}],{}]},\"nul\":\"a\\u0000b\",\"utf8\":\"\xc3\xa9\"}",
        "[4294967295, 4294967296, -2147483649, 0.1]",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        kit::JsonDocument document;
        std::string error = "unset";
        ASSERT_TRUE(kit::parseBoundedJson(text, &document, &error));
        EXPECT_EQ(error, "unset") << "no reason for a text that was taken";
        EXPECT_EQ(kit::compactJson(document), acceptWritten(document));
    }
}

TEST(BoundedJson, TextsBeyondTheLimitsOrNotJsonAreRefusedWithAReason) {
    const kit::JsonLimits small{16, 3};
    const struct {
        const char* what;
        std::string text;
        const char* reason;
    } cases[] = {
        {"at the length limit", "[1,2,3,4,5,6,78]", nullptr},
        {"one byte longer", "[1,2,3,4,5,6,789]", "longer than 16 bytes"},
        {"at the depth limit", "[[{\"a\":1}]]", nullptr},
        {"one level deeper", "[[[{\"a\":1}]]]", "nested deeper than 3 levels"},
        {"objects one level deeper", "[{\"\":[{}]}]", "nested deeper than 3 levels"},
        {"empty", "", "The document is empty. (offset 0)"},
        {"cut short", "{\"a\":", "Invalid value. (offset 5)"},
        {"two values", "{} {}", "The document root must not be followed by other values. (offset 3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kit::JsonDocument document;
        document.SetObject();
        std::string error;
        const bool taken = kit::parseBoundedJson(c.text, &document, &error, small);
        EXPECT_EQ(taken, c.reason == nullptr);
        EXPECT_EQ(error, c.reason ? c.reason : "");
        if (!taken) {
            EXPECT_TRUE(document.IsNull()) << "nothing half-built is left";
        }
    }
    // The message limits: a kilobyte deep is far too deep, 64 KiB is the most.
    kit::JsonDocument document;
    EXPECT_TRUE(kit::parseBoundedJson(nestedText("[", "", "]", 32), &document));
    EXPECT_FALSE(kit::parseBoundedJson(nestedText("[", "", "]", 33), &document));
    EXPECT_TRUE(kit::parseBoundedJson("\"" + std::string(64 * 1024 - 2, 'x') + "\"", &document));
    EXPECT_FALSE(kit::parseBoundedJson("\"" + std::string(64 * 1024 - 1, 'x') + "\"", &document));
}

TEST(BoundedJson, TextsNestedAHundredThousandDeepCostNoStack) {
    const int depth = 100000;
    const std::string arrays = nestedText("[", "1", "]", depth);
    const std::string objects = nestedText("{\"k\":", "\"v\"", "}", depth);
    for (const std::string* text : {&arrays, &objects}) {
        kit::JsonDocument document;
        std::string error;
        EXPECT_FALSE(kit::parseBoundedJson(*text, &document, &error, kit::JsonLimits{text->size(), 32}));
        EXPECT_EQ(error, "nested deeper than 32 levels");
        // Taken whole where the caller allows that depth, and written back.
        ASSERT_TRUE(kit::parseBoundedJson(*text, &document, &error, kit::JsonLimits{text->size(), depth}));
        EXPECT_EQ(kit::compactJson(document), *text);
    }
}

// With no memory left, a text the game takes at other times is refused with
// a reason, nothing half-built is left, and a document is written as no
// text; once memory is back both work again.
TEST(BoundedJson, TextsThatFindNoMemoryAreRefusedWithAReasonAndWrittenAsNothing) {
    std::string text = "[";
    for (int i = 0; i < 200; ++i) text += (i ? ",\"" : "\"") + std::string(40, char('a' + i % 26)) + "\"";
    text += "]";
    kit::JsonDocument document;
    std::string error;
    bool taken = true;
    const unsigned long shortages = kit::memoryShortages();
    {
        testsupport::MemoryExhaustion exhaustion;
        if (!exhaustion.active()) GTEST_SKIP() << "the address-space limit cannot be lowered here";
        taken = kit::parseBoundedJson(text, &document, &error);
    }
    EXPECT_FALSE(taken);
    EXPECT_EQ(error, "out of memory");
    EXPECT_EQ(kit::memoryShortages(), shortages + 1) << "told apart from bad input";
    EXPECT_TRUE(document.IsNull()) << "nothing half-built is left";

    ASSERT_TRUE(kit::parseBoundedJson(text, &document));
    std::string written = "unset";
    {
        testsupport::MemoryExhaustion exhaustion;
        written = kit::compactJson(document);
    }
    EXPECT_EQ(written, "");
    EXPECT_EQ(kit::compactJson(document), text);
}

}  // namespace
