// The list view: items, their refresh, scrolling to items and magnetic
// snapping. Engine thread only.
#include "ui/ListView.h"

#include <new>

#include "core/Touch.h"
#include "ui/Callout.h"
#include "ui/LinearLayoutParameter.h"

namespace mosaic {
namespace ui {

// Keeps the widgets added to a scroll view's inner container in an ordered list, _items, and
// arranges them in a column or row. Changes to items, margins or size only set _refreshViewDirty;
// the next doLayout renews each item's linear parameter, resizes the container and lays it out.
// Scrolling to items and magnetic snapping work from the items' edges in the container, and
// touches on an item are reported as selection events. The static record gives the object factory
// a way to create a list by name.
ObjectFactory::TypeRecord ListView::typeRecord("ListView", +[]() -> Ref* { return ListView::create(); });

ListView::ListView() { setTouchEnabled(true); }

ListView::~ListView() {
    _listViewEventListener = nullptr;
    _listViewEventSelector = nullptr;
    _items.clear();
    if (_model) _model->release();
    _model = nullptr;
}

ListView* ListView::create() {
    auto* list = new (std::nothrow) ListView();
    if (!list) return nullptr;
    return autoreleaseIfInitialized(list, list->init());
}

std::string ListView::describe() const { return "ListView"; }

bool ListView::init() {
    if (!ScrollView::init()) return false;
    // Vertical is the starting direction; it also selects the matching layout type, so a new list
    // can stack items without further setup.
    setDirection(Direction::VERTICAL);
    return true;
}

// The anchor is a fraction of the view and of the item alike, with y upwards: TOP is (0.5, 1), the
// middle of the upper edge. BOTH_END gives the top left corner, which is the start of the list in
// either direction; startInertiaScroll picks one end itself before it asks.
Vec2 ListView::anchorOfMagneticType(MagneticType type) {
    switch (type) {
        case MagneticType::CENTER: return Vec2(0.5f, 0.5f);
        case MagneticType::BOTH_END: return Vec2(0.0f, 1.0f);
        case MagneticType::LEFT: return Vec2(0.0f, 0.5f);
        case MagneticType::RIGHT: return Vec2(1.0f, 0.5f);
        case MagneticType::TOP: return Vec2(0.5f, 1.0f);
        case MagneticType::BOTTOM: return Vec2(0.5f, 0.0f);
        default: return Vec2::ZERO;
    }
}

// --- Items ---

void ListView::setItemModel(Widget* model) {
    if (!model) return;
    // Retained before the old model is released, so that setting the same model again cannot
    // destroy it in between.
    model->retain();
    if (_model) _model->release();
    _model = model;
}

Widget* ListView::getItem(std::int64_t index) const {
    // The index is signed so that the -1 of a null item or of no selection yields null here
    // instead of a huge position.
    if (index < 0 || index >= static_cast<std::int64_t>(_items.size())) return nullptr;
    return _items.at(static_cast<size_t>(index));
}

std::int64_t ListView::getIndex(Widget* item) const {
    if (!item) return -1;
    return static_cast<std::int64_t>(_items.getIndex(item));
}

void ListView::onItemListChanged() { _outOfBoundaryAmountDirty = true; }

void ListView::appendItem(Node* child) {
    auto* widget = dynamic_cast<Widget*>(child);
    // Only a widget that really ended up in the inner container becomes an item; children of
    // another kind or with another parent stay out of the list and out of its arrangement.
    if (!widget || child->getParent() != _innerContainer) return;
    _items.pushBack(widget);
    onItemListChanged();
    // Without a new refresh an item added after the first one would sit
    // outside the container's size and the list could not scroll to it.
    requestDoLayout();
}

void ListView::addChild(Node* child) {
    if (!child) return;
    // The variants without a tag all end in addChildWithName, so that appendItem runs once per
    // child.
    addChildWithName(child, child->getLocalZOrder(), child->getName());
}

void ListView::addChildWithZOrder(Node* child, int localZOrder) {
    if (!child) return;
    addChildWithName(child, localZOrder, child->getName());
}

void ListView::addChildWithTag(Node* child, int localZOrder, int tag) {
    ScrollView::addChildWithTag(child, localZOrder, tag);
    appendItem(child);
}

void ListView::addChildWithName(Node* child, int localZOrder, const std::string& name) {
    ScrollView::addChildWithName(child, localZOrder, name);
    appendItem(child);
}

void ListView::onInnerContainerChildRemoved(Node* child) {
    auto* widget = dynamic_cast<Widget*>(child);
    if (!widget || !_items.contains(widget)) return;
    // The selection must be corrected while the widget is still in the list, as its index is
    // needed. With item 4 selected, removing item 1 makes it 3, removing item 4 makes it -1, and
    // removing item 6 leaves it alone.
    if (_curSelectedIndex != -1) {
        const std::int64_t index = getIndex(widget);
        if (index < _curSelectedIndex) {
            --_curSelectedIndex;
        } else if (index == _curSelectedIndex) {
            _curSelectedIndex = -1;
        }
    }
    _items.eraseObject(widget);
    onItemListChanged();
    requestDoLayout();
}

void ListView::removeAllChildrenWithCleanup(bool cleanup) {
    ScrollView::removeAllChildrenWithCleanup(cleanup);
    _curSelectedIndex = -1;
    _items.clear();
    onItemListChanged();
}

// --- Arrangement ---

void ListView::setGravity(Gravity gravity) {
    if (gravity == _gravity) return;
    _gravity = gravity;
    requestDoLayout();
}

void ListView::setItemsMargin(float margin) {
    if (margin == _itemsMargin) return;
    _itemsMargin = margin;
    requestDoLayout();
}

void ListView::setPadding(float left, float top, float right, float bottom) {
    _leftPadding = left;
    _topPadding = top;
    _rightPadding = right;
    _bottomPadding = bottom;
    requestDoLayout();
}

void ListView::setDirection(Direction direction) {
    if (direction == Direction::VERTICAL) {
        setLayoutType(Type::VERTICAL);
    } else if (direction == Direction::HORIZONTAL) {
        setLayoutType(Type::HORIZONTAL);
    }
    // Passed on for each direction, while the layout type changes only for the two that stack
    // items.
    ScrollView::setDirection(direction);
}

// Turns the list's gravity, margin and paddings into the item's own linear parameter, which the
// container's layout manager reads. An existing linear parameter is changed in place; a missing
// one, or one of another kind, is replaced at the end. The result depends on the item's index, so
// it has to be computed again when items come or go.
void ListView::remedyLayoutParameter(Widget* item) {
    if (!item) return;
    auto* parameter = dynamic_cast<LinearLayoutParameter*>(item->getLayoutParameter());
    const bool isNew = parameter == nullptr;
    if (isNew) parameter = LinearLayoutParameter::create();
    if (!parameter) return;
    using G = LinearLayoutParameter::Gravity;
    const std::int64_t index = getIndex(item);
    const std::int64_t last = static_cast<std::int64_t>(_items.size()) - 1;
    if (_direction == Direction::VERTICAL) {
        switch (_gravity) {
            case Gravity::LEFT: parameter->setGravity(G::LEFT); break;
            case Gravity::RIGHT: parameter->setGravity(G::RIGHT); break;
            case Gravity::CENTER_HORIZONTAL: parameter->setGravity(G::CENTER_HORIZONTAL); break;
            // A gravity that belongs to the other axis leaves the parameter's gravity unchanged.
            default: break;
        }
        // The gap between items is carried by the later item's top margin. With top padding 10,
        // item margin 5, bottom padding 20 and three items, the top margins are 10, 5, 5 and the
        // bottom margins 0, 0, 20. A single item gets no bottom margin, but the padding is still
        // part of the container's height.
        const float top = index == 0 ? _topPadding : _itemsMargin;
        const float bottom = (index == last && index != 0) ? _bottomPadding : 0.0f;
        parameter->setMargin(Margin(_leftPadding, top, _rightPadding, bottom));
    } else if (_direction == Direction::HORIZONTAL) {
        switch (_gravity) {
            case Gravity::TOP: parameter->setGravity(G::TOP); break;
            case Gravity::BOTTOM: parameter->setGravity(G::BOTTOM); break;
            case Gravity::CENTER_VERTICAL: parameter->setGravity(G::CENTER_VERTICAL); break;
            default: break;
        }
        const float left = index == 0 ? _leftPadding : _itemsMargin;
        // The right padding is not given to an item; updateInnerContainerSize adds it to the
        // width, which leaves it free after the last one.
        parameter->setMargin(Margin(left, _topPadding, 0.0f, _bottomPadding));
    } else {
        return;
    }
    if (isNew) item->setLayoutParameter(parameter);
}

void ListView::requestDoLayout() { _refreshViewDirty = true; }

// Does the list's own refresh at most once for any number of requests. The parameters and the
// container's size come before forceDoLayout because the linear managers place items from both;
// the vertical one starts at the container's full height. The flag is cleared last, so a request
// raised during the pass is taken as served by it.
void ListView::doLayout() {
    ScrollView::doLayout();
    if (!_refreshViewDirty) return;
    int order = 0;
    for (Widget* item : _items) {
        // The container's linear layout sorts by z order: keep list order.
        item->setLocalZOrder(order++);
        remedyLayoutParameter(item);
    }
    updateInnerContainerSize();
    _innerContainer->forceDoLayout();
    _refreshViewDirty = false;
}

// The container takes the view's size across the axis and the sum of items, gaps and paddings
// along it. Three items 50 high with item margin 5 and paddings 10 and 20 give 150 + 10 + 30 =
// 190. An empty list asks for length 0, without paddings; the check on count also keeps count - 1
// from wrapping around.
void ListView::updateInnerContainerSize() {
    const size_t count = _items.size();
    if (_direction == Direction::VERTICAL) {
        float height = 0.0f;
        if (count > 0) {
            for (Widget* item : _items) height += item->getContentSize().height;
            height += _itemsMargin * static_cast<float>(count - 1) + _topPadding + _bottomPadding;
        }
        setInnerContainerSize(Size(getContentSize().width, height));
    } else if (_direction == Direction::HORIZONTAL) {
        float width = 0.0f;
        if (count > 0) {
            for (Widget* item : _items) width += item->getContentSize().width;
            width += _itemsMargin * static_cast<float>(count - 1) + _leftPadding + _rightPadding;
        }
        setInnerContainerSize(Size(width, getContentSize().height));
    }
}

void ListView::onSizeChanged() {
    ScrollView::onSizeChanged();
    // The container's size across the axis is taken from the view, so it must follow each change
    // of the view's size.
    requestDoLayout();
}

// --- Jumps apply a pending refresh first ---

void ListView::jumpToBottom() {
    // An item added since the last pass is not yet in the container's size; a jump made before the
    // refresh would aim at the old end.
    doLayout();
    ScrollView::jumpToBottom();
}

void ListView::jumpToTop() {
    doLayout();
    ScrollView::jumpToTop();
}

void ListView::jumpToLeft() {
    doLayout();
    ScrollView::jumpToLeft();
}

void ListView::jumpToRight() {
    doLayout();
    ScrollView::jumpToRight();
}

void ListView::jumpToTopLeft() {
    doLayout();
    ScrollView::jumpToTopLeft();
}

void ListView::jumpToTopRight() {
    doLayout();
    ScrollView::jumpToTopRight();
}

void ListView::jumpToBottomLeft() {
    doLayout();
    ScrollView::jumpToBottomLeft();
}

void ListView::jumpToBottomRight() {
    doLayout();
    ScrollView::jumpToBottomRight();
}

void ListView::jumpToPercentVertical(float percent) {
    doLayout();
    ScrollView::jumpToPercentVertical(percent);
}

void ListView::jumpToPercentHorizontal(float percent) {
    doLayout();
    ScrollView::jumpToPercentHorizontal(percent);
}

void ListView::jumpToPercentBothDirection(const Vec2& percent) {
    doLayout();
    ScrollView::jumpToPercentBothDirection(percent);
}

// --- Item geometry ---

Vec2 ListView::calculateItemPositionWithAnchor(Widget* item, const Vec2& itemAnchorPoint) const {
    const Size& size = item->getContentSize();
    return Vec2(item->getLeftEdge() + size.width * itemAnchorPoint.x,
                item->getBottomEdge() + size.height * itemAnchorPoint.y);
}

Vec2 ListView::calculateItemDestination(const Vec2& positionRatioInView, Widget* item,
                                        const Vec2& itemAnchorPoint) const {
    const Size& viewSize = getContentSize();
    const Vec2 inView(viewSize.width * positionRatioInView.x, viewSize.height * positionRatioInView.y);
    return inView - calculateItemPositionWithAnchor(item, itemAnchorPoint);
}

void ListView::scrollToItem(std::int64_t index, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint) {
    scrollToItem(index, positionRatioInView, itemAnchorPoint, _scrollTime);
}

void ListView::scrollToItem(std::int64_t index, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint,
                            float time) {
    Widget* item = getItem(index);
    // An index outside the list is ignored, and no scroll starts.
    if (!item) return;
    startAutoScrollToDestination(calculateItemDestination(positionRatioInView, item, itemAnchorPoint), time, true);
}

// The target is in the container's coordinates, like the item edges. Each step keeps the half next
// to the nearer end. For evenly spaced items with distances 90, 40, 10, 60, 110 the range goes
// from 0-4 to 0-2, then 1-2, and item 2 wins with 10 against 40. Equal distances favour the
// earlier item; an empty list gives null.
Widget* ListView::getClosestItemToPosition(const Vec2& targetPosition, const Vec2& itemAnchorPoint) const {
    if (_items.empty()) return nullptr;
    // Items lie in order along the axis, so halving the range works.
    auto distance = [&](size_t i) {
        return targetPosition.distance(calculateItemPositionWithAnchor(_items.at(i), itemAnchorPoint));
    };
    size_t first = 0;
    size_t last = _items.size() - 1;
    float firstDistance = distance(first);
    float lastDistance = distance(last);
    while (true) {
        if (first == last) return _items.at(first);
        if (last - first == 1) return firstDistance <= lastDistance ? _items.at(first) : _items.at(last);
        const size_t mid = (first + last) / 2;
        const float midDistance = distance(mid);
        if (firstDistance <= lastDistance) {
            last = mid;
            lastDistance = midDistance;
        } else {
            first = mid;
            firstDistance = midDistance;
        }
    }
}

Widget* ListView::getClosestItemToPositionInCurrentView(const Vec2& positionRatioInView,
                                                        const Vec2& itemAnchorPoint) const {
    const Size& viewSize = getContentSize();
    // Subtracting the container's position turns a point of the view into one of the container:
    // 150 in the view with the container at -300 is 450.
    const Vec2 target =
        Vec2(viewSize.width * positionRatioInView.x, viewSize.height * positionRatioInView.y) -
        getInnerContainerPosition();
    return getClosestItemToPosition(target, itemAnchorPoint);
}

Widget* ListView::getCenterItemInCurrentView() const {
    return getClosestItemToPositionInCurrentView(Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
}

// --- Magnetic scrolling ---

void ListView::setMagneticType(MagneticType type) {
    _magneticType = type;
    _outOfBoundaryAmountDirty = true;
    startMagneticScroll();
}

void ListView::startMagneticScroll() {
    // With no items the search below would return null, so the list stops here first.
    if (_items.empty() || _magneticType == MagneticType::NONE) return;
    const Vec2 anchor = anchorOfMagneticType(_magneticType);
    const Size& viewSize = getContentSize();
    const Vec2 target = Vec2(viewSize.width * anchor.x, viewSize.height * anchor.y) - getInnerContainerPosition();
    Widget* item = getClosestItemToPosition(target, anchor);
    scrollToItem(getIndex(item), anchor, anchor, _scrollTime);
}

void ListView::handleReleaseLogic(Touch* touch) {
    ScrollView::handleReleaseLogic(touch);
    // Snaps only when the base class has not started a scroll of its own; a snap begun now would
    // replace that one.
    if (!_autoScrolling) startMagneticScroll();
}

// Adjusts the length of a glide so that it stops on an item and needs no second snap. With type
// TOP, view height 300, container at -500 and a movement of 120, the landing point is 300 + 500 -
// 120 = 680. If the nearest item top is at 700, the movement becomes 300 + 500 - 700 = 100.
void ListView::startInertiaScroll(const Vec2& totalMovement, const Vec2& velocity) {
    Vec2 movement = totalMovement;
    if (!_items.empty() && _magneticType != MagneticType::NONE) {
        movement = flattenVectorByDirection(totalMovement);
        // A glide that would cross the boundary keeps its length, and the choice of an item is
        // skipped.
        if (getHowMuchOutOfBoundary(movement) == Vec2::ZERO) {
            MagneticType type = _magneticType;
            if (type == MagneticType::BOTH_END) {
                if (_direction == Direction::VERTICAL) {
                    // A positive y moves the container up and brings later items into view, so the
                    // lower end is the one to align.
                    type = movement.y > 0.0f ? MagneticType::BOTTOM : MagneticType::TOP;
                } else if (_direction == Direction::HORIZONTAL) {
                    type = movement.x > 0.0f ? MagneticType::LEFT : MagneticType::RIGHT;
                }
            }
            const Vec2 anchor = anchorOfMagneticType(type);
            const Size& viewSize = getContentSize();
            const Vec2 anchorInView(viewSize.width * anchor.x, viewSize.height * anchor.y);
            // The glide ends with the item nearest its end exactly at the anchor.
            const Vec2 landing = anchorInView - getInnerContainerPosition() - movement;
            Widget* item = getClosestItemToPosition(landing, anchor);
            movement = anchorInView - getInnerContainerPosition() - calculateItemPositionWithAnchor(item, anchor);
        }
    }
    ScrollView::startInertiaScroll(movement, velocity);
}

// Measures against boundaries that are shifted for this one call. The four fields belong to the
// scroll view's state, so they are saved first and put back before returning; an early return in
// between would leave them shifted.
Vec2 ListView::getHowMuchOutOfBoundary(const Vec2& addition) {
    if (!_magneticAllowedOutOfBoundary || _items.empty() || _magneticType == MagneticType::NONE ||
        _magneticType == MagneticType::BOTH_END) {
        return ScrollView::getHowMuchOutOfBoundary(addition);
    }
    // Widen the boundary so that the first and last items can reach the
    // magnetic anchor.
    const float savedLeft = _leftBoundary;
    const float savedRight = _rightBoundary;
    const float savedTop = _topBoundary;
    const float savedBottom = _bottomBoundary;
    const Size& viewSize = getContentSize();
    const Size& firstSize = _items.front()->getContentSize();
    const Size& lastSize = _items.back()->getContentSize();
    switch (_magneticType) {
        case MagneticType::CENTER:
            _leftBoundary += (viewSize.width - firstSize.width) / 2.0f;
            _topBoundary -= (viewSize.height - firstSize.height) / 2.0f;
            _rightBoundary -= (viewSize.width - lastSize.width) / 2.0f;
            _bottomBoundary += (viewSize.height - lastSize.height) / 2.0f;
            break;
        case MagneticType::LEFT:
        case MagneticType::TOP:
            // For the last item to reach the top of the view, the container must go further by the
            // space left below it: view height 300 and item height 100 shift the boundary by 200.
            _rightBoundary -= viewSize.width - lastSize.width;
            _bottomBoundary += viewSize.height - lastSize.height;
            break;
        case MagneticType::RIGHT:
        case MagneticType::BOTTOM:
            _leftBoundary += viewSize.width - firstSize.width;
            _topBoundary -= viewSize.height - firstSize.height;
            break;
        default: break;
    }
    const Vec2 amount = ScrollView::getHowMuchOutOfBoundary(addition);
    _leftBoundary = savedLeft;
    _rightBoundary = savedRight;
    _topBoundary = savedTop;
    _bottomBoundary = savedBottom;
    return amount;
}

// --- Item events ---

void ListView::handleChildTouchEvent(TouchPhase phase, Widget* sender, Touch* touch) {
    ScrollView::handleChildTouchEvent(phase, sender, touch);
    // Moves do not change the selection, so the index is worked out only for the other phases.
    if (phase == TouchPhase::MOVED || !_touchEnabled || !sender) return;
    // The item holding the sender: the widget whose parent is the container.
    Widget* item = sender;
    while (item && item->getParent() != _innerContainer) {
        // The sender may be nested deep inside an item, so the search climbs parent by parent. It
        // ends with null when a parent is missing or is not a widget, and the selection then
        // becomes -1.
        item = dynamic_cast<Widget*>(item->getParent());
    }
    _curSelectedIndex = item ? getIndex(item) : -1;
    if (sender->isHighlighted()) selectedItemEvent(phase);
}

void ListView::addEventListenerListView(Ref* target, SEL_ListViewEvent selector) {
    _listViewEventListener = target;
    _listViewEventSelector = selector;
}

void ListView::selectedItemEvent(TouchPhase phase) {
    const bool older = _listViewEventListener && _listViewEventSelector;
    // With nobody to tell, the list need not be kept alive for the frame.
    if (!older && !_eventCallback && !_extraEventCallback) return;
    // A listener may drop the list while the touch handling that called
    // this goes on with it.
    keepAliveUntilFrameEnds(this);
    // Only BEGAN counts as the start; each other phase that gets here reports the end.
    const EventType value = phase == TouchPhase::BEGAN ? EventType::SELECTED_ITEM_START : EventType::SELECTED_ITEM_END;
    if (older) (_listViewEventListener->*_listViewEventSelector)(this, static_cast<int>(value));
    callCopyOf(_eventCallback, this, value);
    callCopyOf(_extraEventCallback, this, static_cast<int>(value));
}

// --- Copying ---

Widget* ListView::createCloneInstance() { return ListView::create(); }

void ListView::copySubclassProperties(Widget* source) {
    ScrollView::copySubclassProperties(source);
    auto* list = dynamic_cast<ListView*>(source);
    if (!list) return;
    // The copy shares the model widget and holds its own retain on it; a source without a model
    // leaves the copy's model as it is.
    setItemModel(list->_model);
    setItemsMargin(list->_itemsMargin);
    setGravity(list->_gravity);
    _listViewEventListener = list->_listViewEventListener;
    _listViewEventSelector = list->_listViewEventSelector;
    _eventCallback = list->_eventCallback;
}

void ListView::copyClonedWidgetChildren(Widget* source) {
    auto* list = dynamic_cast<ListView*>(source);
    if (!list) return;
    for (Widget* item : list->getItems()) {
        Widget* copy = item->clone();
        if (!copy) continue;
        // The copy is not in the list yet, so margins that depend on its index are provisional;
        // the next doLayout sets them from its real place.
        remedyLayoutParameter(copy);
        // The list's own addChild also enters the copy in _items, in the order of the source.
        addChild(copy);
    }
    requestDoLayout();
}

}  // namespace ui
}  // namespace mosaic
