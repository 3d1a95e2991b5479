// A clipping layout that shows a window onto a larger inner container:
// dragging moves the container, a release lets it glide on, an optional
// elastic bounce pulls it back past an edge, and the program can scroll it
// with an eased animation or jump. Touches that begin on child widgets become
// scrolls once they move far enough. The list and page views derive from it.
// Engine thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/Vec2.h"
#include "ui/Layout.h"
#include "ui/ScrollViewInnerContainer.h"

namespace mosaic {
namespace ui {

class ScrollViewBar;

class ScrollView : public Layout {
public:
    enum class Direction : int { NONE = 0, VERTICAL = 1, HORIZONTAL = 2, BOTH = 3 };
    enum class EventType : int {
        SCROLL_TO_TOP = 0,
        SCROLL_TO_BOTTOM = 1,
        SCROLL_TO_LEFT = 2,
        SCROLL_TO_RIGHT = 3,
        SCROLLING = 4,
        BOUNCE_TOP = 5,
        BOUNCE_BOTTOM = 6,
        BOUNCE_LEFT = 7,
        BOUNCE_RIGHT = 8,
        CONTAINER_MOVED = 9,
        SCROLLING_BEGAN = 10,
        SCROLLING_ENDED = 11,
        AUTOSCROLL_ENDED = 12,
    };
    using ccScrollViewCallback = std::function<void(Ref* sender, EventType type)>;
    // The older listener: a member function of a target, with the older
    // event numbering.
    using SEL_ScrollViewEvent = void (Ref::*)(Ref* sender, int type);
    // Milliseconds of the clock the view reads for drag velocities.
    using Clock = std::int64_t (*)();

    static ObjectFactory::TypeRecord typeRecord;  // "ScrollView"

    // Autoreleased; null when allocation or init fails.
    static ScrollView* create();
    // Every scroll view reads this clock; null restores the steady
    // (monotonic) clock.
    // Tests set a clock of their own to drive velocities by hand.
    static void setClock(Clock clock);
    static std::int64_t now();

    // --- Virtual operations, in slot order after the layout's ---
    virtual void setDirection(Direction direction);
    virtual void stopScroll();
    virtual void stopAutoScroll();
    virtual void stopOverallScroll();
    virtual void scrollToBottom(float time, bool eased);
    virtual void scrollToTop(float time, bool eased);
    virtual void scrollToLeft(float time, bool eased);
    virtual void scrollToRight(float time, bool eased);
    virtual void scrollToTopLeft(float time, bool eased);
    virtual void scrollToTopRight(float time, bool eased);
    virtual void scrollToBottomLeft(float time, bool eased);
    virtual void scrollToBottomRight(float time, bool eased);
    virtual void scrollToPercentVertical(float percent, float time, bool eased);
    virtual void scrollToPercentHorizontal(float percent, float time, bool eased);
    virtual void scrollToPercentBothDirection(const Vec2& percent, float time, bool eased);
    virtual void jumpToBottom();
    virtual void jumpToTop();
    virtual void jumpToLeft();
    virtual void jumpToRight();
    virtual void jumpToTopLeft();
    virtual void jumpToTopRight();
    virtual void jumpToBottomLeft();
    virtual void jumpToBottomRight();
    virtual void jumpToPercentVertical(float percent);
    virtual void jumpToPercentHorizontal(float percent);
    virtual void jumpToPercentBothDirection(const Vec2& percent);
    virtual void addEventListener(const ccScrollViewCallback& callback) { _eventCallback = callback; }
    virtual void initScrollBar();
    virtual void removeScrollBar();
    // The move that would bring the container, shifted by addition, back
    // inside the boundary.
    virtual Vec2 getHowMuchOutOfBoundary(const Vec2& addition);
    virtual void moveInnerContainer(const Vec2& delta, bool canStartBounceBack);
    virtual void startInertiaScroll(const Vec2& totalMovement, const Vec2& velocity);
    virtual void scrollChildren(const Vec2& delta);
    virtual void handlePressLogic(Touch* touch);
    virtual void handleMoveLogic(Touch* touch);
    virtual void handleReleaseLogic(Touch* touch);
    virtual float getAutoScrollStopEpsilon() const;

    // --- Children (forwarded to the inner container) ---
    void addChild(Node* child) override;
    void addChildWithZOrder(Node* child, int localZOrder) override;
    void addChildWithTag(Node* child, int localZOrder, int tag) override;
    void addChildWithName(Node* child, int localZOrder, const std::string& name) override;
    Node* getChildByTag(int tag) const override;
    Node* getChildByName(const std::string& name) const override;
    Vector<Node*>& getChildren() override;
    const Vector<Node*>& getChildrenConst() const override;
    size_t getChildrenCount() const override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // --- Layout operations ---
    // The content is laid out by the inner container.
    void setLayoutType(Type type) override;
    Type getLayoutType() const override;
    // Only clears the view's own flag.
    void doLayout() override;

    // --- Widget and node operations ---
    ~ScrollView() override;
    // "ScrollView".
    std::string describe() const override;
    bool init() override;
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;
    void handleChildTouchEvent(TouchPhase phase, Widget* sender, Touch* touch) override;
    void onSizeChanged() override;
    void initRenderer() override;
    Widget* createCloneInstance() override;
    void copySubclassProperties(Widget* source) override;

    // --- Container ---
    Layout* getInnerContainer() const { return _innerContainer; }
    const Vec2& getInnerContainerPosition() const;
    void setInnerContainerPosition(const Vec2& position);
    const Size& getInnerContainerSize() const;
    void setInnerContainerSize(const Size& size);
    Direction getDirection() const { return _direction; }
    // side: 0 top, 1 bottom, 2 left, 3 right.
    bool isOutOfBoundary(int side);
    bool isScrolling() const { return _scrolling; }
    bool isAutoScrolling() const { return _autoScrolling; }

    // --- Animation ---
    void startAutoScroll(const Vec2& delta, float time, bool eased);
    void startAutoScrollToDestination(const Vec2& destination, float time, bool eased);

    // --- Options ---
    void setInertiaScrollEnabled(bool enabled) { _inertiaScrollEnabled = enabled; }
    bool isInertiaScrollEnabled() const { return _inertiaScrollEnabled; }
    void setBounceEnabled(bool enabled) { _bounceEnabled = enabled; }
    bool isBounceEnabled() const { return _bounceEnabled; }
    void addEventListenerScrollView(Ref* target, SEL_ScrollViewEvent selector);
    void setScrollBarEnabled(bool enabled);
    bool isScrollBarEnabled() const { return _scrollBarEnabled; }
    void setScrollBarWidth(float width);
    float getScrollBarWidth() const;
    void setScrollBarAutoHideEnabled(bool enabled);
    ScrollViewBar* getVerticalScrollBar() const { return _verticalScrollBar; }
    ScrollViewBar* getHorizontalScrollBar() const { return _horizontalScrollBar; }

protected:
    friend class ScrollViewInnerContainer;

    ScrollView();

    // A child left the inner container, by whatever way it was taken out.
    virtual void onInnerContainerChildRemoved(Node* /*child*/) {}

    Vec2 flattenVectorByDirection(const Vec2& vector) const;
    bool startBounceBackIfNeeded();
    bool isNecessaryAutoScrollBrake();
    void processAutoScrolling(float dt);
    bool calculateTouchPoints(Touch* touch, Vec2* current, Vec2* previous) const;
    void gatherTouchMove(const Vec2& delta);
    Vec2 calculateTouchMoveVelocity() const;
    Vec2 convertDistanceFromPointToInch(const Vec2& distance) const;
    void dispatchEvent(int olderValue, EventType value);
    void jumpToDestination(const Vec2& destination);
    void updateScrollBars(const Vec2& outOfBoundary);
    void dropScrollBarsTouch();

    ScrollViewInnerContainer* _innerContainer = nullptr;
    Direction _direction = Direction::VERTICAL;
    float _topBoundary = 0.0f;
    float _bottomBoundary = 0.0f;
    float _leftBoundary = 0.0f;
    float _rightBoundary = 0.0f;
    bool _bePressed = false;
    // The touch taken over from a child while intercepting.
    int _interceptedTouchId = -1;
    float _childFocusCancelOffsetInInch = 0.04375f;
    std::vector<Vec2> _touchMoveDisplacements;
    std::vector<float> _touchMoveTimeDeltas;
    std::int64_t _touchMovePreviousTimestamp = 0;
    float _velocityTimeWindow = 0.5f;
    bool _scrolling = false;
    bool _autoScrolling = false;
    bool _autoScrollAttenuate = true;
    Vec2 _autoScrollStartPosition;
    Vec2 _autoScrollTargetDelta;
    float _autoScrollTotalTime = 0.0f;
    float _autoScrollAccumulatedTime = 0.0f;
    bool _autoScrollCurrentlyOutOfBoundary = false;
    bool _autoScrollBraking = false;
    Vec2 _autoScrollBrakingStartPosition;
    bool _inertiaScrollEnabled = true;
    bool _bounceEnabled = false;
    Vec2 _outOfBoundaryAmount;
    bool _outOfBoundaryAmountDirty = true;
    bool _scrollBarEnabled = true;
    ScrollViewBar* _verticalScrollBar = nullptr;
    ScrollViewBar* _horizontalScrollBar = nullptr;
    Ref* _scrollViewEventListener = nullptr;  // not owned
    SEL_ScrollViewEvent _scrollViewEventSelector = nullptr;
    ccScrollViewCallback _eventCallback;
};

}  // namespace ui
}  // namespace mosaic
