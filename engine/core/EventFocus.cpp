// Focus events. Engine thread only.
#include "core/EventFocus.h"

namespace mosaic {

EventFocus::EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus)
    : Event(Type::FOCUS), _widgetGetFocus(widgetGetFocus), _widgetLoseFocus(widgetLoseFocus) {}

}  // namespace mosaic
