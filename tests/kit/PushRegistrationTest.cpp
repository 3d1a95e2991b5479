// The push service's stand-in: a random device token made once and read
// back on later runs, a damaged or unreadable file replaced by a new token
// with one log line, and the token itself never in a log.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "kit/PushRegistration.h"
#include "kit/TemporaryFolders.h"
#include "support/FileTestSupport.h"

namespace {

// "<" eight groups of eight lower-case hex digits ">".
bool isDescription(const std::string& token) {
    // 73 characters: the "<", then eight groups of eight digits, each followed by one more
    // character, a space or the closing ">".
    if (token.size() != 1 + 8 * 9 || token.front() != '<' || token.back() != '>') return false;
    for (size_t i = 1; i + 1 < token.size(); ++i) {
        const char c = token[i];
        // With "<" at index 0, the digits of the first group are 1 to 8 and its separator is 9, so
        // separators fall on the multiples of nine. The loop ends at index 71, which keeps the ">"
        // at 72, also a multiple of nine, from being taken for a missing space.
        const bool separator = i % 9 == 0;
        if (separator ? c != ' ' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// The 64 digits alone, as the file keeps them and the helper trims them.
std::string digitsOf(std::string token) {
    std::string digits;
    for (char c : token) {
        if (c != '<' && c != '>' && c != ' ') digits += c;
    }
    return digits;
}

TEST(PushRegistration, DescriptionGroupsFourBytesInLowerCaseHex) {
    unsigned char bytes[kit::PushRegistration::kTokenBytes];
    // Gives 7, 15, 23 and so on up to 255 for the 32nd byte. The first, "07", shows that a small
    // byte keeps its leading zero, and the last that high bytes are not printed as negative
    // numbers.
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(i * 8 + 7);
    EXPECT_EQ(kit::PushRegistration::describe(bytes, sizeof bytes),
              "<070f171f 272f373f 474f575f 676f777f 878f979f a7afb7bf c7cfd7df e7eff7ff>");
    EXPECT_TRUE(isDescription(kit::FixedPushRegistration().deviceToken()));
}

TEST(PushRegistration, FirstRunMakesARandomTokenThatLaterRunsReadBack) {
    kit::TemporaryFolders folders;
    const std::string folder = folders.documents() + "user";  // made on demand
    std::string first;
    testing::internal::CaptureStderr();
    {
        // The scope ends this registration before the next run is played, so nextRun can know the
        // token only from the file.
        kit::FilePushRegistration registration(folder);
        first = registration.deviceToken();
        EXPECT_EQ(registration.deviceToken(), first) << "the same for the whole run";
        // The file holds the bare digits and one newline, 65 bytes, without the brackets and
        // spaces of the description.
        EXPECT_EQ(testsupport::readFile(registration.path()), digitsOf(first) + "\n");
        struct stat info {};
        ASSERT_EQ(stat(registration.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << "only the owner reads it";
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a first run is nothing to report";
    EXPECT_TRUE(isDescription(first)) << first;

    kit::FilePushRegistration nextRun(folder);
    EXPECT_EQ(nextRun.deviceToken(), first);

    // A second set of folders holds no token file yet, so this registration has to draw a token
    // instead of reading one.
    kit::TemporaryFolders otherInstall;
    kit::FilePushRegistration other(otherInstall.documents());
    EXPECT_NE(other.deviceToken(), first) << "every installation draws its own";
}

TEST(PushRegistration, DamagedFileGivesANewTokenWithALogLineThatNeverHoldsAToken) {
    const std::string digits(64, 'a');
    // Each entry breaks the one accepted form, 64 lower-case hex digits and a newline. "binary" is
    // 3 + 62 = 65 bytes, exactly the right size, so only its content gives it away; its explicit
    // length of 3 keeps the leading zero byte from ending the string.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"short", digits.substr(1) + "\n"},
        {"long", digits + "a\n"},
        {"upper case", std::string(64, 'A') + "\n"},
        {"not hex", std::string(63, 'a') + "g\n"},
        {"two newlines", digits + "\n\n"},
        {"spaces", "<" + digits.substr(0, 8) + " " + digits.substr(8) + ">"},
        {"binary", std::string("\0\x01\xff", 3) + std::string(62, 'a')},
        {"large", std::string(4096, 'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kit::TemporaryFolders folders;
        // Built before the damaged file exists, because it supplies the path. The case therefore
        // relies on the file being read in deviceToken() and not in the constructor, which also
        // puts the log line inside the capture.
        kit::FilePushRegistration registration(folders.documents());
        kit::makeFolders(folders.documents());
        testsupport::writeFile(registration.path(), c.bytes);
        testing::internal::CaptureStderr();
        const std::string token = registration.deviceToken();
        const std::string logged = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(isDescription(token)) << token;
        EXPECT_NE(logged.find("FilePushRegistration::deviceToken error"), std::string::npos) << logged;
        // The first eight digits stand together both in the file's form and in the bracketed
        // description, so one search finds a token logged either way.
        EXPECT_EQ(logged.find(digitsOf(token).substr(0, 8)), std::string::npos) << "no token in the log";
        EXPECT_EQ(testsupport::readFile(registration.path()), digitsOf(token) + "\n") << "the new one is kept";
        // A fresh object has to accept the replacement file, so the damage is mended for later
        // runs and not only for this one.
        EXPECT_EQ(kit::FilePushRegistration(folders.documents()).deviceToken(), token);
    }
}

TEST(PushRegistration, TokenThatCannotBeKeptStillServesTheRun) {
    kit::TemporaryFolders folders;
    kit::FilePushRegistration registration(folders.documents());
    // A folder where the file belongs: neither readable as a token nor
    // replaceable by one.
    ASSERT_TRUE(kit::makeFolders(registration.path()));
    testing::internal::CaptureStderr();
    const std::string token = registration.deviceToken();
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(isDescription(token)) << token;
    EXPECT_NE(logged.find("cannot be kept"), std::string::npos) << logged;
    EXPECT_EQ(logged.find(digitsOf(token).substr(0, 8)), std::string::npos) << "no token in the log";
    // No file could be written, so the same answer twice must come from the object's own memory;
    // drawing again would give another token.
    EXPECT_EQ(registration.deviceToken(), token);
}

}  // namespace
