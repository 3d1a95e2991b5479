// The scroll view: dragging, gliding, bouncing and animated scrolling of the
// inner container. Engine thread only.
#include "ui/ScrollView.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "core/Touch.h"
#include "core/Tween.h"
#include "platform/Device.h"
#include "platform/GLView.h"
#include "ui/Callout.h"
#include "ui/ScrollViewBar.h"
#include "ui/ScrollViewInnerContainer.h"

namespace mosaic {
namespace ui {

namespace {

// Amounts within this are treated as inside the boundary.
constexpr float outOfBoundaryEpsilon = 0.0001f;
// A release lets the content glide on by this share of the velocity.
constexpr float inertiaMovementShare = 0.7f;
// Number of latest drag steps kept for the release velocity. Older ones are dropped so that a
// flick at the end of a long drag counts by its own speed.
constexpr size_t touchMoveHistoryLength = 5;

// Shared by all scroll views. While it is null, now() reads the steady clock.
ScrollView::Clock currentClock = nullptr;

// Compares each axis on its own, so rounding left over from float positions does not start a
// bounce back or a brake.
bool fuzzyZero(const Vec2& v) {
    return std::fabs(v.x) <= outOfBoundaryEpsilon && std::fabs(v.y) <= outOfBoundaryEpsilon;
}

}  // namespace

// Built during static initialisation. The unary plus turns the lambda into a plain function
// pointer.
ObjectFactory::TypeRecord ScrollView::typeRecord("ScrollView", +[]() -> Ref* { return ScrollView::create(); });

// The clock has to return milliseconds, as now() does. Passing null goes back to the steady clock.
void ScrollView::setClock(Clock clock) { currentClock = clock; }

// Monotonic: a wall clock set back between two drag steps would turn a
// flick's velocity around.
std::int64_t ScrollView::now() {
    if (currentClock) return currentClock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

ScrollView::ScrollView() {
    setTouchEnabled(true);
    // The view handles the phases of its children itself.
    _propagateTouchEvents = false;
}

ScrollView::~ScrollView() {
    // The container was created with a pointer to this view and may outlive it if something else
    // retains it, so the link is cut first.
    if (_innerContainer) _innerContainer->forgetOwner();
    _scrollViewEventListener = nullptr;
    _scrollViewEventSelector = nullptr;
}

ScrollView* ScrollView::create() {
    auto* view = new (std::nothrow) ScrollView();
    if (!view) return nullptr;
    // The view is handed over together with the result of its init, so both outcomes are dealt
    // with in one place.
    return autoreleaseIfInitialized(view, view->init());
}

std::string ScrollView::describe() const { return "ScrollView"; }

bool ScrollView::init() {
    if (!Layout::init()) return false;
    // The container is made in initRenderer, which must have run by now. Nearly all other methods
    // use it unchecked, so a view without one must not get past init.
    if (!_innerContainer) return false;
    setClippingEnabled(true);
    // Touches on empty content should reach the view itself, which does the dragging.
    _innerContainer->setTouchEnabled(false);
    if (_scrollBarEnabled) initScrollBar();
    return true;
}

void ScrollView::initRenderer() {
    Layout::initRenderer();
    _innerContainer = ScrollViewInnerContainer::create(this);
    // Leaves the pointer null; init then reports the failure.
    if (!_innerContainer) return;
    _innerContainer->setColor(Color3B(255, 255, 255));
    _innerContainer->setOpacity(255);
    // Colour and opacity set on the view are meant to reach the content, which hangs below the
    // container and not directly below the view.
    _innerContainer->setCascadeColorEnabled(true);
    _innerContainer->setCascadeOpacityEnabled(true);
    // A protected child is kept apart from the ordinary ones, which matters because getChildren
    // and its relatives answer for the container's children. The bars are added at order 2, above
    // this one.
    addProtectedChildWithTag(_innerContainer, 1, 1);
}

void ScrollView::onEnter() {
    Layout::onEnter();
    // Animated scrolling advances from update, so without this call glides and bounces would never
    // move.
    scheduleUpdate();
}

void ScrollView::onExit() {
    Layout::onExit();
    // Ends a drag or glide that would otherwise be found half done when the view enters a scene
    // again.
    stopOverallScroll();
}

void ScrollView::update(float dt) {
    if (_autoScrolling) processAutoScrolling(dt);
}

// --- Children ---

void ScrollView::addChild(Node* child) {
    if (!child) return;
    // Passes on the child's own order and tag, so that the addition ends up in addChildWithTag,
    // where the child is redirected to the container.
    addChildWithTag(child, child->getLocalZOrder(), child->getTag());
}

void ScrollView::addChildWithZOrder(Node* child, int localZOrder) {
    if (!child) return;
    addChildWithTag(child, localZOrder, child->getTag());
}

void ScrollView::addChildWithTag(Node* child, int localZOrder, int tag) {
    if (!child || !_innerContainer) return;
    // Taken over once, at the time of adding. The content then sorts with the view.
    child->setGlobalZOrder(getGlobalZOrder());
    _innerContainer->addChildWithTag(child, localZOrder, tag);
}

void ScrollView::addChildWithName(Node* child, int localZOrder, const std::string& name) {
    if (!child || !_innerContainer) return;
    child->setGlobalZOrder(getGlobalZOrder());
    _innerContainer->addChildWithName(child, localZOrder, name);
}

// The lookups, the counting and the removals go to the container, matching where addChild puts the
// nodes. The view's protected children, container and bars, are therefore not listed or removed
// here.
Node* ScrollView::getChildByTag(int tag) const { return _innerContainer->getChildByTag(tag); }

Node* ScrollView::getChildByName(const std::string& name) const { return _innerContainer->getChildByName(name); }

Vector<Node*>& ScrollView::getChildren() { return _innerContainer->getChildren(); }

const Vector<Node*>& ScrollView::getChildrenConst() const { return _innerContainer->getChildrenConst(); }

size_t ScrollView::getChildrenCount() const { return _innerContainer->getChildrenCount(); }

void ScrollView::removeChild(Node* child, bool cleanup) { _innerContainer->removeChild(child, cleanup); }

void ScrollView::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void ScrollView::removeAllChildrenWithCleanup(bool cleanup) { _innerContainer->removeAllChildrenWithCleanup(cleanup); }

// --- Geometry ---

Vec2 ScrollView::flattenVectorByDirection(const Vec2& vector) const {
    Vec2 result = vector;
    if (_direction == Direction::VERTICAL) result.x = 0.0f;
    if (_direction == Direction::HORIZONTAL) result.y = 0.0f;
    return result;
}

// Returns the correction that would bring the content back, after an assumed extra move. The left
// edge may not lie right of the left boundary, nor the right edge left of the right one, and
// likewise vertically. A left edge at 30 with the boundary at 0 gives x = -30.
Vec2 ScrollView::getHowMuchOutOfBoundary(const Vec2& addition) {
    const bool plain = addition.x == 0.0f && addition.y == 0.0f;
    // The result without an addition is cached, as it is asked for several times per step. Code
    // that moves the container or its boundaries must set the dirty flag, or the old amount is
    // returned.
    if (plain && !_outOfBoundaryAmountDirty) return _outOfBoundaryAmount;

    Vec2 amount;
    const float left = _innerContainer->getLeftEdge() + addition.x;
    const float right = _innerContainer->getRightEdge() + addition.x;
    const float top = _innerContainer->getTopEdge() + addition.y;
    const float bottom = _innerContainer->getBottomEdge() + addition.y;
    if (_leftBoundary < left) {
        amount.x = _leftBoundary - left;
    } else if (_rightBoundary > right) {
        amount.x = _rightBoundary - right;
    }
    if (_topBoundary > top) {
        amount.y = _topBoundary - top;
    } else if (_bottomBoundary < bottom) {
        amount.y = _bottomBoundary - bottom;
    }
    // An amount for an assumed move must not enter the cache, which describes the present
    // position.
    if (plain) {
        _outOfBoundaryAmount = amount;
        _outOfBoundaryAmountDirty = false;
    }
    return amount;
}

// Sides are numbered top, bottom, left, right, the same order as the bounce events in
// setInnerContainerPosition. The signs are those of the correction: content pulled below the top
// needs a move up, so y is positive.
bool ScrollView::isOutOfBoundary(int side) {
    const Vec2 amount = getHowMuchOutOfBoundary(Vec2::ZERO);
    switch (side) {
        case 0: return amount.y > 0.0f;
        case 1: return amount.y < 0.0f;
        case 2: return amount.x < 0.0f;
        case 3: return amount.x > 0.0f;
        default: return false;
    }
}

const Vec2& ScrollView::getInnerContainerPosition() const { return _innerContainer->getPosition(); }

const Size& ScrollView::getInnerContainerSize() const { return _innerContainer->getContentSize(); }

void ScrollView::setInnerContainerPosition(const Vec2& position) {
    // An unchanged position sends no events, so callers can pass one on without checking.
    if (position == _innerContainer->getPosition()) return;
    _innerContainer->setPosition(position);
    // Must be set before isOutOfBoundary is asked below, which would otherwise judge the old
    // position.
    _outOfBoundaryAmountDirty = true;
    if (_bounceEnabled) {
        const EventType bounces[] = {EventType::BOUNCE_TOP, EventType::BOUNCE_BOTTOM, EventType::BOUNCE_LEFT,
                                     EventType::BOUNCE_RIGHT};
        for (int side = 0; side < 4; ++side) {
            // The older listener's numbers for the bounces run from 5 to 8, in the order of the
            // sides. In a corner, two of these events are sent.
            if (isOutOfBoundary(side)) dispatchEvent(5 + side, bounces[side]);
        }
    }
    // The -1 is never delivered: dispatchEvent leaves the older listener out for this event.
    dispatchEvent(-1, EventType::CONTAINER_MOVED);
}

void ScrollView::setInnerContainerSize(const Size& size) {
    const Size& viewSize = getContentSize();
    _innerContainer->setContentSize(
        Size(std::max(size.width, viewSize.width), std::max(size.height, viewSize.height)));
    // A resized container starts at its top-left.
    const Size& innerSize = _innerContainer->getContentSize();
    const Vec2& anchor = _innerContainer->getAnchorPoint();
    Vec2 position = _innerContainer->getPosition();
    if (_innerContainer->getLeftEdge() != 0.0f) position.x = anchor.x * innerSize.width;
    if (_innerContainer->getTopEdge() != viewSize.height) {
        // The top edge is to meet the view's top. With a view height of 300, an inner height of
        // 1000 and an anchor at 0, y becomes 300 - 1000 = -700.
        position.y = viewSize.height - (1.0f - anchor.y) * innerSize.height;
    }
    setInnerContainerPosition(position);
    updateScrollBars(Vec2::ZERO);
}

void ScrollView::onSizeChanged() {
    Layout::onSizeChanged();
    const Size& viewSize = getContentSize();
    // The top and right boundaries follow the view's size. They are set before the container
    // moves, since the move checks for bounces against them.
    _topBoundary = viewSize.height;
    _rightBoundary = viewSize.width;
    const Size& innerSize = _innerContainer->getContentSize();
    _innerContainer->setContentSize(
        Size(std::max(innerSize.width, viewSize.width), std::max(innerSize.height, viewSize.height)));
    // Goes back to the top-left: a view of 300 and content of 1000 give y = -700, and content no
    // taller than the view gives 0.
    setInnerContainerPosition(Vec2(0.0f, viewSize.height - _innerContainer->getContentSize().height));
    // Set again here because the boundaries have changed even when the position has not, in which
    // case the call above returned early.
    _outOfBoundaryAmountDirty = true;
    updateScrollBars(getHowMuchOutOfBoundary(Vec2::ZERO));
}

// The common path for drag steps and animation steps: restrict to the scrolling axis, move, tell
// the bars, and start a bounce back if the caller allows it. A drag step does not allow it, since
// the finger still holds the content.
void ScrollView::moveInnerContainer(const Vec2& delta, bool canStartBounceBack) {
    const Vec2 flat = flattenVectorByDirection(delta);
    setInnerContainerPosition(getInnerContainerPosition() + flat);
    updateScrollBars(getHowMuchOutOfBoundary(Vec2::ZERO));
    if (_bounceEnabled && canStartBounceBack) startBounceBackIfNeeded();
}

// --- Dragging ---

Vec2 ScrollView::convertDistanceFromPointToInch(const Vec2& distance) const {
    const GLView* view = Director::getInstance() ? Director::getInstance()->getGLView() : nullptr;
    const float scaleX = view ? view->getScaleX() : 1.0f;
    const float scaleY = view ? view->getScaleY() : 1.0f;
    const float dpi = static_cast<float>(Device::screenDPI());
    // Guards the division when the density is unknown. The distance then comes back in points.
    if (dpi <= 0.0f) return distance;
    return Vec2(distance.x * scaleX / dpi, distance.y * scaleY / dpi);
}

// Projects the touch's last two locations onto the view, so a step is measured in the view's own
// coordinates even if the view is scaled or rotated. On false the outputs must not be used.
bool ScrollView::calculateTouchPoints(Touch* touch, Vec2* current, Vec2* previous) const {
    // A finger dragged beyond the view stops scrolling it.
    if (!_hitCamera || !touch) return false;
    Vec3 currentHit;
    Vec3 previousHit;
    if (!hitTest(touch->getLocation(), _hitCamera, &currentHit)) return false;
    if (!hitTest(touch->getPreviousLocation(), _hitCamera, &previousHit)) return false;
    *current = Vec2(currentHit.x, currentHit.y);
    *previous = Vec2(previousHit.x, previousHit.y);
    return true;
}

void ScrollView::handlePressLogic(Touch*) {
    _bePressed = true;
    // A finger put down catches gliding content where it is. This stops the animation without
    // sending AUTOSCROLL_ENDED.
    _autoScrolling = false;
    _touchMovePreviousTimestamp = now();
    // Steps of an earlier drag must not count towards the velocity of this one.
    _touchMoveDisplacements.clear();
    _touchMoveTimeDeltas.clear();
    if (_verticalScrollBar) _verticalScrollBar->onViewTouchBegan();
    if (_horizontalScrollBar) _horizontalScrollBar->onViewTouchBegan();
}

void ScrollView::handleMoveLogic(Touch* touch) {
    // A move without a press before it has no valid start time and is ignored.
    if (!_bePressed) return;
    Vec2 current;
    Vec2 previous;
    if (!calculateTouchPoints(touch, &current, &previous)) return;
    const Vec2 delta = current - previous;
    scrollChildren(delta);
    // Records what the finger did, not the possibly halved or clipped distance the content moved.
    gatherTouchMove(delta);
}

void ScrollView::gatherTouchMove(const Vec2& delta) {
    // Displacements and times are parallel lists and have to be trimmed and extended together.
    while (_touchMoveDisplacements.size() >= touchMoveHistoryLength) {
        _touchMoveDisplacements.erase(_touchMoveDisplacements.begin());
        _touchMoveTimeDeltas.erase(_touchMoveTimeDeltas.begin());
    }
    _touchMoveDisplacements.push_back(delta);
    const std::int64_t timestamp = now();
    // A clock that went back counts as no time passing, never as negative
    // time, which would reverse the velocity.
    const std::int64_t elapsed = std::max<std::int64_t>(0, timestamp - _touchMovePreviousTimestamp);
    // Milliseconds become seconds, which makes the velocity points per second.
    _touchMoveTimeDeltas.push_back(static_cast<float>(elapsed) / 1000.0f);
    _touchMovePreviousTimestamp = timestamp;
}

// Mean velocity over the kept steps: five steps of 10 points, 16 ms each, give 50 / 0.08 = 625
// points per second.
Vec2 ScrollView::calculateTouchMoveVelocity() const {
    float totalTime = 0.0f;
    for (float t : _touchMoveTimeDeltas) totalTime += t;
    // A release after a pause glides nowhere.
    if (totalTime == 0.0f || totalTime >= _velocityTimeWindow) return Vec2::ZERO;
    Vec2 total;
    for (const Vec2& d : _touchMoveDisplacements) total += d;
    return total / totalTime;
}

// Applies one drag step. The edge tests use the position before the move plus the step, so they
// must run before moveInnerContainer; the events follow it, so listeners see the content in its
// new place.
void ScrollView::scrollChildren(const Vec2& delta) {
    Vec2 real = delta;
    if (_bounceEnabled) {
        // Past an edge the content follows the finger at half speed.
        const Vec2 amount = getHowMuchOutOfBoundary(Vec2::ZERO);
        if (amount.x != 0.0f) real.x *= 0.5f;
        if (amount.y != 0.0f) real.y *= 0.5f;
    } else {
        // Cuts the step at the boundary: with 20 points left, a step of 50 gets a correction of
        // -30 and moves 20.
        real += getHowMuchOutOfBoundary(real);
    }
    real = flattenVectorByDirection(real);

    bool reachedBottom = false, reachedTop = false, reachedLeft = false, reachedRight = false;
    // The edge is reached when this step arrives at it or goes past it. From -10, a step of 12
    // gives 2, which is not below a boundary of 0. The test of the sign keeps a step away from the
    // edge from counting.
    if (real.y > 0.0f && _innerContainer->getBottomEdge() + real.y >= _bottomBoundary) reachedBottom = true;
    if (real.y < 0.0f && _innerContainer->getTopEdge() + real.y <= _topBoundary) reachedTop = true;
    if (real.x < 0.0f && _innerContainer->getRightEdge() + real.x <= _rightBoundary) reachedRight = true;
    if (real.x > 0.0f && _innerContainer->getLeftEdge() + real.x >= _leftBoundary) reachedLeft = true;

    moveInnerContainer(real, false);

    if (real.x != 0.0f || real.y != 0.0f) {
        // SCROLLING_BEGAN is sent once per drag, on the first step that moves something. A plain
        // tap therefore sends neither it nor SCROLLING_ENDED.
        if (!_scrolling) {
            _scrolling = true;
            dispatchEvent(9, EventType::SCROLLING_BEGAN);
        }
        dispatchEvent(4, EventType::SCROLLING);
    }
    if (reachedBottom) dispatchEvent(1, EventType::SCROLL_TO_BOTTOM);
    if (reachedTop) dispatchEvent(0, EventType::SCROLL_TO_TOP);
    if (reachedLeft) dispatchEvent(2, EventType::SCROLL_TO_LEFT);
    if (reachedRight) dispatchEvent(3, EventType::SCROLL_TO_RIGHT);
}

void ScrollView::handleReleaseLogic(Touch* touch) {
    // A release can arrive twice, or after stopScroll has ended the drag. The second one must not
    // start another glide.
    if (!_bePressed) return;
    // The last step counts for the velocity but does not move the content.
    Vec2 current;
    Vec2 previous;
    if (calculateTouchPoints(touch, &current, &previous)) gatherTouchMove(current - previous);
    _bePressed = false;

    // The bounce back has priority: content past an edge returns, and a glide on top of it would
    // replace the animation.
    const bool bounceStarted = startBounceBackIfNeeded();
    if (!bounceStarted && _inertiaScrollEnabled) {
        const Vec2 velocity = calculateTouchMoveVelocity();
        // A flick at 80 points per second glides 0.7 * 80 = 56 points.
        if (velocity != Vec2::ZERO) startInertiaScroll(velocity * inertiaMovementShare, velocity);
    }
    dropScrollBarsTouch();
    if (_scrolling) {
        _scrolling = false;
        dispatchEvent(10, EventType::SCROLLING_ENDED);
    }
}

void ScrollView::startInertiaScroll(const Vec2& totalMovement, const Vec2& velocity) {
    // The duration grows with the fourth root of the speed, so fast flicks do not glide for ages:
    // 80 gives 16 to the power 0.25 = 2 seconds, and 405 gives 81 to the power 0.25 = 3.
    const float time = std::pow(velocity.length() / 5.0f, 0.25f);
    startAutoScroll(totalMovement, time, true);
}

bool ScrollView::startBounceBackIfNeeded() {
    if (!_bounceEnabled) return false;
    const Vec2 amount = getHowMuchOutOfBoundary(Vec2::ZERO);
    // Differences within the epsilon do not count, so a bounce that ended a rounding error away
    // does not start the next one.
    if (fuzzyZero(amount)) return false;
    // The amount is exactly the way back, so it serves as the distance to travel, in one second.
    startAutoScroll(amount, 1.0f, true);
    return true;
}

// --- Animated scrolling ---

void ScrollView::startAutoScroll(const Vec2& delta, float time, bool eased) {
    const Vec2 flat = flattenVectorByDirection(delta);
    _autoScrolling = true;
    _autoScrollTargetDelta = flat;
    _autoScrollAttenuate = eased;
    // Positions are computed from this start and the whole distance, not step by step, so rounding
    // errors do not add up.
    _autoScrollStartPosition = getInnerContainerPosition();
    _autoScrollTotalTime = time;
    _autoScrollAccumulatedTime = 0.0f;
    _autoScrollBraking = false;
    _autoScrollBrakingStartPosition = Vec2::ZERO;

    const Vec2 current = getHowMuchOutOfBoundary(Vec2::ZERO);
    if (!fuzzyZero(current)) {
        // Marks that the scroll began outside. Without it, isNecessaryAutoScrollBrake would take a
        // bounce back for content that has just crossed the edge and brake it.
        _autoScrollCurrentlyOutOfBoundary = true;
        // Heading further out from the start: brake at once.
        const Vec2 after = getHowMuchOutOfBoundary(flat);
        // Equal signs before and after mean that the scroll would end past the same edge. With 20
        // points out on the left and 50 more to go, -20 * -70 is positive. A bounce back ends at
        // about 0 and is not braked.
        if (current.x * after.x > 0.0f || current.y * after.y > 0.0f) {
            _autoScrollBraking = true;
            _autoScrollBrakingStartPosition = getInnerContainerPosition();
        }
    }
}

void ScrollView::startAutoScrollToDestination(const Vec2& destination, float time, bool eased) {
    // The difference is restricted to the scrolling axis in startAutoScroll, so the other
    // coordinate of the destination has no effect there.
    startAutoScroll(destination - getInnerContainerPosition(), time, eased);
}

bool ScrollView::isNecessaryAutoScrollBrake() {
    // Once braking has begun it lasts until the next startAutoScroll, which clears the flag.
    if (_autoScrollBraking) return true;
    if (!fuzzyZero(getHowMuchOutOfBoundary(Vec2::ZERO))) {
        // Just the crossing from inside to outside starts the brake. The place is remembered
        // because the rest of the way is measured from it.
        if (!_autoScrollCurrentlyOutOfBoundary) {
            _autoScrollCurrentlyOutOfBoundary = true;
            _autoScrollBraking = true;
            _autoScrollBrakingStartPosition = getInnerContainerPosition();
            return true;
        }
    } else {
        // Back inside, as during a bounce back, so a later crossing would count again.
        _autoScrollCurrentlyOutOfBoundary = false;
    }
    return false;
}

float ScrollView::getAutoScrollStopEpsilon() const { return std::numeric_limits<float>::epsilon(); }

void ScrollView::processAutoScrolling(float dt) {
    const float brakingFactor = isNecessaryAutoScrollBrake() ? 0.05f : 1.0f;
    // While braking, time runs twenty times as fast: a frame of 0.016 s counts as 0.32 s. The
    // overshoot is thus short in time as well as in distance.
    _autoScrollAccumulatedTime += dt / brakingFactor;

    // A total time of 0 completes in one update, and this also avoids the division.
    float percentage = _autoScrollTotalTime > 0.0f ? std::min(1.0f, _autoScrollAccumulatedTime / _autoScrollTotalTime)
                                                   : 1.0f;
    if (_autoScrollAttenuate) percentage = tween::quinticEaseOut(percentage);

    Vec2 newPosition = _autoScrollStartPosition + _autoScrollTargetDelta * percentage;
    bool reachedEnd = std::fabs(percentage - 1.0f) <= getAutoScrollStopEpsilon();
    // Uses the exact target, so that the eased percentage leaves no rounding error in the final
    // position.
    if (reachedEnd) newPosition = _autoScrollStartPosition + _autoScrollTargetDelta;

    if (_bounceEnabled) {
        // While braking the content covers only a twentieth of the way left.
        newPosition = _autoScrollBrakingStartPosition + (newPosition - _autoScrollBrakingStartPosition) * brakingFactor;
        if (reachedEnd) {
            _autoScrolling = false;
            dispatchEvent(11, EventType::AUTOSCROLL_ENDED);
        }
    } else {
        // Without bounce the content stops at the boundary.
        const Vec2 outOfBoundary = getHowMuchOutOfBoundary(newPosition - getInnerContainerPosition());
        if (!fuzzyZero(outOfBoundary)) {
            // Corrects the step so that the content lands on the boundary. The remaining distance
            // is given up, because going on would just press against the edge.
            newPosition += outOfBoundary;
            reachedEnd = true;
        }
        if (reachedEnd) {
            _autoScrolling = false;
            dispatchEvent(11, EventType::AUTOSCROLL_ENDED);
        }
    }
    // At the end a bounce back may start, which brings in content that a braked glide left
    // outside.
    moveInnerContainer(newPosition - getInnerContainerPosition(), reachedEnd);
}

void ScrollView::stopAutoScroll() {
    // Nothing is running, so no end event is due.
    if (!_autoScrolling) return;
    dropScrollBarsTouch();
    _autoScrolling = false;
    _autoScrollAttenuate = true;
    _autoScrollTotalTime = 0.0f;
    _autoScrollAccumulatedTime = 0.0f;
    dispatchEvent(11, EventType::AUTOSCROLL_ENDED);
}

void ScrollView::stopScroll() {
    if (!_scrolling) return;
    dropScrollBarsTouch();
    _scrolling = false;
    _bePressed = false;
    // The finger no longer holds the content, so it may be past an edge and has to return.
    startBounceBackIfNeeded();
    dispatchEvent(10, EventType::SCROLLING_ENDED);
}

void ScrollView::stopOverallScroll() {
    // The order matters: stopScroll can start a bounce back, and stopAutoScroll then ends that as
    // well.
    stopScroll();
    stopAutoScroll();
}

// --- Scroll-to and jump-to ---

namespace {

// A snapshot of position and sizes from which the end positions are worked out. They are container
// positions with the origin at its lower left: the bottom shows at y = 0, the top at view height
// minus inner height.
struct Destinations {
    Vec2 position;
    Size view;
    Size inner;
    float bottom() const { return 0.0f; }
    float top() const { return view.height - inner.height; }
    float left() const { return 0.0f; }
    float right() const { return view.width - inner.width; }
    // Percent counts from the top. With a view of 300 and content of 1000, top() is -700: 0 gives
    // -700, 25 gives -525 and 100 gives 0.
    float percentVertical(float p) const { return top() - top() * p / 100.0f; }
    // Percent counts from the left: with a view of 300 and content of 800, 40 gives -200. If both
    // widths are equal, the result is 0 for any percent.
    float percentHorizontal(float p) const { return -(inner.width - view.width) * p / 100.0f; }
};

Destinations destinationsOf(const ScrollView* view) {
    return Destinations{view->getInnerContainerPosition(), view->getContentSize(), view->getInnerContainerSize()};
}

// A percent is often worked out by the caller (0/0 for a list with no items
// yet). One that is not a finite number is refused, since a container placed
// by it could never be found again; a finite one past either end is taken
// as that end, so the content stays where it can be seen.
bool usablePercent(const char* operation, float* percent) {
    // Tested before the clamp, since comparisons with a value that is not a number are false and
    // min and max would not filter it dependably.
    if (!std::isfinite(*percent)) {
        log("ScrollView::%s error: percent %g is not a finite number; the view stays where it is", operation,
            static_cast<double>(*percent));
        return false;
    }
    *percent = std::max(0.0f, std::min(100.0f, *percent));
    return true;
}

// Both axes have to be usable. If one is refused the view does not move at all, not even along the
// good axis.
bool usablePercents(const char* operation, Vec2* percent) {
    return usablePercent(operation, &percent->x) && usablePercent(operation, &percent->y);
}

}  // namespace

// The single-edge scrolls keep the present coordinate on the other axis. Like the rest of the
// scroll-to family they merely start the animation; the content moves in later updates.
void ScrollView::scrollToBottom(float time, bool eased) {
    const Destinations d = destinationsOf(this);
    startAutoScrollToDestination(Vec2(d.position.x, d.bottom()), time, eased);
}

void ScrollView::scrollToTop(float time, bool eased) {
    const Destinations d = destinationsOf(this);
    startAutoScrollToDestination(Vec2(d.position.x, d.top()), time, eased);
}

void ScrollView::scrollToLeft(float time, bool eased) {
    const Destinations d = destinationsOf(this);
    startAutoScrollToDestination(Vec2(d.left(), d.position.y), time, eased);
}

void ScrollView::scrollToRight(float time, bool eased) {
    const Destinations d = destinationsOf(this);
    startAutoScrollToDestination(Vec2(d.right(), d.position.y), time, eased);
}

void ScrollView::scrollToTopLeft(float time, bool eased) {
    // Corner targets need both axes, so a view that scrolls along one of them ignores the call.
    if (_direction != Direction::BOTH) return;
    const Destinations d = destinationsOf(this);
    startAutoScrollToDestination(Vec2(d.left(), d.top()), time, eased);
}

void ScrollView::scrollToTopRight(float time, bool eased) {
    if (_direction != Direction::BOTH) return;
    const Destinations d = destinationsOf(this);
    startAutoScrollToDestination(Vec2(d.right(), d.top()), time, eased);
}

void ScrollView::scrollToBottomLeft(float time, bool eased) {
    if (_direction != Direction::BOTH) return;
    const Destinations d = destinationsOf(this);
    startAutoScrollToDestination(Vec2(d.left(), d.bottom()), time, eased);
}

void ScrollView::scrollToBottomRight(float time, bool eased) {
    if (_direction != Direction::BOTH) return;
    const Destinations d = destinationsOf(this);
    startAutoScrollToDestination(Vec2(d.right(), d.bottom()), time, eased);
}

void ScrollView::scrollToPercentVertical(float percent, float time, bool eased) {
    // Takes the address because the percent is clamped in place: 130 is used as 100 below.
    if (!usablePercent("scrollToPercentVertical", &percent)) return;
    const Destinations d = destinationsOf(this);
    startAutoScrollToDestination(Vec2(d.position.x, d.percentVertical(percent)), time, eased);
}

void ScrollView::scrollToPercentHorizontal(float percent, float time, bool eased) {
    if (!usablePercent("scrollToPercentHorizontal", &percent)) return;
    const Destinations d = destinationsOf(this);
    startAutoScrollToDestination(Vec2(d.percentHorizontal(percent), d.position.y), time, eased);
}

void ScrollView::scrollToPercentBothDirection(const Vec2& percent, float time, bool eased) {
    if (_direction != Direction::BOTH) return;
    // A copy, since the clamping writes to its argument and the caller's vector is const.
    Vec2 p = percent;
    if (!usablePercents("scrollToPercentBothDirection", &p)) return;
    const Destinations d = destinationsOf(this);
    startAutoScrollToDestination(Vec2(d.percentHorizontal(p.x), d.percentVertical(p.y)), time, eased);
}

void ScrollView::jumpToDestination(const Vec2& destination) {
    // Otherwise the next update would carry the content away from the new place.
    _autoScrolling = false;
    // Placed on the axes the view scrolls rather than moved by the
    // difference: a position once lost to a bad value (not a number) would
    // stay lost, since every move starts from it.
    const Vec2& position = getInnerContainerPosition();
    // Flattening (1, 1) leaves a 1 on each axis that scrolls and a 0 on the other, which tells
    // below whether to take the destination or the present coordinate.
    const Vec2 axes = flattenVectorByDirection(Vec2(1.0f, 1.0f));
    setInnerContainerPosition(
        Vec2(axes.x != 0.0f ? destination.x : position.x, axes.y != 0.0f ? destination.y : position.y));
    // The rest of a move: the bars, a bounce back, and what subclasses follow.
    moveInnerContainer(Vec2::ZERO, true);
}

// The jump-to methods mirror the scroll-to ones with the same destinations, but the content is in
// place when they return.
void ScrollView::jumpToBottom() {
    const Destinations d = destinationsOf(this);
    jumpToDestination(Vec2(d.position.x, d.bottom()));
}

void ScrollView::jumpToTop() {
    const Destinations d = destinationsOf(this);
    jumpToDestination(Vec2(d.position.x, d.top()));
}

void ScrollView::jumpToLeft() {
    const Destinations d = destinationsOf(this);
    jumpToDestination(Vec2(d.left(), d.position.y));
}

void ScrollView::jumpToRight() {
    const Destinations d = destinationsOf(this);
    jumpToDestination(Vec2(d.right(), d.position.y));
}

void ScrollView::jumpToTopLeft() {
    if (_direction != Direction::BOTH) return;
    const Destinations d = destinationsOf(this);
    jumpToDestination(Vec2(d.left(), d.top()));
}

void ScrollView::jumpToTopRight() {
    if (_direction != Direction::BOTH) return;
    const Destinations d = destinationsOf(this);
    jumpToDestination(Vec2(d.right(), d.top()));
}

void ScrollView::jumpToBottomLeft() {
    if (_direction != Direction::BOTH) return;
    const Destinations d = destinationsOf(this);
    jumpToDestination(Vec2(d.left(), d.bottom()));
}

void ScrollView::jumpToBottomRight() {
    if (_direction != Direction::BOTH) return;
    const Destinations d = destinationsOf(this);
    jumpToDestination(Vec2(d.right(), d.bottom()));
}

void ScrollView::jumpToPercentVertical(float percent) {
    // The operation name goes into the log, so a refused percent can be traced to the call that
    // passed it.
    if (!usablePercent("jumpToPercentVertical", &percent)) return;
    const Destinations d = destinationsOf(this);
    jumpToDestination(Vec2(d.position.x, d.percentVertical(percent)));
}

void ScrollView::jumpToPercentHorizontal(float percent) {
    if (!usablePercent("jumpToPercentHorizontal", &percent)) return;
    const Destinations d = destinationsOf(this);
    jumpToDestination(Vec2(d.percentHorizontal(percent), d.position.y));
}

void ScrollView::jumpToPercentBothDirection(const Vec2& percent) {
    if (_direction != Direction::BOTH) return;
    Vec2 p = percent;
    if (!usablePercents("jumpToPercentBothDirection", &p)) return;
    const Destinations d = destinationsOf(this);
    jumpToDestination(Vec2(d.percentHorizontal(p.x), d.percentVertical(p.y)));
}

// --- Touches ---

bool ScrollView::onTouchBegan(Touch* touch, Event* event) {
    // A touch of the id taken over from a child can only begin again once
    // that one is over: the child stopped hearing it (it left the scene, or
    // turned its touches off) before it ended, and the view never learnt.
    if (_isInterceptTouch && touch && touch->getId() == _interceptedTouchId) {
        _isInterceptTouch = false;
        // Finishes the drag left over from the child, including its SCROLLING_ENDED, before the
        // new touch starts its own.
        stopScroll();
    }
    const bool claimed = Layout::onTouchBegan(touch, event);
    // Comes after the base class, because _hit has to describe this touch. While a child's touch
    // is being followed, the view's own handling stays out, so that a drag is not applied twice.
    if (!_isInterceptTouch && _hit) handlePressLogic(touch);
    return claimed;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event) {
    Layout::onTouchMoved(touch, event);
    if (!_isInterceptTouch) handleMoveLogic(touch);
}

void ScrollView::onTouchEnded(Touch* touch, Event* event) {
    Layout::onTouchEnded(touch, event);
    if (!_isInterceptTouch) handleReleaseLogic(touch);
    // Cleared after the test above: a touch followed through a child was already released in
    // handleChildTouchEvent, and the next touch starts afresh.
    _isInterceptTouch = false;
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event) {
    Layout::onTouchCancelled(touch, event);
    // A cancelled touch ends like a released one, so content past an edge still bounces back.
    if (!_isInterceptTouch) handleReleaseLogic(touch);
    _isInterceptTouch = false;
}

// Lets a drag that starts on a child scroll the view. The child's phases are fed into the same
// press, move and release logic as the view's own touches, and _isInterceptTouch keeps the two
// sources apart.
void ScrollView::handleChildTouchEvent(TouchPhase phase, Widget* sender, Touch* touch) {
    // A view with its touches off does not scroll by hand and hands the event on, so an outer
    // container can use it.
    if (!_touchEnabled) {
        Layout::handleChildTouchEvent(phase, sender, touch);
        return;
    }
    if (_direction == Direction::NONE || !touch) return;
    const Vec2 point = touch->getLocation();
    switch (phase) {
        case TouchPhase::BEGAN:
            _isInterceptTouch = true;
            // Remembered so that onTouchBegan can recognise a touch whose end was never reported.
            _interceptedTouchId = touch->getId();
            _touchBeganPosition = point;
            handlePressLogic(touch);
            break;
        case TouchPhase::MOVED: {
            _touchMovePosition = point;
            // Measured from where the child was first touched, not from the last step, so a slow
            // drag adds up and gets past the cancel distance.
            const Vec2 moved = point - sender->getTouchBeganPosition();
            Vec2 along = moved;
            if (_direction == Direction::VERTICAL) along.x = 0.0f;
            if (_direction == Direction::HORIZONTAL) along.y = 0.0f;
            // Inches make the threshold the same length for the finger on screens of different
            // density.
            const float offsetInInch = convertDistanceFromPointToInch(along).length();
            // Within the cancel distance the child keeps its tap.
            if (offsetInInch > _childFocusCancelOffsetInInch) {
                // Takes the highlight from the child, as the gesture is now a scroll and no longer
                // a tap.
                sender->setHighlighted(false);
                handleMoveLogic(touch);
            }
            break;
        }
        case TouchPhase::ENDED:
        case TouchPhase::CANCELLED:
            _touchEndPosition = point;
            handleReleaseLogic(touch);
            // If the child swallows the touch, the view's own onTouchEnded will not come to clear
            // the flag, so it is cleared here. Otherwise it stays set until then and prevents a
            // second release.
            if (sender->isSwallowTouches()) _isInterceptTouch = false;
            break;
    }
}

Widget* ScrollView::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    // The container holds the focusable children, so it does the search when it lays them out in a
    // line. For other layouts the view is treated as a single widget.
    const Type type = _innerContainer->getLayoutType();
    if (type == Type::VERTICAL || type == Type::HORIZONTAL) {
        return _innerContainer->findNextFocusedWidget(direction, current);
    }
    return Widget::findNextFocusedWidget(direction, current);
}

// --- Layout ---

void ScrollView::setLayoutType(Type type) { _innerContainer->setLayoutType(type); }

Layout::Type ScrollView::getLayoutType() const { return _innerContainer->getLayoutType(); }

// The view's own children are just the container and the bars, which are placed by other means, so
// there is nothing to arrange but the flag must be cleared.
void ScrollView::doLayout() { _doLayoutDirty = false; }

// --- Events ---

void ScrollView::addEventListenerScrollView(Ref* target, SEL_ScrollViewEvent selector) {
    // Set or cleared together: dispatchEvent calls the older listener only if both target and
    // selector are present.
    _scrollViewEventListener = target;
    _scrollViewEventSelector = selector;
}

void ScrollView::dispatchEvent(int olderValue, EventType value) {
    // The older listener has no number for CONTAINER_MOVED and is not told of it.
    const bool older = value != EventType::CONTAINER_MOVED && _scrollViewEventListener && _scrollViewEventSelector;
    // Leaves early when nobody listens, which avoids prolonging the view's life on each step of a
    // drag.
    if (!older && !_eventCallback && !_extraEventCallback) return;
    // A listener may drop the view while this call's callers (a drag step,
    // a release, an animation step) go on with it.
    keepAliveUntilFrameEnds(this);
    if (older) (_scrollViewEventListener->*_scrollViewEventSelector)(this, olderValue);
    // The callback is called through a copy, so a listener that replaces or clears it does not
    // destroy the function while it runs.
    callCopyOf(_eventCallback, this, value);
    callCopyOf(_extraEventCallback, this, static_cast<int>(value));
}

// --- Scroll bars ---

void ScrollView::updateScrollBars(const Vec2& outOfBoundary) {
    // A bar may be missing, because the direction rules it out, the bars are off or its creation
    // failed. Hence the null tests in this group of methods.
    if (_verticalScrollBar) _verticalScrollBar->onScrolled(outOfBoundary);
    if (_horizontalScrollBar) _horizontalScrollBar->onScrolled(outOfBoundary);
}

void ScrollView::dropScrollBarsTouch() {
    if (_verticalScrollBar) _verticalScrollBar->onViewTouchEnded();
    if (_horizontalScrollBar) _horizontalScrollBar->onViewTouchEnded();
}

void ScrollView::setDirection(Direction direction) {
    _direction = direction;
    if (_scrollBarEnabled) {
        // The direction decides which bars exist, so they are rebuilt. The new ones start from
        // their defaults: set width and auto-hide after the direction, not before.
        removeScrollBar();
        initScrollBar();
    }
}

void ScrollView::initScrollBar() {
    // Creates only what is missing, so calling it again does not add a second bar.
    if (_direction != Direction::HORIZONTAL && !_verticalScrollBar) {
        _verticalScrollBar = ScrollViewBar::create(this, static_cast<int>(Direction::VERTICAL));
        if (_verticalScrollBar) addProtectedChildWithZOrder(_verticalScrollBar, 2);
    }
    if (_direction != Direction::VERTICAL && !_horizontalScrollBar) {
        _horizontalScrollBar = ScrollViewBar::create(this, static_cast<int>(Direction::HORIZONTAL));
        if (_horizontalScrollBar) addProtectedChildWithZOrder(_horizontalScrollBar, 2);
    }
}

void ScrollView::removeScrollBar() {
    if (_verticalScrollBar) {
        removeProtectedChild(_verticalScrollBar, true);
        // The pointer must not outlive the removal, which may delete the bar. A null also lets
        // initScrollBar create a new one.
        _verticalScrollBar = nullptr;
    }
    if (_horizontalScrollBar) {
        removeProtectedChild(_horizontalScrollBar, true);
        _horizontalScrollBar = nullptr;
    }
}

void ScrollView::setScrollBarEnabled(bool enabled) {
    if (enabled == _scrollBarEnabled) return;
    // The test reads the old state: at most one of the two calls runs, as the states are known to
    // differ.
    if (_scrollBarEnabled) removeScrollBar();
    _scrollBarEnabled = enabled;
    if (_scrollBarEnabled) initScrollBar();
}

void ScrollView::setScrollBarWidth(float width) {
    // Reaches just the bars that exist now. With bars off the width is not remembered for later.
    if (_verticalScrollBar) _verticalScrollBar->setWidth(width);
    if (_horizontalScrollBar) _horizontalScrollBar->setWidth(width);
}

float ScrollView::getScrollBarWidth() const {
    // Both bars are given the same width by setScrollBarWidth, so the vertical one answers first.
    // With no bar the width is 0.
    if (_verticalScrollBar) return _verticalScrollBar->getWidth();
    if (_horizontalScrollBar) return _horizontalScrollBar->getWidth();
    return 0.0f;
}

void ScrollView::setScrollBarAutoHideEnabled(bool enabled) {
    if (_verticalScrollBar) _verticalScrollBar->setAutoHideEnabled(enabled);
    if (_horizontalScrollBar) _horizontalScrollBar->setAutoHideEnabled(enabled);
}

// --- Copying ---

Widget* ScrollView::createCloneInstance() { return ScrollView::create(); }

void ScrollView::copySubclassProperties(Widget* source) {
    Layout::copySubclassProperties(source);
    auto* view = dynamic_cast<ScrollView*>(source);
    // A source of another type gives just its Layout properties.
    if (!view) return;
    // Rebuilds the bars for the copied direction, so the bar settings can only be copied further
    // down.
    setDirection(view->_direction);
    setInnerContainerPosition(view->getInnerContainerPosition());
    setInnerContainerSize(view->getInnerContainerSize());
    _topBoundary = view->_topBoundary;
    _bottomBoundary = view->_bottomBoundary;
    _leftBoundary = view->_leftBoundary;
    _rightBoundary = view->_rightBoundary;
    _bePressed = view->_bePressed;
    _childFocusCancelOffsetInInch = view->_childFocusCancelOffsetInInch;
    // The displacements and their times are copied as a pair, as they have to stay the same
    // length.
    _touchMoveDisplacements = view->_touchMoveDisplacements;
    _touchMoveTimeDeltas = view->_touchMoveTimeDeltas;
    _touchMovePreviousTimestamp = view->_touchMovePreviousTimestamp;
    _scrolling = view->_scrolling;
    _autoScrolling = view->_autoScrolling;
    _autoScrollAttenuate = view->_autoScrollAttenuate;
    _autoScrollStartPosition = view->_autoScrollStartPosition;
    _autoScrollTargetDelta = view->_autoScrollTargetDelta;
    _autoScrollTotalTime = view->_autoScrollTotalTime;
    _autoScrollCurrentlyOutOfBoundary = view->_autoScrollCurrentlyOutOfBoundary;
    _autoScrollBraking = view->_autoScrollBraking;
    _autoScrollBrakingStartPosition = view->_autoScrollBrakingStartPosition;
    _inertiaScrollEnabled = view->_inertiaScrollEnabled;
    _bounceEnabled = view->_bounceEnabled;
    // Listeners are copied too, so the clone reports to the same target, with itself as the
    // sender.
    _scrollViewEventListener = view->_scrollViewEventListener;
    _scrollViewEventSelector = view->_scrollViewEventSelector;
    _eventCallback = view->_eventCallback;
    _extraEventCallback = view->_extraEventCallback;

    // Creates or removes the clone's bars to match the source before their properties are set.
    setScrollBarEnabled(view->_scrollBarEnabled);
    if (!_scrollBarEnabled) return;
    // One bar serves as the pattern for width, colour and hiding, the vertical one if there is
    // one. The distance from the corner differs by orientation, so it is copied bar to bar.
    ScrollViewBar* first = view->_verticalScrollBar ? view->_verticalScrollBar : view->_horizontalScrollBar;
    if (_verticalScrollBar && view->_verticalScrollBar) {
        _verticalScrollBar->setPositionFromCorner(view->_verticalScrollBar->getPositionFromCorner());
    }
    if (_horizontalScrollBar && view->_horizontalScrollBar) {
        _horizontalScrollBar->setPositionFromCorner(view->_horizontalScrollBar->getPositionFromCorner());
    }
    if (!first) return;
    for (ScrollViewBar* bar : {_verticalScrollBar, _horizontalScrollBar}) {
        // A view that scrolls along one axis has one bar, and the other entry is null.
        if (!bar) continue;
        bar->setWidth(first->getWidth());
        bar->setColor(first->getColor());
        bar->setAutoHideEnabled(first->isAutoHideEnabled());
        bar->setAutoHideTime(first->getAutoHideTime());
    }
}

}  // namespace ui
}  // namespace mosaic
