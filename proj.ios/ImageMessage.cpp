// An image message read from an engagement answer, and its picture fetched.
#include "proj.ios/ImageMessage.h"

#include "core/Log.h"
#include "kit/PathNames.h"
#include "kit/WholeFile.h"
#include "renderer/Image.h"

namespace {

// A picture file larger than this is refused before it is decoded.
constexpr std::uint64_t kMaxPictureBytes = 8u << 20;

// The member's text; `fallback` when it is missing, and also (with a log
// line) when it is not text.
std::string textMember(const kit::JsonValue& object, const char* key, const char* fallback = "") {
    auto found = object.FindMember(key);
    if (found == object.MemberEnd()) return fallback;
    if (!found->value.IsString()) {
        mosaic::log("ImageMessage::fromAnswer error: \"%s\" is not text; left out", key);
        return fallback;
    }
    return found->value.GetString();
}

}  // namespace

bool ImageMessage::fromAnswer(const kit::JsonValue& message, const std::string& pictureFolder, ImageMessage* out) {
    *out = ImageMessage();
    if (!message.IsObject()) {
        mosaic::log("ImageMessage::fromAnswer error: the image message is not a JSON object; not shown");
        return false;
    }
    const std::string picture = textMember(message, "image");
    if (!picture.empty()) {
        // The name comes from outside: it may name a file beside the
        // answers and nothing else.
        if (!kit::isPlainFileName(picture) || pictureFolder.empty()) {
            mosaic::log("ImageMessage::fromAnswer error: the picture \"%s\" is not a plain file name; not shown",
                        picture.c_str());
            return false;
        }
        out->picturePath = kit::withTrailingSlash(pictureFolder) + picture;
    }
    out->text = textMember(message, "text");

    std::vector<Button> buttons;
    auto list = message.FindMember("buttons");
    if (list != message.MemberEnd()) {
        if (!list->value.IsArray()) {
            mosaic::log("ImageMessage::fromAnswer error: \"buttons\" is not a list; left out");
        } else {
            for (const kit::JsonValue& button : list->value.GetArray()) {
                if (!button.IsObject() || !button.HasMember("action")) {
                    mosaic::log("ImageMessage::fromAnswer error: a button without an action; left out");
                    continue;
                }
                buttons.push_back({textMember(button, "name"), textMember(button, "action"), textMember(button, "value")});
            }
        }
    }
    if (message.HasMember("action")) {
        buttons.push_back({textMember(message, "name", kOwnActionCaption), textMember(message, "action"),
                           textMember(message, "value")});
    }
    if (buttons.size() > kMaxButtons) {
        mosaic::log("ImageMessage::fromAnswer error: %zu buttons; the first %zu are shown", buttons.size(), kMaxButtons);
        buttons.resize(kMaxButtons);
    }
    out->buttons = std::move(buttons);
    if (out->picturePath.empty() && out->text.empty() && out->buttons.empty()) {
        mosaic::log("ImageMessage::fromAnswer error: the image message has nothing to show; not shown");
        return false;
    }
    return true;
}

bool ImageMessage::fetchResources() {
    if (picturePath.empty()) return true;
    std::string bytes;
    const kit::WholeFileRead read = kit::readWholeFile(picturePath, kMaxPictureBytes, bytes);
    auto* image = new mosaic::Image();
    picture.reset(image, [](mosaic::Image* held) { held->release(); });
    const bool decoded = read == kit::WholeFileRead::Ok &&
                         image->loadFromData(reinterpret_cast<const unsigned char*>(bytes.data()),
                                             static_cast<ssize_t>(bytes.size())) &&
                         !image->isCompressed();
    if (!decoded) {
        picture.reset();
        mosaic::log("ImageMessage::fetchResources error: the picture %s is missing or damaged; the message is not shown",
                    picturePath.c_str());
        return false;
    }
    return true;
}
