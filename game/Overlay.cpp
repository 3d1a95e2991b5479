/*
 * Puts a panel or page over a scene, dims what lies behind it and takes it away again. A derived
 * class calls init or initDialog, which attach the overlay to the scene's overlay layer, unseen at
 * first; show then disables the scene and animates the panel in. hide plays the reverse and ends
 * in closingStep, which enables the scene, calls the onHide hook and removes the overlay. While it
 * is in a running scene, the overlay also passes custom events to onNewCustomEvent.
 */
#include "game/Overlay.h"

#include "core/ActionInstant.h"
#include "core/ActionInterval.h"
#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerCustom.h"
#include "core/Log.h"
#include "game/GameConstants.h"
#include "game/KGame.h"
#include "game/KLabel.h"
#include "game/KScene.h"
#include "nodes/LayerColor.h"
#include "ui/ImageView.h"
#include "ui/Scale9Sprite.h"

Overlay::Overlay() { game = KGame::getInstance(); }

Overlay::~Overlay() = default;

// Shrinks dialogs in step with the window, but not below 0.75: at 0.9 of the full height the scale
// is 0.9, at half of it still 0.75.
float Overlay::dialogScaleFor(float windowHeight) {
    if (windowHeight >= kFullSizeHeight) return 1.0f;
    const float scale = windowHeight / kFullSizeHeight;
    return scale < 0.75f ? 0.75f : scale;
}

bool Overlay::init(KScene* owner, TYPE kind) {
    if (!mosaic::Layer::init()) return false;
    if (!owner) {
        mosaic::log("Overlay::init error: no scene to show the overlay on");
        return false;
    }
    type = kind;
    scene = owner;
    // The owner's layer is cleared before this overlay is added, or the overlay would remove
    // itself. Removing with cleanup also stops the old overlay's actions, so a closing step still
    // pending there does not run.
    overlayLayer = scene->getOverlayLayer();
    // One overlay at a time: the one on screen goes without its hide.
    overlayLayer->removeAllChildrenWithCleanup(true);
    overlayLayer->setOpacity(0);
    overlayLayer->addChild(this);
    layerSize = getContentSize();
    return true;
}

bool Overlay::initDialog(KScene* owner, int width, int height) {
    if (!init(owner, DIALOG)) return false;
    dialogSize = mosaic::Size(static_cast<float>(width), static_cast<float>(height));
    background = mosaic::ui::Scale9Sprite::createWithFile("dialog.png");
    if (!background) {
        mosaic::log("Overlay::initDialog error: the panel dialog.png could not be made");
        return false;
    }
    background->resizeTo(dialogSize);
    // The panel starts at scale 0 and stays unseen until show lets it grow to dialogScale.
    background->setScale(0.0f);
    background->setPosition(mosaic::Vec2(0.5f * layerSize.width, 0.5f * layerSize.height));
    addChild(background);
    dialogScale = dialogScaleFor(layerSize.height);
    return true;
}

void Overlay::onEnter() {
    mosaic::Layer::onEnter();
    auto* listener = mosaic::EventListenerCustom::create(CUSTOM_EVENT, [this](mosaic::EventCustom* event) {
        // The event's data must point to a std::string, as the cast can't check it. Null data
        // arrives as an empty string.
        const auto* text = static_cast<const std::string*>(event->getUserData());
        onNewCustomEvent(text ? *text : std::string());
    });
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
}

// Undoes onEnter: without it, an overlay that leaves and enters again would have two listeners and
// handle each event twice.
void Overlay::onExit() {
    mosaic::Layer::onExit();
    getEventDispatcher()->removeEventListenersForTarget(this, false);
}

// Other kinds must override this, as MoreApps does. The panel's steps add up to 0.4 s, the length
// of the fade. At a dialogScale of 0.75 it overshoots to 0.9 and settles back.
void Overlay::show() {
    if (type != DIALOG || shown) return;
    game->playSound("sounds/Guess_Window_Appear.mp3");
    scene->setEnabled(false);
    shown = true;
    if (background) {
        background->runAction(mosaic::Sequence::create(mosaic::DelayTime::create(0.05f),
                                                       mosaic::ScaleTo::create(0.25f, 1.2f * dialogScale),
                                                       mosaic::ScaleTo::create(0.1f, dialogScale)));
    }
    overlayLayer->runAction(mosaic::FadeTo::create(0.4f, kDimOpacity));
}

void Overlay::hide() {
    if (type != DIALOG || !shown) return;
    game->playSound("sounds/Window_Disappear.mp3");
    // Cleared at the start of the animation, so a second tap while the panel is closing does not
    // queue another closing step. The scene stays disabled until that step.
    shown = false;
    auto* closing = mosaic::CallFunc::create([this]() { closingStep(); });
    if (background) {
        background->runAction(mosaic::Sequence::create(mosaic::ScaleTo::create(0.1f, 1.2f * dialogScale),
                                                       mosaic::ScaleTo::create(0.2f, 0.0f),
                                                       mosaic::DelayTime::create(0.1f), closing));
    } else {
        // Without a panel, the wait stands in for its 0.1 + 0.2 + 0.1 s, so the overlay still goes
        // when the fade ends.
        runAction(mosaic::Sequence::create(mosaic::DelayTime::create(0.4f), closing));
    }
    overlayLayer->runAction(mosaic::FadeTo::create(0.4f, 0));
}

void Overlay::onHide() {}

void Overlay::onNewCustomEvent(std::string) {}

void Overlay::closingStep() {
    // Kept alive through onHide and the removal, which drops the last
    // reference the scene graph holds.
    retain();
    // The scene is enabled before onHide, so a hook that shows another overlay can disable it
    // again; in the other order, that overlay would lie over an enabled scene.
    scene->setEnabled(true);
    onHide();
    removeFromParentAndCleanup(true);
    release();
}

void Overlay::showIfBuilt(Overlay* overlay) {
    // Takes the result of a create call directly: an overlay that could not be made is null and is
    // passed over.
    if (overlay) overlay->show();
}

// --- Panel contents ---

mosaic::ui::ImageView* Overlay::addPanelButton(const std::string& image, const std::string& name,
                                               const mosaic::Vec2& at, const mosaic::ui::Widget::ClickCallback& click,
                                               mosaic::ui::TextureSource source) {
    // Needs the panel from a successful initDialog. The result is null when the image can't be
    // made, so callers must check it before use.
    auto* view = mosaic::ui::ImageView::createWithImage(image, source);
    if (!view) return nullptr;
    view->setName(name);
    view->setPosition(at);
    view->setTouchEnabled(true);
    view->setClickCallback(click);
    // As a child of the panel, the button is placed in the panel's coordinates and grows and
    // shrinks with it.
    background->addChild(view);
    return view;
}

KLabel* Overlay::addPanelLabel(const std::string& text, const std::string& font, float size,
                               const mosaic::Color3B& color, const mosaic::Vec2& at) {
    // Follows the same rules as addPanelButton: the panel must exist, the position is within it,
    // and the result may be null.
    KLabel* label = KLabel::create(text, font, size);
    if (!label) return nullptr;
    label->setColor(color);
    label->setPosition(at);
    background->addChild(label);
    return label;
}
