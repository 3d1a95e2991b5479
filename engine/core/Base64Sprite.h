// Sprites made from images carried as base64 text (the scroll-view bar and
// the page indicator of the UI widgets). Engine thread only.
#pragma once

#include <string>

namespace mosaic {

class Sprite;

namespace utils {

// The texture cache's texture under key, made from the image the text
// decodes to the first time; a new autoreleased sprite of it. Null when the
// text is not a loadable image.
Sprite* createSpriteFromBase64Cached(const std::string& base64String, const std::string& key);
// A sprite of its own (uncached) texture with nearest filtering; null when
// the text is not a loadable image.
Sprite* createSpriteFromBase64(const std::string& base64String);

}  // namespace utils
}  // namespace mosaic
