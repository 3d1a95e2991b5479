// The container widget: children, the lazy layout pass, clipping by stencil
// or scissor, backgrounds and focus navigation. Engine thread only.
#include "ui/Layout.h"

#include <cmath>
#include <limits>
#include <new>

#include "core/AffineTransform.h"
#include "core/Director.h"
#include "core/Log.h"
#include "nodes/DrawNode.h"
#include "nodes/LayerColor.h"
#include "nodes/LayerGradient.h"
#include "platform/GLView.h"
#include "renderer/GL.h"
#include "renderer/Renderer.h"
#include "renderer/StencilStateManager.h"
#include "ui/LinearHorizontalLayoutManager.h"
#include "ui/LinearLayoutParameter.h"
#include "ui/LinearVerticalLayoutManager.h"
#include "ui/RelativeLayoutManager.h"
#include "ui/RelativeLayoutParameter.h"
#include "ui/Scale9Sprite.h"

namespace mosaic {
namespace ui {

// Arranges child widgets, clips them, draws a background behind them and moves the focus among
// them. Changes to the children, the size or the layout type mark the layout dirty, and visit runs
// the pending pass before it draws plainly, inside a scissor rectangle or through a stencil. The
// clipping rectangle is cached in the same way behind its own flag. Focus search recurses through
// nested layouts: _isFocusPassing marks a layout that is being handed the focus, and focusSearch
// holds the function that then picks one of its children.
ObjectFactory::TypeRecord Layout::typeRecord("Layout", +[]() -> Ref* { return Layout::create(); });

Layout* Layout::create() {
    auto* layout = new (std::nothrow) Layout();
    if (!layout) return nullptr;
    return autoreleaseIfInitialized(layout, layout->init());
}

Layout::Layout() : _stencilStateManager(new (std::nothrow) StencilStateManager()) {}

Layout::~Layout() {
    if (_clippingStencil) _clippingStencil->release();
    delete _stencilStateManager;
}

std::string Layout::describe() const { return "Layout"; }

bool Layout::init() {
    if (!Widget::init()) return false;
    // The constructor cannot report that its allocation failed, so the missing manager is caught
    // here and init fails.
    if (!_stencilStateManager) return false;
    setUseRendererSize(false);
    setContentSize(Size::ZERO);
    setAnchorPoint(Vec2::ZERO);
    // The default search picks the nearest child. It captures this, so the function must not
    // outlive the layout or be copied into another one; copySubclassProperties leaves it out.
    focusSearch = [this](FocusDirection direction, Widget* base) {
        return findNearestChildWidgetIndex(direction, base);
    };
    return true;
}

Widget* Layout::createCloneInstance() { return Layout::create(); }

void Layout::copySubclassProperties(Widget* source) {
    auto* layout = dynamic_cast<Layout*>(source);
    if (!layout) return;
    // Slicing is switched before the image is set, because setBackgroundImage sizes the picture by
    // that flag. The colour setters further down store their values even when no colour layer
    // exists, so their order does not matter.
    setBackgroundImageScale9Enabled(layout->_backGroundScale9Enabled);
    setBackgroundImage(layout->_backGroundImageFileName, layout->_bgImageTexType);
    setBackgroundImageCapInsets(layout->_backGroundImageCapInsets);
    setBackgroundColorType(layout->_colorType);
    setBackgroundColor(layout->_color);
    setBackgroundColor(layout->_startColor, layout->_endColor);
    setBackgroundColorOpacity(layout->_colorOpacity);
    setBackgroundColorVector(layout->_alongVector);
    setLayoutType(layout->_layoutType);
    setClippingEnabled(layout->_clippingEnabled);
    setClippingType(layout->_clippingType);
    _isInterceptTouch = layout->_isInterceptTouch;
    _loopFocus = layout->_loopFocus;
    _passFocusToChild = layout->_passFocusToChild;
}

// --- Children ---

void Layout::supplyMissingLayoutParameter(Widget* child) {
    if (!child) return;
    switch (_layoutType) {
        case Type::VERTICAL:
        case Type::HORIZONTAL:
            if (!dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter())) {
                child->setLayoutParameter(LinearLayoutParameter::create());
            }
            break;
        case Type::RELATIVE:
            if (!dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter())) {
                child->setLayoutParameter(RelativeLayoutParameter::create());
            }
            break;
        default:
            break;
    }
}

void Layout::addChild(Node* child) {
    if (!child) return;
    addChildWithTag(child, child->getLocalZOrder(), child->getTag());
}

void Layout::addChildWithZOrder(Node* child, int localZOrder) {
    if (!child) return;
    addChildWithTag(child, localZOrder, child->getTag());
}

void Layout::addChildWithTag(Node* child, int localZOrder, int tag) {
    if (!child) return;
    if (auto* widget = dynamic_cast<Widget*>(child)) supplyMissingLayoutParameter(widget);
    // The child takes over the layout's global z-order, and a value set on it earlier is lost.
    // setGlobalZOrder hands later changes down to the children and the stencil in the same way.
    child->setGlobalZOrder(_globalZOrder);
    Widget::addChildWithTag(child, localZOrder, tag);
    _doLayoutDirty = true;
}

void Layout::addChildWithName(Node* child, int localZOrder, const std::string& name) {
    if (!child) return;
    if (auto* widget = dynamic_cast<Widget*>(child)) supplyMissingLayoutParameter(widget);
    child->setGlobalZOrder(_globalZOrder);
    Widget::addChildWithName(child, localZOrder, name);
    _doLayoutDirty = true;
}

void Layout::removeChild(Node* child, bool cleanup) {
    Widget::removeChild(child, cleanup);
    _doLayoutDirty = true;
}

void Layout::removeAllChildren() {
    Widget::removeAllChildren();
    _doLayoutDirty = true;
}

void Layout::removeAllChildrenWithCleanup(bool cleanup) {
    Widget::removeAllChildrenWithCleanup(cleanup);
    _doLayoutDirty = true;
}

void Layout::setGlobalZOrder(float globalZOrder) {
    Widget::setGlobalZOrder(globalZOrder);
    if (_clippingStencil) _clippingStencil->setGlobalZOrder(globalZOrder);
    for (Node* child : _children) child->setGlobalZOrder(globalZOrder);
}

void Layout::setCameraMask(unsigned short mask, bool applyToChildren) {
    Widget::setCameraMask(mask, applyToChildren);
    if (_clippingStencil) _clippingStencil->setCameraMask(mask, applyToChildren);
}

void Layout::onEnter() {
    Widget::onEnter();
    // The stencil is not among the children, so the base class does not reach it. Enter, exit,
    // camera mask and global z-order have to be forwarded by hand.
    if (_clippingStencil) _clippingStencil->onEnter();
    _doLayoutDirty = true;
    _clippingRectDirty = true;
}

void Layout::onExit() {
    Widget::onExit();
    if (_clippingStencil) _clippingStencil->onExit();
}

void Layout::onSizeChanged() {
    Widget::onSizeChanged();
    // The stencil shape and the backgrounds follow the new size at once, while the arrangement of
    // the children waits for the next layout pass.
    setStencilClippingSize();
    _doLayoutDirty = true;
    _clippingRectDirty = true;
    const Size& size = getContentSize();
    if (_backGroundImage) {
        _backGroundImage->setPosition(Vec2(size.width / 2.0f, size.height / 2.0f));
        // An unsliced picture keeps its own size and is just re-centred. In a 200 by 100 layout a
        // 50 by 50 picture stays 50 by 50 around (100, 50); with slicing on it is stretched to 200
        // by 100.
        _backGroundImage->setContentSize(_backGroundScale9Enabled ? size : _backGroundImageTextureSize);
    }
    if (_colorRender) _colorRender->setContentSize(size);
    if (_gradientRender) _gradientRender->setContentSize(size);
}

// --- Layout pass ---

void Layout::setLayoutType(Type type) {
    _layoutType = type;
    // Children added under the former type may carry the wrong kind of parameter or none, so they
    // are gone through again before the next pass.
    for (Node* child : _children) {
        if (auto* widget = dynamic_cast<Widget*>(child)) supplyMissingLayoutParameter(widget);
    }
    _doLayoutDirty = true;
}

void Layout::forceDoLayout() {
    requestDoLayout();
    doLayout();
}

void Layout::doLayout() {
    if (!_doLayoutDirty) return;
    // Sorting comes first so that the manager meets the children in z-order; it happens even for a
    // type without a manager.
    sortAllChildren();
    if (LayoutManager* manager = createLayoutManager()) manager->doLayout(this);
    // Cleared after the manager has run, so a change it makes to this layout while arranging does
    // not ask for another pass.
    _doLayoutDirty = false;
}

LayoutManager* Layout::createLayoutManager() {
    switch (_layoutType) {
        case Type::VERTICAL:
            return LinearVerticalLayoutManager::create();
        case Type::HORIZONTAL:
            return LinearHorizontalLayoutManager::create();
        case Type::RELATIVE:
            return RelativeLayoutManager::create();
        default:
            return nullptr;
    }
}

void Layout::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    // Renderers and children are settled before any draw command is queued, so the frame shows the
    // new arrangement and not the previous one.
    refreshRenderers();
    doLayout();
    if (!_clippingEnabled) {
        Widget::visit(renderer, parentTransform, parentFlags);
    } else if (_clippingType == ClippingType::SCISSOR) {
        scissorClippingVisit(renderer, parentTransform, parentFlags);
    } else {
        stencilClippingVisit(renderer, parentTransform, parentFlags);
    }
}

// --- Clipping ---

void Layout::setClippingEnabled(bool enabled) {
    if (enabled == _clippingEnabled) return;
    _clippingEnabled = enabled;
    // Scissor clipping needs no node of its own, so the flag is enough. Stencil clipping goes on
    // to create or drop the shape.
    if (_clippingType != ClippingType::STENCIL) return;
    if (enabled) {
        _clippingStencil = DrawNode::create(2.0f);
        if (!_clippingStencil) return;
        _clippingStencil->setGlobalZOrder(_globalZOrder);
        // A layout already on stage has had its onEnter, so a stencil created now must be entered
        // here. The matching onExit is in the branch that switches clipping off.
        if (_running) _clippingStencil->onEnter();
        // The layout holds its own reference because the stencil is not added as a child. It is
        // given back when clipping is switched off or in the destructor.
        _clippingStencil->retain();
        setStencilClippingSize();
    } else if (_clippingStencil) {
        if (_running) _clippingStencil->onExit();
        _clippingStencil->release();
        _clippingStencil = nullptr;
    }
}

void Layout::setClippingType(ClippingType type) {
    if (type == _clippingType) return;
    const bool enabled = _clippingEnabled;
    // Clipping goes off under the old type and on again under the new one, because
    // setClippingEnabled decides by the current type whether there is a stencil to handle.
    // Changing the type directly would leave a stencil behind on the way to scissor, and have none
    // on the way back.
    setClippingEnabled(false);
    _clippingType = type;
    setClippingEnabled(enabled);
}

void Layout::setStencilClippingSize() {
    if (!_clippingEnabled || _clippingType != ClippingType::STENCIL || !_clippingStencil) return;
    const Size& size = getContentSize();
    const Vec2 corners[4] = {Vec2(0.0f, 0.0f), Vec2(size.width, 0.0f), Vec2(size.width, size.height),
                             Vec2(0.0f, size.height)};
    const Color4F white(1.0f, 1.0f, 1.0f, 1.0f);
    // drawPolygon adds to what the node already holds, so without the clear the former, perhaps
    // larger, rectangle would go on letting children show.
    _clippingStencil->clear();
    _clippingStencil->drawPolygon(corners, 4, white, 0.0f, white);
}

// Queues the drawing in a fixed sequence: prepare the stencil, draw its shape, switch to testing
// against it, draw the children, restore the state. The callbacks run when the renderer reaches
// them, not during this visit. The renderer is given pointers to the command members, so the
// layout has to live until the queue has been drawn.
void Layout::stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    bool drawable = false;
    const uint32_t flags = prepareVisitTransform(parentTransform, parentFlags, &drawable);
    Director* director = Director::getInstance();
    director->pushMatrix(Director::MatrixStackType::MODELVIEW);
    director->loadMatrix(Director::MatrixStackType::MODELVIEW, _modelViewTransform);

    // A group of its own keeps the sequence together, so that drawing from outside this layout
    // does not fall between the stencil steps.
    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    StencilStateManager* manager = _stencilStateManager;
    _beforeVisitCmdStencil.init(_globalZOrder, _modelViewTransform, flags);
    _beforeVisitCmdStencil.setCallback([manager] { manager->beforeVisit(); });
    renderer->addCommand(&_beforeVisitCmdStencil);
    // The layout's own transform is passed as the parent's, which puts the shape's corners in the
    // layout's coordinates.
    if (_clippingStencil) _clippingStencil->visit(renderer, _modelViewTransform, flags);
    _afterDrawStencilCmd.init(_globalZOrder, _modelViewTransform, flags);
    _afterDrawStencilCmd.setCallback([manager] { manager->afterDrawStencil(); });
    renderer->addCommand(&_afterDrawStencilCmd);

    visitInZOrder(renderer, flags, drawable);

    _afterVisitCmdStencil.init(_globalZOrder, _modelViewTransform, flags);
    _afterVisitCmdStencil.setCallback([manager] { manager->afterVisit(); });
    renderer->addCommand(&_afterVisitCmdStencil);

    renderer->popGroup();
    director->popMatrix(Director::MatrixStackType::MODELVIEW);
}

void Layout::scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // The layout's own move or resize counts as much as its parent's: the
    // cached rectangle is in world points.
    if ((parentFlags & FLAGS_DIRTY_MASK) || isTransformUpdated() || _contentSizeDirty) _clippingRectDirty = true;
    _beforeVisitCmdScissor.init(_globalZOrder, Mat4::IDENTITY, 0);
    // The rectangle is not worked out here but in this callback, when the renderer reaches the
    // command. The visit just marks the cached one as stale.
    _beforeVisitCmdScissor.setCallback([this] { onBeforeVisitScissor(); });
    renderer->addCommand(&_beforeVisitCmdScissor);
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
    _afterVisitCmdScissor.init(_globalZOrder, Mat4::IDENTITY, 0);
    _afterVisitCmdScissor.setCallback([this] { onAfterVisitScissor(); });
    renderer->addCommand(&_afterVisitCmdScissor);
}

void Layout::onBeforeVisitScissor() {
    GLView* view = Director::getInstance()->getGLView();
    if (!view) return;
    // The state and rectangle found here are kept for onAfterVisitScissor, so that a clipped
    // layout inside another one can hand the outer clipping back. The old rectangle has to be read
    // before the new one is set.
    _scissorOldState = view->isScissorEnabled();
    if (!_scissorOldState) gl::Enable(GL_SCISSOR_TEST);
    const Rect& clipping = getClippingRect();
    _clippingOldRect = view->getScissorRect();
    if (!clipping.equals(_clippingOldRect)) {
        view->setScissorInPoints(clipping.origin.x, clipping.origin.y, clipping.size.width, clipping.size.height);
    }
}

void Layout::onAfterVisitScissor() {
    GLView* view = Director::getInstance()->getGLView();
    if (!view) return;
    // If scissoring was on before, the outer rectangle returns and the test stays enabled for the
    // rest of the outer layout. If it was off, disabling the test is enough and the rectangle is
    // left as it is.
    if (_scissorOldState) {
        if (!_clippingOldRect.equals(_clippingRect)) {
            view->setScissorInPoints(_clippingOldRect.origin.x, _clippingOldRect.origin.y,
                                     _clippingOldRect.size.width, _clippingOldRect.size.height);
        }
    } else {
        gl::Disable(GL_SCISSOR_TEST);
    }
}

const Rect& Layout::getClippingRect() {
    if (!_clippingRectDirty) return _clippingRect;
    const Vec2 origin = convertToWorldSpace(Vec2::ZERO);
    const AffineTransform t = getNodeToWorldAffineTransform();
    const Size& size = getContentSize();
    float x = origin.x;
    float y = origin.y;
    // A scissor box is parallel to the axes, so just the two scale terms of the transform are
    // used: a layout 100 wide at world scale 2 gives a box 200 wide.
    float width = size.width * t.a;
    float height = size.height * t.d;

    _clippingParent = nullptr;
    // The nearest clipping layout is looked up again at each recomputation, since the node may
    // have been moved to another parent. The climb ends at the first ancestor that is not a
    // layout.
    for (Node* parent = _parent; parent; parent = parent->getParent()) {
        auto* layout = dynamic_cast<Layout*>(parent);
        if (!layout) break;
        if (layout->isClippingEnabled()) {
            _clippingParent = layout;
            break;
        }
    }
    if (_clippingParent) {
        // The ancestor's rectangle has already been cut by its own clipping ancestor, so this one
        // intersection covers the whole chain.
        const Rect r = _clippingParent->getClippingRect();
        const float rightOverflow = (x + width) - (r.origin.x + r.size.width);
        const float topOverflow = (y + height) - (r.origin.y + r.size.height);
        // Both overflows are measured before x and y move. A box from -20 with width 100 inside a
        // parent spanning 0 to 50 sticks out 30 on the right: 100 - 20 - 30 leaves 50, and x then
        // becomes 0.
        float clippedWidth = x < r.origin.x ? width + (x - r.origin.x) : width;
        if (rightOverflow > 0.0f) clippedWidth -= rightOverflow;
        float clippedHeight = y < r.origin.y ? height + (y - r.origin.y) : height;
        if (topOverflow > 0.0f) clippedHeight -= topOverflow;
        if (x < r.origin.x) x = r.origin.x;
        if (y < r.origin.y) y = r.origin.y;
        // A box wholly outside its parent comes out negative and is held at zero. From 60 with
        // width 100 against a parent ending at 50 the overflow is 110, which gives -10.
        width = std::max(clippedWidth, 0.0f);
        height = std::max(clippedHeight, 0.0f);
    }
    _clippingRect = Rect(x, y, width, height);
    _clippingRectDirty = false;
    return _clippingRect;
}

// --- Backgrounds ---

void Layout::setBackgroundColorType(BackgroundColorType type) {
    if (type == _colorType) return;
    // Whichever layer exists goes, so exactly one is left afterwards.
    if (_colorRender) {
        removeProtectedChild(_colorRender, true);
        _colorRender = nullptr;
    }
    if (_gradientRender) {
        removeProtectedChild(_gradientRender, true);
        _gradientRender = nullptr;
    }
    _colorType = type;
    const Size& size = getContentSize();
    // The new layer is filled from the stored fields, so colours, opacity and direction that were
    // set before the type, or under another type, take effect now.
    if (type == BackgroundColorType::SOLID) {
        _colorRender = LayerColor::create();
        if (!_colorRender) return;
        _colorRender->setContentSize(size);
        _colorRender->setOpacity(_colorOpacity);
        _colorRender->setColor(_color);
        // At -2 the colour lies beneath the background image, which is added at -1.
        addProtectedChildWithTag(_colorRender, -2, -1);
    } else if (type == BackgroundColorType::GRADIENT) {
        _gradientRender = LayerGradient::create();
        if (!_gradientRender) return;
        _gradientRender->setContentSize(size);
        _gradientRender->setOpacity(_colorOpacity);
        _gradientRender->setStartColor(_startColor);
        _gradientRender->setEndColor(_endColor);
        _gradientRender->setDirection(_alongVector);
        addProtectedChildWithTag(_gradientRender, -2, -1);
    }
}

void Layout::setBackgroundColor(const Color3B& color) {
    _color = color;
    if (_colorRender) _colorRender->setColor(color);
}

void Layout::setBackgroundColor(const Color3B& startColor, const Color3B& endColor) {
    _startColor = startColor;
    _endColor = endColor;
    if (_gradientRender) {
        _gradientRender->setStartColor(startColor);
        _gradientRender->setEndColor(endColor);
    }
}

void Layout::setBackgroundColorOpacity(uint8_t opacity) {
    _colorOpacity = opacity;
    if (_colorType == BackgroundColorType::SOLID && _colorRender) _colorRender->setOpacity(opacity);
    if (_colorType == BackgroundColorType::GRADIENT && _gradientRender) _gradientRender->setOpacity(opacity);
}

void Layout::setBackgroundColorVector(const Vec2& vector) {
    _alongVector = vector;
    if (_gradientRender) _gradientRender->setDirection(vector);
}

void Layout::addBackgroundImage() {
    _backGroundImage = Scale9Sprite::create();
    if (!_backGroundImage) return;
    _backGroundImage->setSlicingEnabled(false);
    addProtectedChildWithTag(_backGroundImage, -1, -1);
    const Size& size = getContentSize();
    _backGroundImage->setPosition(Vec2(size.width / 2.0f, size.height / 2.0f));
}

void Layout::setBackgroundImage(const std::string& name, int source) {
    if (name.empty()) return;
    if (!_backGroundImage) {
        addBackgroundImage();
        if (!_backGroundImage) return;
        // addBackgroundImage creates the sprite with slicing off, so the stored setting has to be
        // put back.
        _backGroundImage->setSlicingEnabled(_backGroundScale9Enabled);
    }
    _backGroundImageFileName = name;
    _bgImageTexType = source;
    if (source == 1) {
        _backGroundImage->initWithSpriteFrameName(name);
    } else if (source == 0) {
        _backGroundImage->initWithFile(name);
    }
    // The natural size must be read before setContentSize below, which may stretch the sprite to
    // the layout. It is what the picture returns to when slicing is switched off.
    _backGroundImageTextureSize = _backGroundImage->getContentSize();
    const Size& size = getContentSize();
    _backGroundImage->setPosition(Vec2(size.width / 2.0f, size.height / 2.0f));
    _backGroundImage->setContentSize(_backGroundScale9Enabled ? size : _backGroundImageTextureSize);
    _backGroundImage->setColor(_backGroundImageColor);
    _backGroundImage->setOpacity(_backGroundImageOpacity);
}

void Layout::setBackgroundImageScale9Enabled(bool enabled) {
    if (enabled == _backGroundScale9Enabled) return;
    _backGroundScale9Enabled = enabled;
    if (!_backGroundImage) {
        addBackgroundImage();
        if (!_backGroundImage) return;
        // With no image name stored yet this call returns at once, and the new sprite stays
        // without a picture until setBackgroundImage is given one.
        setBackgroundImage(_backGroundImageFileName, _bgImageTexType);
    }
    _backGroundImage->setSlicingEnabled(enabled);
    _backGroundImage->setContentSize(enabled ? getContentSize() : _backGroundImageTextureSize);
    if (enabled) _backGroundImage->setCapInsets(_backGroundImageCapInsets);
}

void Layout::setBackgroundImageCapInsets(const Rect& capInsets) {
    _backGroundImageCapInsets = capInsets;
    if (_backGroundImage && _backGroundScale9Enabled) _backGroundImage->setCapInsets(capInsets);
}

void Layout::setBackgroundImageColor(const Color3B& color) {
    _backGroundImageColor = color;
    if (_backGroundImage) _backGroundImage->setColor(color);
}

void Layout::setBackgroundImageOpacity(uint8_t opacity) {
    _backGroundImageOpacity = opacity;
    if (_backGroundImage) _backGroundImage->setOpacity(opacity);
}

void Layout::removeBackgroundImage() {
    if (!_backGroundImage) return;
    removeProtectedChild(_backGroundImage, true);
    _backGroundImage = nullptr;
    // setBackgroundImageScale9Enabled reloads the picture from the stored name, so a name left
    // here would bring the removed image back.
    _backGroundImageFileName.clear();
    _backGroundImageTextureSize = Size::ZERO;
}

// --- Focus navigation ---

namespace {

bool isHorizontalDirection(Widget::FocusDirection direction) {
    return direction == Widget::FocusDirection::LEFT || direction == Widget::FocusDirection::RIGHT;
}

bool isVerticalDirection(Widget::FocusDirection direction) {
    return direction == Widget::FocusDirection::UP || direction == Widget::FocusDirection::DOWN;
}

}  // namespace

Widget* Layout::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    // Focus handed between a layout and a child layout that has nothing to
    // take it would go back and forth for ever; past any sensible nesting
    // the search stops where it is.
    static int depth = 0;
    if (depth >= MAX_FOCUS_SEARCH_DEPTH) {
        log("Layout::findNextFocusedWidget error: focus passed back and forth between layouts; it stays");
        return current;
    }
    // One counter serves all layouts, because the search hops from one to another. The returns of
    // the inner search all come back through the decrement, so the count is zero again once the
    // outermost call ends.
    ++depth;
    Widget* next = searchNextFocusedWidget(direction, current);
    --depth;
    return next;
}

// Has two roles. A layout that is being handed the focus, or holds it itself, passes it to a child
// or on to its parent. Otherwise current is a child of this layout or a layout below it, and the
// focus steps along the stacking axis or leaves across it.
Widget* Layout::searchNextFocusedWidget(FocusDirection direction, Widget* current) {
    if (_isFocusPassing || isFocused()) {
        auto* parent = dynamic_cast<Layout*>(_parent);
        // Cleared before the search goes on; if the search comes back to this layout, it is then
        // treated as a step between children and not as another handover.
        _isFocusPassing = false;
        if (_passFocusToChild) {
            Widget* widget = passFocusToChild(direction, current);
            if (!widget) return nullptr;
            // A layout as the result means that no plain widget took the focus, so the parent
            // carries on from this layout. With no parent layout the result is returned as it
            // stands.
            if (dynamic_cast<Layout*>(widget) && parent) {
                parent->_isFocusPassing = true;
                return parent->findNextFocusedWidget(direction, this);
            }
            return widget;
        }
        if (!parent) return this;
        parent->_isFocusPassing = true;
        return parent->findNextFocusedWidget(direction, this);
    }
    // A current widget that is neither focused nor a layout is no starting point for a move, and
    // null comes back as null.
    if (!current || (!current->isFocused() && !dynamic_cast<Layout*>(current))) return current;

    const bool horizontal = _layoutType == Type::HORIZONTAL;
    const bool vertical = _layoutType == Type::VERTICAL;
    if (!horizontal && !vertical) return current;
    if ((horizontal && isHorizontalDirection(direction)) || (vertical && isVerticalDirection(direction))) {
        const bool backwards = direction == FocusDirection::LEFT || direction == FocusDirection::UP;
        return backwards ? getPreviousFocusedWidget(direction, current) : getNextFocusedWidget(direction, current);
    }
    // Across the stacking axis the focus leaves this layout.
    if (!isLastWidgetInContainer(this, direction) || isAncestorLoopingFocus(current, direction)) {
        return Widget::findNextFocusedWidget(direction, this);
    }
    // Nothing lies further in this direction and no ancestor loops that way, so the focus stays
    // where it is.
    return current;
}

Widget* Layout::getNextFocusedWidget(FocusDirection direction, Widget* current) {
    return stepFocusedWidget(direction, current, true);
}

Widget* Layout::getPreviousFocusedWidget(FocusDirection direction, Widget* current) {
    return stepFocusedWidget(direction, current, false);
}

// Walks from current to the neighbour in the given direction, passing over children that cannot
// take the focus. In a looping layout of three children, a forward step from index 2 gives
// neighbour 3, which is outside, and wraps to index 0. Without looping the search goes on outside
// this layout.
Widget* Layout::stepFocusedWidget(FocusDirection direction, Widget* current, bool forward) {
    Widget* candidate = current;
    // A chain of children that cannot take the focus ends after one full
    // round; a looping layout must not spin on it.
    size_t steps = 0;
    const size_t limit = 2 * _children.size() + 2;
    const long count = static_cast<long>(_children.size());
    while (steps++ < limit) {
        const std::ptrdiff_t position = _children.getIndex(candidate);
        // The neighbour in the stepping direction (a candidate not among the
        // children steps forward to the first), and whether it exists.
        const long neighbour = forward ? (position >= 0 ? static_cast<long>(position) + 1 : 0)
                                       : static_cast<long>(position) - 1;
        const bool inside = forward ? neighbour < count : position >= 1;
        Widget* result = nullptr;
        if (inside || _loopFocus) {
            // Wrapping is pointless when no child can take the focus, so the search ends here
            // without going round.
            if (!inside && !hasFocusEnabledChild()) {
                return dynamic_cast<Layout*>(candidate) ? candidate : _focusedWidget;
            }
            // Past the end a looping layout wraps round to the other end.
            Widget* widget = getChildWidgetByIndex(inside ? neighbour : (forward ? 0 : count - 1));
            if (!widget) return candidate;
            if (!widget->isFocusEnabled()) {
                // The disabled child becomes the new starting point, and the next turn looks at
                // the neighbour beyond it.
                candidate = widget;
                continue;
            }
            result = widget;
        } else {
            if (!isLastWidgetInContainer(this, direction) || isAncestorLoopingFocus(this, direction)) {
                // At the end of a layout that does not loop, the search moves outward if a
                // container has more in this direction or an ancestor loops along it.
                return Widget::findNextFocusedWidget(direction, this);
            }
            return dynamic_cast<Layout*>(candidate) ? candidate : _focusedWidget;
        }
        if (auto* layout = dynamic_cast<Layout*>(result)) {
            // A nested layout is marked as receiving and chooses among its own children. The focus
            // change is then announced by the search that reaches a plain widget, not here.
            layout->_isFocusPassing = true;
            return layout->findNextFocusedWidget(direction, layout);
        }
        dispatchFocusChange(current, result);
        return result;
    }
    return current;
}

// Last means at the end that the direction points to: the first child for LEFT and UP, the final
// one for RIGHT and DOWN. Index 2 of 3 in a row is last for RIGHT, but a row has no say over DOWN,
// so the climb goes on with the row inside its own parent. Reaching a parent that is not a layout
// counts as last.
bool Layout::isLastWidgetInContainer(Widget* widget, FocusDirection direction) const {
    for (Widget* child = widget; child;) {
        Node* parentNode = child->getParent();
        if (!parentNode) return true;
        auto* parent = dynamic_cast<Layout*>(parentNode);
        if (!parent) return true;
        const Vector<Node*>& children = parent->getChildren();
        const std::ptrdiff_t index = children.getIndex(child);
        const bool first = index == 0;
        const bool last = index == static_cast<std::ptrdiff_t>(children.size()) - 1;
        if (parent->_layoutType == Type::HORIZONTAL) {
            if (direction == FocusDirection::LEFT && !first) return false;
            if (direction == FocusDirection::RIGHT && !last) return false;
        } else if (parent->_layoutType == Type::VERTICAL) {
            if (direction == FocusDirection::UP && !first) return false;
            if (direction == FocusDirection::DOWN && !last) return false;
        } else {
            return false;
        }
        child = parent;
    }
    return true;
}

// Begins at the parent, so the widget's own looping does not count. A looping ancestor stacked
// along the other axis is passed over, and the climb ends with false at the first ancestor that is
// not a layout.
bool Layout::isAncestorLoopingFocus(Widget* widget, FocusDirection direction) const {
    for (Node* node = widget ? widget->getParent() : nullptr; node; node = node->getParent()) {
        auto* parent = dynamic_cast<Layout*>(node);
        if (!parent) return false;
        if (!parent->_loopFocus) continue;
        if (parent->_layoutType == Type::VERTICAL) {
            if (isVerticalDirection(direction)) return true;
        } else if (parent->_layoutType == Type::HORIZONTAL) {
            if (isHorizontalDirection(direction)) return true;
        } else {
            return false;
        }
    }
    return false;
}

Widget* Layout::passFocusToChild(FocusDirection direction, Widget* current) {
    // Returning this layout tells the caller that no child took the focus, and
    // searchNextFocusedWidget then turns to the parent.
    if (!hasFocusEnabledChild()) return this;
    Widget* focused = _focusedWidget;
    // Distances are measured from the widget that holds the focus, not from current. With such a
    // widget and a reference child present, this call replaces focusSearch, so a function set
    // earlier is used just when one of them is missing.
    chooseFocusSearchFunction(direction, focused);
    const int index = focusSearch ? focusSearch(direction, focused) : findFirstFocusEnabledWidgetIndex();
    Widget* widget = getChildWidgetByIndex(index);
    if (!widget) return this;
    if (auto* layout = dynamic_cast<Layout*>(widget)) {
        layout->_isFocusPassing = true;
        return layout->findNextFocusedWidget(direction, layout);
    }
    dispatchFocusChange(current, widget);
    return widget;
}

// Compares the focused widget with the first plain widget inside. Approached from the usual side,
// the nearest child is right; after a wrap it is the farthest. Moving RIGHT from x 300 into a row
// at 100 and 200, the distances are 200 and 100, and the farthest search picks the child at 100,
// where the row begins.
void Layout::chooseFocusSearchFunction(FocusDirection direction, Widget* base) {
    if (!base) return;
    Widget* reference = findFirstNonLayoutWidget();
    // Without a reference centre the present search stays.
    if (!reference) return;
    const Vec2 p = getWorldCenterPoint(base);
    const Vec2 q = getWorldCenterPoint(reference);
    bool nearest = true;
    switch (direction) {
        case FocusDirection::LEFT:
            nearest = p.x > q.x;
            break;
        case FocusDirection::RIGHT:
            nearest = !(p.x > q.x);
            break;
        case FocusDirection::UP:
            // World y grows upwards, so a move UP normally starts below the reference, at a
            // smaller y.
            nearest = p.y < q.y;
            break;
        case FocusDirection::DOWN:
            nearest = p.y > q.y;
            break;
    }
    if (nearest) {
        focusSearch = [this](FocusDirection d, Widget* w) { return findNearestChildWidgetIndex(d, w); };
    } else {
        focusSearch = [this](FocusDirection d, Widget* w) { return findFarthestChildWidgetIndex(d, w); };
    }
}

int Layout::findNearestChildWidgetIndex(FocusDirection direction, Widget* base) {
    return findClosestOrFarthestChildIndex(direction, base, true);
}

int Layout::findFarthestChildWidgetIndex(FocusDirection direction, Widget* base) {
    return findClosestOrFarthestChildIndex(direction, base, false);
}

float Layout::calculateNearestDistance(Layout* layout, Widget* base) {
    return calculateClosestOrFarthestDistance(layout, base, true);
}

float Layout::calculateFarthestDistance(Layout* layout, Widget* base) {
    return calculateClosestOrFarthestDistance(layout, base, false);
}

int Layout::findClosestOrFarthestChildIndex(FocusDirection direction, Widget* base, bool nearest) {
    if (!base || base == this) return findFirstFocusEnabledWidgetIndex();
    if (static_cast<int>(direction) > 3) return 0;
    const Vec2 centre = getWorldCenterPoint(base);
    float best = nearest ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
    int found = 0;
    for (size_t i = 0; i < _children.size(); ++i) {
        auto* widget = dynamic_cast<Widget*>(_children.at(i));
        if (!widget || !widget->isFocusEnabled()) continue;
        float distance;
        if (auto* layout = dynamic_cast<Layout*>(widget)) {
            // A nested layout is ranked by its closest or farthest inner widget and not by its own
            // centre, so a large layout does not lose to a small one because its middle is far
            // away.
            distance = calculateClosestOrFarthestDistance(layout, base, nearest);
        } else {
            distance = getWorldCenterPoint(widget).distance(centre);
        }
        // The comparison is strict, so of two children at the same distance the earlier one wins.
        // If none qualifies, index 0 is returned.
        if (nearest ? distance < best : distance > best) {
            best = distance;
            found = static_cast<int>(i);
        }
    }
    return found;
}

// Distances inside nested layouts are cut to whole points, so 10.2 and 10.9 tie and the earlier
// one stands. A layout without a usable widget returns the starting extreme, which cannot win the
// caller's strict comparison.
float Layout::calculateClosestOrFarthestDistance(Layout* layout, Widget* base, bool nearest) {
    float best = nearest ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
    if (!layout || !base) return best;
    const Vec2 centre = getWorldCenterPoint(base);
    for (Node* node : layout->getChildren()) {
        float distance;
        if (auto* child = dynamic_cast<Layout*>(node)) {
            distance = std::trunc(calculateClosestOrFarthestDistance(child, base, nearest));
        } else {
            auto* widget = dynamic_cast<Widget*>(node);
            if (!widget || !widget->isFocusEnabled()) continue;
            distance = std::trunc(getWorldCenterPoint(widget).distance(centre));
        }
        if (nearest ? distance < best : distance > best) best = distance;
    }
    return best;
}

Vec2 Layout::getWorldCenterPoint(Widget* widget) const {
    if (!widget) return Vec2::ZERO;
    if (auto* layout = dynamic_cast<Layout*>(widget)) {
        // A layout's centre is taken from the summed extent of its children, so empty space in its
        // content size does not shift it.
        const Size size = getLayoutAccumulatedSize(layout);
        return layout->convertToWorldSpace(Vec2(size.width / 2.0f, size.height / 2.0f));
    }
    const Size& size = widget->getContentSize();
    return widget->convertToWorldSpace(Vec2(size.width / 2.0f, size.height / 2.0f));
}

Size Layout::getLayoutAccumulatedSize(const Layout* layout) const {
    Size total;
    if (!layout) return total;
    int count = 0;
    for (Node* node : layout->getChildrenConst()) {
        if (auto* child = dynamic_cast<Layout*>(node)) {
            const Size size = getLayoutAccumulatedSize(child);
            total.width += size.width;
            total.height += size.height;
        } else if (auto* widget = dynamic_cast<Widget*>(node)) {
            ++count;
            Margin margin;
            if (LayoutParameter* parameter = widget->getLayoutParameter()) margin = parameter->getMargin();
            const Size& size = widget->getContentSize();
            // Half of both margins together is added: 10 on the left and 20 on the right count as
            // 15.
            total.width += size.width + (margin.left + margin.right) * 0.5f;
            total.height += size.height + (margin.top + margin.bottom) * 0.5f;
        }
    }
    // Across the stacking axis the average extent counts, not the sum.
    if (count > 0) {
        if (layout->_layoutType == Type::VERTICAL) {
            // Leaves one average width. Three widgets 100 wide in a column sum to 300; taking away
            // 300 / 3 * 2 gives 100. The count test above keeps an empty layout from dividing by
            // zero.
            total.width -= total.width / count * (count - 1);
        } else if (layout->_layoutType == Type::HORIZONTAL) {
            total.height -= total.height / count * (count - 1);
        }
    }
    return total;
}

// Returns 0 both for the first child and for none at all, so passFocusToChild asks
// hasFocusEnabledChild beforehand.
int Layout::findFirstFocusEnabledWidgetIndex() {
    for (size_t i = 0; i < _children.size(); ++i) {
        auto* widget = dynamic_cast<Widget*>(_children.at(i));
        if (widget && widget->isFocusEnabled()) return static_cast<int>(i);
    }
    return 0;
}

// Children may be plain nodes, so the search runs forward from the index and then backwards from
// just before it. With a node, a widget and a node, index 2 finds nothing ahead and falls back to
// index 1. An index past the end starts from the last child, and a negative one gives null.
Widget* Layout::getChildWidgetByIndex(long index) const {
    const long size = static_cast<long>(_children.size());
    if (size == 0 || index < 0) return nullptr;
    for (long i = index; i < size; ++i) {
        if (auto* widget = dynamic_cast<Widget*>(_children.at(static_cast<size_t>(i)))) return widget;
    }
    for (long i = std::min(index, size) - 1; i >= 0; --i) {
        if (auto* widget = dynamic_cast<Widget*>(_children.at(static_cast<size_t>(i)))) return widget;
    }
    return nullptr;
}

// Goes depth first and skips nested layouts that hold no widget. Whether the widget can take the
// focus is not asked, since just its position is needed.
Widget* Layout::findFirstNonLayoutWidget() {
    for (Node* node : _children) {
        if (auto* layout = dynamic_cast<Layout*>(node)) {
            if (Widget* found = layout->findFirstNonLayoutWidget()) return found;
        } else if (auto* widget = dynamic_cast<Widget*>(node)) {
            return widget;
        }
    }
    return nullptr;
}

// A nested layout counts by its own flag, not by what it contains, so a handover to it may still
// find no one to take the focus.
bool Layout::hasFocusEnabledChild() const {
    for (Node* node : _children) {
        auto* widget = dynamic_cast<Widget*>(node);
        if (widget && widget->isFocusEnabled()) return true;
    }
    return false;
}

}  // namespace ui
}  // namespace mosaic
