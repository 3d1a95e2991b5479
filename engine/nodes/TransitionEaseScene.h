// The interface of transitions whose motion is eased: they wrap each
// interval action they run in an easing action. Engine thread only.
#pragma once

namespace mosaic {

class ActionInterval;

class TransitionEaseScene {
public:
    virtual ~TransitionEaseScene() = default;
    virtual ActionInterval* createEasedAction(ActionInterval* action) = 0;
};

}  // namespace mosaic
