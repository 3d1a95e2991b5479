// The remotely configured message card that slides up from the bottom: a
// title, an optional icon from "popup_icons/", a button whose link opens a
// web address in the browser or runs one of the game's deep links, and a
// close button. Main thread only.
#pragma once

#include <string>

#include "game/Overlay.h"

namespace mosaic {
class Ref;
class Sprite;
}  // namespace mosaic
class KLabel;

class KMessagePopup : public Overlay {
public:
    static KMessagePopup* createMessagePopup(KScene* scene);
    bool init(KScene* scene);

    void handleClick(mosaic::Ref* sender);
    void show() override;
    void hide() override;
    void onHide() override;

    // A plain file name ([A-Za-z0-9_.-], no leading dot) ending in .png,
    // .webp or .jpg: nothing that could leave "popup_icons/".
    static bool isAcceptableIconName(const std::string& name);

    mosaic::ui::Scale9Sprite* getCard() const { return card; }
    mosaic::Sprite* getIcon() const { return icon; }
    KLabel* getTitleLabel() const { return titleLabel; }
    KLabel* getButtonLabel() const { return buttonLabel; }
    bool isPopupShown() const { return popupShown; }

protected:
    KMessagePopup() = default;

private:
    void closingStep();

    // Fields, in their order.
    std::string clickedName;
    bool popupShown = false;
    mosaic::ui::Scale9Sprite* card = nullptr;
    // Kept for tests and screenshots; children of the card.
    mosaic::Sprite* icon = nullptr;
    KLabel* titleLabel = nullptr;
    KLabel* buttonLabel = nullptr;
};
