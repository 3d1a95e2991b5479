// Text and number helpers shared by the engine and the game: printf-style
// formatting, UTF-8/16/32 conversion, Unicode classes for label layout, the
// truncating float parser, integer lists, wall-clock time, powers of two,
// the language-code table and the version text. Stateless; safe from any
// thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Log.h"  // MOSAIC_FORMAT_PRINTF

namespace mosaic {

namespace StringUtils {

// The formatted text, of any length. A formatter that keeps failing gives the
// empty string after a bounded number of attempts.
std::string format(const char* format, ...) MOSAIC_FORMAT_PRINTF(1, 2);

// Strict conversions: false, with the output untouched, on malformed input
// (overlong forms, surrogates, code points above U+10FFFF, truncated
// sequences). An empty input clears the output and succeeds.
bool UTF8ToUTF32(const std::string& utf8, std::u32string& outUtf32);
bool UTF32ToUTF8(const std::u32string& utf32, std::string& outUtf8);
bool UTF8ToUTF16(const std::string& utf8, std::u16string& outUtf16);
bool UTF16ToUTF8(const std::u16string& utf16, std::string& outUtf8);

bool isUnicodeSpace(char32_t ch);
bool isCJKUnicode(char32_t ch);
bool isUnicodeNonBreaking(char32_t ch);

}  // namespace StringUtils

namespace utils {

// C atof on at most seven digits after the decimal point of a plain decimal;
// a number with an exponent is parsed whole. 0 for null.
double atof(const char* text);
// Base-10 integers separated by white space, up to the first non-number.
std::vector<int> parseIntegerList(const std::string& text);
// Wall-clock time (gettimeofday).
double getTimeInSeconds();
std::int64_t getTimeInMilliseconds();
// Smallest power of two >= x for 1 <= x <= 2^30; 0 gives 0.
int nextPowerOfTwo(int x);

}  // namespace utils

enum class LanguageType {
    ENGLISH = 0,
    CHINESE,
    FRENCH,
    ITALIAN,
    GERMAN,
    SPANISH,
    DUTCH,
    RUSSIAN,
    KOREAN,
    JAPANESE,
    HUNGARIAN,
    PORTUGUESE,
    ARABIC,
    NORWEGIAN,
    POLISH,
    TURKISH,
    UKRAINIAN,
    ROMANIAN,
    BULGARIAN,
    BELARUSIAN,
};

// By the first two characters of an ISO 639-1 code ("zh-Hans" is CHINESE);
// anything unknown is ENGLISH, the default language.
LanguageType languageFromCode(const char* code);

const char* mosaicVersion();

}  // namespace mosaic
