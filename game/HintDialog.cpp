// The hint dialog: its build for each hint, the clicks, the completed video
// and the hand-over to the scene. Main thread only.
#include "game/HintDialog.h"

#include <string>

#include "core/Log.h"
#include "game/GameConstants.h"
#include "game/KGame.h"
#include "game/KLabel.h"
#include "game/KScene.h"
#include "game/PreloadedSprite.h"
#include "platform/UserDefault.h"
#include "proj.ios/PlatformCaller.h"
#include "renderer/Sprite.h"
#include "ui/Scale9Sprite.h"

using mosaic::Vec2;

namespace {

// The price key and default must match those in GameScene::applyHintResult, which reads the price
// again when it charges. If they differed, the player would pay another amount than the one shown.
struct HintLook {
    const char* title;
    const char* picture;
    const char* priceKey;
    int defaultPrice;
    const char* placement;
};

const HintLook kExpose = {"Expose a Letter", "expose_dialog.png", "exposeALetterCost", 15, "EXPOSE_A_LETTER"};
const HintLook kRemove = {"Remove Letters", "remove_dialog.png", "removeLettersCost", 15, "REMOVE_LETTERS"};
const HintLook kSolve = {"Quick Solve", "solve_dialog.png", "quickSolveCost", 30, "QUICK_SOLVE"};

}  // namespace

// The type is set before init runs, because init picks the title, picture and price from it.
HintDialog* HintDialog::createDialog(KScene* scene, std::string type) {
    auto* dialog = new HintDialog();
    dialog->hintType = std::move(type);
    return mosaic::autoreleaseIfInitialized(dialog, dialog->init(scene));
}

// Shared with GameScene so that the offer and the charge follow one rule. With a default of 15, a
// stored -5 gives 15, while a stored 0 is kept and makes the hint free.
int HintDialog::storedPrice(const char* key, int defaultPrice) {
    const int stored = mosaic::UserDefault::getInstance()->getIntegerForKey(key, defaultPrice);
    return stored < 0 ? defaultPrice : stored;
}

bool HintDialog::init(KScene* owner) {
    if (!initDialog(owner, kWidth, kHeight)) return false;
    const float w = static_cast<float>(kWidth);
    const float h = static_cast<float>(kHeight);
    const bool solve = hintType == "solve";
    const HintLook& look = hintType == "expose" ? kExpose : hintType == "remove" ? kRemove : kSolve;
    price = storedPrice(look.priceKey, look.defaultPrice);
    videoPlacement = look.placement;
    auto click = [this](mosaic::Ref* sender) { handleClick(sender); };

    const mosaic::Color3B black(0, 0, 0);
    addPanelButton("dialog_close.png", "close", Vec2(w - 60.0f, h - 60.0f), click);
    addPanelLabel(look.title, "GameSansBlack.ttf", 72.0f, black, Vec2(0.5f * w, 0.86f * h));

    if (mosaic::Sprite* picture = PreloadedSprite::create(look.picture, "HintDialog::init")) {
        picture->setPosition(Vec2(0.5f * w, 0.65f * h));
        background->addChild(picture);
    }

    addPanelLabel("You can watch a video\nor use coins.", "GameSansHeavy.ttf", 46.0f, black, Vec2(0.5f * w, 0.4f * h));

    // Quick Solve has no video button, so its coin button moves down to 0.18 * 930 = 167. The
    // other hints keep it at 223, above the video button at 102.
    const Vec2 coinAt(0.5f * w, (solve ? 0.18f : 0.24f) * h);
    addPanelButton("use_coins.png", "coin", coinAt, click);

    KLabel* priceLabel = KLabel::create(std::to_string(price), "GameSansHeavy.ttf", 40.0f);
    priceLabel->setPosition(coinAt + Vec2(162.0f, 0.0f));
    background->addChild(priceLabel);

    if (!solve) {
        addPanelButton("watch_video_hint.png", "watch", Vec2(0.5f * w, 0.11f * h), click);
    }
    return true;
}

void HintDialog::handleClick(mosaic::Ref* sender) {
    auto* node = dynamic_cast<mosaic::Node*>(sender);
    if (!node || !shown) return;
    const std::string& name = node->getName();
    if (name == "close") {
        hide();
    } else if (name == "coin") {
        // The result must be set before hide(), since onHide hands it over. The close button
        // leaves it empty, so nothing is applied.
        resultText = hintType + "_coins";
        hide();
    } else if (name == "watch") {
        game->playSound("sounds/Click.mp3");
        // The dialog stays open here; the hint is granted once the completion event reaches
        // onNewCustomEvent.
        PCWatchVideo(videoPlacement);
    }
}

void HintDialog::onNewCustomEvent(std::string event) {
    if (event != EVENT_VIDEO_COMPLETED) return;
    // Only while still open: a completion arriving after a coin choice (the
    // dialog already hiding) must not turn the paid hint into a free one.
    if (!shown || !resultText.empty()) return;
    // A video completed for another placement must not pay for this hint: with REMOVE_LETTERS
    // stored, an open EXPOSE_A_LETTER offer ignores the event.
    if (mosaic::UserDefault::getInstance()->getStringForKey("video_placement", "") != videoPlacement) return;
    resultText = hintType + "_video";
    hide();
}

void HintDialog::onHide() {
    if (resultText.empty()) return;
    // Handed over once: the dialog leaves the scene graph right after.
    std::string result = resultText;
    // GameScene passes the text on to applyHintResult, where "expose_coins" exposes a letter at
    // the stored price. It drops the text while its enabled flag is false, so the scene must be
    // taking input again by this point.
    scene->onNewCustomEvent(result);
}
