// Sprites from base64 image text.
#include "core/Base64Sprite.h"

#include <cstdlib>

#include "core/Base64Utils.h"
#include "core/Director.h"
#include "renderer/Image.h"
#include "renderer/Sprite.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace mosaic {
namespace utils {

namespace {

// The decoded image, or null (the decoders say why).
Image* imageFromBase64(const std::string& base64String) {
    unsigned char* decoded = nullptr;
    // A zero length is not a failure, since text without any alphabet characters decodes to an
    // empty buffer. Failure is therefore read from the pointer, and an empty result goes on to
    // loadFromData like any other.
    const int length = Base64Utils::decode(reinterpret_cast<const unsigned char*>(base64String.data()),
                                           static_cast<unsigned int>(base64String.size()), &decoded);
    if (!decoded) return nullptr;
    auto* image = new Image();
    const bool loaded = image->loadFromData(decoded, length);
    // The buffer came from malloc, so it goes back through free. This happens before the result is
    // tested, so both outcomes pass here.
    std::free(decoded);
    if (!loaded) {
        image->release();
        return nullptr;
    }
    return image;
}

}  // namespace

// The key is looked up first, so a hit never decodes the text: a second call with the same key and
// other text gets the earlier texture.
Sprite* createSpriteFromBase64Cached(const std::string& base64String, const std::string& key) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    if (!cache) return nullptr;
    Texture2D* texture = cache->getTextureForKey(key);
    if (!texture) {
        Image* image = imageFromBase64(base64String);
        if (!image) return nullptr;
        texture = cache->addImageWithKey(image, key);
        // Gives up the reference from new whether or not the cache made a texture.
        image->release();
        if (!texture) return nullptr;
    }
    return Sprite::createWithTexture(texture);
}

Sprite* createSpriteFromBase64(const std::string& base64String) {
    Image* image = imageFromBase64(base64String);
    if (!image) return nullptr;
    auto* texture = new Texture2D();
    const bool made = texture->initWithImage(image);
    image->release();
    Sprite* sprite = nullptr;
    if (made) {
        texture->useNearestFiltering();
        sprite = Sprite::createWithTexture(texture);
    }
    // Balances the new above on both paths, so a texture that failed to initialise is given up
    // here too.
    texture->release();
    return sprite;
}

}  // namespace utils
}  // namespace mosaic
