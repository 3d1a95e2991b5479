// The data-settings dialog: the personal-data request and the way back to
// the ad-consent page.
// Main thread only.
#pragma once

#include <string>

#include "game/Overlay.h"

namespace mosaic {
class Ref;
}

class DataSettingsDialog : public Overlay {
public:
    // Null (logged) when the dialog cannot be built; the opener calls show().
    static DataSettingsDialog* createDialog(KScene* scene);

    bool init(KScene* scene);
    void handleClick(mosaic::Ref* sender);

protected:
    DataSettingsDialog() = default;
};
