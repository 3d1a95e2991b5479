// The base of every interactive element (image views and through them the
// game's buttons and letter keys, loading bars, layouts): an enabled and a
// bright state, a swallowing touch listener that claims single touches hit
// through the visiting camera, touch and click callbacks, the passing of
// touch phases to enclosing widgets, sizes and positions as fractions of the
// parent, flipping, focus, layout parameters and cloning.
// Engine thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "core/Geometry.h"
#include "core/Vec2.h"
#include "core/Vec3.h"
#include "ui/LayoutParameter.h"
#include "ui/ObjectFactory.h"
#include "ui/ProtectedNode.h"

namespace mosaic {

class Camera;
class Event;
class EventListenerTouchOneByOne;
class Touch;

namespace ui {

class LayoutComponent;
class Scale9Sprite;

// What an image name refers to: an image file, or a frame of the
// sprite-frame cache.
enum class TextureSource : int { localFile = 0, spriteFrame = 1 };

class Widget : public ProtectedNode, public LayoutParameterProtocol {
public:
    enum class FocusDirection : int { LEFT = 0, RIGHT = 1, UP = 2, DOWN = 3 };
    enum class BrightState : int { NONE = -1, NORMAL = 0, HIGHLIGHT = 1 };
    enum class SizeKind : int { ABSOLUTE = 0, PERCENT = 1 };
    enum class PositionKind : int { ABSOLUTE = 0, PERCENT = 1 };
    enum class TouchPhase : int { BEGAN = 0, MOVED = 1, ENDED = 2, CANCELLED = 3 };
    using TextureSource = ui::TextureSource;

    using TouchCallback = std::function<void(Ref* sender, TouchPhase phase)>;
    using ClickCallback = std::function<void(Ref* sender)>;
    using ExtraEventCallback = std::function<void(Ref* sender, int event)>;

    // Autoreleased; null when allocation or init fails.
    static Widget* create();

    // --- Virtual operations, in slot order after the protected node's ---
    virtual void setEnabled(bool enabled);
    virtual void setTouchEnabled(bool enabled);
    virtual void setExtraEventCallback(const ExtraEventCallback& callback) { _extraEventCallback = callback; }
    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const { return _flippedY; }
    // The same as setContentSize.
    virtual void setSize(const Size& size) { setContentSize(size); }
    virtual void setSizePercent(const Vec2& percent);
    virtual const Size& getSizeForLayout() const { return getContentSize(); }
    // The screen point unprojected through the camera into the widget's
    // plane, tested against (0, 0, content size).
    virtual bool hitTest(const Vec2& point, const Camera* camera, Vec3* hitPoint) const;
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    LayoutParameter* getLayoutParameter() const override;
    virtual void setUseRendererSize(bool follow);
    // The node that draws the widget; the widget itself in the base.
    virtual Node* getRendererNode() { return this; }
    // The renderer's natural size; the content size in the base.
    virtual Size getRendererSize() const { return getContentSize(); }
    virtual Widget* findNextFocusedWidget(FocusDirection direction, Widget* current);
    // Passes the phase on to the parent widget; containers override it.
    virtual void handleChildTouchEvent(TouchPhase phase, Widget* sender, Touch* touch);
    virtual void onSizeChanged();
    virtual void initRenderer() {}
    virtual void onNormalState() {}
    virtual void onPressedState() {}
    virtual void onDisabledState() {}
    virtual void notifyTouchReleased();
    virtual void notifyTouchCancelled();
    // Brings the renderers up to date before drawing.
    virtual void refreshRenderers() {}
    virtual Widget* createCloneInstance();
    virtual void copySubclassProperties(Widget* /*source*/) {}
    virtual void copyClonedWidgetChildren(Widget* source);

    // --- Node operations ---
    ~Widget() override;
    // "Widget".
    std::string describe() const override;
    // Flipping is kept as a negative scale in the node; these always take
    // and report the unflipped scale.
    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    void setScale(float scale) override;
    float getScale() const override { return getScaleX(); }
    void setScaleXY(float scaleX, float scaleY) override;
    void setPosition(const Vec2& position) override;
    void setContentSize(const Size& size) override;
    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    bool init() override;

    // --- Callbacks and state ---
    void setClickCallback(const ClickCallback& callback) { _clickCallback = callback; }
    void setTouchCallback(const TouchCallback& callback) { _touchCallback = callback; }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return _highlighted; }
    bool isEnabled() const { return _enabled; }
    bool isBright() const { return _bright; }
    // Shows the normal state when bright, the disabled one otherwise.
    void setBright(bool bright);
    BrightState getBrightState() const { return _brightState; }
    bool isTouchEnabled() const { return _touchEnabled; }
    // The listener's flag; false without a listener.
    bool isSwallowTouches() const;
    void setPropagateTouchEvents(bool propagate) { _propagateTouchEvents = propagate; }
    bool isPropagateTouchEvents() const { return _propagateTouchEvents; }
    const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return _touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return _touchEndPosition; }

    // --- Sizes and positions ---
    bool isUsingRendererSize() const { return _followsRendererSize; }
    const Size& getCustomSize() const { return _customSize; }
    void setSizeKind(SizeKind kind) { _sizeKind = kind; }
    SizeKind getSizeKind() const { return _sizeKind; }
    const Vec2& getSizePercent() const { return _sizePercent; }
    void setPositionKind(PositionKind kind) { _positionKind = kind; }
    PositionKind getPositionKind() const { return _positionKind; }
    void setPositionPercent(const Vec2& percent) { _positionPercent = percent; }
    const Vec2& getPositionPercent() const { return _positionPercent; }
    // Applies the size and position kinds against the parent's size.
    void updateSizeAndPosition(const Size& parentSize);
    // A subclass calls it with the natural size of a newly loaded image.
    void adaptContentSizeToRenderer(const Size& rendererSize);
    // Gives a newly loaded renderer the widget's colour and opacity.
    void reapplyColorAndOpacity();
    float getLeftEdge() const;
    float getBottomEdge() const;
    float getRightEdge() const;
    float getTopEdge() const;

    // --- Layout ---
    // Retained and filed under its kind, which becomes the current one;
    // null is ignored.
    void setLayoutParameter(LayoutParameter* parameter);
    LayoutComponent* getOrCreateLayoutComponent();
    void setUsingLayoutComponent(bool use) { _usingLayoutComponent = use; }
    bool isUsingLayoutComponent() const { return _usingLayoutComponent; }

    // --- Cloning ---
    // A new autoreleased widget of the same class with the same properties
    // and clones of the widget children.
    Widget* clone();
    void copyProperties(Widget* source);

    // --- Focus ---
    bool isFocused() const { return _focused; }
    void setFocused(bool focused);
    bool isFocusEnabled() const { return _focusEnabled; }
    void setFocusEnabled(bool enabled) { _focusEnabled = enabled; }
    void dispatchFocusChange(Widget* losing, Widget* gaining);
    // The default focus-changed callback.
    void applyFocusChange(Widget* lost, Widget* gained);
    static Widget* getFocusedWidget() { return _focusedWidget; }

    // Run on a widget that gains or loses the focus, with (lost, gained).
    std::function<void(Widget*, Widget*)> onFocusChanged;
    // An optional override of focus navigation.
    std::function<Widget*(FocusDirection)> onNextFocusedWidget;

protected:
    Widget() = default;

    void notifyTouchBegan();
    void notifyTouchMoved();
    // The touch callback, when set, with the widget kept alive through it.
    void callTouchCallback(TouchPhase phase);
    void propagateTouchEvent(TouchPhase phase, Widget* sender, Touch* touch);
    bool isInsideClippingAncestors(const Vec2& point) const;
    // Every enclosing widget is enabled and every ancestor node visible.
    bool areAncestorsEnabledAndVisible() const;
    // The size of the parent widget, else of the plain parent; zero without one.
    Size parentContentSize() const;
    // What the image widgets share: loading their renderer's image from a
    // file or a sprite frame, and the sizing that goes with nine-slicing (a
    // sliced renderer is stretched to the custom size, so slicing stops
    // following the renderer's size and unslicing restores the remembered
    // choice, which a subclass's setUseRendererSize keeps in remembered).
    static void loadRendererImage(Scale9Sprite* renderer, const std::string& name, TextureSource source);
    void applyNineSliceSizing(bool nineSliceEnabled, bool& remembered);

    ClickCallback _clickCallback;
    TouchCallback _touchCallback;
    ExtraEventCallback _extraEventCallback;

    bool _usingLayoutComponent = false;
    bool _enabled = true;
    bool _bright = true;
    bool _touchEnabled = false;
    bool _highlighted = false;
    // False until init, which turns it on through setUseRendererSize.
    bool _followsRendererSize = false;
    bool _propagateTouchEvents = true;
    BrightState _brightState = BrightState::NONE;
    SizeKind _sizeKind = SizeKind::ABSOLUTE;
    PositionKind _positionKind = PositionKind::ABSOLUTE;
    Size _customSize;
    Vec2 _sizePercent;
    Vec2 _positionPercent;
    bool _hit = false;
    const Camera* _hitCamera = nullptr;  // not owned
    EventListenerTouchOneByOne* _touchListener = nullptr;  // retained
    Vec2 _touchBeganPosition;
    Vec2 _touchMovePosition;
    Vec2 _touchEndPosition;
    bool _flippedX = false;
    bool _flippedY = false;
    std::map<int, LayoutParameter*> _layoutParameters;  // values retained
    int _layoutParameterKind = 0;
    bool _focused = false;
    bool _focusEnabled = true;

    static Widget* _focusedWidget;
};

}  // namespace ui
}  // namespace mosaic
