// The animation cache.
#include "core/AnimationCache.h"

#include <new>

#include "core/Animation.h"

namespace mosaic {

namespace {

// Holds one shared map from names to animations, with one reference kept per stored name. The
// instance is made on demand, and its destructor gives those references back.
AnimationCache* s_sharedAnimationCache = nullptr;

}  // namespace

AnimationCache* AnimationCache::getInstance() {
    if (!s_sharedAnimationCache) s_sharedAnimationCache = new (std::nothrow) AnimationCache();
    return s_sharedAnimationCache;
}

void AnimationCache::destroyInstance() {
    if (s_sharedAnimationCache) s_sharedAnimationCache->release();
    s_sharedAnimationCache = nullptr;
}

AnimationCache::AnimationCache() { _animations.max_load_factor(1.0f); }

AnimationCache::~AnimationCache() {
    for (auto& named : _animations) named.second->release();
}

void AnimationCache::addAnimation(Animation* animation, const std::string& name) {
    if (!animation) return;
    // Retained before the old one is released, so storing the same animation again under its name
    // can't free it in between.
    animation->retain();
    // A new name starts with a null slot, hence the check before releasing.
    Animation*& slot = _animations[name];
    if (slot) slot->release();
    slot = animation;
}

void AnimationCache::removeAnimation(const std::string& name) {
    auto it = _animations.find(name);
    if (it == _animations.end()) return;
    it->second->release();
    _animations.erase(it);
}

Animation* AnimationCache::getAnimation(const std::string& name) const {
    auto it = _animations.find(name);
    return it == _animations.end() ? nullptr : it->second;
}

}  // namespace mosaic
