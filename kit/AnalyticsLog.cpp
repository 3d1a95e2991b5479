#include "kit/AnalyticsLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <rapidjson/document.h>

#include "kit/BoundedJson.h"
#include "kit/WholeFile.h"

namespace kit {

namespace {

// The local answers file holds every decision point's answer at once.
constexpr std::size_t kAnswersFileBytes = 1024 * 1024;

// The parameters as compact JSON: an object, or {} for anything else, so
// every line of the file stays one valid JSON object. A push payload's
// parameters come from outside, so they are held to the message limits.
std::string compactObject(const std::string& name, const std::string& params) {
    if (params.empty()) return "{}";
    JsonDocument document;
    std::string error;
    if (!parseBoundedJson(params, &document, &error)) {
        std::fprintf(stderr, "AnalyticsLog: the parameters of \"%s\" are left out: %s\n", name.c_str(), error.c_str());
        return "{}";
    }
    const std::string compact = document.IsObject() ? compactJson(document) : std::string();
    return compact.empty() ? "{}" : compact;
}

// The length of the valid UTF-8 sequence at text[i], or 0 when none starts
// there (a stray continuation byte, an overlong form, a surrogate, a code
// point past U+10FFFF, or a sequence cut short).
size_t validSequenceAt(const std::string& text, size_t i) {
    const auto byte = [&text](size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80;   // the second byte's bounds, which rule out
    unsigned char high = 0xBF;  // overlong forms, surrogates and > U+10FFFF
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    }
    return length;
}

}  // namespace

std::string AnalyticsLog::repairUtf8(const std::string& text) {
    std::string repaired;
    repaired.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t length = validSequenceAt(text, i);
        if (length == 0) {
            repaired += "\xEF\xBF\xBD";  // U+FFFD for the one bad byte
            ++i;
        } else {
            repaired.append(text, i, length);
            i += length;
        }
    }
    return repaired;
}

std::string AnalyticsLog::jsonQuote(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

std::string AnalyticsLog::line(const std::string& channel, const std::string& name, const std::string& params,
                               const std::string& time) {
    const std::string cleanName = repairUtf8(name);
    return "{\"channel\":" + jsonQuote(repairUtf8(channel)) + ",\"name\":" + jsonQuote(cleanName) +
           ",\"params\":" + compactObject(cleanName, repairUtf8(params)) + ",\"time\":" + jsonQuote(repairUtf8(time)) +
           "}";
}

std::string AnalyticsLog::append(const std::string& channel, const std::string& name, const std::string& params,
                                 const std::string& time) {
    std::string text = line(channel, name, params, time);
    write(text);
    return text;
}

void FileAnalyticsLog::write(const std::string& text) {
    int error = 0;
    if (appendWhole(text + "\n", &error)) {
        _failing = false;
        return;
    }
    if (!_failing) {
        std::fprintf(stderr, "FileAnalyticsLog::write error: cannot append to %s (%s); events are dropped until it "
                     "works again\n", path().c_str(), std::strerror(error));
    }
    _failing = true;
}

bool FileAnalyticsLog::appendWhole(const std::string& line, int* error) {
    const int fd = ::open(path().c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    // Where the line starts: the only writer appends, so a part of the line
    // that got in can be cut off again from here.
    struct stat before {};
    if (::fstat(fd, &before) != 0) {
        *error = errno;
        ::close(fd);
        return false;
    }
    // A last line without its line break (a crash of an older version,
    // another program) is ended first, or the new line would run into it.
    char last = '\n';
    const std::string text =
        before.st_size > 0 && ::pread(fd, &last, 1, before.st_size - 1) == 1 && last != '\n' ? "\n" + line : line;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            *error = written < 0 ? errno : ENOSPC;
            if (done > 0 && ::ftruncate(fd, before.st_size) != 0) {
                std::fprintf(stderr, "FileAnalyticsLog::write error: cannot cut a torn line off %s: %s\n",
                             path().c_str(), std::strerror(errno));
            }
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(written);
    }
    if (::close(fd) != 0) {
        *error = errno;
        return false;
    }
    return true;
}

std::string FileAnalyticsLog::engagementAnswer(const std::string& decisionPoint) {
    const std::string path = _folder + "/engagements.json";
    std::string all;
    switch (readWholeFile(path, kAnswersFileBytes, all)) {
        case WholeFileRead::Ok:
            break;
        case WholeFileRead::OpenFailed:
            return "";
        case WholeFileRead::TooLarge:
            std::fprintf(stderr,
                         "FileAnalyticsLog::engagementAnswer error: engagements.json is larger than %zu bytes\n",
                         kAnswersFileBytes);
            return "";
        default:
            std::fprintf(stderr, "FileAnalyticsLog::engagementAnswer error: engagements.json cannot be read\n");
            return "";
    }
    JsonDocument document;
    std::string error;
    if (!parseBoundedJson(all, &document, &error, JsonLimits{kAnswersFileBytes, JsonLimits::kMessageDepth})) {
        std::fprintf(stderr, "FileAnalyticsLog::engagementAnswer error: engagements.json is refused: %s\n",
                     error.c_str());
        return "";
    }
    if (!document.IsObject()) {
        std::fprintf(stderr, "FileAnalyticsLog::engagementAnswer error: engagements.json is not a JSON object\n");
        return "";
    }
    auto found = document.FindMember(decisionPoint.c_str());
    if (found == document.MemberEnd() || !found->value.IsObject()) return "";
    return compactJson(found->value);
}

std::string RecordingAnalyticsLog::engagementAnswer(const std::string& decisionPoint) {
    auto found = answers.find(decisionPoint);
    return found == answers.end() ? std::string() : found->second;
}

}  // namespace kit
