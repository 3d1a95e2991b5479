// The edit box's multi-line text view: its text wraps at the inset
// rectangle's width and grows downwards line by line; its placeholder is a
// label that fades in (0.25 s) when the text becomes empty and out when text
// arrives. Engine thread only.
#pragma once

#include "ui/MoUITextInput.h"

namespace mosaic {
namespace ui {

class MoUIMultilineTextField : public MoUITextInput {
public:
    static constexpr float kPlaceholderFadeSeconds = 0.25f;

    static MoUIMultilineTextField* create(const Rect& viewFrame);

    bool isMultiline() const override { return true; }
    void moui_setPlaceholder(const std::string& placeholder) override;
    // Made on first use: null until a placeholder is set.
    Label* placeHolderLabel() const { return _placeHolderLabel; }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    bool insertsLineBreak() override { return true; }
    void layoutText() override;
    void textDidChange() override;

private:
    Label* ensurePlaceHolderLabel();
    bool _drawn = false;
    Label* _placeHolderLabel = nullptr;
};

}  // namespace ui
}  // namespace mosaic
