// The parameter of a widget inside a relative layout: margins, an alignment
// against the parent or a named sibling, and the name siblings use for this
// widget. Engine thread only.
#pragma once

#include <string>

#include "ui/LayoutParameter.h"

namespace mosaic {
namespace ui {

class RelativeLayoutParameter : public LayoutParameter {
public:
    enum class Align : int {
        NONE = 0,
        PARENT_TOP_LEFT = 1,
        PARENT_TOP_CENTER = 2,
        PARENT_TOP_RIGHT = 3,
        PARENT_LEFT_CENTER = 4,
        PARENT_CENTER = 5,
        PARENT_RIGHT_CENTER = 6,
        PARENT_BOTTOM_LEFT = 7,
        PARENT_BOTTOM_CENTER = 8,
        PARENT_BOTTOM_RIGHT = 9,
        ABOVE_LEFT = 10,
        ABOVE_CENTER = 11,
        ABOVE_RIGHT = 12,
        LEFT_OF_TOP = 13,
        LEFT_OF_CENTER = 14,
        LEFT_OF_BOTTOM = 15,
        RIGHT_OF_TOP = 16,
        RIGHT_OF_CENTER = 17,
        RIGHT_OF_BOTTOM = 18,
        BELOW_LEFT = 19,
        BELOW_CENTER = 20,
        BELOW_RIGHT = 21
    };

    // Kind relative, alignment none, no names; autoreleased, null when
    // allocation fails.
    static RelativeLayoutParameter* create();

    LayoutParameter* createCloneInstance() override;
    // The margin from any parameter; alignment and both names from a
    // relative one.
    void copyProperties(LayoutParameter* source) override;

    void setAlign(Align align) { _align = align; }
    Align getAlign() const { return _align; }
    // The relative name of the sibling this widget is placed against.
    void setRelativeToWidgetName(const std::string& name) { _relativeToWidgetName = name; }
    const std::string& getRelativeToWidgetName() const { return _relativeToWidgetName; }
    // The name siblings use to refer to this widget.
    void setRelativeName(const std::string& name) { _relativeName = name; }
    const std::string& getRelativeName() const { return _relativeName; }
    // Meaningful only while a relative layout pass runs.
    void setPlaced(bool placed) { _placed = placed; }
    bool isPlaced() const { return _placed; }

protected:
    RelativeLayoutParameter() { _kind = Kind::RELATIVE; }

    Align _align = Align::NONE;
    std::string _relativeToWidgetName;
    std::string _relativeName;
    bool _placed = false;
};

}  // namespace ui
}  // namespace mosaic
