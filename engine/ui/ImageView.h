// A widget that shows one image from an image file or a sprite frame,
// optionally as a nine-slice image: every tappable picture of the game (its
// buttons, tiles and letter keys) is one. It draws through a nine-slice
// sprite held as a protected child at z-order -1. Engine thread only.
#pragma once

#include <string>

#include "renderer/Types.h"
#include "ui/Widget.h"

namespace mosaic {
namespace ui {

class Scale9Sprite;

// Insets wider or taller than the image shrink to a one-point centre line in
// the middle of that axis (zero for an empty axis); others stay as given.
Rect clampCapInsetsToSize(const Rect& capInsets, const Size& size);

class ImageView : public Widget, public BlendProtocol {
public:

    static ObjectFactory::TypeRecord typeRecord;  // "ImageView"

    // Autoreleased; null when allocation or init fails.
    static ImageView* create();
    // The same showing the image; an image that cannot be found leaves the
    // image view empty (and still returned).
    static ImageView* createWithImage(const std::string& name, TextureSource source = TextureSource::localFile);

    // --- Virtual operations, in slot order after the widget's ---
    // Both forward to the renderer.
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;
    virtual bool initWithImage(const std::string& name, TextureSource source);

    // --- Widget operations ---
    ~ImageView() override = default;
    // "ImageView".
    std::string describe() const override;
    void setGLProgram(GLProgram* program) override;
    void setGLProgramState(GLProgramState* state) override;
    bool init() override;
    // A nine-slice image view always uses its custom size.
    void setUseRendererSize(bool follow) override;
    Node* getRendererNode() override;
    Size getRendererSize() const override { return _imageSize; }
    void onSizeChanged() override;
    void initRenderer() override;
    // Resizes and re-centres the renderer after a change of size or image.
    void refreshRenderers() override;
    Widget* createCloneInstance() override;
    void copySubclassProperties(Widget* source) override;

    // --- Non-virtual operations ---
    // An empty name is ignored.
    void loadImage(const std::string& name, TextureSource source = TextureSource::localFile);
    void setNineSliceEnabled(bool enabled);
    bool isNineSliceEnabled() const { return _nineSliceEnabled; }
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }
    const std::string& getImageName() const { return _imageName; }
    TextureSource getTextureSource() const { return _textureSource; }
    Scale9Sprite* getImageRenderer() const { return _imageRenderer; }

protected:
    ImageView() = default;

    void onImageLoaded();

    bool _nineSliceEnabled = false;
    bool _rememberedFollowsRendererSize = true;
    Rect _capInsets;
    Scale9Sprite* _imageRenderer = nullptr;  // held by the protected list
    TextureSource _textureSource = TextureSource::localFile;
    Size _imageSize;
    bool _rendererNeedsAdapting = true;
    std::string _imageName;
};

}  // namespace ui
}  // namespace mosaic
