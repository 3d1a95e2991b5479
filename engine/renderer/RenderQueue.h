// One render queue: the commands of one group (queue 0 is the main one),
// split into five sub-queues by global order and 3D flags, plus the GL
// states the renderer saves around drawing it. The queue does not own its
// commands. Engine thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "renderer/GL.h"
#include "renderer/RenderCommand.h"

namespace mosaic {

class RenderQueue {
public:
    enum QueueGroup {
        NEGATIVE_Z = 0,      // global order < 0
        OPAQUE_3D = 1,       // global order 0, 3D, not transparent
        TRANSPARENT_3D = 2,  // global order 0, 3D, transparent
        ZERO_Z = 3,          // global order 0, 2D
        POSITIVE_Z = 4,      // global order > 0
        QUEUE_COUNT = 5,
    };

    // Inline: every drawing node adds a command per frame.
    void add(RenderCommand* command) {
        const float z = command->getGlobalOrder();
        if (z == 0.0f && !command->is3D()) {
            _commands[ZERO_Z].push_back(command);
        } else {
            addOther(command, z);
        }
    }
    std::size_t size() const;
    // Stable: commands with equal keys keep the order they were added in.
    // Transparent 3D by depth, far to near; negative and positive z by
    // global order; the other two keep visit order.
    void sortCommands();
    const std::vector<RenderCommand*>& getSubQueue(QueueGroup group) const { return _commands[group]; }
    // Empties every sub-queue; their storage is kept for the next frame.
    void clear();

    // The GL states drawing a queue may change and must put back: depth
    // test, cull face, depth write mask and function, and blending (with
    // its factors).
    void saveGLState();
    void restoreGLState();

private:
    struct SortEntry {
        float key;
        std::uint32_t position;
        RenderCommand* command;
    };
    void addOther(RenderCommand* command, float z);
    template <class Key>
    void sortStably(std::vector<RenderCommand*>& commands, Key key);

    std::vector<RenderCommand*> _commands[QUEUE_COUNT];
    std::vector<SortEntry> _sortScratch;

    bool _isCullEnabled = false;
    bool _isDepthEnabled = false;
    GLboolean _isDepthWrite = GL_FALSE;
    GLint _depthFunc = GL_LESS;
    bool _isBlendEnabled = false;
    GLint _blendSrc = GL_ONE;
    GLint _blendDst = GL_ZERO;
};

}  // namespace mosaic
