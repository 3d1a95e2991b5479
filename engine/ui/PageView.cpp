// The page view: pages the size of the view, page turns and the indicator.
// Engine thread only.
#include "ui/PageView.h"

#include <cmath>
#include <new>

#include "ui/PageIndicator.h"

namespace mosaic {
namespace ui {

namespace {

// Slower releases snap the nearest page instead of turning one.
constexpr float pageTurnVelocity = 500.0f;

}  // namespace

// The + turns the lambda into a plain function pointer, which selects the Creator constructor; a
// bare lambda would fit the std::function one equally well and be ambiguous.
ObjectFactory::TypeRecord PageView::typeRecord("PageView", +[]() -> Ref* { return PageView::create(); });

PageView* PageView::create() {
    auto* view = new (std::nothrow) PageView();
    if (!view) return nullptr;
    return autoreleaseIfInitialized(view, view->init());
}

PageView::~PageView() {
    _pageViewEventListener = nullptr;
    _pageViewEventSelector = nullptr;
}

std::string PageView::describe() const { return "PageView"; }

bool PageView::init() {
    if (!ListView::init()) return false;
    setDirection(Direction::HORIZONTAL);
    setMagneticType(MagneticType::CENTER);
    setScrollBarEnabled(false);
    return true;
}

// --- Pages ---

void PageView::remedyLayoutParameter(Widget* item) {
    if (!item) return;
    // Every page takes the view's own size, set before the list works out the item's layout
    // parameter.
    item->setContentSize(getContentSize());
    ListView::remedyLayoutParameter(item);
}

void PageView::onSizeChanged() {
    ListView::onSizeChanged();
    refreshIndicatorPosition();
}

// Also resets the indicator's place to the default for the direction, dropping one set earlier
// through setIndicatorPositionAsAnchorPoint. In a 400 by 300 view that is (200, 30) for horizontal
// and (40, 150) for vertical.
void PageView::setDirection(Direction direction) {
    ListView::setDirection(direction);
    if (direction == Direction::HORIZONTAL) {
        _indicatorPositionAsAnchorPoint = Vec2(0.5f, 0.1f);
    } else if (direction == Direction::VERTICAL) {
        _indicatorPositionAsAnchorPoint = Vec2(0.1f, 0.5f);
    }
    if (_indicator) {
        _indicator->setDirection(direction);
        refreshIndicatorPosition();
    }
}

void PageView::onItemListChanged() {
    ListView::onItemListChanged();
    // A changed count clears the indicator's mark; the next move or layout sets it again through
    // indicateCurrentPage.
    if (_indicator) _indicator->reset(static_cast<std::int64_t>(_items.size()));
}

// --- Current page ---

void PageView::indicateCurrentPage() {
    if (_indicator) _indicator->indicate(_currentPageIndex);
}

// The current page is whichever item is at the centre after each move, so it can already change in
// the middle of a drag. handleReleaseLogic relies on this.
void PageView::moveInnerContainer(const Vec2& delta, bool canStartBounceBack) {
    ListView::moveInnerContainer(delta, canStartBounceBack);
    _currentPageIndex = getIndex(getCenterItemInCurrentView());
    indicateCurrentPage();
}

void PageView::doLayout() {
    // Tested here too, so that the centre page is looked up only after a layout that was really
    // due.
    if (!_refreshViewDirty) return;
    ListView::doLayout();
    if (_indicator) {
        _currentPageIndex = getIndex(getCenterItemInCurrentView());
        indicateCurrentPage();
    }
}

void PageView::handlePressLogic(Touch* touch) {
    ListView::handlePressLogic(touch);
    // Only the first press looks the page up; from then on moves and page turns keep the index
    // current.
    if (!_firstPressSeen) {
        _currentPageIndex = getIndex(getCenterItemInCurrentView());
        _firstPressSeen = true;
    }
}

// A release below pageTurnVelocity snaps to the nearest page; a faster one turns one page from the
// current page, unless it heads back towards that page's centred position.
void PageView::handleReleaseLogic(Touch* touch) {
    // The scroll view's release, not the list's magnetic one: the page view
    // decides itself between snapping and turning.
    ScrollView::handleReleaseLogic(touch);
    if (_items.empty()) return;

    const Vec2 velocity = flattenVectorByDirection(calculateTouchMoveVelocity());
    if (velocity.length() < pageTurnVelocity) {
        startMagneticScroll();
        return;
    }
    Widget* current = getItem(_currentPageIndex);
    if (current) {
        // How far the inner container still has to move to centre the current page. With 400 wide
        // pages and the container at -250, page 1 is in the middle and belongs at -400, so x is
        // -150. A velocity of -800 has the same sign and snaps to page 1; +800 has the opposite
        // sign and turns to page 0.
        const Vec2 toCurrent = flattenVectorByDirection(
            calculateItemDestination(Vec2(0.5f, 0.5f), current, Vec2(0.5f, 0.5f)) - getInnerContainerPosition());
        // A swipe back towards the page in the middle just snaps it, so a
        // drag that already crossed to the next page does not skip one.
        if (toCurrent.x * velocity.x > 0.0f || toCurrent.y * velocity.y > 0.0f) {
            startMagneticScroll();
            return;
        }
    }
    std::int64_t index = _currentPageIndex;
    // Leftward or upward movement brings in the next page, rightward or downward the one before.
    if (velocity.y > 0.0f || velocity.x < 0.0f) {
        ++index;
    } else {
        --index;
    }
    // The list is not empty here, so last is at least 0. Swiping on from page 2 of 0 to 2 gives 3,
    // cut back to 2, and the view scrolls to the same page again.
    const std::int64_t last = static_cast<std::int64_t>(_items.size()) - 1;
    if (index < 0) index = 0;
    if (index > last) index = last;
    _currentPageIndex = index;
    // A pending layout is done first, so that the scroll target is worked out from up-to-date item
    // positions.
    if (_refreshViewDirty) forceDoLayout();
    scrollToItem(index, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f), _scrollTime);
}

// --- Indicator ---

void PageView::setIndicatorEnabled(bool enabled) {
    if (enabled == (_indicator != nullptr)) return;
    if (!enabled) {
        removeProtectedChild(_indicator, true);
        _indicator = nullptr;
        return;
    }
    _indicator = PageIndicator::create();
    if (!_indicator) return;
    _indicator->setDirection(_direction);
    // Over the pages and the scroll bars.
    addProtectedChildWithZOrder(_indicator, 10000);
    // The dots have to exist before the page is marked, since indicate ignores an index without a
    // dot.
    _indicator->reset(static_cast<std::int64_t>(_items.size()));
    indicateCurrentPage();
    refreshIndicatorPosition();
}

void PageView::setIndicatorPositionAsAnchorPoint(const Vec2& position) {
    _indicatorPositionAsAnchorPoint = position;
    refreshIndicatorPosition();
}

void PageView::refreshIndicatorPosition() {
    if (!_indicator) return;
    const Size& size = getContentSize();
    _indicator->setPosition(
        Vec2(size.width * _indicatorPositionAsAnchorPoint.x, size.height * _indicatorPositionAsAnchorPoint.y));
}

// --- Copying ---

Widget* PageView::createCloneInstance() { return PageView::create(); }

// A source that is not a page view passes on only what the list copies. The indicator itself is
// not copied here, just its relative position.
void PageView::copySubclassProperties(Widget* source) {
    ListView::copySubclassProperties(source);
    auto* view = dynamic_cast<PageView*>(source);
    if (!view) return;
    _eventCallback = view->_eventCallback;
    _extraEventCallback = view->_extraEventCallback;
    _pageViewEventListener = view->_pageViewEventListener;
    _pageViewEventSelector = view->_pageViewEventSelector;
    _currentPageIndex = view->_currentPageIndex;
    _autoScrollStopEpsilon = view->_autoScrollStopEpsilon;
    _indicatorPositionAsAnchorPoint = view->_indicatorPositionAsAnchorPoint;
    _firstPressSeen = view->_firstPressSeen;
}

}  // namespace ui
}  // namespace mosaic
