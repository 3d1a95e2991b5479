// The program's alert box: over a visible window the alert is a dialog of
// the web host (WebKitGTK's toolkit: the desktop's fonts, the message
// wrapped to fit, the game's run loop going on while it is up, the pages
// drawn again once it closes); where the host can show nothing it falls
// back to SDL's message box. A program with no visible window gets SDL's box
// alone: it needs no GL, and much less memory than the toolkit (a launch
// refused for memory). Engine thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kit/AlertBox.h"
#include "kit/SDLAlertBox.h"

namespace kit {

class HostAlertBox final : public AlertBox {
public:
    // windowVisible tells whether an alert can be seen at all; SDL's answer
    // when empty.
    explicit HostAlertBox(std::function<bool()> windowVisible = {});

    bool show(const char* title, const char* message) override;
    bool showWithoutWindow(const char* title, const char* message) override;
    bool isShowing() const override { return *_open > 0; }

    static constexpr const char* kButton = "OK";

private:
    std::function<bool()> _windowVisible;
    SDLAlertBox _fallback;
    // Dialogs up now; shared with their dismissal, which may come after
    // this box is gone.
    std::shared_ptr<int> _open = std::make_shared<int>(0);
};

}  // namespace kit
