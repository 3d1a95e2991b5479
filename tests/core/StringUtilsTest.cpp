// Formatting, Unicode conversion and classes, and the number and language
// helpers.
#include "core/StringUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cwchar>
#include <string>

namespace mosaic {
namespace {

// Checks the text helpers mostly through tables that pair an input with its exact result, placing
// rows on both sides of a limit. The conversion tests share one rule: success replaces the output
// completely, and failure returns false and leaves it untouched, so outputs start with a marker
// text. The remaining tests pin down fallbacks for null, empty or unknown input, and the number
// formats that parsing accepts, cuts or stops at.
TEST(StringUtilsFormat, LengthsAroundTheFirstBuffer) {
    // 511 characters and the terminator fill 512 bytes exactly, while 512 characters need one byte
    // more, so both sides of that size are tried.
    for (size_t length : {0u, 1u, 511u, 512u, 513u, 600u, 100000u}) {
        const std::string expected(length, 'x');
        EXPECT_EQ(StringUtils::format("%s", expected.c_str()), expected) << length;
    }
    EXPECT_EQ(StringUtils::format("%s", ""), "");
    EXPECT_EQ(StringUtils::format("%d-%s-%.2f", 7, "ab", 1.5), "7-ab-1.50");
}

// A va_list that has been consumed by one formatting pass can't be read again, so a second pass
// into a larger buffer needs its own copy. The number after the 700 characters would come out
// wrong if it did not have one.
TEST(StringUtilsFormat, ArgumentsAreReadAgainWhenTheTextGrows) {
    const std::string long_text(700, 'y');
    EXPECT_EQ(StringUtils::format("%s|%d", long_text.c_str(), 42), long_text + "|42");
}

TEST(StringUtilsFormat, PersistentFormatterErrorGivesUpWithEmptyText) {
    // In the C locale a wide character beyond ASCII cannot be converted, so
    // the formatter reports an error however large the buffer is.
    const wchar_t wide[] = {static_cast<wchar_t>(0x20AC), 0};
    EXPECT_EQ(StringUtils::format("%ls", wide), "");
    // A null format gives empty text as well, instead of being passed on to the formatter.
    EXPECT_EQ(StringUtils::format(nullptr), "");
}

TEST(StringUtilsUTF, DecodesValidUTF8) {
    const struct {
        const char* utf8;
        std::u32string expected;
    } cases[] = {
        {"A", U"A"},
        {"\xC3\xA9", U"\u00E9"},
        {"\xE2\x82\xAC", U"\u20AC"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
        {"a\xE4\xB8\xADz", U"a\u4E2Dz"},
    };
    for (const auto& c : cases) {
        // Starts with text so that a conversion which appended to the output would fail the
        // comparison.
        std::u32string out = U"old";
        EXPECT_TRUE(StringUtils::UTF8ToUTF32(c.utf8, out)) << c.utf8;
        EXPECT_EQ(out, c.expected);
    }
}

TEST(StringUtilsUTF, RejectsMalformedUTF8AndKeepsTheOutput) {
    // Some rows, such as the one starting with ab, decode correctly at first and fail later, so
    // the output may be written only once the whole input has been accepted.
    const char* cases[] = {
        "\xC0\x80",              // overlong zero
        "\xC1\xBF",              // overlong
        "\xE0\x80\xAF",          // overlong three-byte
        "\xED\xA0\x80",          // surrogate
        "\xE2\x82",              // truncated
        "\xF0\x9F\x98",          // truncated four-byte
        "\x80",                  // stray trailing byte
        "\xF4\x90\x80\x80",      // above U+10FFFF
        "\xF5\x80\x80\x80",      // lead byte beyond the range
        "\xF8\x88\x80\x80\x80",  // five-byte form
        "\xFF",
        "ab\xC3",                // truncated at the end
        "\xC3\x28",              // trailing byte missing its marker
    };
    for (const char* text : cases) {
        std::u32string out = U"keep";
        // Prints the bytes in escaped form, because malformed text would be unreadable in the
        // failure message.
        EXPECT_FALSE(StringUtils::UTF8ToUTF32(text, out)) << testing::PrintToString(std::string(text));
        EXPECT_EQ(out, U"keep");
    }
}

TEST(StringUtilsUTF, EmptyInputClearsTheOutput) {
    std::u32string out = U"x";
    // Empty input counts as a success, so the old text must go, in contrast to malformed input,
    // which keeps it.
    EXPECT_TRUE(StringUtils::UTF8ToUTF32("", out));
    EXPECT_TRUE(out.empty());
}

TEST(StringUtilsUTF, RoundTripsThroughUTF16AndUTF32) {
    // One character each of one, two, three and four bytes. The last one needs a surrogate pair,
    // so UTF-16 holds five units where UTF-32 holds four.
    const std::string text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    std::u16string utf16;
    ASSERT_TRUE(StringUtils::UTF8ToUTF16(text, utf16));
    EXPECT_EQ(utf16, u"A\u00E9\u20AC\U0001F600");
    std::string back;
    ASSERT_TRUE(StringUtils::UTF16ToUTF8(utf16, back));
    EXPECT_EQ(back, text);

    std::u32string utf32;
    ASSERT_TRUE(StringUtils::UTF8ToUTF32(text, utf32));
    // Emptied so that the result of the UTF-16 round trip can't stand in for this one.
    back.clear();
    ASSERT_TRUE(StringUtils::UTF32ToUTF8(utf32, back));
    EXPECT_EQ(back, text);
}

TEST(StringUtilsUTF, RejectsInvalidUTF16AndUTF32) {
    std::string out = "keep";
    EXPECT_FALSE(StringUtils::UTF16ToUTF8(std::u16string(1, static_cast<char16_t>(0xD800)), out));
    EXPECT_FALSE(StringUtils::UTF16ToUTF8(std::u16string(1, static_cast<char16_t>(0xDC00)), out));
    // Both halves of a pair are present but in the wrong order. The closing 0 is needed because
    // the string is built from a pointer.
    const char16_t reversed[] = {0xDC00, 0xD800, 0};
    EXPECT_FALSE(StringUtils::UTF16ToUTF8(reversed, out));
    // The first value past the Unicode range, followed by the last surrogate.
    EXPECT_FALSE(StringUtils::UTF32ToUTF8(std::u32string(1, static_cast<char32_t>(0x110000)), out));
    EXPECT_FALSE(StringUtils::UTF32ToUTF8(std::u32string(1, static_cast<char32_t>(0xDFFF)), out));
    EXPECT_EQ(out, "keep");
    std::u16string out16 = u"keep";
    EXPECT_FALSE(StringUtils::UTF8ToUTF16("\xED\xA0\x80", out16));
    EXPECT_EQ(out16, u"keep");
}

TEST(StringUtilsUnicode, CharacterClasses) {
    // The three classes are independent and may overlap: 0x3000 is both space and CJK, 0x00A0 is
    // both space and non-breaking, and 0x2060 is non-breaking without being a space. The pair
    // 0x9FBF and 0x9FC0 marks the end of a CJK range.
    const struct {
        char32_t ch;
        bool space, cjk, nonBreaking;
    } cases[] = {
        {U' ', true, false, false},      {U'\t', true, false, false},       {U'\r', true, false, false},
        {0x0085, true, false, false},    {0x00A0, true, false, true},       {0x2007, true, false, true},
        {0x200B, false, false, false},   {0x2060, false, false, true},      {0x202F, true, false, true},
        {0x3000, true, true, false},     {0x4E00, false, true, false},      {0x9FBF, false, true, false},
        {0x9FC0, false, false, false},   {0xAC00, false, true, false},      {0x1F004, false, true, false},
        {0x1F683, false, false, false},  {U'A', false, false, false},       {0x2FE0, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringUtils::isUnicodeSpace(c.ch), c.space) << std::hex << static_cast<unsigned>(c.ch);
        EXPECT_EQ(StringUtils::isCJKUnicode(c.ch), c.cjk) << std::hex << static_cast<unsigned>(c.ch);
        EXPECT_EQ(StringUtils::isUnicodeNonBreaking(c.ch), c.nonBreaking) << std::hex << static_cast<unsigned>(c.ch);
    }
}

// Digits after the seventh decimal are dropped, not rounded: 1.123456789 becomes 1.1234567, where
// rounding would give 1.1234568. Text with a complete exponent is not cut, since that could remove
// the exponent.
TEST(UtilsAtof, CutsPlainDecimalsToSevenDigits) {
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"1.123456789", 1.1234567},
        {"  -0.987654321", -0.9876543},
        {"42", 42.0},
        {"3.5abc", 3.5},
        {"abc", 0.0},
        {"", 0.0},
        {"1.23456789e-05", 1.23456789e-05},
        {"6.02214076E+23", 6.02214076e23},
        {"2.5e3", 2500.0},
        {"1.123456789e", 1.1234567},  // no exponent digits: a plain decimal
        {"12e2", 1200.0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(utils::atof(c.text), c.expected) << c.text;
    EXPECT_EQ(utils::atof(nullptr), 0.0);
}

TEST(UtilsAtof, LongTextIsReadFromItsFirst255Characters) {
    std::string longText = "7.25";
    longText.append(1000, ' ');
    EXPECT_DOUBLE_EQ(utils::atof(longText.c_str()), 7.25);
    // A point beyond index 247 is left alone: the number before it is whole.
    std::string farPoint(250, '1');
    farPoint += ".5";
    // The point sits at index 250 here. One at index 247 with seven digits behind it ends at index
    // 254, just inside the 255 characters.
    EXPECT_GT(utils::atof(farPoint.c_str()), 1e249);
}

TEST(UtilsParseIntegerList, StopsAtTheFirstNonNumber) {
    EXPECT_EQ(utils::parseIntegerList(" 10 -2 x 3"), (std::vector<int>{10, -2}));
    EXPECT_EQ(utils::parseIntegerList("1 2 3"), (std::vector<int>{1, 2, 3}));
    // Whitespace separates numbers, a comma does not, so reading ends after the 1.
    EXPECT_EQ(utils::parseIntegerList("1,2,3"), (std::vector<int>{1}));
    EXPECT_TRUE(utils::parseIntegerList("").empty());
    EXPECT_TRUE(utils::parseIntegerList("x 1").empty());
    // Out of range: clamped to the 64-bit limit, then cut to 32 bits.
    EXPECT_EQ(utils::parseIntegerList("99999999999999999999 5"),
              (std::vector<int>{static_cast<int>(LONG_MAX), 5}));
}

TEST(UtilsNextPowerOfTwo, Table) {
    const struct {
        // Powers of two and 0 come back unchanged, and other values go up: 65 gives 128.
        int in, out;
    } cases[] = {{1, 1}, {2, 2}, {3, 4}, {64, 64}, {65, 128}, {0, 0}, {1 << 30, 1 << 30}, {1000, 1024}};
    for (const auto& c : cases) EXPECT_EQ(utils::nextPowerOfTwo(c.in), c.out) << c.in;
}

TEST(UtilsTime, MillisecondsAndSecondsAgree) {
    const double seconds = utils::getTimeInSeconds();
    const std::int64_t ms = utils::getTimeInMilliseconds();
    EXPECT_GT(seconds, 1.5e9);  // after 2017
    // The two clocks are read one after the other, so the tolerance of 5 seconds leaves room for a
    // slow machine.
    EXPECT_NEAR(static_cast<double>(ms) / 1000.0, seconds, 5.0);
}

TEST(Language, CodeTable) {
    // Codes are case-sensitive and a longer one such as zh-Hans still matches its language.
    // Anything unknown, too short, empty or null falls back to English.
    const struct {
        const char* code;
        LanguageType language;
    } cases[] = {
        {"zh", LanguageType::CHINESE},  {"zh-Hans", LanguageType::CHINESE}, {"en", LanguageType::ENGLISH},
        {"de", LanguageType::GERMAN},   {"nb", LanguageType::NORWEGIAN},    {"be", LanguageType::BELARUSIAN},
        {"ZH", LanguageType::ENGLISH},  {"z", LanguageType::ENGLISH},       {"", LanguageType::ENGLISH},
        {nullptr, LanguageType::ENGLISH},
    };
    for (const auto& c : cases) EXPECT_EQ(languageFromCode(c.code), c.language) << (c.code ? c.code : "null");
    // Pins the numeric values, so an enumerator inserted ahead of these two would be noticed here.
    EXPECT_EQ(static_cast<int>(LanguageType::JAPANESE), 9);
    EXPECT_EQ(static_cast<int>(LanguageType::BELARUSIAN), 19);
}

TEST(Version, Text) { EXPECT_STREQ(mosaicVersion(), "mosaic-1.0.0"); }

}  // namespace
}  // namespace mosaic
