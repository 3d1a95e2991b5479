// A list view whose items are pages the size of the view, in a row (by
// default) or a column: a slow drag snaps the page nearest the middle, a fast
// swipe turns to the neighbouring page. It tracks the page nearest the middle
// and can drive a page indicator. Engine thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "ui/ListView.h"

namespace mosaic {
namespace ui {

class PageIndicator;

class PageView : public ListView {
public:
    enum class EventType : int { TURNING = 0 };
    using ccPageViewCallback = std::function<void(Ref* sender, EventType type)>;
    using SEL_PageViewEvent = void (Ref::*)(Ref* sender, int type);

    static ObjectFactory::TypeRecord typeRecord;  // "PageView"

    // Autoreleased; null when allocation or init fails.
    static PageView* create();

    std::int64_t getCurrentPageIndex() const { return _currentPageIndex; }
    // Creates or drops the indicator (a protected child drawn over the pages).
    void setIndicatorEnabled(bool enabled);
    bool isIndicatorEnabled() const { return _indicator != nullptr; }
    PageIndicator* getIndicator() const { return _indicator; }
    // The indicator's place as fractions of the view's size.
    void setIndicatorPositionAsAnchorPoint(const Vec2& position);
    const Vec2& getIndicatorPositionAsAnchorPoint() const { return _indicatorPositionAsAnchorPoint; }
    void refreshIndicatorPosition();

    // --- Overrides ---
    ~PageView() override;
    // "PageView".
    std::string describe() const override;
    bool init() override;
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySubclassProperties(Widget* source) override;
    void doLayout() override;
    void setDirection(Direction direction) override;
    void moveInnerContainer(const Vec2& delta, bool canStartBounceBack) override;
    void handlePressLogic(Touch* touch) override;
    void handleReleaseLogic(Touch* touch) override;
    float getAutoScrollStopEpsilon() const override { return _autoScrollStopEpsilon; }
    void onItemListChanged() override;
    void remedyLayoutParameter(Widget* item) override;

protected:
    PageView() = default;

    void indicateCurrentPage();

    PageIndicator* _indicator = nullptr;  // a protected child
    Vec2 _indicatorPositionAsAnchorPoint = Vec2(0.5f, 0.1f);
    std::int64_t _currentPageIndex = -1;
    Ref* _pageViewEventListener = nullptr;  // not owned
    SEL_PageViewEvent _pageViewEventSelector = nullptr;
    ccPageViewCallback _eventCallback;
    float _autoScrollStopEpsilon = 0.001f;
    bool _firstPressSeen = false;
};

}  // namespace ui
}  // namespace mosaic
