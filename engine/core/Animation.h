// A named sequence of sprite frames kept in the animation cache; sprites
// show one of its frames by index. Engine thread only.
#pragma once

#include <cstddef>

#include "core/Ref.h"
#include "core/Vector.h"

namespace mosaic {

class SpriteFrame;

class Animation : public Ref {
public:
    // Autoreleased.
    static Animation* createWithSpriteFrames(const Vector<SpriteFrame*>& frames);

    void addSpriteFrame(SpriteFrame* frame);
    std::size_t getFrameCount() const { return _frames.size(); }
    // Null when the index is past the last frame.
    SpriteFrame* getSpriteFrame(std::size_t index) const;
    const Vector<SpriteFrame*>& getFrames() const { return _frames; }

private:
    Animation() = default;

    Vector<SpriteFrame*> _frames;
};

}  // namespace mosaic
