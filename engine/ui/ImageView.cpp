// The image widget. Engine thread only.
#include "ui/ImageView.h"

#include <new>

#include "ui/Scale9Sprite.h"

namespace mosaic {
namespace ui {

// Shows a picture through one Scale9Sprite and keeps that sprite fitted to the widget. Loading
// records the name and source, lets the sprite take the image, and then reads the sprite's content
// size back as the image size. A change of image, slicing or widget size raises
// _rendererNeedsAdapting, and refreshRenderers does the resizing and centring later. Cap insets
// are cut to the image size, so they belong after the image.
ObjectFactory::TypeRecord ImageView::typeRecord("ImageView", +[]() -> Ref* { return ImageView::create(); });

// Each axis is judged by extent alone and on its own. Insets (5, 5, 30, 10) on a 20 by 40 image
// become (10, 5, 1, 10): 30 exceeds 20, while 10 fits into 40.
Rect clampCapInsetsToSize(const Rect& capInsets, const Size& size) {
    Rect rect = capInsets;
    if (size.width < rect.size.width) {
        rect.origin.x = size.width / 2.0f;
        rect.size.width = size.width > 0.0f ? 1.0f : 0.0f;
    }
    if (size.height < rect.size.height) {
        rect.origin.y = size.height / 2.0f;
        rect.size.height = size.height > 0.0f ? 1.0f : 0.0f;
    }
    return rect;
}

ImageView* ImageView::create() {
    auto* view = new (std::nothrow) ImageView();
    if (!view) return nullptr;
    return autoreleaseIfInitialized(view, view->init());
}

ImageView* ImageView::createWithImage(const std::string& name, TextureSource source) {
    auto* view = new (std::nothrow) ImageView();
    if (!view) return nullptr;
    return autoreleaseIfInitialized(view, view->initWithImage(name, source));
}

std::string ImageView::describe() const { return "ImageView"; }

bool ImageView::init() {
    if (!Widget::init()) return false;
    _textureSource = TextureSource::localFile;
    return true;
}

bool ImageView::initWithImage(const std::string& name, TextureSource source) {
    if (!Widget::init()) return false;
    loadImage(name, source);
    return true;
}

void ImageView::initRenderer() {
    _imageRenderer = Scale9Sprite::create();
    if (!_imageRenderer) return;
    _imageRenderer->setSliceMode(Scale9Sprite::SliceMode::SIMPLE);
    addProtectedChildWithTag(_imageRenderer, -1, -1);
}

// --- Images ---

void ImageView::loadImage(const std::string& name, TextureSource source) {
    if (name.empty() || !_imageRenderer) return;
    _imageName = name;
    _textureSource = source;
    loadRendererImage(_imageRenderer, name, source);
    // A view on a custom size that is still zero takes the image's natural size. A custom size set
    // earlier survives a change of picture.
    if (!_followsRendererSize && _customSize.equals(Size::ZERO)) _customSize = _imageRenderer->getContentSize();
    onImageLoaded();
}

// Dereferences the renderer unchecked, so callers test it first. The image size must be stored
// before the content size is adapted to it.
void ImageView::onImageLoaded() {
    _imageSize = _imageRenderer->getContentSize();
    reapplyColorAndOpacity();
    adaptContentSizeToRenderer(_imageSize);
    _rendererNeedsAdapting = true;
}

void ImageView::setNineSliceEnabled(bool enabled) {
    if (enabled == _nineSliceEnabled || !_imageRenderer) return;
    _nineSliceEnabled = enabled;
    _imageRenderer->setSliceMode(enabled ? Scale9Sprite::SliceMode::SLICED : Scale9Sprite::SliceMode::SIMPLE);
    applyNineSliceSizing(enabled, _rememberedFollowsRendererSize);
    // setCapInsets reaches the sprite only while slicing is on, so insets stored earlier are
    // handed over here.
    setCapInsets(_capInsets);
    _rendererNeedsAdapting = true;
}

void ImageView::setCapInsets(const Rect& capInsets) {
    // The cut insets replace the given ones. With no image loaded the size is zero, and the insets
    // shrink to nothing.
    _capInsets = clampCapInsetsToSize(capInsets, _imageSize);
    if (_nineSliceEnabled && _imageRenderer) _imageRenderer->setCapInsets(_capInsets);
}

void ImageView::setUseRendererSize(bool follow) {
    // A refused request leaves the remembered choice untouched as well.
    if (_nineSliceEnabled && follow) return;
    Widget::setUseRendererSize(follow);
    _rememberedFollowsRendererSize = follow;
}

Node* ImageView::getRendererNode() { return _imageRenderer; }

void ImageView::onSizeChanged() {
    Widget::onSizeChanged();
    _rendererNeedsAdapting = true;
}

void ImageView::refreshRenderers() {
    if (!_rendererNeedsAdapting || !_imageRenderer) return;
    _imageRenderer->resizeTo(_contentSize);
    _imageRenderer->setPositionXY(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
    _rendererNeedsAdapting = false;
}

// --- Blending and programs ---

void ImageView::setBlendFunc(const BlendFunc& blendFunc) {
    if (_imageRenderer) _imageRenderer->setBlendFunc(blendFunc);
}

const BlendFunc& ImageView::getBlendFunc() const {
    // The fallback is a shared constant, so the returned reference stays valid without a renderer.
    return _imageRenderer ? _imageRenderer->getBlendFunc() : BlendFunc::ALPHA_PREMULTIPLIED;
}

void ImageView::setGLProgram(GLProgram* program) {
    Widget::setGLProgram(program);
    if (_imageRenderer) _imageRenderer->setGLProgram(program);
}

void ImageView::setGLProgramState(GLProgramState* state) {
    Widget::setGLProgramState(state);
    if (_imageRenderer) _imageRenderer->setGLProgramState(state);
}

// --- Cloning ---

Widget* ImageView::createCloneInstance() { return ImageView::create(); }

void ImageView::copySubclassProperties(Widget* source) {
    auto* view = dynamic_cast<ImageView*>(source);
    if (!view) return;
    setNineSliceEnabled(view->_nineSliceEnabled);
    // After the switch, which remembers the clone's own setting.
    _rememberedFollowsRendererSize = view->_rememberedFollowsRendererSize;
    if (view->_imageRenderer && _imageRenderer) {
        _imageRenderer->initWithSpriteFrame(view->_imageRenderer->getSpriteFrame());
        onImageLoaded();
    }
    // Comes last because onImageLoaded has just set the image size that the insets are measured
    // against.
    setCapInsets(view->_capInsets);
}

}  // namespace ui
}  // namespace mosaic
