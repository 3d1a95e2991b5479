// The navigation bar that the play screen, the coin bank and the completion
// scene share: back button (coin bank only), coins button with the coin
// counter, the level and experience bar, and the menu button, hanging from
// the top edge of the scene's main layer. Main thread only.
#pragma once

#include <string>

#include "ui/Widget.h"

namespace mosaic {
class LayerColor;
class ProgressTimer;
class Sprite;
namespace ui {
class ImageView;
}
}  // namespace mosaic
class KLabel;
class KScene;

class NavBar {
public:
    // Bar height and the y of its button row for a window height and
    // screen-height class (class 5, the tallest screens, gets a taller bar
    // with its buttons lower).
    static float barHeight(float windowHeight, int heightType);
    static float rowY(float barHeight, int heightType);

    // The level shown for a stored position (ten questions a level) and the
    // experience bar's percentage: 9 at a level's start, 99 before its last
    // question.
    static int levelFor(int position);
    static float xpPercentFor(int position);

    // The first frame of the "nav" sheet that the bar needs and the
    // sprite-frame cache lacks; null when it has them all.
    static const char* missingSpriteFrame();

    // Builds the bar on the scene's main layer, every button with the click
    // callback. False (logged) when a frame of the "nav" sheet is not
    // loaded; nothing is left on the layer then.
    bool build(KScene* scene, bool withBack, const mosaic::ui::Widget::ClickCallback& click);

    // Shows the level and experience of a stored position at once (the play
    // screen animates its bar instead).
    void showProgress(int position);

    // The parts, null until built.
    mosaic::LayerColor* bar = nullptr;
    mosaic::ui::ImageView* back = nullptr;
    mosaic::ui::ImageView* coins = nullptr;
    KLabel* coinsLabel = nullptr;
    mosaic::Sprite* frame = nullptr;
    mosaic::ProgressTimer* xpBar = nullptr;
    mosaic::Sprite* icon = nullptr;
    KLabel* levelLabel = nullptr;
    mosaic::ui::ImageView* menu = nullptr;
    float height = 0.0f;
};
