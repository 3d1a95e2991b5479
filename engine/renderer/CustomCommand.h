// A render command whose drawing is a callback the owner supplies (usually
// bound to one of its member functions); the renderer runs it in queue order
// after drawing whatever triangles were batched before it. Engine thread only.
#pragma once

#include <functional>

#include "renderer/RenderCommand.h"

namespace mosaic {

class CustomCommand : public RenderCommand {
public:
    CustomCommand() : RenderCommand(Type::CUSTOM) {}

    void init(float globalOrder, const Mat4& modelView, std::uint32_t flags) {
        RenderCommand::init(globalOrder, modelView, flags);
    }

    void setCallback(std::function<void()> callback) { _callback = std::move(callback); }
    const std::function<void()>& getCallback() const { return _callback; }

    // Nothing without a callback.
    void execute() const {
        if (_callback) {
            _callback();
        }
    }

private:
    std::function<void()> _callback;
};

}  // namespace mosaic
