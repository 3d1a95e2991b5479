// A render command standing for a nested render queue: clipping nodes and
// clipping layouts queue one, push its queue id on the renderer's group
// stack, queue their subtree and pop, so the subtree is drawn where the
// group command sorts. GroupCommandManager hands out and recycles the queue
// ids of one renderer. Engine thread only.
#pragma once

#include <vector>

#include "core/Ref.h"
#include "renderer/RenderCommand.h"

namespace mosaic {

class Renderer;

class GroupCommandManager : public Ref {
public:
    explicit GroupCommandManager(Renderer* renderer) : _renderer(renderer) {}

    // A free id, or a new render queue of the renderer when none is free;
    // 0 (the main queue, which no group may use) once the renderer is gone.
    int getGroupID();
    void releaseGroupID(int id) { _unusedIDs.push_back(id); }

    // Group commands keep the manager alive after their renderer; they must
    // not ask a destroyed renderer for queues.
    void forgetRenderer() { _renderer = nullptr; }

private:
    Renderer* _renderer;  // the owner
    std::vector<int> _unusedIDs;
};

class GroupCommand : public RenderCommand {
public:
    // Takes a queue id from the director's renderer.
    GroupCommand();
    ~GroupCommand() override;
    GroupCommand(const GroupCommand&) = delete;
    GroupCommand& operator=(const GroupCommand&) = delete;

    // Gives the id back and takes a fresh one (usually the same).
    void init(float globalOrder);

    // 0 when there was no renderer to take an id from; the renderer draws
    // nothing for such a group.
    int getRenderQueueID() const { return _renderQueueID; }

private:
    GroupCommandManager* _manager = nullptr;  // retained: ids go back to it
    int _renderQueueID = 0;
};

}  // namespace mosaic
