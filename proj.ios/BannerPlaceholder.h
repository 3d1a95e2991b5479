// The local ad service's banner as the program draws it, in the strip the
// banner takes along the window's bottom (the director's frame overlay node,
// in frame pixels, outside the design): a black band of the banner's size
// with a thin frame and "Ad banner" in the game's font, so that the player
// sees what the strip is for. Used by the program's controller, which shows
// it while the ad helper has a banner placed, and by the screens tool.
// Main thread only.
#pragma once

#include "core/Geometry.h"
#include "core/Node.h"

namespace mosaic {
class LayerColor;
}  // namespace mosaic

class AdHelper;
class KLabel;

class BannerPlaceholder : public mosaic::Node {
public:
    static constexpr const char* kName = "ad_banner";
    static constexpr const char* kText = "Ad banner";

    // Shows the placeholder, banner pixels in size, centred along the
    // bottom of the window (in the frame overlay node, made when there is
    // none), or takes it away. Cheap to call every frame: it is laid out
    // again only when the banner's or the window's size changed.
    static void show(const mosaic::Size& banner);
    static void hide();
    // Shows the local ad service's banner while the helper has one placed
    // (the banner is on the window from its placement, not from its
    // arrival, which the game may have hidden already); hides it otherwise.
    static void follow(const AdHelper& ads);

    // The placeholder on the window now; null when none shows.
    static BannerPlaceholder* shown();

private:
    BannerPlaceholder() = default;
    bool build();
    void layout(const mosaic::Size& frame, const mosaic::Size& banner);

    mosaic::LayerColor* _frame = nullptr;
    mosaic::LayerColor* _band = nullptr;
    KLabel* _text = nullptr;
    mosaic::Size _laidOutFrame;
    mosaic::Size _laidOutBanner;
};
