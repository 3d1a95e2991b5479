// The rate dialog: five stars and a button that asks the platform for its
// rating prompt; it stays open until closed.
// Main thread only.
#pragma once

#include <string>

#include "game/Overlay.h"

namespace mosaic {
class Ref;
}

class RateAppDialog : public Overlay {
public:
    // Null (logged) when the dialog cannot be built; the opener calls show().
    static RateAppDialog* createDialog(KScene* scene);

    bool init(KScene* scene);
    void handleClick(mosaic::Ref* sender);

protected:
    RateAppDialog() = default;
};
