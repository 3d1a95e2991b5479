#include "game/JsonText.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

std::string jsonEscape(const std::string& text) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    // The writer wraps the value in quotes; the templates supply their own.
    const std::string quoted(buffer.GetString(), buffer.GetSize());
    return quoted.size() >= 2 ? quoted.substr(1, quoted.size() - 2) : std::string();
}
