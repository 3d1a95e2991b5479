// The terms-of-use and ad-consent pages the player answers before playing:
// accepting the terms leads to the consent page, answering it passes the
// answer to the platform and enters the game. Main thread only.
#pragma once

#include "game/KScene.h"

namespace mosaic {
class Ref;
}

class PrivacyScene : public KScene {
public:
    // A plain scene holding the privacy scene as its only child; null
    // (logged) when it cannot be built.
    static mosaic::Scene* createScene(bool adConsentOnly);

    bool init() override;
    void showTermsAndConditions();
    void showAdConsent();
    void handleClick(mosaic::Ref* sender);
    void startGame();


protected:
    PrivacyScene() = default;

    bool adConsentOnly = false;

private:
    void buildPage(bool consent);
};
