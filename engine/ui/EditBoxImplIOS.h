// The edit box's platform implementation: keeps the text, placeholder,
// fonts, colours and maximum length, shows them with labels while not
// editing, drives the native side (UIEditBoxImplIOS_objc) while editing,
// and turns the native side's notifications into the edit box delegate's
// calls and script events. Engine thread only.
#pragma once

#include <string>

#include "renderer/FontDefinition.h"
#include "renderer/Types.h"
#include "ui/MoUITextInput.h"

namespace mosaic {

class EventListenerCustom;
class Label;

namespace ui {

class EditBox;
class UIEditBoxImplIOS_objc;

// What an edit box's script handler is sent (script event kind 9).
struct EditBoxScriptData {
    int handler = 0;
    char eventName[64] = {0};
    void* eventSource = nullptr;
};

class EditBoxImplIOS {
public:
    static constexpr int kScriptEventKind = 9;

    explicit EditBoxImplIOS(EditBox* editBox);
    ~EditBoxImplIOS();
    EditBoxImplIOS(const EditBoxImplIOS&) = delete;
    EditBoxImplIOS& operator=(const EditBoxImplIOS&) = delete;

    bool initWithSize(const Size& size);

    void setFont(const std::string& fontName, int fontSize);
    void setFontColor(const Color4B& color);
    void setPlaceholderFont(const std::string& fontName, int fontSize);
    void setPlaceholderFontColor(const Color4B& color);
    void setInputMode(int inputMode);
    void setInputFlag(int inputFlag);
    void setReturnType(int returnType);
    void setText(const std::string& text);
    const std::string& getText() const { return _text; }
    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return _placeHolder; }
    void setMaxLength(int maxLength) { _maxLength = maxLength; }
    int getMaxLength() const { return _maxLength; }
    void setTextHorizontalAlignment(TextHAlignment alignment);
    void setVisible(bool visible);
    // The box's frame in view coordinates changed.
    void updateFrame(const Rect& viewFrame);
    void openKeyboard();
    void closeKeyboard();
    bool isEditing() const;

    // --- From the native side ---
    void notifyEditingBegan();
    void notifyEditingEnded(const std::string& text, int endAction);
    void notifyTextChanged(const std::string& text);
    // A multi-line view is about to end editing.
    void onEndEditingMultiline();
    // Editing is over: the labels show the text again, the native view hides.
    void editBoxEditingDidEnd(const std::string& text);

    EditBox* getEditBox() const { return _editBox; }
    // The box is going away: an editing under way ends first, so that its
    // delegate hears "ended" with the text; nothing reaches the box after.
    void detachEditBox();
    UIEditBoxImplIOS_objc* getSystemControl() const { return _systemControl; }
    Label* getLabel() const { return _label; }
    Label* getPlaceholderLabel() const { return _labelPlaceHolder; }

private:
    void refreshLabels();
    void sendScriptEvent(const char* name);
    // Keeps the box to the end of the frame while its delegate is called,
    // unless its destruction has begun.
    void keepEditBoxAlive();
    // The box and every ancestor are visible.
    bool isShownOnScreen() const;
    // While editing, the box is checked before each frame is drawn.
    void watchShownOnScreen(bool watch);

    EditBox* _editBox;
    UIEditBoxImplIOS_objc* _systemControl = nullptr;
    Label* _label = nullptr;
    Label* _labelPlaceHolder = nullptr;
    std::string _text;
    std::string _placeHolder;
    int _maxLength = -1;
    MoUIFont _font;
    MoUIFont _placeholderFont;
    Color4B _fontColor = Color4B::WHITE;
    Color4B _placeholderColor = Color4B(191, 191, 191, 255);
    TextHAlignment _alignment = TextHAlignment::LEFT;
    bool _multiline = true;
    bool _secure = false;
    bool _visible = true;
    bool _detaching = false;
    EventListenerCustom* _shownCheck = nullptr;  // retained, while editing
    Size _size;
};

}  // namespace ui
}  // namespace mosaic
