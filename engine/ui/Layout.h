// The container widget: optional clipping of what it draws to its rectangle
// (by stencil or scissor), optional colour, gradient and image backgrounds,
// a layout type whose manager places the widget children in a lazy pass at
// most once per frame, and focus navigation among its children. The game's
// plain layouts are invisible clickable rectangles anchored at their lower
// left corner. Engine thread only.
#pragma once

#include <functional>
#include <string>

#include "core/Geometry.h"
#include "core/Vec2.h"
#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "ui/LayoutProtocol.h"
#include "ui/Widget.h"

namespace mosaic {

class DrawNode;
class LayerColor;
class LayerGradient;
class StencilStateManager;

namespace ui {

class LayoutManager;
class Scale9Sprite;

class Layout : public Widget, public LayoutProtocol {
public:
    enum class Type : int { ABSOLUTE = 0, VERTICAL = 1, HORIZONTAL = 2, RELATIVE = 3 };
    enum class ClippingType : int { STENCIL = 0, SCISSOR = 1 };
    enum class BackgroundColorType : int { NONE = 0, SOLID = 1, GRADIENT = 2 };

    static ObjectFactory::TypeRecord typeRecord;  // "Layout"

    // Autoreleased; null when allocation or init fails.
    static Layout* create();

    // --- Virtual operations, in slot order after the widget's ---
    virtual void setClippingEnabled(bool enabled);
    virtual bool isClippingEnabled() const { return _clippingEnabled; }
    virtual void setLayoutType(Type type);
    virtual Type getLayoutType() const { return _layoutType; }
    // requestDoLayout, then doLayout.
    virtual void forceDoLayout();
    // The children are placed again before the next draw.
    virtual void requestDoLayout() { _doLayoutDirty = true; }
    // Places the children when something changed since the last pass.
    void doLayout() override;
    // A new autoreleased manager for the layout type; null for absolute.
    LayoutManager* createLayoutManager() override;
    Size getLayoutContentSize() const override { return getContentSize(); }
    const Vector<Node*>& getLayoutElements() const override { return getChildrenConst(); }

    // --- Node and widget operations ---
    ~Layout() override;
    // "Layout".
    std::string describe() const override;
    void setGlobalZOrder(float globalZOrder) override;
    void addChild(Node* child) override;
    void addChildWithZOrder(Node* child, int localZOrder) override;
    void addChildWithTag(Node* child, int localZOrder, int tag) override;
    void addChildWithName(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void setCameraMask(unsigned short mask, bool applyToChildren = true) override;
    bool init() override;
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySubclassProperties(Widget* source) override;

    // --- Clipping ---
    void setClippingType(ClippingType type);
    ClippingType getClippingType() const { return _clippingType; }
    // The rectangle in world points that children are clipped to by the
    // scissor, intersected with that of the nearest clipping ancestor
    // layout; cached until the transform or the size changes.
    const Rect& getClippingRect();
    // The stencil drawn while stencil clipping is on; null otherwise.
    DrawNode* getClippingStencil() const { return _clippingStencil; }

    // --- Backgrounds ---
    void setBackgroundColorType(BackgroundColorType type);
    BackgroundColorType getBackgroundColorType() const { return _colorType; }
    // The solid layer's colour.
    void setBackgroundColor(const Color3B& color);
    const Color3B& getBackgroundColor() const { return _color; }
    // The gradient's start and end colours.
    void setBackgroundColor(const Color3B& startColor, const Color3B& endColor);
    const Color3B& getBackgroundStartColor() const { return _startColor; }
    const Color3B& getBackgroundEndColor() const { return _endColor; }
    void setBackgroundColorOpacity(uint8_t opacity);
    uint8_t getBackgroundColorOpacity() const { return _colorOpacity; }
    void setBackgroundColorVector(const Vec2& vector);
    const Vec2& getBackgroundColorVector() const { return _alongVector; }
    // An empty name is ignored; source 0 an image file, 1 a sprite frame.
    void setBackgroundImage(const std::string& name, int source = 0);
    const std::string& getBackgroundImageFile() const { return _backGroundImageFileName; }
    void setBackgroundImageScale9Enabled(bool enabled);
    bool isBackgroundImageScale9Enabled() const { return _backGroundScale9Enabled; }
    void setBackgroundImageCapInsets(const Rect& capInsets);
    const Rect& getBackgroundImageCapInsets() const { return _backGroundImageCapInsets; }
    void setBackgroundImageColor(const Color3B& color);
    const Color3B& getBackgroundImageColor() const { return _backGroundImageColor; }
    void setBackgroundImageOpacity(uint8_t opacity);
    uint8_t getBackgroundImageOpacity() const { return _backGroundImageOpacity; }
    const Size& getBackgroundImageTextureSize() const { return _backGroundImageTextureSize; }
    void removeBackgroundImage();
    Scale9Sprite* getBackgroundImage() const { return _backGroundImage; }
    LayerColor* getColorLayer() const { return _colorRender; }
    LayerGradient* getGradientLayer() const { return _gradientRender; }

    // --- Touch, used by the scroll view ---
    void setInterceptingTouch(bool intercepting) { _isInterceptTouch = intercepting; }
    bool isInterceptingTouch() const { return _isInterceptTouch; }

    // --- Focus navigation ---
    // Focus wraps around at the ends of this layout.
    void setLoopFocus(bool loop) { _loopFocus = loop; }
    bool isLoopFocus() const { return _loopFocus; }
    // Focus entering this layout goes on to one of its children.
    void setPassFocusToChild(bool pass) { _passFocusToChild = pass; }
    bool isPassFocusToChild() const { return _passFocusToChild; }
    // Set on a layout just before focus navigation is handed to it.
    void setFocusPassing(bool passing) { _isFocusPassing = passing; }
    bool isFocusPassing() const { return _isFocusPassing; }

    // Gives a widget child a parameter of the kind the layout type needs
    // when it has none.
    void supplyMissingLayoutParameter(Widget* child);

    // Picks the child index that receives focus passed into the layout.
    std::function<int(FocusDirection, Widget*)> focusSearch;

protected:
    Layout();

    // --- Clipping ---
    void setStencilClippingSize();
    void stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void onBeforeVisitScissor();
    void onAfterVisitScissor();
    void addBackgroundImage();

    // --- Focus navigation ---
    static constexpr int MAX_FOCUS_SEARCH_DEPTH = 64;
    // The search itself; findNextFocusedWidget bounds its nesting.
    Widget* searchNextFocusedWidget(FocusDirection direction, Widget* current);
    Widget* passFocusToChild(FocusDirection direction, Widget* current);
    void chooseFocusSearchFunction(FocusDirection direction, Widget* base);
    int findNearestChildWidgetIndex(FocusDirection direction, Widget* base);
    int findFarthestChildWidgetIndex(FocusDirection direction, Widget* base);
    float calculateNearestDistance(Layout* layout, Widget* base);
    float calculateFarthestDistance(Layout* layout, Widget* base);
    // The four above: nearest picks the smallest distance to base's centre,
    // else the largest; a layout child counts with its own pick among its
    // descendants.
    int findClosestOrFarthestChildIndex(FocusDirection direction, Widget* base, bool nearest);
    float calculateClosestOrFarthestDistance(Layout* layout, Widget* base, bool nearest);
    Vec2 getWorldCenterPoint(Widget* widget) const;
    Size getLayoutAccumulatedSize(const Layout* layout) const;
    int findFirstFocusEnabledWidgetIndex();
    Widget* getChildWidgetByIndex(long index) const;
    Widget* findFirstNonLayoutWidget();
    bool hasFocusEnabledChild() const;
    Widget* getPreviousFocusedWidget(FocusDirection direction, Widget* current);
    Widget* getNextFocusedWidget(FocusDirection direction, Widget* current);
    // The two above: forward steps to later children, else to earlier ones.
    Widget* stepFocusedWidget(FocusDirection direction, Widget* current, bool forward);
    bool isLastWidgetInContainer(Widget* widget, FocusDirection direction) const;
    bool isAncestorLoopingFocus(Widget* widget, FocusDirection direction) const;

    bool _backGroundScale9Enabled = false;
    Scale9Sprite* _backGroundImage = nullptr;  // protected child
    std::string _backGroundImageFileName;
    Rect _backGroundImageCapInsets;
    BackgroundColorType _colorType = BackgroundColorType::NONE;
    int _bgImageTexType = 0;
    Size _backGroundImageTextureSize;
    Color3B _backGroundImageColor = Color3B::WHITE;
    uint8_t _backGroundImageOpacity = 255;
    LayerColor* _colorRender = nullptr;  // protected child
    LayerGradient* _gradientRender = nullptr;  // protected child
    Color3B _color = Color3B::WHITE;
    Color3B _startColor = Color3B::WHITE;
    Color3B _endColor = Color3B::WHITE;
    Vec2 _alongVector = Vec2(0.0f, -1.0f);
    uint8_t _colorOpacity = 255;
    bool _clippingEnabled = false;
    Type _layoutType = Type::ABSOLUTE;
    ClippingType _clippingType = ClippingType::STENCIL;
    DrawNode* _clippingStencil = nullptr;  // retained, not a child
    bool _scissorOldState = false;
    Rect _clippingOldRect;
    Rect _clippingRect;
    Layout* _clippingParent = nullptr;  // not owned
    bool _clippingRectDirty = true;
    StencilStateManager* _stencilStateManager = nullptr;  // owned
    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCmdStencil;
    CustomCommand _afterDrawStencilCmd;
    CustomCommand _afterVisitCmdStencil;
    CustomCommand _beforeVisitCmdScissor;
    CustomCommand _afterVisitCmdScissor;
    bool _doLayoutDirty = true;
    bool _isInterceptTouch = false;
    bool _loopFocus = false;
    bool _passFocusToChild = true;
    bool _isFocusPassing = false;
};

}  // namespace ui
}  // namespace mosaic
