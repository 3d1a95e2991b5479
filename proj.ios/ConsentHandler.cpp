// The platform's consent request: marks that the terms must be shown and
// starts the terms and consent scene now or once the start flow routes.
// Main thread only.
#include "core/Director.h"
#include "core/Log.h"
#include "game/KGame.h"
#include "game/PrivacyScene.h"
#include "platform/UserDefault.h"
#include "proj.ios/PlatformHandlers.h"

namespace {
// Whether the running scene is a terms scene (the plain holder scene with the
// privacy scene inside).
bool termsSceneRunning() {
    mosaic::Scene* running = mosaic::Director::getInstance()->getRunningScene();
    if (!running) return false;
    for (mosaic::Node* child : running->getChildren()) {
        if (dynamic_cast<PrivacyScene*>(child)) return true;
    }
    return false;
}
}  // namespace

void handlePromptConsent() {
    auto* defaults = mosaic::UserDefault::getInstance();
    defaults->setBoolForKey("show_terms", true);
    defaults->setBoolForKey("consent_dialog_shown", true);
    defaults->flush();
    KGame* game = KGame::getInstance();
    if (game->startFlowDone == 1) {
        // The player is already answering the terms: a second copy would
        // have to be answered twice.
        if (termsSceneRunning()) {
            mosaic::log("handlePromptConsent: the terms scene is already on show");
            return;
        }
        mosaic::log("handlePromptConsent: showing the terms scene");
        if (mosaic::Scene* terms = PrivacyScene::createScene(false)) mosaic::Director::getInstance()->pushScene(terms);
    } else {
        mosaic::log("handlePromptConsent: waiting for the start flow to route");
        game->consentPromptPending = 1;
    }
}
