// The help dialog: a short text with the support address and a button that
// opens the mail composer once the dialog has gone.
// Main thread only.
#pragma once

#include <string>

#include "game/Overlay.h"

namespace mosaic {
class Ref;
}

class HelpDialog : public Overlay {
public:
    // Null (logged) when the dialog cannot be built; the opener calls show().
    static HelpDialog* createDialog(KScene* scene);

    bool init(KScene* scene);
    void handleClick(mosaic::Ref* sender);
    void onHide() override;
    const std::string& getClickedName() const { return clickedName; }

protected:
    HelpDialog() = default;

    // The node name of the control that closed the dialog.
    std::string clickedName;
};
