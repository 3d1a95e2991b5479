// A widget showing a horizontal bar filled to a percentage from its left or
// right edge. Without nine-slice the bar image is cropped to the fill; with
// it a sliced image is resized to the fill. ProgressTo animates the
// percentage. Engine thread only.
#pragma once

#include <string>

#include "ui/ImageView.h"
#include "ui/Widget.h"

namespace mosaic {
namespace ui {

class Scale9Sprite;

class LoadingBar : public Widget {
public:
    enum class BarDirection : int { LEFT = 0, RIGHT = 1 };

    static ObjectFactory::TypeRecord typeRecord;  // "LoadingBar"

    // Autoreleased; null when allocation or init fails.
    static LoadingBar* create();

    // --- Widget operations ---
    ~LoadingBar() override = default;
    // "LoadingBar".
    std::string describe() const override;
    // A nine-slice bar always uses its custom size.
    void setUseRendererSize(bool follow) override;
    Node* getRendererNode() override;
    Size getRendererSize() const override { return _barTextureSize; }
    void onSizeChanged() override;
    void initRenderer() override;
    void refreshRenderers() override;
    Widget* createCloneInstance() override;
    void copySubclassProperties(Widget* source) override;

    // --- Non-virtual operations ---
    // Stores the percentage clamped to 0..100 and redraws the bar when it
    // changed and the bar has a length.
    void setPercent(float percent);
    float getPercent() const { return _percent; }
    void setDirection(BarDirection direction);
    BarDirection getDirection() const { return _direction; }
    // Shows the image file or sprite frame as the bar; an empty name is
    // ignored.
    void loadTexture(const std::string& name, TextureSource source = TextureSource::localFile);
    void setNineSliceEnabled(bool enabled);
    bool isNineSliceEnabled() const { return _nineSliceEnabled; }
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }
    const std::string& getImageName() const { return _imageName; }
    float getTotalLength() const { return _totalLength; }
    Scale9Sprite* getBarRenderer() const { return _barRenderer; }

    // The steps behind them.
    void onBarTextureLoaded();
    void fitBarToSize();
    void updateProgress();
    void resizeSlicedBar();
    void applyDirectionFlip();

protected:
    LoadingBar() = default;

    BarDirection _direction = BarDirection::LEFT;
    float _percent = 100.0f;
    float _totalLength = 0.0f;
    Scale9Sprite* _barRenderer = nullptr;  // held by the protected list
    Size _barTextureSize;
    Rect _fullTextureRect;
    bool _nineSliceEnabled = false;
    bool _rememberedFollowsRendererSize = true;
    Rect _capInsets;
    bool _rendererNeedsFitting = true;
    std::string _imageName;
    TextureSource _textureSource = TextureSource::localFile;
};

}  // namespace ui
}  // namespace mosaic
