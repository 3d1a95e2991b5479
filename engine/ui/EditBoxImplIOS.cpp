#include "ui/EditBoxImplIOS.h"

#include <cstring>

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerCustom.h"
#include "core/Log.h"
#include "core/ScriptEngine.h"
#include "nodes/Label.h"
#include "ui/Callout.h"
#include "ui/EditBox.h"
#include "ui/MoUIView.h"
#include "ui/UIEditBoxImplIOS_objc.h"

namespace mosaic {
namespace ui {

namespace {

constexpr float kInset = 5.0f;
const char* const kFontName = "Helvetica";

}  // namespace

EditBoxImplIOS::EditBoxImplIOS(EditBox* editBox) : _editBox(editBox) {}

EditBoxImplIOS::~EditBoxImplIOS() {
    watchShownOnScreen(false);
    delete _systemControl;
    _systemControl = nullptr;
}

bool EditBoxImplIOS::initWithSize(const Size& size) {
    if (!_editBox) return false;
    _size = size;
    _font.name = kFontName;
    _font.size = size.height * 2.0f / 3.0f;
    _placeholderFont = _font;
    _label = Label::createWithSystemFont("", kFontName, _font.size);
    _labelPlaceHolder = Label::createWithSystemFont("", kFontName, _font.size);
    if (!_label || !_labelPlaceHolder) {
        log("EditBoxImplIOS::initWithSize error: no label for the text\n");
        return false;
    }
    _editBox->addProtectedChildWithZOrder(_labelPlaceHolder, 1);
    _editBox->addProtectedChildWithZOrder(_label, 1);
    _systemControl = new UIEditBoxImplIOS_objc(MoUIView::designToView(Rect(Vec2::ZERO, size)), this);
    refreshLabels();
    return true;
}

// --- Settings ---

void EditBoxImplIOS::setFont(const std::string& fontName, int fontSize) {
    if (!fontName.empty()) _font.name = fontName;
    if (fontSize > 0) _font.size = float(fontSize);
    _systemControl->setFont(MoUIFont{_font.name, MoUIView::designToPoints(_font.size)});
    refreshLabels();
}

void EditBoxImplIOS::setFontColor(const Color4B& color) {
    _fontColor = color;
    _systemControl->setTextColor(color);
    refreshLabels();
}

void EditBoxImplIOS::setPlaceholderFont(const std::string& fontName, int fontSize) {
    if (!fontName.empty()) _placeholderFont.name = fontName;
    if (fontSize > 0) _placeholderFont.size = float(fontSize);
    _systemControl->setPlaceholderFont(MoUIFont{_placeholderFont.name, MoUIView::designToPoints(_placeholderFont.size)});
    refreshLabels();
}

void EditBoxImplIOS::setPlaceholderFontColor(const Color4B& color) {
    _placeholderColor = color;
    _systemControl->setPlaceholderTextColor(color);
    refreshLabels();
}

void EditBoxImplIOS::setInputMode(int inputMode) {
    _multiline = inputMode == 0;
    _systemControl->setInputMode(inputMode);
    refreshLabels();
}

void EditBoxImplIOS::setInputFlag(int inputFlag) {
    if (inputFlag == 0) _secure = true;
    _systemControl->setInputFlag(inputFlag);
    refreshLabels();
}

void EditBoxImplIOS::setReturnType(int returnType) { _systemControl->setReturnType(returnType); }

void EditBoxImplIOS::setText(const std::string& text) {
    _text = _maxLength >= 0 ? MoUITextInput::firstCharacters(text, static_cast<size_t>(_maxLength)) : text;
    _systemControl->setText(_text);
    refreshLabels();
}

void EditBoxImplIOS::setPlaceHolder(const std::string& text) {
    _placeHolder = text;
    _systemControl->setPlaceHolder(text);
    refreshLabels();
}

void EditBoxImplIOS::setTextHorizontalAlignment(TextHAlignment alignment) {
    _alignment = alignment;
    _systemControl->setTextHorizontalAlignment(alignment);
    refreshLabels();
}

void EditBoxImplIOS::setVisible(bool visible) {
    _visible = visible;
    if (!visible) {
        // A hidden box takes no more typing: its editing ends, as a removed
        // box's does, and its delegate hears the text it ends with.
        closeKeyboard();
        _systemControl->setVisible(false);
    } else if (isEditing()) {
        _systemControl->setVisible(true);
    }
}

void EditBoxImplIOS::updateFrame(const Rect& viewFrame) {
    _systemControl->updateFrame(viewFrame);
    if (_editBox) _size = _editBox->getContentSize();
    refreshLabels();
}

void EditBoxImplIOS::openKeyboard() {
    // A box no longer on screen takes no typing, however it left the screen:
    // a delegate that opens it again on hearing its editing end is refused.
    if (!_editBox || _detaching || !_visible || !isShownOnScreen()) return;
    // Opening first ends another box's editing, whose delegate may drop this
    // box, and with it this object, while the opening goes on.
    keepEditBoxAlive();
    _systemControl->setText(_text);
    _systemControl->setVisible(true);
    _systemControl->openKeyboard();
    refreshLabels();
}

void EditBoxImplIOS::closeKeyboard() { _systemControl->closeKeyboard(); }

bool EditBoxImplIOS::isEditing() const { return _systemControl->editState(); }

void EditBoxImplIOS::detachEditBox() {
    _detaching = true;
    closeKeyboard();
    _editBox = nullptr;
}

void EditBoxImplIOS::keepEditBoxAlive() {
    // A reference taken during the destruction would free the box twice.
    if (!_detaching) keepAliveUntilFrameEnds(_editBox);
}

// --- Shown on screen ---

bool EditBoxImplIOS::isShownOnScreen() const {
    for (Node* node = _editBox; node; node = node->getParent()) {
        if (!node->isVisible()) return false;
    }
    return true;
}

// Hiding the box itself ends its editing at once and removing it ends it on
// exit; an ancestor can be hidden by any path (a popup's layer, an action),
// so the box looks before each frame is drawn, after the frame's input and
// updates: a field no longer shown ends its editing before it is drawn again
// or takes more typing. Once ended, nothing opens it again but a tap or the
// program.
void EditBoxImplIOS::watchShownOnScreen(bool watch) {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    if (watch && !_shownCheck && dispatcher) {
        _shownCheck = dispatcher->addCustomEventListener(Director::EVENT_BEFORE_DRAW, [this](EventCustom*) {
            if (isShownOnScreen()) return;
            keepEditBoxAlive();
            closeKeyboard();
        });
        _shownCheck->retain();
    } else if (!watch && _shownCheck) {
        if (dispatcher) dispatcher->removeEventListener(_shownCheck);
        _shownCheck->release();
        _shownCheck = nullptr;
    }
}

// --- Notifications from the native side ---

void EditBoxImplIOS::sendScriptEvent(const char* name) {
    if (!_editBox || _editBox->getScriptEditBoxHandler() == 0) return;
    ScriptEngine* engine = ScriptEngineHook::getInstalledEngine();
    if (!engine) return;
    EditBoxScriptData data;
    data.handler = _editBox->getScriptEditBoxHandler();
    std::strncpy(data.eventName, name, sizeof(data.eventName) - 1);
    data.eventSource = _editBox;
    ScriptEvent event{kScriptEventKind, &data};
    engine->sendEvent(&event);
}

// The delegate may drop the box, and with it this object, the native side
// and the text input that called here, all of which go on after the call.
void EditBoxImplIOS::notifyEditingBegan() {
    keepEditBoxAlive();
    watchShownOnScreen(true);
    refreshLabels();
    if (_editBox && _editBox->getDelegate()) _editBox->getDelegate()->editBoxEditingDidBegin(_editBox);
    sendScriptEvent("began");
}

void EditBoxImplIOS::notifyEditingEnded(const std::string& text, int endAction) {
    keepEditBoxAlive();
    watchShownOnScreen(false);
    _text = text;
    if (_editBox && _editBox->getDelegate()) {
        EditBoxDelegate* delegate = _editBox->getDelegate();
        delegate->editBoxEditingDidEndWithAction(_editBox, static_cast<EditBoxDelegate::EditBoxEndAction>(endAction));
        if (_editBox && _editBox->getDelegate() == delegate) delegate->editBoxEditingDidEnd(_editBox);
        if (_editBox && _editBox->getDelegate() == delegate) delegate->editBoxReturn(_editBox);
    }
    sendScriptEvent("ended");
    sendScriptEvent("return");
    // A delegate that opened the box again on hearing of the end has begun a
    // new editing, which stands: closing it here would end it again, and a
    // delegate that opens it each time would never be done. A text it set
    // meanwhile is the box's text from now on.
    if (_editBox && !isEditing()) editBoxEditingDidEnd(_text);
}

void EditBoxImplIOS::notifyTextChanged(const std::string& text) {
    keepEditBoxAlive();
    _text = text;
    if (_editBox && _editBox->getDelegate()) _editBox->getDelegate()->editBoxTextChanged(_editBox, text);
    sendScriptEvent("changed");
}

void EditBoxImplIOS::onEndEditingMultiline() {
    // The view's text is what the labels show from now on, composed text included.
    _text = _systemControl->text();
}

void EditBoxImplIOS::editBoxEditingDidEnd(const std::string& text) {
    _text = text;
    _systemControl->setVisible(false);
    _systemControl->closeKeyboard();
    refreshLabels();
}

// --- Labels shown while not editing ---

void EditBoxImplIOS::refreshLabels() {
    if (!_label) return;
    const bool editing = _systemControl && _systemControl->editState();
    std::string shown = _text;
    if (_secure) {
        shown.clear();
        for (size_t i = MoUITextInput::characterCount(_text); i > 0; --i) shown += "\xE2\x80\xA2";
    }
    const float width = std::max(0.0f, _size.width - 2.0f * kInset);
    const float height = std::max(0.0f, _size.height - 2.0f * kInset);
    struct Shown {
        Label* label;
        const std::string& text;
        const MoUIFont& font;
        const Color4B& colour;
    };
    for (const Shown& s : {Shown{_label, shown, _font, _fontColor},
                           Shown{_labelPlaceHolder, _placeHolder, _placeholderFont, _placeholderColor}}) {
        s.label->setSystemFontName(s.font.name);
        s.label->setSystemFontSize(s.font.size);
        s.label->setTextColor(s.colour);
        // Clamped to the inset rectangle: a text longer than the box is cut
        // at its edge, never drawn outside it. One line is centred
        // vertically and never wraps.
        s.label->setDimensions(width, height);
        s.label->setOverflow(Label::OverflowMode::CLAMP);
        s.label->enableWrap(_multiline);
        s.label->setAlignment(_alignment, _multiline ? TextVAlignment::TOP : TextVAlignment::CENTER);
        s.label->setAnchorPoint(Vec2(0.0f, 1.0f));
        s.label->setPosition(Vec2(kInset, _size.height - kInset));
        s.label->setString(s.text);
    }
    _label->setVisible(!editing && !_text.empty());
    _labelPlaceHolder->setVisible(!editing && _text.empty());
}

}  // namespace ui
}  // namespace mosaic
