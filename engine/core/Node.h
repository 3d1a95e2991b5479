// The element of the scene graph and the base of every scene, layer, sprite,
// label, widget and game screen: the parent-child tree ordered by local
// z-order and order of arrival, lookup by tag, name and path, the life-cycle
// callbacks, the visit/draw pass that queues render commands, transforms,
// cascading colour and opacity, components, and the bridges to the
// scheduler, the action manager and the event dispatcher.
// Engine thread only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "core/AffineTransform.h"
#include "core/Geometry.h"
#include "core/Mat4.h"
#include "core/Quaternion.h"
#include "core/Ref.h"
#include "core/Scheduler.h"
#include "core/Vec2.h"
#include "core/Vec3.h"
#include "core/Vector.h"
#include "renderer/Types.h"

namespace mosaic {

class Action;
class ActionManager;
class Camera;
class Component;
class ComponentContainer;
class Director;
class EventDispatcher;
class GLProgram;
class GLProgramState;
class Renderer;
class Scene;

class Node : public Ref {
public:
    // Bits of the flags passed from parent to child in visit and draw.
    enum : uint32_t {
        FLAGS_TRANSFORM_DIRTY = 1,
        FLAGS_CONTENT_SIZE_DIRTY = 2,
        FLAGS_RENDER_AS_3D = 8,
        FLAGS_DIRTY_MASK = FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY,
    };

    static const int INVALID_TAG = -1;

    // A plain node, autoreleased; null when init fails.
    static Node* create();

    // --- Virtual operations, in slot order ---
    ~Node() override;

    // "<Node | Tag = %d".
    virtual std::string describe() const;

    virtual void setLocalZOrder(int localZOrder);
    virtual void setZOrder(int localZOrder);
    // Stores z without reordering anything.
    virtual void setLocalZOrderValue(int localZOrder);
    virtual int getLocalZOrder() const;
    virtual int getZOrder() const;
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const;

    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const;
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const;
    virtual void setScaleZ(float scaleZ);
    virtual float getScaleZ() const;
    virtual void setScale(float scale);
    // Scale X.
    virtual float getScale() const;
    virtual void setScaleXY(float scaleX, float scaleY);

    virtual void setPosition(const Vec2& position);
    // Position as a fraction of the parent's content size, applied at the
    // next visit.
    virtual void setFractionalPosition(const Vec2& fraction);
    virtual void setFractionalPositionAlias(const Vec2& fraction);
    virtual const Vec2& getPosition() const;
    virtual const Vec2& getFractionalPosition() const;
    virtual const Vec2& getFractionalPositionAlias() const;
    // Inline, as every moving node calls it every frame (its overrides call
    // it by name).
    virtual void setPositionXY(float x, float y) {
        if (_position.x == x && _position.y == y) return;
        _position.set(x, y);
        markTransformDirty();
        _usingFractionalPosition = false;
    }
    virtual void getPositionXY(float* x, float* y) const;
    virtual void setPositionX(float x);
    virtual float getPositionX() const;
    virtual void setPositionY(float y);
    virtual float getPositionY() const;
    virtual void setPosition3D(const Vec3& position);
    virtual Vec3 getPosition3D() const;
    virtual void setPositionZ(float z);
    virtual void setPositionZAlias(float z);
    virtual float getPositionZ() const;
    virtual float getPositionZAlias() const;

    // Degrees.
    virtual void setSkewX(float skewX);
    virtual float getSkewX() const;
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const;

    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const;
    virtual const Vec2& getAnchorPointInPoints() const;

    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const;

    virtual void setVisible(bool visible);
    virtual bool isVisible() const;

    // Degrees, clockwise with y up.
    // The quaternion follows when asked for: nodes turned every frame
    // seldom ask. (Inline, as setPositionXY.)
    virtual void setRotation(float rotation) {
        if (_zRotationX == rotation) return;
        _zRotationX = _zRotationY = rotation;
        markTransformDirty();
        _rotationQuatDirty = true;
    }
    // The z rotation's x component.
    virtual float getRotation() const;
    virtual void setRotation3D(const Vec3& rotation);
    virtual Vec3 getRotation3D() const;
    virtual void setRotationQuat(const Quaternion& quat);
    virtual Quaternion getRotationQuat() const;
    // Different x and y components of the z rotation make a rotation-skew.
    virtual void setZRotationX(float rotationX);
    virtual void setZRotationXAlias(float rotationX);
    virtual float getZRotationX() const;
    virtual float getZRotationXAlias() const;
    virtual void setZRotationY(float rotationY);
    virtual void setZRotationYAlias(float rotationY);
    virtual float getZRotationY() const;
    virtual float getZRotationYAlias() const;

    // When set, the position places the node's origin instead of its anchor.
    virtual void setOriginPositioning(bool originPositioning);
    virtual void setOriginPositioningAlias(bool originPositioning);
    virtual bool isOriginPositioning() const;

    virtual void addChild(Node* child);
    virtual void addChildWithZOrder(Node* child, int localZOrder);
    virtual void addChildWithTag(Node* child, int localZOrder, int tag);
    virtual void addChildWithName(Node* child, int localZOrder, const std::string& name);
    virtual Node* getChildByTag(int tag) const;
    virtual Node* getChildByName(const std::string& name) const;
    // Hands each child matching the path to the callback until it answers
    // true. "//" in front searches the whole subtree, "/.." at the end starts
    // at the parent, "a/b" descends; each part is a regular expression that
    // must match a whole name. A bad expression is logged and finds nothing.
    virtual void findChildrenByPath(const std::string& path,
                                    const std::function<bool(Node*)>& callback) const;
    virtual Vector<Node*>& getChildren();
    virtual const Vector<Node*>& getChildrenConst() const;
    virtual size_t getChildrenCount() const;
    virtual void setParent(Node* parent);
    virtual Node* getParent();
    virtual const Node* getParentConst() const;
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    // Gives the child a new order of arrival, so it goes behind the others of
    // its z-order.
    virtual void reorderChild(Node* child, int localZOrder);
    virtual void sortAllChildren();

    virtual int getTag() const;
    virtual void setTag(int tag);
    virtual const std::string& getName() const;
    virtual void setName(const std::string& name);

    // Not owned.
    virtual void* getUserData();
    virtual const void* getUserDataConst() const;
    virtual void setUserData(void* userData);
    // Retained.
    virtual Ref* getUserObject();
    virtual const Ref* getUserObjectConst() const;
    virtual void setUserObject(Ref* userObject);

    // Takes the shared program state of the program unless the node's state
    // already uses it.
    virtual void setGLProgram(GLProgram* program);
    virtual void setGLProgramState(GLProgramState* state);

    virtual bool isRunning() const;
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    // Stops the node's actions and scheduled functions, and its children's.
    virtual void cleanup();

    // Drawing nodes queue their render commands here; a plain node draws
    // nothing.
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void drawWithDefaults();
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    virtual void visitWithDefaults();

    // The root ancestor when it is a Scene; null for a node without parent.
    virtual Scene* getScene() const;
    // The content rectangle through the node-to-parent transform.
    virtual Rect getBoundingBox() const;
    virtual Rect boundingBox() const;

    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const;
    virtual void setActionManager(ActionManager* actionManager);
    virtual ActionManager* getActionManager();
    virtual const ActionManager* getActionManagerConst() const;
    // Files the action with the action manager (paused while the node is not
    // running) and returns it.
    virtual Action* runAction(Action* action);
    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler();
    virtual const Scheduler* getSchedulerConst() const;
    // Resume and pause the node's timers, actions and event listeners (not
    // its children's).
    virtual void resume();
    virtual void pause();
    // Called every tick once scheduleUpdate has run.
    virtual void update(float dt);

    virtual void updateTransform();
    virtual const Mat4& getNodeToParentTransform() const;
    virtual AffineTransform getNodeToParentAffineTransform() const;
    // Up to, not including, the ancestor (the root when null).
    virtual Mat4 getNodeToAncestorTransform(Node* ancestor) const;
    virtual AffineTransform getNodeToAncestorAffineTransform(Node* ancestor) const;
    virtual void setNodeToParentTransform(const Mat4& transform);
    virtual AffineTransform getNodeToParentAffineTransformAlias() const;
    virtual const Mat4& getParentToNodeTransform() const;
    virtual AffineTransform getParentToNodeAffineTransform() const;
    virtual AffineTransform getParentToNodeAffineTransformAlias() const;
    virtual Mat4 getNodeToWorldTransform() const;
    virtual AffineTransform getNodeToWorldAffineTransform() const;
    virtual AffineTransform getNodeToWorldAffineTransformAlias() const;
    virtual Mat4 getWorldToNodeTransform() const;
    virtual AffineTransform getWorldToNodeAffineTransform() const;
    virtual AffineTransform getWorldToNodeAffineTransformAlias() const;

    // Also schedules the node's update. False when the name is taken.
    virtual bool addComponent(Component* component);
    virtual bool removeComponentByName(const std::string& name);
    virtual bool removeComponent(Component* component);
    // Also stops the node's per-frame update.
    virtual void removeAllComponents();

    virtual uint8_t getOpacity() const;
    virtual uint8_t getDisplayedOpacity() const;
    virtual void setOpacity(uint8_t opacity);
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual bool isCascadeOpacityEnabled() const;
    virtual void setCascadeOpacityEnabled(bool enabled);
    virtual const Color3B& getColor() const;
    virtual const Color3B& getDisplayedColor() const;
    virtual void setColor(const Color3B& color);
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual bool isCascadeColorEnabled() const;
    virtual void setCascadeColorEnabled(bool enabled);
    virtual void setPremultipliedColorEnabled(bool enabled);
    virtual bool isPremultipliedColorEnabled() const;

    virtual void setCameraMask(unsigned short mask, bool applyToChildren = true);

    virtual bool init();

    virtual void updateCascadeOpacity();
    virtual void disableCascadeOpacity();
    virtual void updateCascadeColor();
    virtual void disableCascadeColor();
    // Drawing nodes refresh their vertex colours here.
    virtual void updateColor();

    // --- Non-virtual operations ---
    // Same as findChildrenByPath.
    void enumerateChildren(const std::string& path, const std::function<bool(Node*)>& callback) const;

    // The next value of the process-wide order-of-arrival counter.
    void assignInsertionOrder();
    unsigned int getOrderOfArrival() const { return _orderOfArrival; }
    void setOrderOfArrival(unsigned int orderOfArrival) { _orderOfArrival = orderOfArrival; }
    // local z-order x 2^32 + order of arrival: the children's sort key.
    int64_t getOrderKey() const {
        return static_cast<int64_t>(_localZOrder) * 4294967296LL + static_cast<int64_t>(_orderOfArrival);
    }

    unsigned short getCameraMask() const { return _cameraMask; }
    // True when no camera is visiting or the mask has the visiting camera's flag.
    bool matchesVisitingCamera() const;

    // Brings the model-view transform up to date for a visit and returns the
    // flags for the children. drawable, when given, receives
    // matchesVisitingCamera(), which this asks anyway.
    uint32_t prepareVisitTransform(const Mat4& parentTransform, uint32_t parentFlags, bool* drawable = nullptr);
    Mat4 combineWithParentTransform(const Mat4& parentTransform);
    const Mat4& getModelViewTransform() const { return _modelViewTransform; }
    void setModelViewTransform(const Mat4& transform) {
        _modelViewTransform = transform;
        _modelViewIdentity = false;
    }
    bool isTransformUpdated() const { return _transformUpdated; }

    // An extra matrix applied after the node-to-parent transform; null removes it.
    void setAdditionalTransform(const Mat4* additionalTransform);
    void setAdditionalTransformRef(const Mat4& additionalTransform);

    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    // The same, relative to the anchor point in points.
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;

    GLProgramState* getGLProgramState() const { return _glProgramState; }
    GLProgram* getGLProgram() const;

    Component* getComponent(const std::string& name) const;

    bool isTransitionFinished() const { return _transitionFinished; }

    void setOnEnterCallback(const std::function<void()>& callback) { _onEnterCallback = callback; }
    void setOnExitCallback(const std::function<void()>& callback) { _onExitCallback = callback; }
    void setOnEnterTransitionDidFinishCallback(const std::function<void()>& callback) {
        _onEnterTransitionDidFinishCallback = callback;
    }
    void setOnExitTransitionDidStartCallback(const std::function<void()>& callback) {
        _onExitTransitionDidStartCallback = callback;
    }

    // --- Scheduling and actions ---
    void scheduleUpdate();
    void unscheduleUpdate();
    // Every interval seconds, for ever, no delay; paused while not running.
    void scheduleSelector(ScheduleSelector selector, float interval);
    void unscheduleSelector(ScheduleSelector selector);
    // Once, delay seconds after it was armed.
    void scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key);
    void unscheduleAllCallbacks();
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag);
    long getNumberOfRunningActions() const;

protected:
    Node();

    // The transform changed: the cached matrices and the next visit's
    // model-view must be recomputed.
    void markTransformDirty() { _transformDirty = _inverseDirty = _transformUpdated = true; }
    void insertChild(Node* child, int z, const std::string* name, const int* tag);
    void detachChild(Node* child, size_t index, bool cleanup);
    void updateRotationQuat() const;
    void computeGeneralNodeToParent(float x, float y) const;
    void updateRotation3D();
    bool sendScriptNodeEventFirst(int code);
    void sendScriptNodeEventAfter(int code);

    float _rotationX = 0.0f;
    float _rotationY = 0.0f;
    float _zRotationX = 0.0f;
    float _zRotationY = 0.0f;
    // From the angles, brought up to date by updateRotationQuat when dirty.
    mutable Quaternion _rotationQuat;
    mutable bool _rotationQuatDirty = false;

    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _scaleZ = 1.0f;

    Vec2 _position;
    float _positionZ = 0.0f;
    Vec2 _fractionalPosition;
    bool _usingFractionalPosition = false;
    bool _fractionalPositionDirty = false;

    float _skewX = 0.0f;
    float _skewY = 0.0f;

    Vec2 _anchorPointInPoints;
    Vec2 _anchorPoint;
    Size _contentSize;
    bool _contentSizeDirty = true;

    Mat4 _modelViewTransform;
    // The model-view is the identity, as far as the last visit of a node
    // with children could tell (false when unknown): its children may then
    // take their own transform as theirs.
    bool _modelViewIdentity = false;
    mutable Mat4 _nodeToParentTransform;
    mutable bool _transformDirty = true;
    // The node-to-parent transform moves only within the xy plane, so the
    // model-view product can skip its zero terms.
    mutable bool _nodeToParentPlanar = false;
    mutable Mat4 _parentToNodeTransform;
    mutable bool _inverseDirty = true;
    // [0] the additional transform, [1] the node-to-parent transform before it.
    Mat4* _additionalTransform = nullptr;
    mutable bool _additionalTransformDirty = false;
    mutable bool _transformUpdated = true;

    unsigned int _orderOfArrival = 0;
    int _localZOrder = 0;
    float _globalZOrder = 0.0f;

    Vector<Node*> _children;
    Node* _parent = nullptr;
    Director* _director = nullptr;
    int _tag = INVALID_TAG;
    std::string _name;
    size_t _hashOfName = 0;
    void* _userData = nullptr;
    Ref* _userObject = nullptr;
    GLProgramState* _glProgramState = nullptr;
    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;

    bool _running = false;
    bool _visible = true;
    bool _originPositioning = false;
    bool _reorderChildDirty = false;
    bool _transitionFinished = false;

    int _updateScriptHandler = 0;
    int _scriptType = 0;

    ComponentContainer* _componentContainer = nullptr;

    uint8_t _displayedOpacity = 255;
    uint8_t _realOpacity = 255;
    Color3B _displayedColor = Color3B::WHITE;
    Color3B _realColor = Color3B::WHITE;
    bool _cascadeColorEnabled = false;
    bool _cascadeOpacityEnabled = false;

    unsigned short _cameraMask = 1;

    std::function<void()> _onEnterCallback;
    std::function<void()> _onExitCallback;
    std::function<void()> _onEnterTransitionDidFinishCallback;
    std::function<void()> _onExitTransitionDidStartCallback;

private:
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
};

// Sorts node pointers in place by ascending (local z-order, order of arrival).
template <class Iterator>
void sortNodesByOrderKey(Iterator first, Iterator last) {
    std::sort(first, last, [](const Node* a, const Node* b) { return a->getOrderKey() < b->getOrderKey(); });
}

// Casts a ray from the screen point through the camera into the node's plane
// (given by its world-to-node matrix) and tests the rectangle there, edges
// included. The hit point in node space goes to hitPoint when given.
bool isScreenPointInRect(const Vec2& screenPoint, const Camera* camera, const Mat4& worldToNode,
                         const Rect& rect, Vec3* hitPoint);

}  // namespace mosaic
