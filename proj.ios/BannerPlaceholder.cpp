#include "proj.ios/BannerPlaceholder.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/Director.h"
#include "game/KLabel.h"
#include "kit/AdService.h"
#include "nodes/LayerColor.h"
#include "platform/GLView.h"
#include "proj.ios/AdHelper.h"
#include "proj.ios/DirectorOverlay.h"

using mosaic::Size;
using mosaic::Vec2;

namespace {

// A dark band with a muted blue frame and light text: plainly a stand-in,
// and none of its colours is the play screen's dark grey.
const mosaic::Color4B kFrameColour(70, 90, 120, 255);
const mosaic::Color4B kBandColour(0, 0, 0, 255);
const mosaic::Color3B kTextColour(150, 170, 200);

}  // namespace

BannerPlaceholder* BannerPlaceholder::shown() {
    mosaic::Node* holder = mosaic::Director::getInstance()->getFrameOverlayNode();
    return holder ? dynamic_cast<BannerPlaceholder*>(holder->getChildByName(kName)) : nullptr;
}

void BannerPlaceholder::show(const Size& banner) {
    mosaic::GLView* view = mosaic::Director::getInstance()->getGLView();
    if (!view) return;
    BannerPlaceholder* placeholder = shown();
    if (!placeholder) {
        placeholder = new (std::nothrow) BannerPlaceholder();
        if (!placeholder) return;
        placeholder->autorelease();
        // Built before it is named and added, so shown can never find a half-made placeholder; one
        // that fails is left to the autorelease pool.
        if (!placeholder->build()) return;
        placeholder->setName(kName);
        directorFrameOverlay()->addChild(placeholder);
    }
    placeholder->layout(view->getFrameSize(), banner);
}

void BannerPlaceholder::hide() {
    // Unlike show, this makes no overlay node: without one there is nothing to remove.
    if (mosaic::Node* holder = mosaic::Director::getInstance()->getFrameOverlayNode()) holder->removeChildByName(kName);
}

void BannerPlaceholder::follow(const AdHelper& ads) {
    if (!ads.hasBanner()) return hide();
    show(Size(kit::LocalAdService::kBannerWidth * ads.screenScale, kit::LocalAdService::kBannerHeight * ads.screenScale));
}

bool BannerPlaceholder::build() {
    // The 1 x 1 sizes are only a start; layout gives both layers their real ones.
    _frame = mosaic::LayerColor::createFilledSized(kFrameColour, 1.0f, 1.0f);
    _band = mosaic::LayerColor::createFilledSized(kBandColour, 1.0f, 1.0f);
    _text = KLabel::create(kText, "GameSansHeavy.ttf", 20.0f);
    if (!_frame || !_band || !_text) return false;
    _text->setColor(kTextColour);
    // The order is the drawing order: the band covers all but the frame's edge, and the text lies
    // on the band.
    addChild(_frame);
    addChild(_band);
    addChild(_text);
    return true;
}

void BannerPlaceholder::layout(const Size& frame, const Size& banner) {
    if (frame.equals(_laidOutFrame) && banner.equals(_laidOutBanner)) return;
    _laidOutFrame = frame;
    _laidOutBanner = banner;
    // Whole pixels, so that the frame's lines are sharp.
    const float width = std::round(std::min(banner.width, frame.width));
    const float height = std::round(std::min(banner.height, frame.height));
    // The line is a 25th of the height, but at least one pixel. A 640 x 100 banner in an 800 wide
    // window gets lines of 4, a left edge at 80, a band of 632 x 92 and text of size 40.
    const float line = std::max(1.0f, std::round(height / 25.0f));
    setPosition(Vec2(std::round((frame.width - width) / 2.0f), 0.0f));
    setContentSize(Size(width, height));
    _frame->setContentSize(Size(width, height));
    _band->setPosition(Vec2(line, line));
    // Held at zero, since a banner less than two lines high would give the band a negative size.
    _band->setContentSize(Size(std::max(0.0f, width - 2.0f * line), std::max(0.0f, height - 2.0f * line)));
    mosaic::TrueTypeConfig config = _text->getTrueTypeConfig();
    config.fontSize = std::max(1.0f, std::round(0.4f * height));
    _text->setTrueTypeConfig(config);
    _text->setPosition(Vec2(width / 2.0f, height / 2.0f));
}
