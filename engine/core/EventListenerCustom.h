// A listener for one custom event name: onCustomEvent receives each event of
// that name. The name is also the listener id it is filed under.
// Engine thread only.
#pragma once

#include <functional>
#include <string>

#include "core/EventListener.h"

namespace mosaic {

class EventCustom;

class EventListenerCustom : public EventListener {
public:
    using CustomCallback = std::function<void(EventCustom*)>;

    // Autoreleased; null when it cannot be made.
    static EventListenerCustom* create(const std::string& eventName, const CustomCallback& callback);

    // Not available with an empty callback.
    bool isAvailable() const override;
    EventListenerCustom* clone() override;

    CustomCallback onCustomEvent;

protected:
    EventListenerCustom();
    bool init(const std::string& eventName, const CustomCallback& callback);
};

}  // namespace mosaic
