// Render-queue ids of group commands.
#include "renderer/GroupCommand.h"

#include "core/Director.h"
#include "core/Log.h"
#include "renderer/Renderer.h"

namespace mosaic {

// Lends render queue ids to group commands and takes them back for reuse. A command takes an id
// when constructed, swaps it in init and returns it when destroyed, holding a reference to the
// manager throughout. Recycled ids are handed out last in, first out, even after the renderer is
// gone; only a new queue needs the renderer.
int GroupCommandManager::getGroupID() {
    if (!_unusedIDs.empty()) {
        const int id = _unusedIDs.back();
        _unusedIDs.pop_back();
        return id;
    }
    if (!_renderer) {
        log("GroupCommandManager::getGroupID error: the renderer is gone");
        return 0;
    }
    return _renderer->createRenderQueue();
}

GroupCommand::GroupCommand() : RenderCommand(Type::GROUP) {
    Renderer* renderer = Director::getInstance()->getRenderer();
    if (!renderer) {
        log("GroupCommand::GroupCommand error: the director has no renderer");
        return;
    }
    _manager = renderer->getGroupCommandManager();
    _manager->retain();
    _renderQueueID = _manager->getGroupID();
}

GroupCommand::~GroupCommand() {
    if (!_manager) {
        return;
    }
    if (_renderQueueID != 0) {
        _manager->releaseGroupID(_renderQueueID);
    }
    // Comes after the id is returned, since this may drop the last reference to the manager.
    _manager->release();
}

void GroupCommand::init(float globalOrder) {
    _globalOrder = globalOrder;
    if (!_manager) {
        return;
    }
    if (_renderQueueID != 0) {
        _manager->releaseGroupID(_renderQueueID);
    }
    _renderQueueID = _manager->getGroupID();
}

}  // namespace mosaic
