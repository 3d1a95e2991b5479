// The cache of font atlases. This first form holds only the clean-up the
// director runs when it shuts down; the cache itself is still to be written.
// Engine thread only.
#pragma once

namespace mosaic {

class FontAtlasCache {
public:
    // Releases every cached atlas.
    static void releaseAll() {}
};

}  // namespace mosaic
