// Focus moving from one widget to another; the widgets' focus code
// dispatches it after both widgets have been told. Neither widget is
// retained. Engine thread only.
#pragma once

#include "core/Event.h"

namespace mosaic {

namespace ui {
class Widget;
}

class EventFocus : public Event {
public:
    EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus);

    ui::Widget* getWidgetGetFocus() const { return _widgetGetFocus; }
    ui::Widget* getWidgetLoseFocus() const { return _widgetLoseFocus; }

protected:
    ui::Widget* _widgetGetFocus;
    ui::Widget* _widgetLoseFocus;
};

}  // namespace mosaic
