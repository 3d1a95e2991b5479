// An image message, as an engagement answer of the analytics service
// describes it under "imageMessage": a picture, a text and buttons, each
// optional, and the message's own action (its older form, a whole message
// that is one link: {"action":"link","value":"vtl://share"}), which becomes
// a button. The view adds a close button. fromAnswer checks what came from
// outside; fetchResources decodes the picture, which must work before the
// message may be shown. Main thread only.
//
//   {"image": "weekend.png", "text": "Double coins all weekend!",
//    "buttons": [{"name": "Play", "action": "link", "value": "vtl://videoad5"}]}
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/BoundedJson.h"

namespace mosaic {
class Image;
}

struct ImageMessage {
    struct Button {
        std::string name;    // its caption
        std::string action;  // "link" runs the value as a deep link; others do nothing
        std::string value;
    };

    // Gets the button the player tapped.
    using ActionCallback = std::function<void(const Button&)>;
    // Shows a message whose resources are fetched, over the game.
    using Presenter = std::function<void(const ImageMessage&, ActionCallback)>;

    // At most this many buttons are shown; more are left out with a log line.
    static constexpr size_t kMaxButtons = 4;
    // The caption of the message's own action when it names none.
    static constexpr const char* kOwnActionCaption = "Open";

    // The message the answer's "imageMessage" describes, its picture looked
    // for in `pictureFolder`; false (and a log line) when nothing of it can
    // be shown or its picture is no plain file name.
    static bool fromAnswer(const kit::JsonValue& message, const std::string& pictureFolder, ImageMessage* out);

    // Reads and decodes the picture, if the message has one; false (and a
    // log line) when it is missing or damaged, is not a regular file of the
    // folder's own (a link, or another name of a file elsewhere), is larger
    // than 8 MiB or has a side of more than 4096 pixels, refused before it
    // is decoded.
    bool fetchResources();

    std::string picturePath;  // "" when it has none; else the folder, "/" and a plain file name
    std::string text;
    std::vector<Button> buttons;
    // The decoded picture, once fetched.
    std::shared_ptr<mosaic::Image> picture;
};
