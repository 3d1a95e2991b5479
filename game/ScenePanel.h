// The dark panel that the coin bank and the completion scene show below the
// navigation bar: above its design height it grows with the window (to 1200
// at most), below it keeps that height and scales down. Main thread only.
#pragma once

namespace mosaic {
class LayerColor;
class Node;
}  // namespace mosaic

class ScenePanel {
public:
    struct Layout {
        float height;
        float scale;
        float centreY;
    };

    // The panel fills 95% of the room between the bar and the free strip at
    // the bottom (bottomShare of the window), centred in that room.
    static Layout layoutFor(float windowHeight, float barHeight, float bottomShare, float designHeight);

    // An 800-wide panel of the layout's height and scale, centred at x 400,
    // added to parent.
    static mosaic::LayerColor* create(mosaic::Node* parent, const Layout& layout);
};
