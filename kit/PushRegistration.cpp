/*
 * Supplies a device token that stays the same from run to run. deviceToken answers from memory,
 * then from the stored file, and only then from new random bytes, which it tries to store as plain
 * hex. Stored and new bytes fill the same buffer and go through describe, so the caller sees one
 * format. File trouble is logged and survived; only a lack of random bytes gives an empty result.
 */
#include "kit/PushRegistration.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kit/AtomicFile.h"
#include "kit/Folders.h"
#include "kit/WholeFile.h"

namespace kit {

namespace {

constexpr size_t kHexDigits = 2 * PushRegistration::kTokenBytes;
// Anything larger than a token and its newline is not one.
constexpr std::uint64_t kMaxFileSize = 256;

// Fills the bytes from the kernel's random source: getrandom, or
// /dev/urandom where the call is missing.
bool randomBytes(unsigned char* bytes, size_t size) {
    // The count carries over between the two sources: if getrandom stops after 10 of 32 bytes, the
    // device below supplies the other 22. An interrupted call is retried; any other failure moves
    // on.
    size_t filled = 0;
    while (filled < size) {
        const ssize_t got = getrandom(bytes + filled, size - filled, 0);
        if (got > 0) {
            filled += static_cast<size_t>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    if (filled == size) return true;
    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    while (filled < size) {
        const ssize_t got = read(fd, bytes + filled, size - filled);
        if (got > 0) {
            filled += static_cast<size_t>(got);
        } else if (!(got < 0 && errno == EINTR)) {
            break;
        }
    }
    close(fd);
    return filled == size;
}

void appendHex(unsigned char byte, std::string& text) {
    static const char kDigits[] = "0123456789abcdef";
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0f];
}

// Takes lower case only, as appendHex writes it; 'A' gives -1, and parseStored then refuses the
// whole text.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The bytes of a stored token: exactly 64 lower-case hex digits, an
// optional newline after them.
bool parseStored(std::string text, unsigned char* bytes) {
    if (text.size() == kHexDigits + 1 && text.back() == '\n') text.pop_back();
    if (text.size() != kHexDigits) return false;
    for (size_t i = 0; i < PushRegistration::kTokenBytes; ++i) {
        const int high = hexValue(text[2 * i]);
        const int low = hexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        // The first digit is the high half: "4f" gives 4 * 16 + 15 = 79.
        bytes[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return true;
}

}  // namespace

std::string PushRegistration::describe(const unsigned char* bytes, size_t size) {
    std::string text = "<";
    for (size_t i = 0; i < size; ++i) {
        // For 32 bytes, a space goes before bytes 4, 8 and so on up to 28, which makes eight
        // groups with no space at either end.
        if (i > 0 && i % 4 == 0) text += ' ';
        appendHex(bytes[i], text);
    }
    return text + ">";
}

std::string FilePushRegistration::deviceToken() {
    if (!_token.empty()) return _token;
    unsigned char bytes[kTokenBytes];

    std::string stored;
    const WholeFileRead read = readWholeFile(path(), kMaxFileSize, stored);
    // Saved at once, since later library calls may change errno before the missing-file test
    // below.
    const int readError = errno;
    if (read == WholeFileRead::Ok && parseStored(stored, bytes)) {
        _token = describe(bytes, kTokenBytes);
        return _token;
    }
    // A missing file is the first run; anything else is worth a line.
    if (!(read == WholeFileRead::OpenFailed && readError == ENOENT)) {
        std::fprintf(stderr,
                     "FilePushRegistration::deviceToken error: %s is damaged or unreadable; a new token is made\n",
                     path().c_str());
    }

    if (!randomBytes(bytes, kTokenBytes)) {
        std::fprintf(stderr, "FilePushRegistration::deviceToken error: no random source; no token\n");
        // _token stays empty, so the next call tries the file and the random source again.
        return "";
    }
    std::string text;
    for (unsigned char byte : bytes) appendHex(byte, text);
    text += '\n';
    // Only the owner may read it: the token names this installation.
    if (!makeFolders(_folder) || !writeFileAtomically(path(), text.data(), text.size(), 0600)) {
        std::fprintf(stderr,
                     "FilePushRegistration::deviceToken error: the token cannot be kept in %s; it serves this run "
                     "only\n",
                     _folder.c_str());
    }
    // Set even when the write failed, so later calls on this object return this token instead of
    // making another.
    _token = describe(bytes, kTokenBytes);
    return _token;
}

}  // namespace kit
