// A touch listener that sees one touch at a time: it claims a touch by
// answering true from onTouchBegan and then receives that touch's moved,
// ended and cancelled phases; with swallowing on, a claimed touch is not
// offered to the listeners after it. Engine thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/EventListener.h"

namespace mosaic {

class Touch;

class EventListenerTouchOneByOne : public EventListener {
public:
    static const std::string LISTENER_ID;  // "__mo_touch_one_by_one"

    // Autoreleased, with every callback empty and swallowing off; null when
    // it cannot be made.
    static EventListenerTouchOneByOne* create();

    // Available once onTouchBegan is set.
    bool isAvailable() const override;
    // Also copies the claimed touches and the swallow setting.
    EventListenerTouchOneByOne* clone() override;

    void setSwallowTouches(bool needSwallow) { _needSwallow = needSwallow; }
    bool isSwallowTouches() const { return _needSwallow; }
    // Touches whose began phase this listener claimed and that have not
    // ended; not retained.
    const std::vector<Touch*>& getClaimedTouches() const { return _claimedTouches; }

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

protected:
    EventListenerTouchOneByOne();
    bool init();

    friend class EventDispatcher;
    std::vector<Touch*> _claimedTouches;
    bool _needSwallow = false;
};

}  // namespace mosaic
