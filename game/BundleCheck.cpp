#include "game/BundleCheck.h"

#include "game/GameScene.h"
#include "game/LevelHelper.h"
#include "game/NavBar.h"
#include "renderer/SpriteFrameCache.h"

std::string bundleDamage() {
    if (!LevelHelper::getInstance()->hasLevelData()) return "the level data (levels.json) is missing or damaged";
    // Loaded for good: the start scene's preload finds them loaded.
    mosaic::SpriteFrameCache* frames = mosaic::SpriteFrameCache::getInstance();
    frames->addSpriteFramesWithFile("game.plist", "game.png");
    frames->addSpriteFramesWithFile("nav.plist", "nav.png");
    if (const char* missing = GameScene::missingSpriteFrame()) {
        return std::string("the sprite sheet game.plist is missing or damaged (no frame ") + missing + ")";
    }
    if (const char* missing = NavBar::missingSpriteFrame()) {
        return std::string("the sprite sheet nav.plist is missing or damaged (no frame ") + missing + ")";
    }
    return "";
}
