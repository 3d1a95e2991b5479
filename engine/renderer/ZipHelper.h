// Unwrapping of the zlib containers an image file may come in: gzip, and
// TZC (a 16-byte header before a zlib stream; plain, or enciphered with the
// application's key). Every output is capped, so a small hostile file cannot
// make a huge allocation. Safe from any thread; setTzcKey is meant to be
// called once at start-up, before enciphered files are read.
#pragma once

#include <cstdint>
#include <sys/types.h>

namespace mosaic {

class ZipHelper {
public:
    // Largest output of any inflation (and the largest TZC length accepted).
    static constexpr std::int64_t kMaxInflatedBytes = std::int64_t(256) << 20;
    // First output buffer of a gzip inflation; it doubles as needed.
    static constexpr std::int64_t kGzipBufferHint = 256 * 1024;

    // At least 16 bytes starting 43 43 5A, then 21 (plain) or 70 (enciphered).
    static bool hasTzcHeader(const unsigned char* data, ssize_t len);
    // At least 2 bytes starting 1F 8B.
    static bool hasGzipHeader(const unsigned char* data, ssize_t len);

    // Inflates a TZC container into a new malloc'ed buffer at *out and returns
    // its length, or -1 (and *out null, one log line). Enciphered containers
    // are deciphered in a copy: the input is never changed.
    static ssize_t inflateTzc(const unsigned char* data, ssize_t len, unsigned char** out);

    // Inflates a zlib or gzip stream (the header is detected) into a new
    // malloc'ed buffer at *out, starting at hint bytes and doubling up to
    // maxOut. Returns the length, or 0 (and *out null, one log line) for a
    // damaged or cut stream or one that would exceed maxOut.
    static ssize_t inflateToBuffer(const unsigned char* data, ssize_t len, unsigned char** out,
                                   ssize_t hint, ssize_t maxOut = kMaxInflatedBytes);

    // inflateToBuffer with the gzip hint.
    static ssize_t inflateGzip(const unsigned char* data, ssize_t len, unsigned char** out);

    // The 128-bit key of enciphered TZC containers, as four 32-bit parts.
    // Until it is set, enciphered containers are refused.
    static void setTzcKey(std::uint32_t k0, std::uint32_t k1, std::uint32_t k2, std::uint32_t k3);

    // Deciphers len bytes of an enciphered container in place from byte 12 on
    // (the words after the plain part of the header). False when no key is set.
    static bool decipherTzcp(unsigned char* data, ssize_t len);
};

}  // namespace mosaic
