// Base64 decoding with a table built per call (no shared state to race on).
#include "core/Base64Utils.h"

#include <cstdio>
#include <cstdlib>

namespace mosaic {

namespace {

// Cannot be mistaken for a decoded character, whose value is at most 63.
constexpr unsigned char kNotInAlphabet = 0xFF;

void buildDecodeTable(unsigned char table[256]) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 256; ++i) {
        table[i] = kNotInAlphabet;
    }
    // Stops at 64 to leave out the literal's closing zero byte, which must stay outside the
    // alphabet. 'A' becomes 0 and '/' becomes 63.
    for (int i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<unsigned char>(i);
    }
}

}  // namespace

int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char* out,
                 unsigned int* outLength) {
    *outLength = 0;
    if (inLength == 0) {
        return 0;
    }
    unsigned char table[256];
    buildDecodeTable(table);

    unsigned int written = 0;
    unsigned int group = 0;  // bits of the current group, 6 per character
    int count = 0;           // characters in the current group
    bool sawPadding = false;
    for (unsigned int i = 0; i < inLength; ++i) {
        if (in[i] == '=') {
            sawPadding = true;
            // Whatever follows the first '=' is ignored, even if it is more base64 text.
            break;
        }
        const unsigned char value = table[in[i]];
        if (value == kNotInAlphabet) {
            continue;
        }
        group = (group << 6) | value;
        // Four characters make 24 bits, written high byte first. "TWFu" has the values 19, 22, 5
        // and 46, which join to 0x4D616E, the bytes of "Man".
        if (++count == 4) {
            out[written++] = static_cast<unsigned char>(group >> 16);
            out[written++] = static_cast<unsigned char>(group >> 8);
            out[written++] = static_cast<unsigned char>(group);
            group = 0;
            count = 0;
        }
    }
    // Only padding flushes a partial group: "TWFuTQ" gives three bytes, "TWFuTQ==" gives four.
    if (sawPadding) {
        if (count == 1) {
            std::fputs("base64Decode: encoding incomplete: at least 2 bits missing", stderr);
            *outLength = written;
            return 1;
        }
        // Two characters hold 12 bits, of which the low 4 are filler. "TQ==" joins to 1232, and
        // 1232 >> 4 is 77, 'M'.
        if (count == 2) {
            out[written++] = static_cast<unsigned char>(group >> 4);
        } else if (count == 3) {
            // Three characters hold 18 bits with 2 of filler. "TWE=" joins to 79236; shifting by
            // 10 gives 77, 'M', and by 2 gives a low byte of 97, 'a'.
            out[written++] = static_cast<unsigned char>(group >> 10);
            out[written++] = static_cast<unsigned char>(group >> 2);
        }
    }
    *outLength = written;
    return 0;
}

namespace Base64Utils {

int decode(const unsigned char* in, unsigned int inLength, unsigned char** out) {
    // The division comes first and rounds down, so "TQ=" gets 0 * 3 + 1 = 1 byte, just what it
    // decodes to. The extra byte also keeps malloc from being asked for zero bytes on empty input.
    const size_t capacity = static_cast<size_t>(inLength) / 4 * 3 + 1;
    *out = static_cast<unsigned char*>(std::malloc(capacity));
    if (!*out) {
        return 0;
    }
    unsigned int length = 0;
    // Bytes decoded before the error are thrown away with the buffer, so a caller gets the whole
    // result or none.
    if (base64Decode(in, inLength, *out, &length) != 0) {
        std::fputs("Base64Utils: error decoding", stdout);
        std::free(*out);
        *out = nullptr;
        return 0;
    }
    return static_cast<int>(length);
}

}  // namespace Base64Utils

}  // namespace mosaic
