// Base of everything the game shows over a scene (dialogs, the side menu,
// the message popup, the more-apps page): a layer placed alone in the
// owning scene's overlay layer that disables the scene while shown, dims it,
// hears game events itself and hands back to its subclass (onHide) once
// hidden. The dialog kind also gets a nine-slice panel and its pop-in and
// pop-out animations. Main thread only.
#pragma once

#include <string>

#include "core/Geometry.h"
#include "nodes/Layer.h"
#include "ui/Widget.h"

namespace mosaic {
class LayerColor;
namespace ui {
class ImageView;
class Scale9Sprite;
}  // namespace ui
}  // namespace mosaic
class KGame;
class KLabel;
class KScene;

class Overlay : public mosaic::Layer {
public:
    enum TYPE { DIALOG = 1, SIDE_MENU = 2, MESSAGE_POPUP = 3, MORE_APPS = 4 };

    // The window height at and above which a dialog keeps its design size.
    static constexpr float kFullSizeHeight = 1350.0f;
    // The overlay layer's opacity while a dialog is up.
    static constexpr int kDimOpacity = 180;

    ~Overlay() override;
    void onEnter() override;
    void onExit() override;

    // Brings the overlay on screen (dialogs only here; other kinds override).
    virtual void show();
    // Takes it off screen; the back key calls it.
    virtual void hide();
    // After the hide animation, before removal.
    virtual void onHide();
    // A game event seen while the overlay is on screen.
    virtual void onNewCustomEvent(std::string event);

    bool init(KScene* scene, TYPE type);
    bool initDialog(KScene* scene, int width, int height);

    bool isShown() const { return shown; }
    float getDialogScale() const { return dialogScale; }
    mosaic::ui::Scale9Sprite* getBackground() const { return background; }
    KScene* getOwnerScene() const { return scene; }

    // The panel's resting scale for a window of that height.
    static float dialogScaleFor(float windowHeight);
    // Shows what an overlay factory returned; null (the factory logged why)
    // shows nothing.
    static void showIfBuilt(Overlay* overlay);

protected:
    Overlay();

    // What the dialogs put on their panel: a touchable image named for the
    // click handler, and a label in a colour. Null (nothing added) only when
    // the view or the label cannot be made.
    mosaic::ui::ImageView* addPanelButton(const std::string& image, const std::string& name, const mosaic::Vec2& at,
                                          const mosaic::ui::Widget::ClickCallback& click,
                                          mosaic::ui::TextureSource source = mosaic::ui::TextureSource::localFile);
    KLabel* addPanelLabel(const std::string& text, const std::string& font, float size, const mosaic::Color3B& color,
                          const mosaic::Vec2& at);

    // Fields, in their order.
    TYPE type = DIALOG;
    float dialogScale = 1.0f;
    bool shown = false;
    KScene* scene = nullptr;
    KGame* game = nullptr;
    mosaic::LayerColor* overlayLayer = nullptr;
    mosaic::Size layerSize;
    mosaic::Size dialogSize;
    mosaic::ui::Scale9Sprite* background = nullptr;

private:
    void closingStep();
};
