#include "kit/AnalyticsLog.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace kit {

namespace {

// The parameters as compact JSON: an object, or {} for anything else, so
// every line of the file stays one valid JSON object.
std::string compactObject(const std::string& params) {
    if (params.empty()) return "{}";
    rapidjson::Document document;
    document.Parse(params.c_str(), params.size());
    if (document.HasParseError() || !document.IsObject()) return "{}";
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    return buffer.GetString();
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
           ",\"params\":" + compactObject(params) + ",\"time\":" + jsonQuote(time) + "}";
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
    std::ifstream in(_folder + "/engagements.json", std::ios::binary);
    if (!in) return "";
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    rapidjson::Document document;
    document.Parse(all.c_str(), all.size());
    if (document.HasParseError() || !document.IsObject()) {
        std::fprintf(stderr, "FileAnalyticsLog::engagementAnswer error: engagements.json is not a JSON object\n");
        return "";
    }
    auto found = document.FindMember(decisionPoint.c_str());
    if (found == document.MemberEnd() || !found->value.IsObject()) return "";
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    found->value.Accept(writer);
    return buffer.GetString();
}

std::string RecordingAnalyticsLog::engagementAnswer(const std::string& decisionPoint) {
    auto found = answers.find(decisionPoint);
    return found == answers.end() ? std::string() : found->second;
}

}  // namespace kit
