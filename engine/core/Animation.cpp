// Animations: frame lists.
#include "core/Animation.h"

#include "renderer/SpriteFrame.h"

namespace mosaic {

// Builds an animation from a copied frame list, appends frames to it and looks them up by index.
Animation* Animation::createWithSpriteFrames(const Vector<SpriteFrame*>& frames) {
    auto* animation = new Animation();
    animation->_frames = frames;
    animation->autorelease();
    return animation;
}

void Animation::addSpriteFrame(SpriteFrame* frame) {
    // Null frames are skipped and take up no index.
    if (frame) _frames.pushBack(frame);
}

SpriteFrame* Animation::getSpriteFrame(std::size_t index) const {
    return index < _frames.size() ? _frames.at(index) : nullptr;
}

}  // namespace mosaic
