/*
 * Sets up the layers a game screen is built on and passes game events and key releases to
 * overridable methods. init makes the main layer and sets the host scene; onEnter registers two
 * listeners on that host and onExit removes them, so an override of either must call the base. A
 * released back key goes first to the last child of the overlay layer, and to onBackButtonPressed
 * when that is no dialog.
 */
#include "game/KScene.h"

#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "core/EventKeyboard.h"
#include "core/EventListenerCustom.h"
#include "core/EventListenerKeyboard.h"
#include "core/Log.h"
#include "core/Vector.h"
#include "game/GameConstants.h"
#include "game/KGame.h"
#include "game/Overlay.h"
#include "nodes/Layer.h"
#include "nodes/LayerColor.h"
#include "platform/UserDefault.h"

KScene::KScene() {
    userDefault = mosaic::UserDefault::getInstance();
    game = KGame::getInstance();
    sharedUserDefault = userDefault;
}

// The node tree owns the layers, so the pointers are cleared, not deleted.
KScene::~KScene() {
    overlayLayer = nullptr;
    hostScene = nullptr;
    layer = nullptr;
}

bool KScene::init() {
    if (!mosaic::Scene::init()) return false;
    screenHeightType = game->getScreenHeightType();
    hostScene = this;
    layer = mosaic::LayerColor::createFilled(mosaic::Color4B(18, 18, 18, 255));
    if (!layer) {
        mosaic::log("KScene::init error: the main layer could not be made");
        return false;
    }
    addChildWithZOrder(layer, 0);
    screenSize = layer->getContentSize();
    return true;
}

void KScene::onEnter() {
    mosaic::Scene::onEnter();
    mosaic::EventDispatcher* dispatcher = getEventDispatcher();
    KScene* host = hostScene ? hostScene : this;
    auto* custom = mosaic::EventListenerCustom::create(CUSTOM_EVENT, [host](mosaic::EventCustom* event) {
        const auto* text = static_cast<const std::string*>(event->getUserData());
        // Copied: the text lives only as long as the dispatch.
        host->onNewCustomEvent(text ? *text : std::string());
    });
    dispatcher->addEventListenerWithSceneGraphPriority(custom, host);
    auto* keyboard = mosaic::EventListenerKeyboard::create();
    keyboard->onKeyReleased = [host](mosaic::EventKeyboard::KeyCode code, mosaic::Event*) {
        host->onKeyReleased(static_cast<int>(code));
    };
    dispatcher->addEventListenerWithSceneGraphPriority(keyboard, host);
}

// Clears the host's listeners, including those a subclass has put there. Without this, entering
// again would add a second pair and each event would arrive twice.
void KScene::onExit() {
    mosaic::Scene::onExit();
    getEventDispatcher()->removeEventListenersForTarget(hostScene ? hostScene : this, false);
}

void KScene::onNewCustomEvent(std::string) {}

void KScene::onBackButtonPressed() {}

void KScene::setEnabled(bool on) { enabled = on; }

// The enabled flag is not consulted: an open dialog switches it off and must still close by key. A
// dialog already sliding out still takes the key while it remains the last child.
void KScene::onKeyReleased(int keyCode) {
    if (keyCode != kBackKeyCode) return;
    // Tests the field rather than calling getOverlayLayer, so a key press does not create the
    // layer.
    if (overlayLayer) {
        // A copy: hide may change the layer's children.
        mosaic::Vector<mosaic::Node*> children(overlayLayer->getChildren());
        if (!children.empty()) {
            if (auto* overlay = dynamic_cast<Overlay*>(children.back())) {
                overlay->hide();
                return;
            }
        }
    }
    (hostScene ? hostScene : this)->onBackButtonPressed();
}

mosaic::Layer* KScene::getTutorialLayer() {
    if (!tutorialLayer) {
        tutorialLayer = mosaic::Layer::create();
        addChildWithZOrder(tutorialLayer, kTutorialZOrder);
    }
    return tutorialLayer;
}

// Made black with alpha 0, so creating it changes nothing on the screen until it is faded in.
mosaic::LayerColor* KScene::getOverlayLayer() {
    if (!overlayLayer) {
        overlayLayer = mosaic::LayerColor::createFilled(mosaic::Color4B(0, 0, 0, 0));
        addChildWithZOrder(overlayLayer, kOverlayZOrder);
    }
    return overlayLayer;
}

// The fixed z orders keep ads above dialogs whichever layer is made first.
mosaic::Layer* KScene::getAdLayer() {
    if (!adLayer) {
        adLayer = mosaic::Layer::create();
        addChildWithZOrder(adLayer, kAdZOrder);
    }
    return adLayer;
}
