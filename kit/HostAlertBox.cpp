// Alerts through the web host, SDL's message box as the fallback.
#include "kit/HostAlertBox.h"

#include "kit/WebHost.h"

namespace kit {

HostAlertBox::HostAlertBox(std::function<bool()> windowVisible) : _windowVisible(std::move(windowVisible)) {
    if (!_windowVisible) _windowVisible = [] { return SDLAlertBox::hasVisibleWindow(); };
}

bool HostAlertBox::show(const char* title, const char* message) {
    if (!_windowVisible()) return false;
    const std::shared_ptr<WebHost> host = currentWebHost();
    // The fallback's box is not counted in _open, so isShowing() does not report it.
    if (!host->canShowPages()) return _fallback.show(title, message);
    // Counted before the host is asked: a dismissal run within the call takes 1 back to 0, never 0
    // to -1.
    ++*_open;
    host->presentAlert(dialogText(title, message), kButton, [open = _open] { --*open; });
    return true;
}

bool HostAlertBox::showWithoutWindow(const char* title, const char* message) {
    // The reverse of show()'s test, so one answer from _windowVisible lets only one of the two go
    // on.
    if (_windowVisible()) return false;
    return _fallback.showWithoutWindow(title, message);
}

}  // namespace kit
