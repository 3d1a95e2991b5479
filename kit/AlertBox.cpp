// The installed alert box.
#include "kit/AlertBox.h"

#include <mutex>

#include "kit/SDLAlertBox.h"

namespace kit {

namespace {

std::mutex s_boxMutex;
std::shared_ptr<AlertBox> s_box;

}  // namespace

std::shared_ptr<AlertBox> currentAlertBox() {
    std::lock_guard<std::mutex> lock(s_boxMutex);
    if (!s_box) {
        s_box = std::make_shared<SDLAlertBox>();
    }
    return s_box;
}

void installAlertBox(std::shared_ptr<AlertBox> box) {
    std::lock_guard<std::mutex> lock(s_boxMutex);
    s_box = std::move(box);
}

}  // namespace kit
