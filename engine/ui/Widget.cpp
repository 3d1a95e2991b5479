// The widget base: touch claiming and callbacks, sizes, flips, focus, layout
// parameters and cloning. Engine thread only.
#include "ui/Widget.h"

#include <new>

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventFocus.h"
#include "core/EventListenerTouchOneByOne.h"
#include "core/Touch.h"
#include "nodes/Camera.h"
#include "ui/Callout.h"
#include "ui/Layout.h"
#include "ui/LayoutComponent.h"
#include "ui/Scale9Sprite.h"

namespace mosaic {
namespace ui {

namespace {

// The nearest ancestor that is a widget, skipping plain nodes.
Widget* findAncestorWidget(const Node* node) {
    // The search starts at the parent, so the node passed in is never its own answer. The
    // const_cast is there because the result is handed out as a mutable widget.
    for (Node* parent = const_cast<Node*>(node)->getParent(); parent; parent = parent->getParent()) {
        if (auto* widget = dynamic_cast<Widget*>(parent)) return widget;
    }
    return nullptr;
}

// Keeps a widget alive for a scope in which callbacks may drop it.
class Hold {
public:
    // The pointer must not be null, since it is used at once. If a callback drops the last other
    // reference, the widget is destroyed when the scope closes, after the code below the callback
    // has finished with its members.
    explicit Hold(Ref* ref) : _ref(ref) { _ref->retain(); }
    ~Hold() { _ref->release(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    Ref* _ref;
};

}  // namespace

// Shared by all widgets and not retained. The destructor clears it when it still points at the
// dying widget, so it can't outlive its target.
Widget* Widget::_focusedWidget = nullptr;

Widget* Widget::create() {
    auto* widget = new (std::nothrow) Widget();
    if (!widget) return nullptr;
    return autoreleaseIfInitialized(widget, widget->init());
}

Widget::~Widget() {
    // The listener's lambdas capture this widget as a raw pointer, so the listener has to leave
    // the dispatcher before the widget is gone. The release matches the retain in setTouchEnabled.
    if (_touchListener) {
        if (_eventDispatcher) _eventDispatcher->removeEventListener(_touchListener);
        _touchListener->release();
        _touchListener = nullptr;
    }
    if (_focusedWidget == this) _focusedWidget = nullptr;
    // Each entry holds the one reference that setLayoutParameter took.
    for (auto& entry : _layoutParameters) entry.second->release();
    _layoutParameters.clear();
}

bool Widget::init() {
    if (!ProtectedNode::init()) return false;
    // Comes before the state and size calls below, as those are virtual hooks that a subclass may
    // answer by way of its renderer.
    initRenderer();
    _bright = true;
    _brightState = BrightState::NORMAL;
    onNormalState();
    // This default is what keeps _focused and _focusedWidget up to date when the focus moves. A
    // callback put in its place has to call applyFocusChange itself if that bookkeeping is still
    // wanted.
    onFocusChanged = [this](Widget* lost, Widget* gained) { applyFocusChange(lost, gained); };
    onNextFocusedWidget = nullptr;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // The flag starts out false, so this call gets past the equality test in setUseRendererSize
    // and really takes the renderer's size.
    setUseRendererSize(true);
    return true;
}

std::string Widget::describe() const { return "Widget"; }

// --- States ---

void Widget::setEnabled(bool enabled) {
    // The touch listener stays registered on a disabled widget; onTouchBegan tests the flag and
    // declines the touch. Brightness follows the enabled state here, so a different brightness has
    // to be set afterwards.
    _enabled = enabled;
    _bright = enabled;
    if (enabled) {
        _brightState = BrightState::NORMAL;
        onNormalState();
    } else {
        onDisabledState();
    }
}

void Widget::setBright(bool bright) {
    _bright = bright;
    if (bright) {
        _brightState = BrightState::NORMAL;
        onNormalState();
    } else {
        onDisabledState();
    }
}

void Widget::setHighlighted(bool highlighted) {
    // onTouchMoved calls this for each move, so an unchanged value must cost nothing and must not
    // run the state hooks again.
    if (highlighted == _highlighted) return;
    _highlighted = highlighted;
    // The flag above is recorded even when the widget is not bright, because onTouchEnded reads it
    // to tell a release from a cancel. Only the look stays at the disabled state.
    if (!_bright) {
        onDisabledState();
        return;
    }
    if (highlighted) {
        if (_brightState == BrightState::HIGHLIGHT) return;
        _brightState = BrightState::HIGHLIGHT;
        onPressedState();
    } else {
        // The two records can differ: setBright(true) during a press puts _brightState back to
        // NORMAL while _highlighted stays true. The end of the press then finds the normal look
        // already showing and doesn't run the hook twice.
        if (_brightState == BrightState::NORMAL) return;
        _brightState = BrightState::NORMAL;
        onNormalState();
    }
}

// --- Touches ---

void Widget::setTouchEnabled(bool enabled) {
    // Without this test a second enabling would overwrite _touchListener, losing the retained
    // reference to a listener that is still registered.
    if (enabled == _touchEnabled) return;
    _touchEnabled = enabled;
    if (enabled) {
        _touchListener = EventListenerTouchOneByOne::create();
        _touchListener->retain();
        _touchListener->setSwallowTouches(true);
        _touchListener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        _touchListener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        _touchListener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        _touchListener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        if (_eventDispatcher) _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
    } else if (_touchListener) {
        if (_eventDispatcher) _eventDispatcher->removeEventListener(_touchListener);
        _touchListener->release();
        _touchListener = nullptr;
        // A touch in progress (this may be its own callback) never reaches
        // the widget again, so nothing else would end its highlight.
        setHighlighted(false);
    }
}

bool Widget::isSwallowTouches() const { return _touchListener && _touchListener->isSwallowTouches(); }

bool Widget::hitTest(const Vec2& point, const Camera* camera, Vec3* hitPoint) const {
    // The rectangle is in the widget's own space. Position, rotation, scale and flips are
    // accounted for by the world-to-node transform, so they must not be applied here as well.
    const Rect rect(0.0f, 0.0f, _contentSize.width, _contentSize.height);
    return isScreenPointInRect(point, camera, getWorldToNodeTransform(), rect, hitPoint);
}

bool Widget::areAncestorsEnabledAndVisible() const {
    // Two walks are needed: only widgets have an enabled flag, while any plain node in between can
    // be hidden. Neither walk tests this widget itself; onTouchBegan does that first.
    for (const Widget* widget = findAncestorWidget(this); widget; widget = findAncestorWidget(widget)) {
        if (!widget->isEnabled()) return false;
    }
    for (const Node* node = getParentConst(); node; node = node->getParentConst()) {
        if (!node->isVisible()) return false;
    }
    return true;
}

bool Widget::isInsideClippingAncestors(const Vec2& point) const {
    // No camera is being visited when this runs outside drawing, so the one remembered from a
    // touch stands in. It may be null too, and is then passed on as null.
    const Camera* camera = Camera::currentVisitingCamera();
    if (!camera) camera = _hitCamera;
    // Each clipping layout up the tree must contain the point.
    for (const Node* node = getParentConst(); node; node = node->getParentConst()) {
        const auto* layout = dynamic_cast<const Layout*>(node);
        if (layout && layout->isClippingEnabled() && !layout->hitTest(point, camera, nullptr)) return false;
    }
    return true;
}

bool Widget::onTouchBegan(Touch* touch, Event*) {
    Hold hold(this);
    // Cleared first, so that the result of an earlier touch can't claim this one.
    _hit = false;
    if (isVisible() && isEnabled() && areAncestorsEnabledAndVisible()) {
        _touchBeganPosition = touch->getLocation();
        const Camera* camera = Camera::currentVisitingCamera();
        if (hitTest(_touchBeganPosition, camera, nullptr) && isInsideClippingAncestors(_touchBeganPosition)) {
            // Kept for the rest of the touch: onTouchMoved tests against this camera, and
            // propagateTouchEvent lends it to the parents.
            _hitCamera = camera;
            _hit = true;
        }
    }
    // Returning false leaves the touch unclaimed, so its later phases don't come to this widget
    // and it can go to another listener.
    if (!_hit) return false;
    setHighlighted(true);
    // The enclosing widgets hear of the phase before this widget's own callback does, and the same
    // order holds in the other phases.
    if (_propagateTouchEvents) propagateTouchEvent(TouchPhase::BEGAN, this, touch);
    notifyTouchBegan();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event*) {
    Hold hold(this);
    _touchMovePosition = touch->getLocation();
    // The highlight follows the finger. Sliding off the widget clears it and sliding back sets it
    // again, and the last value decides how onTouchEnded reports the touch.
    setHighlighted(hitTest(_touchMovePosition, _hitCamera, nullptr));
    if (_propagateTouchEvents) propagateTouchEvent(TouchPhase::MOVED, this, touch);
    notifyTouchMoved();
}

void Widget::onTouchEnded(Touch* touch, Event*) {
    Hold hold(this);
    _touchEndPosition = touch->getLocation();
    // Runs before the highlight is read, so a container that clears this widget's highlight while
    // handling the phase turns the release into a cancel. For example, began inside and moved
    // outside leaves the highlight false, and the end is then reported as CANCELLED with no click.
    if (_propagateTouchEvents) propagateTouchEvent(TouchPhase::ENDED, this, touch);
    // Released on the widget when the last position seen (began or moved)
    // was on it; the end point itself is not tested.
    const bool wasHighlighted = _highlighted;
    // Cleared before the notifications, so that callbacks find the widget back in its resting
    // state.
    setHighlighted(false);
    if (wasHighlighted) {
        notifyTouchReleased();
    } else {
        notifyTouchCancelled();
    }
}

void Widget::onTouchCancelled(Touch* touch, Event*) {
    Hold hold(this);
    if (_propagateTouchEvents) propagateTouchEvent(TouchPhase::CANCELLED, this, touch);
    setHighlighted(false);
    notifyTouchCancelled();
}

void Widget::propagateTouchEvent(TouchPhase phase, Widget* sender, Touch* touch) {
    // Only the direct parent counts, unlike in findAncestorWidget: a plain node between two
    // widgets ends the passing on.
    auto* parent = dynamic_cast<Widget*>(_parent);
    if (!parent) return;
    Hold hold(parent);
    // The camera is lent for the length of the call, so that the parent can hit test or pass the
    // phase further up. It is taken back afterwards because the parent has not claimed the touch
    // itself.
    parent->_hitCamera = _hitCamera;
    parent->handleChildTouchEvent(phase, sender, touch);
    parent->_hitCamera = nullptr;
}

void Widget::handleChildTouchEvent(TouchPhase phase, Widget* sender, Touch* touch) {
    // Together with propagateTouchEvent this climbs one widget at a time, with the sender still
    // the widget that was touched. An override that doesn't call on ends the climb there.
    propagateTouchEvent(phase, sender, touch);
}

// Each callback may drop the widget while this call, and the touch handling
// that called it, go on using it.
void Widget::callTouchCallback(TouchPhase phase) {
    callOut(this, _touchCallback, this, phase);
}

void Widget::notifyTouchBegan() { callTouchCallback(TouchPhase::BEGAN); }

void Widget::notifyTouchMoved() { callTouchCallback(TouchPhase::MOVED); }

void Widget::notifyTouchReleased() {
    // The focus moves first, then the touch callback gets ENDED, and the click callback comes
    // last. With the default focus callback, both of those already find this widget focused.
    if (_focusEnabled && _focusedWidget != this) dispatchFocusChange(_focusedWidget, this);
    callTouchCallback(TouchPhase::ENDED);
    callOut(this, _clickCallback, this);
}

void Widget::notifyTouchCancelled() { callTouchCallback(TouchPhase::CANCELLED); }

// --- Focus ---

void Widget::setFocused(bool focused) {
    _focused = focused;
    if (focused) {
        _focusedWidget = this;
    } else if (_focusedWidget == this) {
        _focusedWidget = nullptr;
    }
}

void Widget::applyFocusChange(Widget* lost, Widget* gained) {
    // The loser goes first, so the shared pointer passes through null and ends at the gainer.
    // Running the same pair again changes nothing, which dispatchFocusChange relies on.
    if (lost) lost->setFocused(false);
    if (gained) gained->setFocused(true);
}

void Widget::dispatchFocusChange(Widget* losing, Widget* gaining) {
    // A caller may name a widget that doesn't hold the focus; the actual holder, possibly null,
    // then takes its place.
    if (losing && !losing->isFocused()) losing = _focusedWidget;
    if (losing == gaining) return;
    // Either side's callback, or a focus listener, may drop the other.
    keepAliveUntilFrameEnds(losing);
    keepAliveUntilFrameEnds(gaining);
    // Either side may be null (nothing had the focus before the first
    // click); only a widget that exists hears of the change.
    if (gaining && gaining->onFocusChanged) gaining->onFocusChanged(losing, gaining);
    // With default callbacks on both sides the same change is applied twice. If A loses to B, the
    // first run leaves the pointer at B, and the second only sets A's flag to false again.
    if (losing && losing->onFocusChanged) losing->onFocusChanged(losing, gaining);
    EventFocus event(losing, gaining);
    // The event is sent after both callbacks, so listeners see the settled state. It lives on the
    // stack and must not be kept beyond the dispatch.
    if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher()) dispatcher->dispatchEvent(&event);
}

Widget* Widget::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    if (onNextFocusedWidget) {
        keepAliveUntilFrameEnds(this);
        // Asked once: the callback may move its own state along each call.
        if (Widget* next = onNextFocusedWidget(direction)) {
            dispatchFocusChange(this, next);
            return next;
        }
    }
    const bool currentIsLayout = dynamic_cast<Layout*>(current) != nullptr;
    // Navigation starts from the focused widget. One without the focus hands back what it was
    // given, unless that is a layout, which may be asked on behalf of its contents.
    if (!isFocused() && !currentIsLayout) return current;
    if (auto* parentLayout = dynamic_cast<Layout*>(_parent)) {
        return parentLayout->findNextFocusedWidget(direction, current);
    }
    // A layout asked about itself would ask itself again for ever.
    if (currentIsLayout && current != this) return current->findNextFocusedWidget(direction, current);
    return current;
}

// --- Sizes and positions ---

Size Widget::parentContentSize() const {
    const Node* parent = getParentConst();
    return parent ? parent->getContentSize() : Size::ZERO;
}

void Widget::setContentSize(const Size& size) {
    if (_contentSize.equals(size)) return;
    ProtectedNode::setContentSize(size);
    // Keeps the requested size even when the renderer's size wins on the next line. Asking for
    // 200x100 with a 64x64 renderer leaves a content size of 64x64 and a custom size of 200x100;
    // in a running widget under an 800 wide parent the width fraction becomes 0.25. The base is
    // set first because the default getRendererSize returns the content size.
    _customSize = size;
    if (_followsRendererSize) ProtectedNode::setContentSize(getRendererSize());
    if (!_usingLayoutComponent && _running) {
        const Size parentSize = parentContentSize();
        _sizePercent.x = parentSize.width > 0.0f ? _customSize.width / parentSize.width : 0.0f;
        _sizePercent.y = parentSize.height > 0.0f ? _customSize.height / parentSize.height : 0.0f;
    }
    onSizeChanged();
}

void Widget::setUseRendererSize(bool follow) {
    if (follow == _followsRendererSize) return;
    _followsRendererSize = follow;
    // Goes to the base directly, since the widget's own setContentSize would replace _customSize
    // with the renderer's size and leave nothing to return to when following is switched off.
    ProtectedNode::setContentSize(follow ? getRendererSize() : _customSize);
    // The renderers must follow the new size.
    onSizeChanged();
}

void Widget::adaptContentSizeToRenderer(const Size& rendererSize) {
    setContentSize(_followsRendererSize ? rendererSize : _customSize);
}

void Widget::setSizePercent(const Vec2& percent) {
    // With a layout component in use the percentage belongs to the component, and _sizePercent is
    // left as it was.
    if (_usingLayoutComponent) {
        LayoutComponent* component = getOrCreateLayoutComponent();
        if (!component) return;
        component->setUsingPercentContentSize(true);
        component->setPercentContentSize(percent);
        component->applyLayout();
        return;
    }
    _sizePercent = percent;
    Size target = _customSize;
    if (_running) {
        const Size parentSize = parentContentSize();
        // Under a 400x300 parent, (0.5, 0.2) gives 200x60. Before the widget is running the custom
        // size stands, and onEnter applies the fraction if the size kind is PERCENT.
        target = Size(parentSize.width * percent.x, parentSize.height * percent.y);
    }
    setContentSize(_followsRendererSize ? getRendererSize() : target);
    // Set again because setContentSize stores its argument as the custom size, and that is the
    // renderer's size when it is being followed.
    _customSize = target;
}

void Widget::updateSizeAndPosition(const Size& parentSize) {
    // The kind decides which value is the source: ABSOLUTE keeps the size and derives the fraction
    // from it, PERCENT keeps the fraction and derives the size. A parent side of zero gives a
    // fraction of zero instead of a division by zero.
    switch (_sizeKind) {
        case SizeKind::ABSOLUTE:
            setContentSize(_followsRendererSize ? getRendererSize() : _customSize);
            _sizePercent.x = parentSize.width > 0.0f ? _customSize.width / parentSize.width : 0.0f;
            _sizePercent.y = parentSize.height > 0.0f ? _customSize.height / parentSize.height : 0.0f;
            break;
        case SizeKind::PERCENT: {
            const Size target(parentSize.width * _sizePercent.x, parentSize.height * _sizePercent.y);
            setContentSize(_followsRendererSize ? getRendererSize() : target);
            _customSize = target;
            break;
        }
    }
    Vec2 position = getPosition();
    switch (_positionKind) {
        case PositionKind::ABSOLUTE:
            if (parentSize.width <= 0.0f || parentSize.height <= 0.0f) {
                _positionPercent = Vec2::ZERO;
            } else {
                _positionPercent = Vec2(position.x / parentSize.width, position.y / parentSize.height);
            }
            break;
        case PositionKind::PERCENT:
            // Under a 400x200 parent, (0.5, 0.25) gives the position (200, 50).
            position = Vec2(parentSize.width * _positionPercent.x, parentSize.height * _positionPercent.y);
            break;
    }
    setPosition(position);
}

void Widget::onSizeChanged() {
    if (_usingLayoutComponent) return;
    const Size& size = getContentSize();
    // Walks a copy of the list, so a child that changes the children while being resized can't
    // upset the loop. A child whose size changes runs its own onSizeChanged, which carries the
    // change down the tree; it stops where setContentSize finds the size unchanged. Plain nodes
    // are skipped.
    for (Node* child : Vector<Node*>(_children)) {
        if (auto* widget = dynamic_cast<Widget*>(child)) widget->updateSizeAndPosition(size);
    }
}

void Widget::setPosition(const Vec2& position) {
    // Before the widget is running the stored fraction is left alone, so that onEnter can still
    // apply one set beforehand.
    if (!_usingLayoutComponent && _running) {
        if (auto* parent = dynamic_cast<Widget*>(_parent)) {
            const Size& parentSize = parent->getContentSize();
            if (parentSize.width > 0.0f && parentSize.height > 0.0f) {
                _positionPercent = Vec2(position.x / parentSize.width, position.y / parentSize.height);
            } else {
                _positionPercent = Vec2::ZERO;
            }
        }
    }
    ProtectedNode::setPosition(position);
}

float Widget::getLeftEdge() const { return getBoundingBox().origin.x; }
float Widget::getBottomEdge() const { return getBoundingBox().origin.y; }
float Widget::getRightEdge() const {
    const Rect box = getBoundingBox();
    return box.origin.x + box.size.width;
}
float Widget::getTopEdge() const {
    const Rect box = getBoundingBox();
    return box.origin.y + box.size.height;
}

void Widget::reapplyColorAndOpacity() {
    // The renderer is a protected child, which always follows the widget.
    if (Node* renderer = getRendererNode()) {
        // In the base the renderer is the widget itself, which already has these displayed values.
        if (renderer != this) {
            renderer->updateDisplayedColor(getDisplayedColor());
            renderer->updateDisplayedOpacity(getDisplayedOpacity());
        }
    }
}

// --- Flips and scale ---

void Widget::setFlippedX(bool flippedX) {
    // Read before the flag changes, so that the old sign is taken off by the old flag. With a
    // scale of 2, flipping stores -2 in the node and getScaleX still reports 2. Read after the
    // change it would come out as -2, and setScaleX would store 2, undoing the flip.
    const float scale = getScaleX();
    _flippedX = flippedX;
    setScaleX(scale);
}

void Widget::setFlippedY(bool flippedY) {
    const float scale = getScaleY();
    _flippedY = flippedY;
    setScaleY(scale);
}

void Widget::setScaleX(float scaleX) { ProtectedNode::setScaleX(_flippedX ? -scaleX : scaleX); }

float Widget::getScaleX() const {
    const float scale = ProtectedNode::getScaleX();
    return _flippedX ? -scale : scale;
}

void Widget::setScaleY(float scaleY) { ProtectedNode::setScaleY(_flippedY ? -scaleY : scaleY); }

float Widget::getScaleY() const {
    const float scale = ProtectedNode::getScaleY();
    return _flippedY ? -scale : scale;
}

void Widget::setScale(float scale) {
    // Going through the overrides keeps the flips: a scale of 3 on a widget flipped only in x is
    // stored as -3, 3 and 3.
    setScaleX(scale);
    setScaleY(scale);
    setScaleZ(scale);
}

void Widget::setScaleXY(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}

// --- Life cycle and drawing ---

void Widget::onEnter() {
    // Size and position are settled against the parent before the base enters.
    if (!_usingLayoutComponent && _parent) updateSizeAndPosition(_parent->getContentSize());
    ProtectedNode::onEnter();
}

void Widget::onExit() {
    unscheduleUpdate();
    ProtectedNode::onExit();
}

void Widget::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // A hidden widget skips the refresh as well. Changes wait until it is visible again, when the
    // refresh comes before the drawing that needs it.
    if (!_visible) return;
    refreshRenderers();
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
}

// --- Layout ---

void Widget::setLayoutParameter(LayoutParameter* parameter) {
    if (!parameter) return;
    const int kind = static_cast<int>(parameter->getParameterKind());
    // Retained before the old entry is released, so that setting the same parameter again can't
    // destroy it in between.
    parameter->retain();
    auto found = _layoutParameters.find(kind);
    if (found != _layoutParameters.end()) {
        found->second->release();
        found->second = parameter;
    } else {
        _layoutParameters.emplace(kind, parameter);
    }
    _layoutParameterKind = kind;
}

LayoutParameter* Widget::getLayoutParameter() const {
    const auto found = _layoutParameters.find(_layoutParameterKind);
    return found != _layoutParameters.end() ? found->second : nullptr;
}

LayoutComponent* Widget::getOrCreateLayoutComponent() {
    if (auto* existing = dynamic_cast<LayoutComponent*>(getComponent(LayoutComponent::COMPONENT_NAME))) return existing;
    LayoutComponent* component = LayoutComponent::create();
    // Null is a possible result, so callers have to test for it as setSizePercent does.
    if (!component || !addComponent(component)) return nullptr;
    return component;
}

// --- Cloning ---

Widget* Widget::createCloneInstance() { return Widget::create(); }

Widget* Widget::clone() {
    // The virtual call gives the copy its subclass. Properties are copied before children, so the
    // children are added to a parent that already has its size.
    Widget* copy = createCloneInstance();
    if (!copy) return nullptr;
    copy->copyProperties(this);
    copy->copyClonedWidgetChildren(this);
    return copy;
}

void Widget::copyClonedWidgetChildren(Widget* source) {
    for (Node* child : Vector<Node*>(source->getChildren())) {
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            // Each child clones its own subtree in turn. Children that are plain nodes are left
            // out, as is one whose clone fails.
            if (Widget* copy = widget->clone()) addChild(copy);
        }
    }
}

void Widget::copyProperties(Widget* source) {
    if (!source) return;
    setEnabled(source->isEnabled());
    setVisible(source->isVisible());
    // Has to follow setEnabled, which overwrites the brightness; an enabled widget that is not
    // bright would otherwise come out bright.
    setBright(source->isBright());
    setTouchEnabled(source->isTouchEnabled());
    setLocalZOrder(source->getLocalZOrder());
    setTag(source->getTag());
    setName(source->getName());
    _followsRendererSize = source->_followsRendererSize;
    // The base call and the direct assignments around it copy the fields as they are. The widget's
    // own setters would overwrite the custom size and lay out the children again.
    ProtectedNode::setContentSize(source->getContentSize());
    _customSize = source->_customSize;
    _sizeKind = source->_sizeKind;
    _sizePercent = source->_sizePercent;
    _positionKind = source->_positionKind;
    _positionPercent = source->_positionPercent;
    setPosition(source->getPosition());
    setAnchorPoint(source->getAnchorPoint());
    // The getter reports the scale without the flip, and the flips come after it. A source storing
    // -2 gives 2 here, and setFlippedX below turns that into -2 again.
    setScaleX(source->getScaleX());
    setScaleY(source->getScaleY());
    setRotation(source->getRotation());
    setZRotationX(source->getZRotationX());
    setZRotationY(source->getZRotationY());
    setFlippedX(source->isFlippedX());
    setFlippedY(source->isFlippedY());
    setColor(source->getColor());
    setOpacity(source->getOpacity());
    setCascadeColorEnabled(source->isCascadeColorEnabled());
    setCascadeOpacityEnabled(source->isCascadeOpacityEnabled());
    // The copy runs the same callbacks but passes itself as the sender. Whatever the callbacks
    // have captured is still what the source's captured.
    _touchCallback = source->_touchCallback;
    _clickCallback = source->_clickCallback;
    _focused = source->_focused;
    _focusEnabled = source->_focusEnabled;
    _propagateTouchEvents = source->_propagateTouchEvents;
    copySubclassProperties(source);
    for (const auto& entry : source->_layoutParameters) {
        // Each widget gets its own parameter objects, so a later change to one doesn't reach the
        // other.
        if (LayoutParameter* copy = entry.second->clone()) setLayoutParameter(copy);
    }
    // The clone uses the parameter kind its source used.
    _layoutParameterKind = source->_layoutParameterKind;
}

// --- Image widgets ---

void Widget::loadRendererImage(Scale9Sprite* renderer, const std::string& name, TextureSource source) {
    switch (source) {
        case TextureSource::localFile:
            renderer->initWithFile(name);
            break;
        case TextureSource::spriteFrame:
            renderer->initWithSpriteFrameName(name);
            break;
    }
}

void Widget::applyNineSliceSizing(bool nineSliceEnabled, bool& remembered) {
    if (nineSliceEnabled) {
        // Read first: the override of setUseRendererSize overwrites it.
        const bool followed = _followsRendererSize;
        // remembered is the field that the override writes. From following, slicing leaves it true
        // although the override has just stored false, and unslicing then restores true. Call it
        // only when slicing changes: a second enabling in a row would read false and remember
        // that.
        setUseRendererSize(false);
        remembered = followed;
    } else {
        setUseRendererSize(remembered);
    }
}

}  // namespace ui
}  // namespace mosaic
