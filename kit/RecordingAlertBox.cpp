// The null back end of the alert box.
#include "kit/RecordingAlertBox.h"

namespace kit {

bool RecordingAlertBox::show(const char* title, const char* message) {
    if (!windowVisible) {
        return false;
    }
    Alert alert;
    alert.hasTitle = title != nullptr;
    alert.title = title ? title : "";
    alert.hasMessage = message != nullptr;
    alert.message = message ? message : "";
    shown.push_back(alert);
    return true;
}

}  // namespace kit
