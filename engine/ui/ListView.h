// A scroll view whose widget children are items in one column or one row:
// it keeps them in order, gives each a linear layout parameter realising the
// list's gravity and margins, sizes the inner container to fit them, scrolls
// to any item, snaps the item nearest a chosen point to it (magnetic
// scrolling) and reports items pressed and released. Engine thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "core/Vector.h"
#include "ui/ScrollView.h"

namespace mosaic {
namespace ui {

class ListView : public ScrollView {
public:
    enum class Gravity : int { LEFT = 0, RIGHT = 1, CENTER_HORIZONTAL = 2, TOP = 3, BOTTOM = 4, CENTER_VERTICAL = 5 };
    enum class MagneticType : int { NONE = 0, CENTER = 1, BOTH_END = 2, LEFT = 3, RIGHT = 4, TOP = 5, BOTTOM = 6 };
    enum class EventType : int { SELECTED_ITEM_START = 0, SELECTED_ITEM_END = 1 };
    using ccListViewCallback = std::function<void(Ref* sender, EventType type)>;
    using SEL_ListViewEvent = void (Ref::*)(Ref* sender, int type);

    static ObjectFactory::TypeRecord typeRecord;  // "ListView"

    // Autoreleased; null when allocation or init fails.
    static ListView* create();
    // The anchor a magnetic type names, on the view and on the item.
    static Vec2 anchorOfMagneticType(MagneticType type);

    // --- Virtual operations, in slot order after the scroll view's ---
    virtual void onItemListChanged();
    virtual void remedyLayoutParameter(Widget* item);

    // --- Items ---
    void setItemModel(Widget* model);
    Widget* getItemModel() const { return _model; }
    Widget* getItem(std::int64_t index) const;
    const Vector<Widget*>& getItems() const { return _items; }
    std::int64_t getIndex(Widget* item) const;
    std::int64_t getCurSelectedIndex() const { return _curSelectedIndex; }

    // --- Arrangement ---
    void setGravity(Gravity gravity);
    Gravity getGravity() const { return _gravity; }
    void setItemsMargin(float margin);
    float getItemsMargin() const { return _itemsMargin; }
    // left, top, right, bottom.
    void setPadding(float left, float top, float right, float bottom);
    float getLeftPadding() const { return _leftPadding; }
    float getTopPadding() const { return _topPadding; }
    float getRightPadding() const { return _rightPadding; }
    float getBottomPadding() const { return _bottomPadding; }
    void setScrollDuration(float time) { _scrollTime = time; }
    float getScrollDuration() const { return _scrollTime; }

    // --- Scrolling to items ---
    void setMagneticType(MagneticType type);
    MagneticType getMagneticType() const { return _magneticType; }
    void setMagneticAllowedOutOfBoundary(bool allowed) { _magneticAllowedOutOfBoundary = allowed; }
    bool getMagneticAllowedOutOfBoundary() const { return _magneticAllowedOutOfBoundary; }
    void scrollToItem(std::int64_t index, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint);
    void scrollToItem(std::int64_t index, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint, float time);
    Widget* getClosestItemToPosition(const Vec2& targetPosition, const Vec2& itemAnchorPoint) const;
    Widget* getClosestItemToPositionInCurrentView(const Vec2& positionRatioInView, const Vec2& itemAnchorPoint) const;
    Widget* getCenterItemInCurrentView() const;

    // --- Events ---
    void addEventListener(const ccListViewCallback& callback) { _eventCallback = callback; }
    void addEventListenerListView(Ref* target, SEL_ListViewEvent selector);
    using ScrollView::addEventListener;

    // --- Children: widgets become items ---
    void addChild(Node* child) override;
    void addChildWithZOrder(Node* child, int localZOrder) override;
    void addChildWithTag(Node* child, int localZOrder, int tag) override;
    void addChildWithName(Node* child, int localZOrder, const std::string& name) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // --- Layout ---
    // Asks for a refresh of the items before the next draw.
    void requestDoLayout() override;
    void doLayout() override;
    bool isRefreshPending() const { return _refreshViewDirty; }

    // --- Scroll view operations ---
    void setDirection(Direction direction) override;
    void jumpToBottom() override;
    void jumpToTop() override;
    void jumpToLeft() override;
    void jumpToRight() override;
    void jumpToTopLeft() override;
    void jumpToTopRight() override;
    void jumpToBottomLeft() override;
    void jumpToBottomRight() override;
    void jumpToPercentVertical(float percent) override;
    void jumpToPercentHorizontal(float percent) override;
    void jumpToPercentBothDirection(const Vec2& percent) override;
    Vec2 getHowMuchOutOfBoundary(const Vec2& addition) override;
    void startInertiaScroll(const Vec2& totalMovement, const Vec2& velocity) override;
    void handleReleaseLogic(Touch* touch) override;

    // --- Widget operations ---
    ~ListView() override;
    // "ListView".
    std::string describe() const override;
    bool init() override;
    void handleChildTouchEvent(TouchPhase phase, Widget* sender, Touch* touch) override;
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySubclassProperties(Widget* source) override;
    void copyClonedWidgetChildren(Widget* source) override;

protected:
    ListView();

    void updateInnerContainerSize();
    Vec2 calculateItemPositionWithAnchor(Widget* item, const Vec2& itemAnchorPoint) const;
    Vec2 calculateItemDestination(const Vec2& positionRatioInView, Widget* item, const Vec2& itemAnchorPoint) const;
    void startMagneticScroll();
    void selectedItemEvent(TouchPhase phase);
    // However an item left the container, it leaves the items too.
    void onInnerContainerChildRemoved(Node* child) override;
    // Adds a widget child to the items once the container holds it.
    void appendItem(Node* child);

    Widget* _model = nullptr;  // retained
    Vector<Widget*> _items;
    Gravity _gravity = Gravity::CENTER_VERTICAL;
    MagneticType _magneticType = MagneticType::NONE;
    bool _magneticAllowedOutOfBoundary = true;
    float _itemsMargin = 0.0f;
    float _leftPadding = 0.0f;
    float _topPadding = 0.0f;
    float _rightPadding = 0.0f;
    float _bottomPadding = 0.0f;
    float _scrollTime = 1.0f;
    std::int64_t _curSelectedIndex = -1;
    bool _refreshViewDirty = true;
    Ref* _listViewEventListener = nullptr;  // not owned
    SEL_ListViewEvent _listViewEventSelector = nullptr;
    ccListViewCallback _eventCallback;
};

}  // namespace ui
}  // namespace mosaic
