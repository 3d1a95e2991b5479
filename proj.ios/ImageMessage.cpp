// An image message read from an engagement answer, and its picture fetched.
#include "proj.ios/ImageMessage.h"

#include "core/Log.h"
#include "kit/BoundedJson.h"
#include "kit/PathNames.h"
#include "kit/WholeFile.h"
#include "renderer/Image.h"

namespace {

// A picture file larger than this is refused before it is decoded.
constexpr std::uint64_t kMaxPictureBytes = 8u << 20;
// So is a picture with a wider side (4096 x 4096 at most, 16 M pixels): the
// card shows it 560 points wide, and a small file can declare a size whose
// pixels would take gigabytes.
constexpr std::uint32_t kMaxPictureSide = 4096;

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
    // The picture's name is taken whole, as the JSON has it: a NUL inside
    // must not cut it down to a name that passes.
    auto image = message.FindMember("image");
    const bool named = image != message.MemberEnd() && image->value.IsString();
    const std::string picture = named ? std::string(image->value.GetString(), image->value.GetStringLength())
                                      : textMember(message, "image");
    if (!picture.empty()) {
        // The name comes from outside: it may name a file beside the
        // answers and nothing else.
        if (!kit::isPlainFileName(picture) || pictureFolder.empty()) {
            mosaic::log("ImageMessage::fromAnswer error: the picture %s is not a plain file name; not shown",
                        kit::compactJson(image->value).c_str());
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
    picture.reset();
    if (picturePath.empty()) return true;
    auto refuse = [this](const char* why) {
        mosaic::log("ImageMessage::fetchResources error: the picture %s %s; the message is not shown",
                    picturePath.c_str(), why);
        return false;
    };
    // fromAnswer made the path: the answers' folder, then a plain file name
    // from outside, which must pick a file of that folder's own.
    const size_t slash = picturePath.rfind('/');
    std::string bytes;
    switch (kit::readWholeFileInFolder(picturePath.substr(0, slash + 1), picturePath.substr(slash + 1),
                                       kMaxPictureBytes, bytes)) {
        case kit::WholeFileRead::Ok:
            break;
        case kit::WholeFileRead::Linked:
            return refuse("is a link, not a file of its folder's own");
        case kit::WholeFileRead::NotRegularFile:
            return refuse("is not a regular file");
        case kit::WholeFileRead::TooLarge:
            return refuse("is larger than 8 MiB");
        default:
            return refuse("is missing or damaged");
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::uint32_t width = 0, height = 0;
    if (!mosaic::Image::readDimensions(data, static_cast<ssize_t>(bytes.size()), &width, &height)) {
        return refuse("is missing or damaged");
    }
    if (width > kMaxPictureSide || height > kMaxPictureSide) {
        mosaic::log("ImageMessage::fetchResources error: the picture %s is %u x %u pixels, more than %u a side; the "
                    "message is not shown",
                    picturePath.c_str(), width, height, kMaxPictureSide);
        return false;
    }
    auto* image = new mosaic::Image();
    std::shared_ptr<mosaic::Image> decoded(image, [](mosaic::Image* held) { held->release(); });
    // The decoder holds to the same side whatever size it finds.
    image->setMaxSide(static_cast<int>(kMaxPictureSide));
    if (!image->loadFromData(data, static_cast<ssize_t>(bytes.size())) || image->isCompressed()) {
        return refuse("is missing or damaged");
    }
    picture = std::move(decoded);
    return true;
}
