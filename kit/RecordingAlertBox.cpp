// The null back end of the alert box.
#include "kit/RecordingAlertBox.h"

namespace kit {

namespace {

RecordingAlertBox::Alert alertOf(const char* title, const char* message) {
    RecordingAlertBox::Alert alert;
    // The flag keeps a null argument apart from an empty one: both store "", as a std::string
    // cannot be built from null.
    alert.hasTitle = title != nullptr;
    alert.title = title ? title : "";
    alert.hasMessage = message != nullptr;
    alert.message = message ? message : "";
    return alert;
}

}  // namespace

bool RecordingAlertBox::show(const char* title, const char* message) {
    if (!windowVisible) {
        return false;
    }
    shown.push_back(alertOf(title, message));
    return true;
}

bool RecordingAlertBox::showWithoutWindow(const char* title, const char* message) {
    // Needs the opposite window state to show, so under one setting at most one of the two records
    // an alert.
    if (windowVisible || !hasDisplay) {
        return false;
    }
    shown.push_back(alertOf(title, message));
    shown.back().withoutWindow = true;
    return true;
}

}  // namespace kit
