// The edit box widget: a rectangle of the scene that edits one or several
// lines of text. While not editing it shows its text (or placeholder) with
// labels; a tap opens the keyboard and the native text view
// (UIEditBoxImplIOS_objc, through EditBoxImplIOS) takes over until editing
// ends. Its delegate hears of the editing's begin, changes, end and return.
// Engine thread only.
#pragma once

#include <string>

#include "renderer/FontDefinition.h"
#include "renderer/Types.h"
#include "ui/Widget.h"

namespace mosaic {
namespace ui {

class EditBox;
class EditBoxImplIOS;

class EditBoxDelegate {
public:
    enum class EditBoxEndAction : int { UNKNOWN = 0, TAB_TO_NEXT = 1, TAB_TO_PREVIOUS = 2, RETURN = 3 };

    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox* /*editBox*/) {}
    virtual void editBoxEditingDidEnd(EditBox* /*editBox*/) {}
    virtual void editBoxTextChanged(EditBox* /*editBox*/, const std::string& /*text*/) {}
    virtual void editBoxReturn(EditBox* editBox) = 0;
    virtual void editBoxEditingDidEndWithAction(EditBox* /*editBox*/, EditBoxEndAction /*action*/) {}
};

class EditBox : public Widget {
public:
    enum class KeyboardReturnType : int { DEFAULT = 0, DONE = 1, SEND = 2, SEARCH = 3, GO = 4, NEXT = 5 };
    enum class InputMode : int {
        ANY = 0,  // several lines
        EMAIL_ADDRESS = 1,
        NUMERIC = 2,
        PHONE_NUMBER = 3,
        URL = 4,
        DECIMAL = 5,
        SINGLE_LINE = 6,
    };
    enum class InputFlag : int {
        PASSWORD = 0,
        SENSITIVE = 1,
        INITIAL_CAPS_WORD = 2,
        INITIAL_CAPS_SENTENCE = 3,
        INITIAL_CAPS_ALL_CHARACTERS = 4,
        LOWERCASE_ALL_CHARACTERS = 5,
    };

    // Autoreleased; null when the size is not a usable one.
    static EditBox* create(const Size& size);
    ~EditBox() override;

    void setDelegate(EditBoxDelegate* delegate) { _delegate = delegate; }
    EditBoxDelegate* getDelegate() const { return _delegate; }
    // A script function's id; 0 is none.
    void registerScriptEditBoxHandler(int handler) { _scriptEditBoxHandler = handler; }
    void unregisterScriptEditBoxHandler() { _scriptEditBoxHandler = 0; }
    int getScriptEditBoxHandler() const { return _scriptEditBoxHandler; }

    void setText(const std::string& text);
    const std::string& getText() const;
    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const;
    void setFont(const std::string& fontName, int fontSize);
    void setFontName(const std::string& fontName);
    void setFontSize(int fontSize);
    void setFontColor(const Color4B& color);
    void setPlaceholderFont(const std::string& fontName, int fontSize);
    void setPlaceholderFontColor(const Color4B& color);
    void setInputMode(InputMode mode);
    InputMode getInputMode() const { return _inputMode; }
    void setInputFlag(InputFlag flag);
    void setReturnType(KeyboardReturnType type);
    // Characters; a negative length is no limit.
    void setMaxLength(int maxLength);
    int getMaxLength() const;
    void setTextHorizontalAlignment(TextHAlignment alignment);

    void openKeyboard();
    void closeKeyboard();
    bool isEditing() const;

    EditBoxImplIOS* getImpl() const { return _impl; }

    void setVisible(bool visible) override;
    void onEnter() override;
    void onExit() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    EditBox() = default;
    bool initWithSize(const Size& size);
    // A tap on the box opens the keyboard.
    void notifyTouchReleased() override;

private:
    EditBoxImplIOS* _impl = nullptr;
    EditBoxDelegate* _delegate = nullptr;
    int _scriptEditBoxHandler = 0;
    InputMode _inputMode = InputMode::ANY;
};

}  // namespace ui

// The name the platform side knows it by.
using EditBox = ui::EditBox;

}  // namespace mosaic
