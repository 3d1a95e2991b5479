// Formatting, Unicode conversion and classes, number parsing, time and the
// language-code table.
#include "core/StringUtils.h"

#include <sys/time.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mosaic {

// --- Formatting ---

namespace StringUtils {

namespace {

constexpr size_t kFirstFormatLength = 512;
// A formatter that keeps reporting an error (which more room cannot cure)
// gets this many tries; 512 x 1.5^8 is about 13 KB.
constexpr int kMaxFormatAttempts = 8;

}  // namespace

std::string format(const char* format, ...) {
    if (!format) return std::string();
    std::string text(kFirstFormatLength, '\0');
    for (int attempt = 0; attempt < kMaxFormatAttempts; ++attempt) {
        va_list args;
        va_start(args, format);
        // Every attempt reads the arguments from the start. The string's own
        // terminator slot takes the formatter's terminator.
        const int n = std::vsnprintf(&text[0], text.size() + 1, format, args);
        va_end(args);
        if (n < 0) {
            text.resize(text.size() * 3 / 2);
        } else if (static_cast<size_t>(n) <= text.size()) {
            text.resize(static_cast<size_t>(n));
            return text;
        } else {
            text.resize(static_cast<size_t>(n));  // now it fits: one more pass
        }
    }
    return std::string();
}

// --- Unicode ---

namespace {

// Trailing bytes after a lead byte, indexed by the lead byte.
int trailingBytes(unsigned char lead) {
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 1;
    if (lead < 0xF0) return 2;
    if (lead < 0xF8) return 3;
    if (lead < 0xFC) return 4;
    return 5;
}

// Removes the marker bits the lead and trailing bytes add up to.
constexpr char32_t kOffsetsFromUTF8[6] = {0x00000000UL, 0x00003080UL, 0x000E2080UL,
                                          0x03C82080UL, 0xFA082080UL, 0x82082080UL};

constexpr char32_t kMaxCodePoint = 0x10FFFF;

bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The Unicode well-formedness table for one sequence of length bytes.
bool isLegalUTF8(const unsigned char* source, int length) {
    const unsigned char lead = source[0];
    for (int i = length - 1; i >= 1; --i) {
        if (source[i] < 0x80 || source[i] > 0xBF) return false;
    }
    if (length > 1) {
        const unsigned char second = source[1];
        switch (lead) {
            case 0xE0:
                if (second < 0xA0) return false;  // overlong
                break;
            case 0xED:
                if (second >= 0xA0) return false;  // surrogate
                break;
            case 0xF0:
                if (second < 0x90) return false;  // overlong
                break;
            case 0xF4:
                if (second >= 0x90) return false;  // above U+10FFFF
                break;
            default:
                break;
        }
    }
    if (lead >= 0x80 && lead < 0xC2) return false;  // stray trailing byte or overlong pair
    if (lead > 0xF4) return false;
    return length <= 4;
}

// Strict decoding of the whole input; false on any malformed sequence.
bool decodeUTF8(const std::string& utf8, std::u32string& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    out.clear();
    out.reserve(utf8.size());
    while (p < end) {
        const int t = trailingBytes(*p);
        if (t >= end - p) return false;  // source exhausted
        if (!isLegalUTF8(p, t + 1)) return false;
        char32_t ch = 0;
        for (int i = 0; i <= t; ++i) ch = (ch << 6) + *p++;
        ch -= kOffsetsFromUTF8[t];
        if (ch > kMaxCodePoint || isSurrogate(ch)) return false;
        out.push_back(ch);
    }
    return true;
}

bool encodeUTF8(char32_t ch, std::string& out) {
    if (ch > kMaxCodePoint || isSurrogate(ch)) return false;
    if (ch < 0x80) {
        out.push_back(static_cast<char>(ch));
    } else if (ch < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else if (ch < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
        out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (ch >> 18)));
        out.push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    }
    return true;
}

}  // namespace

bool UTF8ToUTF32(const std::string& utf8, std::u32string& outUtf32) {
    if (utf8.empty()) {
        outUtf32.clear();
        return true;
    }
    std::u32string decoded;
    if (!decodeUTF8(utf8, decoded)) return false;
    outUtf32 = std::move(decoded);
    return true;
}

bool UTF32ToUTF8(const std::u32string& utf32, std::string& outUtf8) {
    std::string encoded;
    encoded.reserve(utf32.size());
    for (char32_t ch : utf32) {
        if (!encodeUTF8(ch, encoded)) return false;
    }
    outUtf8 = std::move(encoded);
    return true;
}

bool UTF8ToUTF16(const std::string& utf8, std::u16string& outUtf16) {
    std::u32string decoded;
    if (!decodeUTF8(utf8, decoded)) return false;
    std::u16string encoded;
    encoded.reserve(decoded.size());
    for (char32_t ch : decoded) {
        if (ch < 0x10000) {
            encoded.push_back(static_cast<char16_t>(ch));
        } else {
            ch -= 0x10000;
            encoded.push_back(static_cast<char16_t>(0xD800 + (ch >> 10)));
            encoded.push_back(static_cast<char16_t>(0xDC00 + (ch & 0x3FF)));
        }
    }
    outUtf16 = std::move(encoded);
    return true;
}

bool UTF16ToUTF8(const std::u16string& utf16, std::string& outUtf8) {
    std::string encoded;
    encoded.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t ch = utf16[i];
        if (ch >= 0xD800 && ch <= 0xDBFF) {
            // A high surrogate must be followed by a low one.
            if (i + 1 >= utf16.size() || utf16[i + 1] < 0xDC00 || utf16[i + 1] > 0xDFFF) return false;
            ch = 0x10000 + ((ch - 0xD800) << 10) + (utf16[++i] - 0xDC00);
        } else if (ch >= 0xDC00 && ch <= 0xDFFF) {
            return false;  // lone low surrogate
        }
        encodeUTF8(ch, encoded);
    }
    outUtf8 = std::move(encoded);
    return true;
}

bool isUnicodeSpace(char32_t ch) {
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0 || ch == 0x1680 ||
           (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F || ch == 0x205F ||
           ch == 0x3000;
}

bool isCJKUnicode(char32_t ch) {
    return (ch >= 0x4E00 && ch <= 0x9FBF) || (ch >= 0x2E80 && ch <= 0x2FDF) || (ch >= 0x2FF0 && ch <= 0x30FF) ||
           (ch >= 0x3100 && ch <= 0x31BF) || (ch >= 0x31C0 && ch <= 0x4DFF) || (ch >= 0xAC00 && ch <= 0xD7AF) ||
           (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0xFE30 && ch <= 0xFE4F) || (ch >= 0x1F004 && ch <= 0x1F682);
}

bool isUnicodeNonBreaking(char32_t ch) { return ch == 0x00A0 || ch == 0x2007 || ch == 0x202F || ch == 0x2060; }

}  // namespace StringUtils

// --- Numbers and time ---

namespace utils {

namespace {

constexpr size_t kAtofBufferSize = 256;
// Seven digits after the point take part: the cut goes 8 characters after it.
constexpr size_t kDigitsCut = 8;
constexpr size_t kLastPointIndex = kAtofBufferSize - 1 - kDigitsCut;  // 247

// True when the digits after the point run into an exponent ("e-05"), which
// cutting the digits would drop, changing the number's magnitude.
bool hasExponentAfter(const char* fraction) {
    while (std::isdigit(static_cast<unsigned char>(*fraction))) ++fraction;
    if (*fraction != 'e' && *fraction != 'E') return false;
    ++fraction;
    if (*fraction == '+' || *fraction == '-') ++fraction;
    return std::isdigit(static_cast<unsigned char>(*fraction)) != 0;
}

}  // namespace

double atof(const char* text) {
    if (!text) return 0.0;
    char buffer[kAtofBufferSize];
    std::strncpy(buffer, text, kAtofBufferSize - 1);
    buffer[kAtofBufferSize - 1] = '\0';
    char* point = std::strchr(buffer, '.');
    if (point && static_cast<size_t>(point - buffer) <= kLastPointIndex && !hasExponentAfter(point + 1)) {
        point[kDigitsCut] = '\0';
    }
    return std::atof(buffer);
}

std::vector<int> parseIntegerList(const std::string& text) {
    std::vector<int> result;
    const char* p = text.c_str();
    for (;;) {
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(p, &end, 10);
        if (end == p) break;
        // An out-of-range number is kept, clamped as strtol returns it.
        if (errno == ERANGE) errno = 0;
        result.push_back(static_cast<int>(value));
        p = end;
    }
    return result;
}

double getTimeInSeconds() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1000000.0;
}

std::int64_t getTimeInMilliseconds() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<std::int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

int nextPowerOfTwo(int x) {
    x = x - 1;
    x = x | (x >> 1);
    x = x | (x >> 2);
    x = x | (x >> 4);
    x = x | (x >> 8);
    x = x | (x >> 16);
    // Unsigned so that inputs above 2^30 wrap instead of overflowing.
    return static_cast<int>(static_cast<unsigned int>(x) + 1u);
}

}  // namespace utils

// --- Language and version ---

LanguageType languageFromCode(const char* code) {
    if (!code) return LanguageType::ENGLISH;
    static const struct {
        const char* code;
        LanguageType language;
    } kCodes[] = {
        {"zh", LanguageType::CHINESE},    {"fr", LanguageType::FRENCH},     {"it", LanguageType::ITALIAN},
        {"de", LanguageType::GERMAN},     {"es", LanguageType::SPANISH},    {"nl", LanguageType::DUTCH},
        {"ru", LanguageType::RUSSIAN},    {"ko", LanguageType::KOREAN},     {"ja", LanguageType::JAPANESE},
        {"hu", LanguageType::HUNGARIAN},  {"pt", LanguageType::PORTUGUESE}, {"ar", LanguageType::ARABIC},
        {"nb", LanguageType::NORWEGIAN},  {"pl", LanguageType::POLISH},     {"tr", LanguageType::TURKISH},
        {"uk", LanguageType::UKRAINIAN},  {"ro", LanguageType::ROMANIAN},   {"bg", LanguageType::BULGARIAN},
        {"be", LanguageType::BELARUSIAN},
    };
    for (const auto& entry : kCodes) {
        if (std::strncmp(code, entry.code, 2) == 0) return entry.language;
    }
    return LanguageType::ENGLISH;
}

const char* mosaicVersion() { return "mosaic-1.0.0"; }

}  // namespace mosaic
