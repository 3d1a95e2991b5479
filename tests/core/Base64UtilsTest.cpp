// Base64 decoding: the alphabet, padding, skipped bytes and the one failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Base64Utils.h"

namespace {

struct DecodeCase {
    const char* input;
    const char* expected;  // null: decoding fails
};

const DecodeCase kCases[] = {
    {"TWFu", "Man"},
    {"TWE=", "Ma"},
    {"TQ==", "M"},
    {"TWE", ""},               // no "=": the incomplete group is dropped
    {"TWFuTWE", "Man"},
    {"TQ=", "M"},              // padding cut short still ends the data
    {"TW\nFu", "Man"},         // line breaks and blanks are skipped
    {" T W F u ", "Man"},
    {"TWFu=TWFu", "Man"},      // everything after "=" is ignored
    {"", ""},
    {"T===", nullptr},         // one character of a group: bits missing
    {"TWFuT=", nullptr},
    {"SGVsbG8sIHdvcmxkIQ==", "Hello, world!"},
    {"+/+/", "\xfb\xff\xbf"},
};

TEST(Base64Utils, DecodesEachCase) {
    for (const DecodeCase& c : kCases) {
        const unsigned int length = static_cast<unsigned int>(std::strlen(c.input));
        unsigned char* out = reinterpret_cast<unsigned char*>(0x1);
        testing::internal::CaptureStdout();
        const int decoded =
            mosaic::Base64Utils::decode(reinterpret_cast<const unsigned char*>(c.input), length, &out);
        const std::string printed = testing::internal::GetCapturedStdout();
        if (!c.expected) {
            EXPECT_EQ(out, nullptr) << c.input;
            EXPECT_EQ(decoded, 0) << c.input;
            EXPECT_EQ(printed, "Base64Utils: error decoding") << c.input;
            continue;
        }
        ASSERT_NE(out, nullptr) << c.input;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(decoded)),
                  c.expected)
            << c.input;
        EXPECT_EQ(printed, "");
        std::free(out);
    }
}

TEST(Base64Utils, RawDecoderReportsTheMissingBitsOnStandardError) {
    unsigned char out[8];
    unsigned int length = 99;
    testing::internal::CaptureStderr();
    const int result = mosaic::base64Decode(reinterpret_cast<const unsigned char*>("TWFuT="), 6, out,
                                            &length);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "base64Decode: encoding incomplete: at least 2 bits missing");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(length, 3u);  // the complete group before it
}

TEST(Base64Utils, OutputFitsTheDocumentedBufferForEveryShortInput) {
    // Every text of up to 7 characters over a few alphabet letters, "=" and a
    // blank: the decoder never writes past inLength / 4 * 3 + 1 bytes.
    const char symbols[] = {'Q', 'w', '=', ' '};
    testing::internal::CaptureStderr();  // the failures' messages
    for (int length = 0; length <= 7; ++length) {
        int combinations = 1;
        for (int i = 0; i < length; ++i) combinations *= 4;
        for (int n = 0; n < combinations; ++n) {
            char text[8] = {};
            for (int i = 0, rest = n; i < length; ++i, rest /= 4) text[i] = symbols[rest % 4];
            const size_t capacity = static_cast<size_t>(length) / 4 * 3 + 1;
            unsigned char out[16];
            std::memset(out, 0xAA, sizeof out);
            unsigned int written = 0;
            mosaic::base64Decode(reinterpret_cast<const unsigned char*>(text),
                                 static_cast<unsigned int>(length), out, &written);
            EXPECT_LE(written, capacity) << text;
            for (size_t i = capacity; i < sizeof out; ++i) {
                ASSERT_EQ(out[i], 0xAA) << "wrote past the buffer for \"" << text << "\"";
            }
        }
    }
    testing::internal::GetCapturedStderr();
}

}  // namespace
