// gzip and TZC inflation through zlib, and the TZC key stream.
#include "renderer/ZipHelper.h"

#include "core/Log.h"
#include "core/MallocBuffer.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace mosaic {

namespace {

constexpr int kTzcHeaderSize = 16;
constexpr unsigned char kTzcPlain = 0x21;
constexpr unsigned char kTzcEnciphered = 0x70;

std::uint32_t readBigEndian16(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 8) | p[1];
}

std::uint32_t readBigEndian32(const unsigned char* p) {
    // The casts come before the shifts because a byte of 0x80 or more, promoted to int and shifted
    // left by 24, would not fit a signed int. Bytes 00 01 00 00 give 65536.
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// --- Key stream of enciphered containers ---

constexpr int kKeyStreamWords = 1024;
// The first words of a container are all deciphered; after them only every
// 64th, which is enough to make the stream useless without the key.
constexpr int kFullyCipheredWords = 512;
constexpr int kCipheredWordDistance = 64;

// One stream serves the whole process, and mutex guards every other field. hasKey, not the
// contents of key, says whether a key was set; built says whether words matches the current key.
struct KeyStream {
    std::mutex mutex;
    bool hasKey = false;
    bool built = false;
    std::uint32_t key[4] = {0, 0, 0, 0};
    std::uint32_t words[kKeyStreamWords] = {};
};

KeyStream& keyStream() {
    static KeyStream stream;
    return stream;
}

// XXTEA (corrected block TEA) encryption of n words in place.
void encipherBlock(std::uint32_t* v, int n, const std::uint32_t key[4]) {
    constexpr std::uint32_t kDelta = 0x9E3779B9;
    // n must be at least 2: zero would divide by zero, and one word has no neighbour to mix with.
    // For the 1024-word key stream 52 / n is 0, so it gets 6 rounds.
    unsigned rounds = 6 + 52 / n;
    std::uint32_t sum = 0;
    std::uint32_t z = v[n - 1];
    std::uint32_t y;
    // Captures by reference, so each call sees the current y, z and sum: y is the next word, z the
    // previous one as already changed in this pass.
    auto mix = [&](unsigned p, unsigned e) {
        return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
    };
    do {
        sum += kDelta;
        const unsigned e = (sum >> 2) & 3;
        unsigned p = 0;
        for (; p < unsigned(n - 1); ++p) {
            y = v[p + 1];
            z = v[p] += mix(p, e);
        }
        // The block is circular: the last word takes v[0] as its next one, and p, left at n - 1 by
        // the loop, picks its key part.
        y = v[0];
        z = v[n - 1] += mix(p, e);
    } while (--rounds);
}

}  // namespace

// The length test comes first and covers all 16 bytes, so inflateTzc can read its header fields
// without further range checks.
bool ZipHelper::hasTzcHeader(const unsigned char* data, ssize_t len) {
    return data && len >= kTzcHeaderSize && data[0] == 0x43 && data[1] == 0x43 && data[2] == 0x5A &&
           (data[3] == kTzcPlain || data[3] == kTzcEnciphered);
}

bool ZipHelper::hasGzipHeader(const unsigned char* data, ssize_t len) {
    return data && len >= 2 && data[0] == 0x1F && data[1] == 0x8B;
}

void ZipHelper::setTzcKey(std::uint32_t k0, std::uint32_t k1, std::uint32_t k2, std::uint32_t k3) {
    KeyStream& stream = keyStream();
    std::lock_guard<std::mutex> lock(stream.mutex);
    const std::uint32_t key[4] = {k0, k1, k2, k3};
    // Setting the same key again keeps the words already built; a different key only marks them
    // stale, and the next decipherTzcp rebuilds them.
    if (stream.hasKey && std::equal(key, key + 4, stream.key)) {
        return;
    }
    std::copy(key, key + 4, stream.key);
    stream.hasKey = true;
    stream.built = false;
}

bool ZipHelper::decipherTzcp(unsigned char* data, ssize_t len) {
    KeyStream& stream = keyStream();
    // Held until the last word is deciphered, since another thread could otherwise change the key
    // and rebuild the words halfway through.
    std::lock_guard<std::mutex> lock(stream.mutex);
    if (!stream.hasKey) {
        return false;
    }
    if (!stream.built) {
        // The key stream is a block of zeros enciphered in place, so a rebuild must clear the
        // words of the previous key first.
        std::fill(stream.words, stream.words + kKeyStreamWords, 0u);
        encipherBlock(stream.words, kKeyStreamWords, stream.key);
        stream.built = true;
    }
    if (!data || len < 12) {
        return true;
    }
    unsigned char* words = data + 12;
    // Only whole words are deciphered: with len 30, (30 - 12) / 4 is 4 words and the last 2 bytes
    // stay as they are.
    const std::int64_t count = (len - 12) / 4;
    int position = 0;
    auto decipherWord = [&](std::int64_t i) {
        std::uint32_t word;
        // memcpy because the data need not be aligned for 32-bit access. XOR is its own inverse,
        // so a second pass over the same bytes would encipher them again.
        std::memcpy(&word, words + i * 4, 4);
        word ^= stream.words[position];
        std::memcpy(words + i * 4, &word, 4);
        // Advances per deciphered word, not per word of data: word 512 uses key word 512, but word
        // 576 uses 513. Word 33280 is the first to wrap back to key word 0.
        position = (position + 1) % kKeyStreamWords;
    };
    std::int64_t i = 0;
    for (; i < count && i < kFullyCipheredWords; ++i) {
        decipherWord(i);
    }
    for (; i < count; i += kCipheredWordDistance) {
        decipherWord(i);
    }
    return true;
}

ssize_t ZipHelper::inflateTzc(const unsigned char* data, ssize_t len, unsigned char** out) {
    *out = nullptr;
    if (!hasTzcHeader(data, len)) {
        log("ZipHelper::inflateTzc: not a TZC container");
        return -1;
    }
    const bool enciphered = data[3] == kTzcEnciphered;
    const std::uint32_t compression = data[4] | (data[5] << 8);
    const std::uint32_t version = readBigEndian16(data + 6);
    if (compression != 0 || (enciphered ? version != 0 : version > 2)) {
        log("ZipHelper::inflateTzc: unsupported container (version %u, compression %u)", version, compression);
        return -1;
    }
    MallocBuffer deciphered;
    if (enciphered) {
        deciphered = allocateBuffer(std::uint64_t(len));
        if (!deciphered) {
            log("ZipHelper::inflateTzc: out of memory for %zd bytes", len);
            return -1;
        }
        std::memcpy(deciphered.get(), data, size_t(len));
        if (!decipherTzcp(deciphered.get(), len)) {
            log("ZipHelper::inflateTzc: enciphered container but no key was set");
            return -1;
        }
        data = deciphered.get();
    }
    // Read only after deciphering, because these four bytes are the first enciphered word. A wrong
    // key is not noticed by decipherTzcp; it shows up here as an unusable length or below as a
    // damaged stream.
    const std::uint32_t expected = readBigEndian32(data + 12);
    if (expected == 0 || expected > kMaxInflatedBytes) {
        log("ZipHelper::inflateTzc: unusable length %u", expected);
        return -1;
    }
    MallocBuffer buffer = allocateBuffer(expected);
    if (!buffer) {
        log("ZipHelper::inflateTzc: out of memory for %u bytes", expected);
        return -1;
    }
    // Goes in as the room in the buffer and comes back as the bytes written; a stream longer than
    // expected makes uncompress fail instead of overrunning.
    uLongf produced = expected;
    const int status = uncompress(buffer.get(), &produced, data + kTzcHeaderSize, uLong(len - kTzcHeaderSize));
    // A stream shorter than the header says would leave bytes unset.
    if (status != Z_OK || produced != expected) {
        log("ZipHelper::inflateTzc: zlib stream is damaged or does not match its length (%d)", status);
        return -1;
    }
    *out = buffer.release();
    return ssize_t(expected);
}

ssize_t ZipHelper::inflateToBuffer(const unsigned char* data, ssize_t len, unsigned char** out, ssize_t hint,
                                   ssize_t maxOut) {
    *out = nullptr;
    // A hint of zero must be refused, as doubling a capacity of 0 would never grow it. The input
    // length has to fit zlib's 32-bit avail_in.
    if (!data || len <= 0 || std::uint64_t(len) > UINT_MAX || hint <= 0 || maxOut <= 0) {
        log("ZipHelper::inflateToBuffer: no usable input");
        return 0;
    }
    maxOut = std::min<ssize_t>(maxOut, UINT_MAX);  // zlib counts output space in 32 bits
    z_stream stream{};
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = uInt(len);
    // 15 is the largest window, and adding 32 makes zlib detect a zlib or gzip header by itself.
    if (inflateInit2(&stream, 15 + 32) != Z_OK) {
        log("ZipHelper::inflateToBuffer: zlib cannot start");
        return 0;
    }
    std::size_t capacity = std::size_t(std::min(hint, maxOut));
    MallocBuffer buffer = allocateBuffer(capacity);
    const char* failure = buffer ? nullptr : "out of memory";
    while (!failure) {
        // Recomputed on each pass, because growing may have moved the buffer; total_out is how
        // much of it is already filled.
        stream.next_out = buffer.get() + stream.total_out;
        stream.avail_out = uInt(capacity - stream.total_out);
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            break;
        }
        if (status == Z_NEED_DICT || status == Z_DATA_ERROR) {
            failure = "damaged stream";
        } else if (status == Z_MEM_ERROR) {
            failure = "out of memory";
        } else if (stream.avail_out == 0) {
            if (capacity >= std::size_t(maxOut)) {
                failure = "inflated data exceeds the limit";
                break;
            }
            // Doubling keeps the number of copies small.
            const std::size_t grown = std::min(capacity * 2, std::size_t(maxOut));
            unsigned char* bigger = static_cast<unsigned char*>(std::realloc(buffer.get(), grown));
            if (!bigger) {
                failure = "out of memory";
            } else {
                // realloc has already disposed of the old block, so buffer must let go of it
                // without freeing it. When realloc fails, the old block is still valid and stays
                // with buffer.
                buffer.release();
                buffer.reset(bigger);
                capacity = grown;
            }
        } else if (stream.avail_in == 0) {
            failure = "stream ends early";
        }
    }
    const ssize_t produced = ssize_t(stream.total_out);
    // Failures inside the loop leave through here as well, so zlib's state is freed on every path
    // after a successful inflateInit2.
    inflateEnd(&stream);
    if (failure) {
        log("ZipHelper::inflateToBuffer: %s", failure);
        return 0;
    }
    *out = buffer.release();
    // A valid stream of no bytes also returns 0, but with *out set; only a null *out tells a
    // failure apart.
    return produced;
}

ssize_t ZipHelper::inflateGzip(const unsigned char* data, ssize_t len, unsigned char** out) {
    // The header is not checked here, so a zlib stream is accepted too, and the default maxOut
    // applies.
    return inflateToBuffer(data, len, out, kGzipBufferHint);
}

}  // namespace mosaic
