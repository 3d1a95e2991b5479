#include "kit/AnalyticsLog.h"

#include <cstdio>
#include <fstream>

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
    rapidjson::Document document;
    std::string error;
    if (!parseBoundedJson(params, &document, &error)) {
        std::fprintf(stderr, "AnalyticsLog: the parameters of \"%s\" are left out: %s\n", name.c_str(), error.c_str());
        return "{}";
    }
    return document.IsObject() ? compactJson(document) : "{}";
}

}  // namespace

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
    return "{\"channel\":" + jsonQuote(channel) + ",\"name\":" + jsonQuote(name) +
           ",\"params\":" + compactObject(name, params) + ",\"time\":" + jsonQuote(time) + "}";
}

std::string AnalyticsLog::append(const std::string& channel, const std::string& name, const std::string& params,
                                 const std::string& time) {
    std::string text = line(channel, name, params, time);
    write(text);
    return text;
}

void FileAnalyticsLog::write(const std::string& text) {
    std::ofstream out(path(), std::ios::app | std::ios::binary);
    if (!out) {
        std::fprintf(stderr, "FileAnalyticsLog::write error: cannot open %s\n", path().c_str());
        return;
    }
    out << text << '\n';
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
    rapidjson::Document document;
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
