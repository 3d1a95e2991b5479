// The installed alert box.
#include "kit/AlertBox.h"

#include <mutex>

#include "kit/SDLAlertBox.h"

namespace kit {

namespace {

std::mutex s_boxMutex;
std::shared_ptr<AlertBox> s_box;

}  // namespace

std::string AlertBox::dialogText(const char* title, const char* message) {
    const std::string heading = title ? title : "";
    const std::string body = message ? message : "";
    if (heading.empty()) return body;
    if (body.empty()) return heading;
    return heading + "\n\n" + body;
}

std::shared_ptr<AlertBox> currentAlertBox() {
    std::lock_guard<std::mutex> lock(s_boxMutex);
    // Made on the first request, and again on the first one after installAlertBox(nullptr) has
    // emptied the slot.
    if (!s_box) {
        s_box = std::make_shared<SDLAlertBox>();
    }
    // The caller gets shared ownership, so a box replaced by installAlertBox meanwhile lives on
    // until the caller lets go of it.
    return s_box;
}

void installAlertBox(std::shared_ptr<AlertBox> box) {
    std::lock_guard<std::mutex> lock(s_boxMutex);
    s_box = std::move(box);
}

}  // namespace kit
