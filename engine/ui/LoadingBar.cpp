// The loading bar. Engine thread only.
#include "ui/LoadingBar.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/Log.h"
#include "ui/Scale9Sprite.h"

namespace mosaic {
namespace ui {

// Draws a horizontal fill for a percentage with one sprite, in one of two ways. Plain, the
// sprite's texture rectangle is cropped to the fill; sliced, the whole image is kept and the
// sprite itself is resized. Loading an image records its full size and rectangle, which later
// cropping, scaling and inset clamping rely on, and then fits and draws the bar. A changed
// percentage redraws the fill at once, while a changed widget size only marks the bar for the next
// refreshRenderers.
ObjectFactory::TypeRecord LoadingBar::typeRecord("LoadingBar", +[]() -> Ref* { return LoadingBar::create(); });

LoadingBar* LoadingBar::create() {
    auto* bar = new (std::nothrow) LoadingBar();
    if (!bar) return nullptr;
    return autoreleaseIfInitialized(bar, bar->init());
}

std::string LoadingBar::describe() const { return "LoadingBar"; }

void LoadingBar::initRenderer() {
    _barRenderer = Scale9Sprite::create();
    if (!_barRenderer) return;
    // Cropped, not stretched: the fill shows the leading part of the image.
    _barRenderer->setSlicingEnabled(false);
    addProtectedChildWithTag(_barRenderer, -1, -1);
    _barRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
}

Node* LoadingBar::getRendererNode() { return _barRenderer; }

// --- Percentage ---

void LoadingBar::setPercent(float percent) {
    // Not a number would pass the clamp as 100: a full bar for no amount.
    if (std::isnan(percent)) {
        log("LoadingBar::setPercent error: not a number; the bar stays at %g\n", double(_percent));
        return;
    }
    percent = std::max(0.0f, std::min(100.0f, percent));
    if (percent == _percent) return;
    _percent = percent;
    // While the length is zero only the number is stored; onBarTextureLoaded draws the fill from
    // it once an image is loaded.
    if (_totalLength > 0.0f) updateProgress();
}

void LoadingBar::updateProgress() {
    if (!_barRenderer) return;
    if (_nineSliceEnabled) {
        resizeSlicedBar();
        return;
    }
    Rect rect = _barRenderer->getTextureRect();
    // Worked from the full image width, not the current crop, so repeated calls do not shrink the
    // fill further: an image 200 wide at 25 percent shows 50.
    rect.size.width = _barTextureSize.width * _percent / 100.0f;
    _barRenderer->setTextureRect(rect, _barRenderer->isTextureRectRotated(), rect.size);
}

void LoadingBar::resizeSlicedBar() {
    // A length of 300 at 40 percent in a widget 20 high gives a sprite of 120 by 20.
    if (_barRenderer) _barRenderer->resizeTo(Size(_percent / 100.0f * _totalLength, _contentSize.height));
}

// --- Direction ---

void LoadingBar::setDirection(BarDirection direction) {
    // The anchor sits on the edge the fill starts from, so a change of width moves only the
    // opposite end.
    if (direction == _direction || !_barRenderer) return;
    _direction = direction;
    if (direction == BarDirection::LEFT) {
        _barRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
        _barRenderer->setPosition(Vec2(0.0f, _contentSize.height * 0.5f));
    } else {
        _barRenderer->setAnchorPoint(Vec2(1.0f, 0.5f));
        _barRenderer->setPosition(Vec2(_totalLength, _contentSize.height * 0.5f));
    }
    applyDirectionFlip();
}

void LoadingBar::applyDirectionFlip() {
    // The crop keeps the image's leading part, so a bar filling from the right is mirrored to
    // bring that part to its right edge.
    if (!_nineSliceEnabled && _barRenderer) _barRenderer->setFlippedX(_direction == BarDirection::RIGHT);
}

// --- Image and fitting ---

void LoadingBar::loadTexture(const std::string& name, TextureSource source) {
    if (name.empty() || !_barRenderer) return;
    _imageName = name;
    _textureSource = source;
    loadRendererImage(_barRenderer, name, source);
    onBarTextureLoaded();
}

// Size and rectangle are read before updateProgress crops the sprite, or the crop would be taken
// for the whole image. Fitting runs before adaptContentSizeToRenderer, so the flag set last makes
// refreshRenderers fit again with the content size that results.
void LoadingBar::onBarTextureLoaded() {
    _barTextureSize = _barRenderer->getContentSize();
    _fullTextureRect = _barRenderer->getTextureRect();
    _barRenderer->setAnchorPoint(_direction == BarDirection::LEFT ? Vec2(0.0f, 0.5f) : Vec2(1.0f, 0.5f));
    applyDirectionFlip();
    _barRenderer->setCapInsets(_capInsets);
    reapplyColorAndOpacity();
    fitBarToSize();
    adaptContentSizeToRenderer(_barTextureSize);
    updateProgress();
    _rendererNeedsFitting = true;
}

void LoadingBar::fitBarToSize() {
    if (!_barRenderer) return;
    if (_followsRendererSize) {
        if (!_nineSliceEnabled) {
            _totalLength = _barTextureSize.width;
            _barRenderer->setScale(1.0f);
        }
    } else {
        _totalLength = _contentSize.width;
        if (_nineSliceEnabled) {
            resizeSlicedBar();
            _barRenderer->setScale(1.0f);
        } else if (_barTextureSize.width <= 0.0f || _barTextureSize.height <= 0.0f) {
            // An image without width or height would make the divisions below divide by zero.
            _barRenderer->setScale(1.0f);
            return;
        } else {
            // The scale is taken from the whole image and applies to the crop too: an image 200
            // wide in a widget 300 wide gets 1.5, so a 25 percent crop of 50 is drawn 75 wide.
            _barRenderer->setScaleX(_contentSize.width / _barTextureSize.width);
            _barRenderer->setScaleY(_contentSize.height / _barTextureSize.height);
        }
    }
    const float x = _direction == BarDirection::LEFT ? 0.0f : _totalLength;
    _barRenderer->setPosition(Vec2(x, _contentSize.height * 0.5f));
}

void LoadingBar::setNineSliceEnabled(bool enabled) {
    if (enabled == _nineSliceEnabled || !_barRenderer) return;
    _nineSliceEnabled = enabled;
    _barRenderer->setSlicingEnabled(enabled);
    applyNineSliceSizing(enabled, _rememberedFollowsRendererSize);
    // With slicing just turned on, this puts back the whole texture rectangle before
    // updateProgress resizes the sprite; with it turned off, this only stores the insets and
    // updateProgress crops again.
    setCapInsets(_capInsets);
    updateProgress();
    _rendererNeedsFitting = true;
}

void LoadingBar::setCapInsets(const Rect& capInsets) {
    _capInsets = clampCapInsetsToSize(capInsets, _barTextureSize);
    if (!_nineSliceEnabled || !_barRenderer) return;
    // Slicing works on the whole image, not on the cropped fill.
    _barRenderer->setTextureRect(_fullTextureRect, _barRenderer->isTextureRectRotated(), _barTextureSize);
    _barRenderer->setCapInsets(_capInsets);
}

void LoadingBar::setUseRendererSize(bool follow) {
    // The request is dropped whole, so the remembered choice stays as it was too.
    if (_nineSliceEnabled && follow) return;
    Widget::setUseRendererSize(follow);
    _rememberedFollowsRendererSize = follow;
}

void LoadingBar::onSizeChanged() {
    Widget::onSizeChanged();
    _rendererNeedsFitting = true;
}

void LoadingBar::refreshRenderers() {
    if (!_rendererNeedsFitting) return;
    fitBarToSize();
    _rendererNeedsFitting = false;
}

// --- Cloning ---

Widget* LoadingBar::createCloneInstance() { return LoadingBar::create(); }

// Slicing is copied first because the later steps branch on it. The insets come after
// onBarTextureLoaded, as they are clamped to the image size it records.
void LoadingBar::copySubclassProperties(Widget* source) {
    auto* bar = dynamic_cast<LoadingBar*>(source);
    if (!bar) return;
    setNineSliceEnabled(bar->_nineSliceEnabled);
    _rememberedFollowsRendererSize = bar->_rememberedFollowsRendererSize;
    if (bar->_barRenderer && _barRenderer) {
        bar->_barRenderer->copyInto(_barRenderer);
        // The source's renderer may show a cropped fill; the sizes read
        // below must be those of the whole bar image.
        _barRenderer->setTextureRect(bar->_fullTextureRect, _barRenderer->isTextureRectRotated(),
                                     bar->_barTextureSize);
    }
    onBarTextureLoaded();
    setCapInsets(bar->_capInsets);
    setPercent(bar->_percent);
    setDirection(bar->_direction);
    _imageName = bar->_imageName;
    _textureSource = bar->_textureSource;
    _totalLength = bar->_totalLength;
    _barTextureSize = bar->_barTextureSize;
}

}  // namespace ui
}  // namespace mosaic
