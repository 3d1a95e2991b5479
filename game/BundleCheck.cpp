#include "game/BundleCheck.h"

#include "game/GameScene.h"
#include "game/LevelHelper.h"
#include "game/NavBar.h"
#include "kit/MemoryShortage.h"
#include "renderer/SpriteFrameCache.h"

BundleProblem checkBundle(unsigned long shortagesBefore) {
    // A texture, a file's bytes or a JSON text that finds no memory fails
    // as a damaged one does, each with its own log line; only the count of
    // shortages tells them apart.
    const auto problem = [shortagesBefore](const std::string& piece, const std::string& detail) {
        if (kit::memoryShortages() != shortagesBefore) {
            return BundleProblem{"there is not enough memory to load " + piece + detail, true};
        }
        return BundleProblem{piece + " is missing or damaged" + detail, false};
    };
    if (!LevelHelper::getInstance()->hasLevelData()) return problem("the level data (levels.json)", "");
    // Loaded for good: the start scene's preload finds them loaded.
    mosaic::SpriteFrameCache* frames = mosaic::SpriteFrameCache::getInstance();
    frames->addSpriteFramesWithFile("game.plist", "game.png");
    frames->addSpriteFramesWithFile("nav.plist", "nav.png");
    if (const char* missing = GameScene::missingSpriteFrame()) {
        return problem("the sprite sheet game.plist", std::string(" (no frame ") + missing + ")");
    }
    if (const char* missing = NavBar::missingSpriteFrame()) {
        return problem("the sprite sheet nav.plist", std::string(" (no frame ") + missing + ")");
    }
    return {};
}
