// The menu that slides in from the right edge: buy coins, more apps, the
// sound switch (toggled in place), rate, help, invite, share, daily rewards
// and, once the consent flow was shown, data settings. Every item but the
// sound switch closes the menu and is routed after the slide-out.
// Main thread only.
#pragma once

#include <string>

#include "core/Geometry.h"
#include "game/Overlay.h"

namespace mosaic {
class LayerColor;
class Ref;
namespace ui {
class Layout;
}
}  // namespace mosaic

class SideMenu : public Overlay {
public:
    static constexpr float kMenuWidth = 400.0f;
    static constexpr float kSlideTime = 0.3f;

    // The item area's height and scale for a window of height H on that
    // screen class.
    struct ItemArea {
        float barHeight;
        float height;
        float scale;
    };
    static ItemArea itemAreaFor(float windowHeight, int screenHeightType);

    static SideMenu* createSideMenu(KScene* scene);
    bool init(KScene* scene);
    mosaic::ui::Layout* createMenuItem(const std::string& name, const std::string& icon, const std::string& title);

    void handleClick(mosaic::Ref* sender);
    void show() override;
    void hide() override;
    void onHide() override;

    bool isMenuShown() const { return menuShown; }
    mosaic::LayerColor* getItemsLayer() const { return itemsLayer; }
    mosaic::LayerColor* getMenuPanel() const { return menuPanel; }
    const std::string& getChosenItem() const { return chosenItem; }

protected:
    SideMenu() = default;

private:
    void closingStep();

    // Fields, in their order.
    std::string chosenItem;
    mosaic::LayerColor* itemsLayer = nullptr;
    bool menuShown = false;
    mosaic::Size menuSize;
    mosaic::LayerColor* menuPanel = nullptr;
};
