// A plain game dialog for tests that records what reaches it: how often it
// was hidden and the game events handed to it. Header only: it needs the
// game libraries, which only game and bridge tests link. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "game/KScene.h"
#include "game/Overlay.h"

namespace testsupport {

class RecordingDialog : public Overlay {
public:
    static RecordingDialog* createDialog(KScene* scene) {
        auto* dialog = new RecordingDialog();
        if (!dialog->initDialog(scene, 700, 930)) {
            delete dialog;
            return nullptr;
        }
        dialog->autorelease();
        return dialog;
    }
    void onHide() override { ++hides; }
    void onNewCustomEvent(std::string event) override { events.push_back(event); }

    int hides = 0;
    std::vector<std::string> events;
};

}  // namespace testsupport
