// The texture cache the director owns. This first form holds only the
// operations the director calls (adding an in-memory image under a key,
// removing a key, stopping the loading thread); it caches nothing yet, so
// addImageWithKey gives no texture. Engine thread only.
#pragma once

#include <string>

#include "core/Ref.h"

namespace mosaic {

class Image;
class Texture2D;

class TextureCache : public Ref {
public:
    TextureCache() = default;

    // The texture cached under the key, made from the image when absent.
    Texture2D* addImageWithKey(Image*, const std::string&) { return nullptr; }
    void removeTextureForKey(const std::string&) {}
    // Must run before the cache is released.
    void stopLoadingThread() {}
};

}  // namespace mosaic
