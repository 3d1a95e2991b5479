// Base of every game scene: a dark full-screen main layer the subclass
// builds on, lazily made tutorial (z 10), dialog overlay (z 20) and ad
// (z 30) layers, the input-enabled flag that open dialogs switch off, and the
// listeners through which a scene hears game events and the back key.
// Main thread only.
#pragma once

#include <string>

#include "core/Geometry.h"
#include "nodes/Scene.h"

namespace mosaic {
class Layer;
class LayerColor;
class UserDefault;
}  // namespace mosaic
class KGame;

class KScene : public mosaic::Scene {
public:
    static constexpr int kTutorialZOrder = 10;
    static constexpr int kOverlayZOrder = 20;
    static constexpr int kAdZOrder = 30;
    // The key code of the back key.
    static constexpr int kBackKeyCode = 6;

    ~KScene() override;
    void onEnter() override;
    void onExit() override;
    bool init() override;

    // One game event text, or a result text a dialog hands over directly.
    virtual void onNewCustomEvent(std::string event);
    // The back key was released while no dialog was open.
    virtual void onBackButtonPressed();
    // Stores the flag. Virtual so that a scene can hold its input off while
    // a sequence of its own runs, whatever a closing dialog asks.
    virtual void setEnabled(bool on);
    bool isEnabled() const { return enabled; }

    mosaic::Layer* getTutorialLayer();
    mosaic::LayerColor* getOverlayLayer();
    mosaic::Layer* getAdLayer();
    mosaic::LayerColor* getLayer() const { return layer; }
    const mosaic::Size& getScreenSize() const { return screenSize; }
    int getScreenHeightType() const { return screenHeightType; }

    // The back-key step, as the keyboard listener runs it on key release.
    void onKeyReleased(int keyCode);

protected:
    KScene();

    // Fields, in their order.
    mosaic::LayerColor* overlayLayer = nullptr;
    mosaic::Layer* tutorialLayer = nullptr;
    mosaic::Layer* adLayer = nullptr;
    mosaic::UserDefault* userDefault = nullptr;
    KScene* hostScene = nullptr;
    mosaic::LayerColor* layer = nullptr;
    KGame* game = nullptr;
    mosaic::UserDefault* sharedUserDefault = nullptr;
    mosaic::Size screenSize{800.0f, 1280.0f};
    int screenHeightType = 1;
    bool enabled = true;
};
