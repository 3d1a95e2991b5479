// The process-wide cache of named animations, from which sprites take the
// frame of a named animation. Created on first use, destroyed by the director
// when it resets. Engine thread only.
#pragma once

#include <string>
#include <unordered_map>

#include "core/Ref.h"

namespace mosaic {

class Animation;

class AnimationCache : public Ref {
public:
    // Null only when there is no memory for it.
    static AnimationCache* getInstance();
    static void destroyInstance();

    ~AnimationCache() override;

    // Retains the animation; one stored under the name before is released.
    void addAnimation(Animation* animation, const std::string& name);
    void removeAnimation(const std::string& name);
    // Null when there is none of that name.
    Animation* getAnimation(const std::string& name) const;

private:
    AnimationCache();

    std::unordered_map<std::string, Animation*> _animations;  // retained
};

}  // namespace mosaic
