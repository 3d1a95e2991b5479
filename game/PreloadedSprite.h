// Sprites of the pictures the start scene preloads into the texture cache.
// A picture missing from the cache (a scene opened without the start scene,
// a preload that failed) is loaded from its file instead; when that fails
// too the caller gets null and leaves the picture out. Main thread only.
#pragma once

#include <string>

namespace mosaic {
class Sprite;
}

class PreloadedSprite {
public:
    // Null (logged, naming the caller) when the picture cannot be had.
    static mosaic::Sprite* create(const std::string& file, const char* caller);
};
