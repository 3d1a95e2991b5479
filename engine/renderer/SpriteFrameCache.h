// The process-wide sprite-frame cache. This first form holds only its
// destruction, which the director runs when it shuts down; the cache itself
// is still to be written. Engine thread only.
#pragma once

namespace mosaic {

class SpriteFrameCache {
public:
    static void destroyInstance() {}
};

}  // namespace mosaic
