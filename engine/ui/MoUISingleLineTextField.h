// The edit box's one-line text field: its text vertically centred in the
// inset rectangle, its placeholder drawn with its own colour and font while
// the text is empty, and the return key asking the delegate instead of
// breaking the line. Engine thread only.
#pragma once

#include "ui/MoUITextInput.h"

namespace mosaic {
namespace ui {

class MoUISingleLineTextField : public MoUITextInput {
public:
    static MoUISingleLineTextField* create(const Rect& viewFrame);

    bool isMultiline() const override { return false; }
    Label* placeholderLabel() const { return _placeholderLabel; }
    // Where the placeholder's top goes below the inset rectangle's top (in
    // points): half the room its height leaves, rounded up.
    static float placeholderOffset(float rectHeight, float textHeight);

protected:
    bool init() override;
    bool insertsLineBreak() override;
    void layoutText() override;

private:
    Label* _placeholderLabel = nullptr;
};

}  // namespace ui
}  // namespace mosaic
