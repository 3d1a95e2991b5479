#include "ui/EditBox.h"

#include "core/Log.h"
#include "ui/EditBoxImplIOS.h"
#include "ui/MoUIView.h"
#include "ui/UIEditBoxImplIOS_objc.h"

namespace mosaic {
namespace ui {

namespace {

// A box larger than this either way is a mistake, not a text field.
constexpr float kMaxSide = 16384.0f;

}  // namespace

EditBox* EditBox::create(const Size& size) {
    if (!(size.width > 0.0f && size.height > 0.0f && size.width <= kMaxSide && size.height <= kMaxSide)) {
        log("EditBox::create error: size %g x %g refused\n", double(size.width), double(size.height));
        return nullptr;
    }
    auto* box = new (std::nothrow) EditBox();
    if (box && box->initWithSize(size)) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

bool EditBox::initWithSize(const Size& size) {
    if (!Widget::init()) return false;
    setContentSize(size);
    setTouchEnabled(true);
    _impl = new EditBoxImplIOS(this);
    return _impl->initWithSize(size);
}

EditBox::~EditBox() {
    if (!_impl) return;
    // Detaching ends an editing under way, and the delegate hears "ended"
    // with this box, whose count has reached 0: a reference it takes and
    // drops there (a smart pointer on the stack, a list the box goes in and
    // out of) must not bring the count to 0 again and destroy it twice. One
    // that outlives the call cannot be honoured: the box goes all the same.
    _referenceCount = 1;
    _impl->detachEditBox();
    if (_referenceCount != 1) {
        log("EditBox::~EditBox error: a reference taken while the box was destroyed outlives it\n");
    }
    delete _impl;
}

void EditBox::setText(const std::string& text) { _impl->setText(text); }
const std::string& EditBox::getText() const { return _impl->getText(); }
void EditBox::setPlaceHolder(const std::string& text) { _impl->setPlaceHolder(text); }
const std::string& EditBox::getPlaceHolder() const { return _impl->getPlaceHolder(); }
void EditBox::setFont(const std::string& fontName, int fontSize) { _impl->setFont(fontName, fontSize); }
void EditBox::setFontName(const std::string& fontName) { _impl->setFont(fontName, 0); }
void EditBox::setFontSize(int fontSize) { _impl->setFont("", fontSize); }
void EditBox::setFontColor(const Color4B& color) { _impl->setFontColor(color); }
void EditBox::setPlaceholderFont(const std::string& fontName, int fontSize) {
    _impl->setPlaceholderFont(fontName, fontSize);
}
void EditBox::setPlaceholderFontColor(const Color4B& color) { _impl->setPlaceholderFontColor(color); }

void EditBox::setInputMode(InputMode mode) {
    _inputMode = mode;
    _impl->setInputMode(static_cast<int>(mode));
}

void EditBox::setInputFlag(InputFlag flag) { _impl->setInputFlag(static_cast<int>(flag)); }
void EditBox::setReturnType(KeyboardReturnType type) { _impl->setReturnType(static_cast<int>(type)); }
void EditBox::setMaxLength(int maxLength) { _impl->setMaxLength(maxLength); }
int EditBox::getMaxLength() const { return _impl->getMaxLength(); }
void EditBox::setTextHorizontalAlignment(TextHAlignment alignment) { _impl->setTextHorizontalAlignment(alignment); }

void EditBox::openKeyboard() { _impl->openKeyboard(); }
void EditBox::closeKeyboard() { _impl->closeKeyboard(); }
bool EditBox::isEditing() const { return _impl->isEditing(); }

void EditBox::notifyTouchReleased() {
    Widget::notifyTouchReleased();
    if (isRunning()) openKeyboard();
}

void EditBox::setVisible(bool visible) {
    Widget::setVisible(visible);
    _impl->setVisible(visible);
}

void EditBox::onEnter() {
    Widget::onEnter();
    _impl->setVisible(isVisible());
}

void EditBox::onExit() {
    // Hidden before its editing ends: a delegate that opens the keyboard
    // again on hearing of the end is refused, as for a box hidden itself.
    _impl->setVisible(false);
    Widget::onExit();
}

// The native view is placed in view coordinates; the box's on-screen
// rectangle is recomputed each draw and handed over only when it moved.
void EditBox::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Widget::draw(renderer, transform, flags);
    const Rect frame = MoUIView::nodeToView(getContentSize(), transform);
    if (!frame.equals(_impl->getSystemControl()->frameRect())) _impl->updateFrame(frame);
}

}  // namespace ui
}  // namespace mosaic
