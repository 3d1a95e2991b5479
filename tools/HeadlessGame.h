// The game's scenes running in this process with no window, as the
// screenshot tool and the play-screen benchmark run them (on a surface from
// tools/OffscreenSurface.h): the folders and store of the player, the
// director at two pixels per point with the game's sprite sheets loaded, and
// the end, which takes the game's singletons down in the order its saved
// state needs. Engine thread only.
#pragma once

#include <memory>

#include "audio/AudioEngine.h"
#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "game/KGame.h"
#include "game/LevelHelper.h"
#include "kit/ApplicationState.h"
#include "kit/FileDefaultsStore.h"
#include "kit/TemporaryFolders.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "platform/UserDefault.h"
#include "renderer/SpriteFrameCache.h"
#include "tools/OffscreenSurface.h"

namespace headlessgame {

// The player's folders and store, the application active, and the director
// drawing through the view with the game's images and sprite sheets.
inline mosaic::Director* start(const std::shared_ptr<kit::TemporaryFolders>& folders, mosaic::GLView* view) {
    kit::installFolders(folders);
    kit::installDefaultsStore(std::make_shared<kit::FileDefaultsStore>(folders->preferences() + "defaults.plist"));
    kit::ApplicationState::shared().reset(kit::AppState::Active);
    mosaic::Director* director = mosaic::Director::getInstance();
    director->setGLView(view);
    // The game's images are drawn at two pixels per point.
    director->setContentScaleFactor(2.0f);
    mosaic::FileUtils::getInstance()->setSearchPaths({"sprite_frames", "textures"});
    mosaic::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("game.plist", "game.png");
    mosaic::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("nav.plist", "nav.png");
    return director;
}

// Ends what start began: the game (saving its state), the director, the
// sound device the scenes may have opened (as the game does at exit), the
// store and the folders.
inline void end(mosaic::Director* director) {
    LevelHelper::destroyInstance();
    KGame::destroyInstance();
    director->shutdownNow();
    mosaic::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    director->release();
    mosaic::experimental::AudioEngine::shutdown();
    mosaic::UserDefault::destroyInstance();
    mosaic::FileUtils::destroyInstance();
    kit::installDefaultsStore(nullptr);
    kit::installFolders(nullptr);
}

}  // namespace headlessgame
