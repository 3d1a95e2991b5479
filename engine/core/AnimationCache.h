// The process-wide cache of named animations. This first form holds only its
// life (created on first use, destroyed by the director when it shuts down);
// no operation of the engine stores an animation yet. Engine thread only.
#pragma once

#include <new>

#include "core/Ref.h"

namespace mosaic {

class AnimationCache : public Ref {
public:
    static AnimationCache* getInstance() {
        if (!s_instance) s_instance = new (std::nothrow) AnimationCache();
        return s_instance;
    }
    static void destroyInstance() {
        if (s_instance) s_instance->release();
        s_instance = nullptr;
    }

private:
    AnimationCache() = default;

    static inline AnimationCache* s_instance = nullptr;
};

}  // namespace mosaic
