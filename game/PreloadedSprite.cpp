// Sprites from the preloaded textures, with the file as fallback.
// Main thread only.
#include "game/PreloadedSprite.h"

#include "core/Director.h"
#include "core/Log.h"
#include "renderer/Sprite.h"
#include "renderer/TextureCache.h"

mosaic::Sprite* PreloadedSprite::create(const std::string& file, const char* caller) {
    mosaic::TextureCache* cache = mosaic::Director::getInstance()->getTextureCache();
    mosaic::Texture2D* texture = cache->getTextureForKey(file);
    if (!texture) texture = cache->addImage(file);
    if (!texture) {
        mosaic::log("%s error: the picture %s could not be loaded, left out", caller, file.c_str());
        return nullptr;
    }
    return mosaic::Sprite::createWithTexture(texture);
}
