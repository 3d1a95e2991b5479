// The null back end of the alert box: keeps every alert it is asked to show,
// and answers as if a window were visible or not, and a display there or
// not, as the test sets.
// Engine thread only.
#pragma once

#include <string>
#include <vector>

#include "kit/AlertBox.h"

namespace kit {

class RecordingAlertBox final : public AlertBox {
public:
    struct Alert {
        bool hasTitle = false;
        std::string title;
        bool hasMessage = false;
        std::string message;
        bool withoutWindow = false;  // shown by showWithoutWindow
    };

    bool show(const char* title, const char* message) override;
    bool showWithoutWindow(const char* title, const char* message) override;

    // What a test arranges and inspects.
    bool windowVisible = true;
    bool hasDisplay = true;
    std::vector<Alert> shown;
};

}  // namespace kit
