// The scene-graph node. Engine thread only.
#include "core/Node.h"

#include <cmath>
#include <regex>
#include <vector>

#include "core/Action.h"
#include "core/ActionManager.h"
#include "core/Component.h"
#include "core/ComponentContainer.h"
#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/Log.h"
#include "core/MatrixKernels.h"
#include "core/RetainedSlot.h"
#include "core/ScriptEngine.h"
#include "core/StringUtils.h"
#include "nodes/Camera.h"
#include "nodes/Scene.h"
#include "renderer/GLProgramState.h"

namespace mosaic {

namespace {

// The tie-break between equal local z-orders; plain, engine thread only.
unsigned int s_orderOfArrivalCounter = 0;

const float kDegreesToRadians = 0.017453292f;
const float kRadiansToDegrees = 57.29578f;
// Setters ignore changes below this (2^-23).
const float kFuzzyEpsilon = 1.1920929e-7f;

// The difference is absolute and the comparison strict. Neighbouring floats from 1 upwards lie at
// least 2^-23 apart, so there any change counts; only below 1 can two different values pass as
// equal. A NaN equals nothing, not even itself, so a setter given one goes ahead.
bool fuzzyEqual(float a, float b) { return std::fabs(a - b) < kFuzzyEpsilon; }
bool fuzzyEqual(const Vec2& a, const Vec2& b) { return fuzzyEqual(a.x, b.x) && fuzzyEqual(a.y, b.y); }

// Calls fn for each child of the node in order. Callbacks may add or remove
// children, so the walk runs over a copy that keeps every child alive, and a
// child that has left the node meanwhile is skipped.
template <class Fn>
void forEachChildSafely(const Node* node, const Vector<Node*>& children, Fn fn) {
    if (children.empty()) return;
    const Vector<Node*> copy(children);
    for (Node* child : copy) {
        if (child->getParentConst() == node) fn(child);
    }
}

// One regular expression per part of a "a/b/c" search path.
std::vector<std::regex> compilePathParts(const std::string& name) {
    // A slash separates parts even inside a pattern, so a pattern cannot contain one. "a/b" gives
    // two parts, "a/" gives "a" and an empty part, and an empty string gives one empty part, so
    // the result is never empty. A malformed part throws std::regex_error, which
    // findChildrenByPath catches.
    std::vector<std::regex> parts;
    size_t start = 0;
    while (true) {
        size_t slash = name.find('/', start);
        parts.emplace_back(name.substr(start, slash == std::string::npos ? std::string::npos : slash - start),
                           std::regex::ECMAScript);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

// Hands each child whose whole name matches parts[part] to the callback, or,
// for an inner part, searches below it. True when the callback asked to stop.
bool matchChildrenByName(const Node* node, const std::vector<std::regex>& parts, size_t part,
                         const std::function<bool(Node*)>& callback) {
    if (node->getChildrenCount() == 0) return false;
    // The callback may change the tree; the copy keeps every child alive.
    const Vector<Node*> children(node->getChildrenConst());
    // Only the last part hands children to the callback. For "a/b", part 0 picks the children
    // named a and recurses with part 1, whose matches below them are reported.
    const bool last = part + 1 == parts.size();
    for (Node* child : children) {
        if (!std::regex_match(child->getName(), parts[part])) continue;
        if (last ? callback(child) : matchChildrenByName(child, parts, part + 1, callback)) return true;
    }
    return false;
}

// The node's children first, then the same search below each child in turn.
bool findChildrenRecursive(const Node* node, const std::vector<std::regex>& parts, size_t part,
                           const std::function<bool(Node*)>& callback) {
    // The part index goes down unchanged, so the full path is tried from this node and then from
    // each descendant in turn. For "//a/b" an a at any depth is found with its b children. A true
    // from the callback unwinds the whole recursion at once.
    if (matchChildrenByName(node, parts, part, callback)) return true;
    if (node->getChildrenCount() == 0) return false;
    const Vector<Node*> children(node->getChildrenConst());
    for (Node* child : children) {
        if (findChildrenRecursive(child, parts, part, callback)) return true;
    }
    return false;
}

}  // namespace

// --- Construction ---

Node::Node()
    : _director(Director::getInstance()),
      _scheduler(_director->getScheduler()),
      _actionManager(_director->getActionManager()),
      _eventDispatcher(_director->getEventDispatcher()),
      _scriptType(ScriptEngineHook::getInstalledScriptType()) {
    // The node holds its own references, so these services outlive it and the destructor can still
    // deregister from them. Each may be null, and the methods using them check for that.
    if (_scheduler) _scheduler->retain();
    if (_actionManager) _actionManager->retain();
    if (_eventDispatcher) _eventDispatcher->retain();
}

Node* Node::create() {
    Node* node = new Node();
    // The node goes into the autorelease pool only after init succeeds; deleting one already in
    // the pool would leave the pool releasing freed memory.
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

bool Node::init() { return true; }

Node::~Node() {
    if (_updateScriptHandler) {
        if (ScriptEngine* engine = ScriptEngineHook::getInstalledEngine()) engine->removeUpdateHandler(_updateScriptHandler);
    }
    if (_userObject) _userObject->release();
    if (_glProgramState) _glProgramState->release();

    // The children outlive this node only if someone else holds them; they
    // must not point back at it.
    for (Node* child : _children) child->_parent = nullptr;

    removeAllComponents();
    delete _componentContainer;
    _componentContainer = nullptr;

    // Each service drops its entries for this node before the reference goes; an entry left behind
    // would name a destroyed node.
    if (_actionManager) {
        _actionManager->removeAllActionsFromTarget(this);
        _actionManager->release();
    }
    if (_scheduler) {
        _scheduler->unscheduleAllForTarget(this);
        _scheduler->release();
    }
    if (_eventDispatcher) {
        _eventDispatcher->removeEventListenersForTarget(this);
        _eventDispatcher->release();
    }
    delete[] _additionalTransform;
    // The child vector releases the children as the members are destroyed.
}

std::string Node::describe() const { return StringUtils::format("<Node | Tag = %d", _tag); }

// --- Z-order ---

void Node::setLocalZOrder(int localZOrder) {
    if (getLocalZOrder() == localZOrder) return;
    // The parent hears of the change while the child still has its old
    // z-order: a parent that skips a reorder to the z it already stores
    // (the sprite batch node) would otherwise never re-sort.
    if (_parent) _parent->reorderChild(this, localZOrder);
    // reorderChild has normally stored the value already; this covers a node without a parent and
    // a parent whose own version returns early.
    setLocalZOrderValue(localZOrder);
    if (_eventDispatcher) _eventDispatcher->markNodeDirty(this);
}

void Node::setZOrder(int localZOrder) { setLocalZOrder(localZOrder); }

// Stores the value without telling the parent or the dispatcher. insertChild and reorderChild use
// it because they arrange the re-sort themselves; calling setLocalZOrder from reorderChild would
// recurse without end.
void Node::setLocalZOrderValue(int localZOrder) { _localZOrder = localZOrder; }

int Node::getLocalZOrder() const { return _localZOrder; }

int Node::getZOrder() const { return getLocalZOrder(); }

void Node::setGlobalZOrder(float globalZOrder) {
    if (_globalZOrder == globalZOrder) return;
    _globalZOrder = globalZOrder;
    if (_eventDispatcher) _eventDispatcher->markNodeDirty(this);
}

float Node::getGlobalZOrder() const { return _globalZOrder; }

// Each call takes the next number, starting at 1, so a child added or reordered later sorts after
// those with the same z-order. A, B and C added with z 0 get 1, 2 and 3; reordering A to 0 again
// gives it 4 and puts it after C.
void Node::assignInsertionOrder() { _orderOfArrival = ++s_orderOfArrivalCounter; }

// --- Scale and skew ---

void Node::setScaleX(float scaleX) {
    if (_scaleX == scaleX) return;
    _scaleX = scaleX;
    markTransformDirty();
}

float Node::getScaleX() const { return _scaleX; }

void Node::setScaleY(float scaleY) {
    if (_scaleY == scaleY) return;
    _scaleY = scaleY;
    markTransformDirty();
}

float Node::getScaleY() const { return _scaleY; }

void Node::setScaleZ(float scaleZ) {
    if (_scaleZ == scaleZ) return;
    _scaleZ = scaleZ;
    markTransformDirty();
}

float Node::getScaleZ() const { return _scaleZ; }

void Node::setScale(float scale) {
    if (_scaleX == scale && _scaleY == scale && _scaleZ == scale) return;
    _scaleX = _scaleY = _scaleZ = scale;
    markTransformDirty();
}

float Node::getScale() const { return _scaleX; }

void Node::setScaleXY(float scaleX, float scaleY) {
    if (_scaleX == scaleX && _scaleY == scaleY) return;
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setSkewX(float skewX) {
    if (_skewX == skewX) return;
    _skewX = skewX;
    markTransformDirty();
}

float Node::getSkewX() const { return _skewX; }

void Node::setSkewY(float skewY) {
    if (_skewY == skewY) return;
    _skewY = skewY;
    markTransformDirty();
}

float Node::getSkewY() const { return _skewY; }

// --- Position ---

void Node::setPosition(const Vec2& position) { setPositionXY(position.x, position.y); }

// Stores only the fraction; the real position is worked out in prepareVisitTransform from the
// parent's content size, and until that visit getPosition returns the old value. With a 400 by 300
// parent, (0.5, 0.25) becomes (200, 75).
void Node::setFractionalPosition(const Vec2& fraction) {
    if (fuzzyEqual(fraction, _fractionalPosition)) return;
    _fractionalPosition = fraction;
    _usingFractionalPosition = true;
    _fractionalPositionDirty = true;
    markTransformDirty();
}

void Node::setFractionalPositionAlias(const Vec2& fraction) { setFractionalPosition(fraction); }

const Vec2& Node::getPosition() const { return _position; }

const Vec2& Node::getFractionalPosition() const { return _fractionalPosition; }

const Vec2& Node::getFractionalPositionAlias() const { return getFractionalPosition(); }

void Node::getPositionXY(float* x, float* y) const {
    *x = _position.x;
    *y = _position.y;
}

void Node::setPositionX(float x) { setPositionXY(x, _position.y); }

float Node::getPositionX() const { return _position.x; }

void Node::setPositionY(float y) { setPositionXY(_position.x, y); }

float Node::getPositionY() const { return _position.y; }

void Node::setPosition3D(const Vec3& position) {
    setPositionZ(position.z);
    setPositionXY(position.x, position.y);
}

Vec3 Node::getPosition3D() const { return Vec3(_position.x, _position.y, _positionZ); }

void Node::setPositionZ(float z) {
    if (_positionZ == z) return;
    _positionZ = z;
    markTransformDirty();
}

void Node::setPositionZAlias(float z) { setPositionZ(z); }

float Node::getPositionZ() const { return _positionZ; }

float Node::getPositionZAlias() const { return getPositionZ(); }

// --- Anchor, size, visibility ---

void Node::setAnchorPoint(const Vec2& anchorPoint) {
    if (fuzzyEqual(anchorPoint, _anchorPoint)) return;
    _anchorPoint = anchorPoint;
    // The anchor in the node's own units is cached because the transform and the AR conversions
    // read it; setContentSize refreshes it too. A 200 by 100 node with anchor (0.5, 0.5) gets
    // (100, 50).
    _anchorPointInPoints.set(_contentSize.width * anchorPoint.x, _contentSize.height * anchorPoint.y);
    markTransformDirty();
}

const Vec2& Node::getAnchorPoint() const { return _anchorPoint; }

const Vec2& Node::getAnchorPointInPoints() const { return _anchorPointInPoints; }

void Node::setContentSize(const Size& contentSize) {
    if (fuzzyEqual(contentSize.width, _contentSize.width) && fuzzyEqual(contentSize.height, _contentSize.height)) {
        return;
    }
    _contentSize = contentSize;
    _anchorPointInPoints.set(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    // The next visit turns this into FLAGS_CONTENT_SIZE_DIRTY and passes it down, so that children
    // with a fractional position work theirs out again.
    _contentSizeDirty = true;
    markTransformDirty();
}

const Size& Node::getContentSize() const { return _contentSize; }

void Node::setVisible(bool visible) {
    if (_visible == visible) return;
    _visible = visible;
    // Transforms are not kept up to date while the node is hidden.
    if (visible) markTransformDirty();
}

bool Node::isVisible() const { return _visible; }

// With origin positioning on, the position places the node's unturned, unscaled lower left corner
// instead of its anchor, because getNodeToParentTransform adds the anchor offset to it. A node at
// (10, 20) with an anchor offset of (100, 50) then turns about (110, 70).
void Node::setOriginPositioning(bool originPositioning) {
    if (_originPositioning == originPositioning) return;
    _originPositioning = originPositioning;
    markTransformDirty();
}

void Node::setOriginPositioningAlias(bool originPositioning) { setOriginPositioning(originPositioning); }

bool Node::isOriginPositioning() const { return _originPositioning; }

// --- Rotation ---


float Node::getRotation() const { return _zRotationX; }

void Node::setRotation3D(const Vec3& rotation) {
    if (_rotationX == rotation.x && _rotationY == rotation.y && _zRotationX == rotation.z) return;
    markTransformDirty();
    _rotationX = rotation.x;
    _rotationY = rotation.y;
    _zRotationX = _zRotationY = rotation.z;
    _rotationQuatDirty = true;
}

Vec3 Node::getRotation3D() const { return Vec3(_rotationX, _rotationY, _zRotationX); }

// Here the quaternion leads and the angles follow. Its flag is cleared so that it is not replaced
// by one rebuilt from the angles, and both z angles are overwritten, which ends an earlier
// rotation-skew. The quaternion is stored as given and must be of unit length for the angle
// formulas to hold.
void Node::setRotationQuat(const Quaternion& quat) {
    _rotationQuat = quat;
    _rotationQuatDirty = false;
    updateRotation3D();
    markTransformDirty();
}

Quaternion Node::getRotationQuat() const {
    if (_rotationQuatDirty) updateRotationQuat();
    return _rotationQuat;
}

// Changes only one of the two z angles. As long as they differ the node is in rotation-skew: the
// quaternion leaves z out and computeGeneralNodeToParent leans the axes. Setting both to the same
// value brings back a plain turn.
void Node::setZRotationX(float rotationX) {
    if (_zRotationX == rotationX) return;
    _zRotationX = rotationX;
    markTransformDirty();
    _rotationQuatDirty = true;
}

void Node::setZRotationXAlias(float rotationX) { setZRotationX(rotationX); }

float Node::getZRotationX() const { return _zRotationX; }

float Node::getZRotationXAlias() const { return getZRotationX(); }

void Node::setZRotationY(float rotationY) {
    if (_zRotationY == rotationY) return;
    _zRotationY = rotationY;
    markTransformDirty();
    _rotationQuatDirty = true;
}

void Node::setZRotationYAlias(float rotationY) { setZRotationY(rotationY); }

float Node::getZRotationY() const { return _zRotationY; }

float Node::getZRotationYAlias() const { return getZRotationY(); }

void Node::updateRotationQuat() const {
    _rotationQuatDirty = false;
    // A rotation-skew (different z components) is applied to the matrix
    // directly, so the quaternion then carries no z rotation.
    if (_rotationX == 0.0f && _rotationY == 0.0f) {
        // Only about z, as 2D nodes turn every frame: the general product
        // below with cos 0 = 1 and sin 0 = 0, without its four extra sines
        // and cosines.
        const float halfZ = _zRotationX == _zRotationY ? -_zRotationX * kDegreesToRadians / 2.0f : 0.0f;
        // The angle is negated because a positive z rotation turns clockwise while the quaternion
        // counts anticlockwise. With 90 degrees halfZ is -45 degrees, giving z = -0.7071 and w =
        // 0.7071.
        _rotationQuat.x = 0.0f;
        _rotationQuat.y = 0.0f;
        _rotationQuat.z = std::sin(halfZ);
        _rotationQuat.w = std::cos(halfZ);
        return;
    }
    float halfX = _rotationX * kDegreesToRadians / 2.0f;
    float halfY = _rotationY * kDegreesToRadians / 2.0f;
    float halfZ = _zRotationX == _zRotationY ? -_zRotationX * kDegreesToRadians / 2.0f : 0.0f;
    float cx = std::cos(halfX), sx = std::sin(halfX);
    float cy = std::cos(halfY), sy = std::sin(halfY);
    float cz = std::cos(halfZ), sz = std::sin(halfZ);
    // The product of the three half-angle turns, applied about x first, then y, then z.
    // updateRotation3D reads the angles back for this same order, so the two must be changed
    // together.
    _rotationQuat.x = sx * cy * cz - cx * sy * sz;
    _rotationQuat.y = cx * sy * cz + sx * cy * sz;
    _rotationQuat.z = cx * cy * sz - sx * sy * cz;
    _rotationQuat.w = cx * cy * cz + sx * sy * sz;
}

void Node::updateRotation3D() {
    const float x = _rotationQuat.x, y = _rotationQuat.y, z = _rotationQuat.z, w = _rotationQuat.w;
    _rotationX = std::atan2(2.0f * (w * x + y * z), 1.0f - 2.0f * (x * x + y * y)) * kRadiansToDegrees;
    // Rounding can push the sine slightly past 1, for which asin would return NaN; the clamp then
    // gives 90 degrees.
    float sinY = std::min(1.0f, std::max(-1.0f, 2.0f * (w * y - z * x)));
    _rotationY = std::asin(sinY) * kRadiansToDegrees;
    // Negated as in updateRotationQuat: z = -0.7071 and w = 0.7071 give -atan2(-1, 0), which is 90
    // degrees again.
    _zRotationX = _zRotationY = -std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (y * y + z * z)) * kRadiansToDegrees;
}

// --- Children ---

void Node::addChild(Node* child) { addChildWithZOrder(child, child ? child->getLocalZOrder() : 0); }

void Node::addChildWithZOrder(Node* child, int localZOrder) {
    addChildWithName(child, localZOrder, child ? child->getName() : std::string());
}

void Node::addChildWithTag(Node* child, int localZOrder, int tag) { insertChild(child, localZOrder, nullptr, &tag); }

void Node::addChildWithName(Node* child, int localZOrder, const std::string& name) {
    insertChild(child, localZOrder, &name, nullptr);
}

// The addChild variants all end here. Exactly one of name and tag is expected, since without a tag
// the name is read unchecked; the child keeps its own value for the one not given. A refusal is
// only logged, and nothing has been changed by then.
void Node::insertChild(Node* child, int z, const std::string* name, const int* tag) {
    if (!child) {
        log("Node::addChild error: child is nullptr");
        return;
    }
    // A second parent would leave the first one pointing at a child it no
    // longer owns; adopting an ancestor would make the tree a loop.
    if (child->_parent) {
        log("Node::addChild error: child already has a parent");
        return;
    }
    for (const Node* node = this; node; node = node->_parent) {
        if (node == child) {
            log("Node::addChild error: child is this node or one of its ancestors");
            return;
        }
    }

    if (_children.empty()) _children.reserve(4);
    // The model-view's identity is worked out only for a node with children, so a first child
    // needs a fresh pass through prepareVisitTransform even though nothing has moved.
    _transformUpdated = true;
    _reorderChildDirty = true;
    _children.pushBack(child);
    // Set directly, because the child has no parent yet and the re-sort is already arranged.
    child->setLocalZOrderValue(z);
    if (tag) {
        child->setTag(*tag);
    } else {
        child->setName(*name);
    }
    child->setParent(this);
    child->assignInsertionOrder();

    // A child joining a running node catches up on the steps its siblings have had; one joining a
    // stopped node waits for the node's own onEnter.
    if (_running) {
        child->onEnter();
        if (_transitionFinished) child->onEnterTransitionDidFinish();
    }
    if (_cascadeColorEnabled) updateCascadeColor();
    if (_cascadeOpacityEnabled) updateCascadeOpacity();
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : _children) {
        if (child && child->_tag == tag) return child;
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    // The stored hash rejects a differing name without a string comparison; the name is still
    // compared, since two names can share a hash. The first match in list order wins, and that
    // order can change when the children are sorted.
    size_t hash = std::hash<std::string>()(name);
    for (Node* child : _children) {
        if (child->_hashOfName == hash && child->_name == name) return child;
    }
    return nullptr;
}

// The parts of a path such as "a/b" are regular expressions. A leading "//" searches the whole
// subtree, and a trailing "/.." starts from the parent instead of this node, so "a/.." reports the
// parent's children named a, this node among them if it fits. The callback returns true to stop.
// Bad patterns are only logged.
void Node::findChildrenByPath(const std::string& path, const std::function<bool(Node*)>& callback) const {
    if (!callback) return;
    const size_t length = path.length();
    size_t begin = 0;
    size_t end = length;
    bool recursive = false;
    // The length test leaves a bare "//" as an ordinary path of three empty parts.
    if (length > 2 && path.compare(0, 2, "//") == 0) {
        recursive = true;
        begin = 2;
    }
    bool fromParent = false;
    if (length > 3 && path.compare(length - 3, 3, "/..") == 0) {
        fromParent = true;
        // In "//.." the two markers share a slash: begin is 2 while length - 3 is 1. Without
        // std::max the substring length would wrap around and take in the rest of the path; with
        // it the part is empty.
        end = std::max(begin, length - 3);
    }
    const Node* start = this;
    if (fromParent) {
        if (!_parent) return;
        start = _parent;
    }

    // Every part is compiled before the search so that a bad one finds
    // nothing instead of stopping halfway, and no part is compiled twice.
    std::vector<std::regex> parts;
    try {
        parts = compilePathParts(path.substr(begin, end - begin));
    } catch (const std::regex_error& error) {
        log("Node::findChildrenByPath error: bad path pattern \"%s\": %s", path.c_str(), error.what());
        return;
    }
    try {
        if (recursive) {
            findChildrenRecursive(start, parts, 0, callback);
        } else {
            matchChildrenByName(start, parts, 0, callback);
        }
    } catch (const std::regex_error& error) {
        // Matching can fail too (a pattern too complex for the matcher).
        log("Node::findChildrenByPath error: cannot match path pattern \"%s\": %s", path.c_str(), error.what());
    }
}

void Node::enumerateChildren(const std::string& path, const std::function<bool(Node*)>& callback) const {
    findChildrenByPath(path, callback);
}

Vector<Node*>& Node::getChildren() { return _children; }

const Vector<Node*>& Node::getChildrenConst() const { return _children; }

size_t Node::getChildrenCount() const { return _children.size(); }

void Node::setParent(Node* parent) {
    _parent = parent;
    markTransformDirty();
}

Node* Node::getParent() { return _parent; }

const Node* Node::getParentConst() const { return _parent; }

void Node::removeFromParent() { removeFromParentAndCleanup(true); }

// The parent may hold the last reference, so the node may be gone when this returns; a caller that
// still needs it must hold its own.
void Node::removeFromParentAndCleanup(bool cleanup) {
    if (_parent) _parent->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (_children.empty()) return;
    std::ptrdiff_t index = _children.getIndex(child);
    if (index >= 0) detachChild(child, static_cast<size_t>(index), cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) removeChild(child, cleanup);
}

void Node::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    if (_children.empty()) return;
    // The callbacks may remove children or add new ones: walk a copy that
    // keeps every child alive, and afterwards take out only the children
    // this call removed. Children added by a callback stay.
    const Vector<Node*> removed(_children);
    for (Node* child : removed) {
        if (child->_parent != this) continue;  // removed by an earlier callback
        if (_running) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        // With cleanup off, the child's actions and timers survive, paused by onExit if the node
        // was running, and resume when the child enters again under another parent.
        if (cleanup) child->cleanup();
        // The null parent marks the child as removed by this call for the erasing loop below.
        child->setParent(nullptr);
    }
    // The same storage means the list has not been changed since the copy, so it can be emptied at
    // once. Otherwise the children are looked up one by one, and one that a callback has given a
    // parent again is left in place.
    if (_children.data() == removed.data()) {
        _children.clear();
        return;
    }
    for (Node* child : removed) {
        std::ptrdiff_t index = _children.getIndex(child);
        if (index >= 0 && child->_parent == nullptr) _children.erase(static_cast<size_t>(index));
    }
}

void Node::detachChild(Node* child, size_t index, bool cleanup) {
    // A callback below may remove the child from this node itself (and so
    // release it) or reorder the children; keep it alive and find it again.
    child->retain();
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) child->cleanup();
    // The old index serves while it still points at the child. Otherwise the child is searched for
    // again; if it has left, index becomes the list's size, which skips the detaching below.
    if (index >= _children.size() || _children.at(index) != child) {
        std::ptrdiff_t found = _children.getIndex(child);
        index = found >= 0 ? static_cast<size_t>(found) : _children.size();
    }
    if (index < _children.size()) {
        child->setParent(nullptr);
        _children.erase(index);
    }
    child->release();
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (!child) {
        log("Node::reorderChild error: child is nullptr");
        return;
    }
    // The list is not sorted here, so several reorders before the next visit cost a single sort.
    _reorderChildDirty = true;
    child->assignInsertionOrder();
    child->setLocalZOrderValue(localZOrder);
}

void Node::sortAllChildren() {
    if (!_reorderChildDirty) return;
    // Sorting brings the children with a negative z-order to the front, which visit relies on to
    // draw them before the node itself.
    sortNodesByOrderKey(_children.begin(), _children.end());
    _reorderChildDirty = false;
    if (_eventDispatcher) _eventDispatcher->markNodeDirty(this);
}

Scene* Node::getScene() const {
    // The node itself is never considered: without a parent the answer is nullptr, as it is when
    // the topmost ancestor is not a Scene.
    if (!_parent) return nullptr;
    const Node* root = _parent;
    while (root->_parent) root = root->_parent;
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

// --- Identity and user values ---

int Node::getTag() const { return _tag; }

void Node::setTag(int tag) { _tag = tag; }

const std::string& Node::getName() const { return _name; }

void Node::setName(const std::string& name) {
    _name = name;
    _hashOfName = std::hash<std::string>()(name);
}

void* Node::getUserData() { return _userData; }

const void* Node::getUserDataConst() const { return _userData; }

void Node::setUserData(void* userData) { _userData = userData; }

Ref* Node::getUserObject() { return _userObject; }

const Ref* Node::getUserObjectConst() const { return _userObject; }

void Node::setUserObject(Ref* userObject) {
    setRetained(_userObject, userObject);
}

// --- Program state ---

void Node::setGLProgramState(GLProgramState* state) {
    if (state == _glProgramState) return;
    if (_glProgramState) _glProgramState->release();
    _glProgramState = state;
    if (_glProgramState) {
        _glProgramState->retain();
        _glProgramState->setNodeBinding(this);
    }
}

void Node::setGLProgram(GLProgram* program) {
    if (_glProgramState && _glProgramState->getGLProgram() == program) return;
    if (_glProgramState) _glProgramState->release();
    _glProgramState = GLProgramState::forProgram(program);
    if (_glProgramState) {
        _glProgramState->retain();
        _glProgramState->setNodeBinding(this);
    }
}

GLProgram* Node::getGLProgram() const { return _glProgramState ? _glProgramState->getGLProgram() : nullptr; }

// --- Life cycle ---

bool Node::isRunning() const { return _running; }

// True when a script of the offer-first kind has handled the event; the life-cycle methods then
// return at once and skip their own work, flags and children included. sendScriptNodeEventAfter
// serves the other kind, which is only notified and cannot stop anything.
bool Node::sendScriptNodeEventFirst(int code) {
    return _scriptType == kScriptTypeOfferFirst && ScriptEngineHook::sendNodeEventFirst(this, code);
}

void Node::sendScriptNodeEventAfter(int code) {
    if (_scriptType == kScriptTypeNotify) ScriptEngineHook::sendNodeEventAfter(this, code);
}

void Node::onEnter() {
    if (sendScriptNodeEventFirst(kScriptNodeEnter)) return;
    if (_onEnterCallback) _onEnterCallback();
    if (_componentContainer && !_componentContainer->isEmpty()) _componentContainer->onEnter();
    _transitionFinished = false;
    if (!_children.empty()) {
        const Vector<Node*> entering(_children);
        for (Node* child : entering) {
            if (child->_parent == this) child->onEnter();
        }
        // A child added by one of those calls joined while this node was not
        // yet running, so nothing has entered it.
        if (_children.data() != entering.data()) {
            forEachChildSafely(this, _children, [](Node* child) {
                if (!child->isRunning()) child->onEnter();
            });
        }
    }
    // Actions and timers added before the node ran were registered as paused; this starts them,
    // after the children have entered.
    resume();
    // Set after the children, so that a child's onEnter still sees its parent
    // as not running.
    _running = true;
    sendScriptNodeEventAfter(kScriptNodeEnter);
}

void Node::onEnterTransitionDidFinish() {
    if (sendScriptNodeEventFirst(kScriptNodeEnterTransitionDidFinish)) return;
    if (_onEnterTransitionDidFinishCallback) _onEnterTransitionDidFinishCallback();
    // Set before the children are called, so that a child added by one of their callbacks gets its
    // own onEnterTransitionDidFinish from insertChild.
    _transitionFinished = true;
    forEachChildSafely(this, _children, [](Node* child) { child->onEnterTransitionDidFinish(); });
    sendScriptNodeEventAfter(kScriptNodeEnterTransitionDidFinish);
}

void Node::onExitTransitionDidStart() {
    if (sendScriptNodeEventFirst(kScriptNodeExitTransitionDidStart)) return;
    if (_onExitTransitionDidStartCallback) _onExitTransitionDidStartCallback();
    forEachChildSafely(this, _children, [](Node* child) { child->onExitTransitionDidStart(); });
    sendScriptNodeEventAfter(kScriptNodeExitTransitionDidStart);
}

void Node::onExit() {
    if (sendScriptNodeEventFirst(kScriptNodeExit)) return;
    if (_onExitCallback) _onExitCallback();
    if (_componentContainer && !_componentContainer->isEmpty()) _componentContainer->onExit();
    // The node is paused and marked as stopped before its children exit, so that insertChild does
    // not enter a child added by one of their callbacks.
    pause();
    _running = false;
    forEachChildSafely(this, _children, [](Node* child) { child->onExit(); });
    sendScriptNodeEventAfter(kScriptNodeExit);
}

void Node::cleanup() {
    sendScriptNodeEventAfter(kScriptNodeCleanup);
    if (sendScriptNodeEventFirst(kScriptNodeCleanup)) return;
    stopAllActions();
    unscheduleAllCallbacks();
    forEachChildSafely(this, _children, [](Node* child) { child->cleanup(); });
}

// --- Visit and draw ---

void Node::draw(Renderer*, const Mat4&, uint32_t) {}

void Node::drawWithDefaults() { draw(_director->getRenderer(), _modelViewTransform, FLAGS_TRANSFORM_DIRTY); }

// Draws the subtree in z-order: children below zero, the node, then the rest. The flags and
// model-view from prepareVisitTransform are handed down for each child to combine with its own. A
// hidden node returns first, leaving its whole subtree unvisited and its dirty state untouched.
void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    const uint32_t flags = prepareVisitTransform(parentTransform, parentFlags);

    // Pushed so that code reading the director's stack during the draw finds this node's
    // model-view. The pop at the end must match, so nothing may return in between.
    _director->pushMatrix(Director::MatrixStackType::MODELVIEW);
    _director->loadMatrix(Director::MatrixStackType::MODELVIEW, _modelViewTransform);

    const bool drawable = matchesVisitingCamera();
    if (!_children.empty()) {
        sortAllChildren();
        // Indexes, re-read each step: a visit that changes the children must
        // not leave this loop reading freed storage.
        size_t i = 0;
        for (; i < _children.size(); ++i) {
            Node* child = _children.at(i);
            // Stops at the first child with z-order zero or more, which works only because the
            // list is sorted; i stays there for the loop after the draw.
            if (child->_localZOrder >= 0) break;
            child->visit(renderer, _modelViewTransform, flags);
        }
        if (drawable) draw(renderer, _modelViewTransform, flags);
        for (; i < _children.size(); ++i) _children.at(i)->visit(renderer, _modelViewTransform, flags);
    } else if (drawable) {
        draw(renderer, _modelViewTransform, flags);
    }

    _director->popMatrix(Director::MatrixStackType::MODELVIEW);
}

void Node::visitWithDefaults() {
    // A copy: the visit pushes onto the stack the reference would point into.
    const Mat4 parentTransform = _director->getMatrix(Director::MatrixStackType::MODELVIEW);
    visit(_director->getRenderer(), parentTransform, FLAGS_TRANSFORM_DIRTY);
}

bool Node::matchesVisitingCamera() const {
    const Camera* camera = Camera::currentVisitingCamera();
    // A mask of 5 (binary 101) shares a bit with a camera flag of 1 or 4 but not 2. While no
    // camera is visiting, the node counts as drawable.
    return !camera || (_cameraMask & static_cast<unsigned short>(camera->getCameraFlag())) != 0;
}

uint32_t Node::prepareVisitTransform(const Mat4& parentTransform, uint32_t parentFlags, bool* drawable) {
    // Done before the flags are gathered, since the new position marks the transform as changed. A
    // node without a parent keeps its fraction pending until it has one.
    if (_usingFractionalPosition && ((parentFlags & FLAGS_CONTENT_SIZE_DIRTY) || _fractionalPositionDirty) &&
        _parent) {
        const Size& parentSize = _parent->getContentSize();
        _position.set(_fractionalPosition.x * parentSize.width, _fractionalPosition.y * parentSize.height);
        markTransformDirty();
        _fractionalPositionDirty = false;
    }
    // A node this camera does not draw keeps its dirty state for a camera
    // that does.
    const bool matches = matchesVisitingCamera();
    if (drawable) *drawable = matches;
    if (!matches) return parentFlags;

    uint32_t flags = parentFlags;
    // The node's own changes are added to the parent's, so a move at one level makes the
    // descendants rebuild their model-views too.
    if (_transformUpdated) flags |= FLAGS_TRANSFORM_DIRTY;
    if (_contentSizeDirty) flags |= FLAGS_CONTENT_SIZE_DIRTY;
    // Straight into the member: the product is taken once per moved node
    // and frame, and a returned copy would double its cost.
    if (flags & FLAGS_DIRTY_MASK) {
        const Mat4& nodeToParent = getNodeToParentTransform();
        // Most 2D scenes leave their scene and layers where they are, so a
        // sprite's model-view is often its own transform. A parent visiting
        // its children hands its own model-view, whose flag tells; a matrix
        // from elsewhere (a root's) is compared, and only by a node that has
        // children to tell.
        bool parentIdentity = false;
        // The address shows that the matrix is the parent's own member, so its stored answer
        // replaces a comparison of 16 floats.
        if (_parent && &parentTransform == &_parent->_modelViewTransform) {
            parentIdentity = _parent->_modelViewIdentity;
        } else if (!_children.empty()) {
            parentIdentity = parentTransform == Mat4::IDENTITY;
        }
        if (_nodeToParentPlanar) {
            if (parentIdentity) {
                _modelViewTransform = nodeToParent;
            } else {
                MatrixKernels::multiplyPlanar(parentTransform.m, nodeToParent.m, _modelViewTransform.m);
            }
        } else {
            Mat4::multiply(parentTransform, nodeToParent, &_modelViewTransform);
        }
        const float* m = nodeToParent.m;
        // A planar matrix already has its other entries at 0 and 1, so these eight decide. m[10]
        // is the z scale and m[12] to m[14] the translation. A node without children stores false,
        // as no child will ask.
        _modelViewIdentity = parentIdentity && !_children.empty() && _nodeToParentPlanar && m[0] == 1.0f &&
                             m[1] == 0.0f && m[4] == 0.0f && m[5] == 1.0f && m[10] == 1.0f && m[12] == 0.0f &&
                             m[13] == 0.0f && m[14] == 0.0f;
    }
    _transformUpdated = false;
    _contentSizeDirty = false;
    return flags;
}

Mat4 Node::combineWithParentTransform(const Mat4& parentTransform) {
    return parentTransform * getNodeToParentTransform();
}

void Node::updateTransform() {
    for (Node* child : _children) child->updateTransform();
}

// The content rectangle carried into the parent's space; for a turned node this is the upright box
// around the turned corners. A 100 by 50 node turned by 90 degrees gives 50 by 100. Children are
// not included.
Rect Node::getBoundingBox() const {
    Rect rect(0.0f, 0.0f, _contentSize.width, _contentSize.height);
    return RectApplyAffineTransform(rect, getNodeToParentAffineTransform());
}

Rect Node::boundingBox() const { return getBoundingBox(); }

// --- Scheduler, actions, events ---

void Node::setEventDispatcher(EventDispatcher* dispatcher) {
    if (dispatcher == _eventDispatcher) return;
    // Listeners of the old dispatcher are dropped, not moved, and must be registered again with
    // the new one. setActionManager and setScheduler treat actions and timers the same way.
    if (_eventDispatcher) _eventDispatcher->removeEventListenersForTarget(this);
    setRetained(_eventDispatcher, dispatcher);
}

EventDispatcher* Node::getEventDispatcher() const { return _eventDispatcher; }

void Node::setActionManager(ActionManager* actionManager) {
    if (actionManager == _actionManager) return;
    if (_actionManager) _actionManager->removeAllActionsFromTarget(this);
    setRetained(_actionManager, actionManager);
}

ActionManager* Node::getActionManager() { return _actionManager; }

const ActionManager* Node::getActionManagerConst() const { return _actionManager; }

Action* Node::runAction(Action* action) {
    // Added as paused while the node is not running; the resume in onEnter starts it.
    // scheduleUpdate, scheduleSelector and scheduleOnce do the same.
    if (_actionManager) _actionManager->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions() {
    if (_actionManager) _actionManager->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    if (_actionManager) _actionManager->removeAction(action);
}

void Node::stopActionByTag(int tag) {
    if (_actionManager) _actionManager->removeActionByTag(tag, this);
}

Action* Node::getActionByTag(int tag) { return _actionManager ? _actionManager->getActionByTag(tag, this) : nullptr; }

long Node::getNumberOfRunningActions() const {
    return _actionManager ? _actionManager->getNumberOfRunningActionsInTarget(this) : 0;
}

void Node::setScheduler(Scheduler* scheduler) {
    if (scheduler == _scheduler) return;
    if (_scheduler) _scheduler->unscheduleAllForTarget(this);
    setRetained(_scheduler, scheduler);
}

Scheduler* Node::getScheduler() { return _scheduler; }

const Scheduler* Node::getSchedulerConst() const { return _scheduler; }

void Node::scheduleUpdate() {
    if (_scheduler) _scheduler->scheduleUpdate(this, 0, !_running);
}

void Node::unscheduleUpdate() {
    if (_scheduler) _scheduler->unscheduleUpdate(this);
    if (_updateScriptHandler) {
        if (ScriptEngine* engine = ScriptEngineHook::getInstalledEngine()) engine->removeUpdateHandler(_updateScriptHandler);
        _updateScriptHandler = 0;
    }
}

void Node::scheduleSelector(ScheduleSelector selector, float interval) {
    if (_scheduler) _scheduler->scheduleSelector(selector, this, interval, Scheduler::kRepeatForever, 0.0f, !_running);
}

void Node::unscheduleSelector(ScheduleSelector selector) {
    if (selector && _scheduler) _scheduler->unscheduleSelector(selector, this);
}

void Node::scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key) {
    if (_scheduler) _scheduler->scheduleCallback(callback, this, 0.0f, 0, delay, !_running, key);
}

void Node::unscheduleAllCallbacks() {
    if (_scheduler) _scheduler->unscheduleAllForTarget(this);
}

// Reaches this node only. Children are paused and resumed by their own onExit and onEnter, so
// calling pause on a running node leaves its children going.
void Node::resume() {
    if (_scheduler) _scheduler->resumeTarget(this);
    if (_actionManager) _actionManager->resumeTarget(this);
    if (_eventDispatcher) _eventDispatcher->resumeListenersForNode(this);
}

void Node::pause() {
    if (_scheduler) _scheduler->pauseTarget(this);
    if (_actionManager) _actionManager->pauseTarget(this);
    if (_eventDispatcher) _eventDispatcher->pauseListenersForNode(this);
}

void Node::update(float dt) {
    if (_updateScriptHandler) {
        if (ScriptEngine* engine = ScriptEngineHook::getInstalledEngine()) {
            ScriptUpdateEventData data{_updateScriptHandler, dt, nullptr};
            ScriptEvent event{kScriptUpdateEvent, &data};
            engine->sendEvent(&event);
        }
    }
    if (_componentContainer && !_componentContainer->isEmpty()) _componentContainer->updateComponents(dt);
}

// --- Transforms ---

// Rotation about other axes, rotation-skew or skew: apart from the planar
// case, which runs every frame for every moving 2D node.
void Node::computeGeneralNodeToParent(float x, float y) const {
    // The matrix is column-major: m[0] to m[2] is the x axis, m[4] to m[6] the y axis, m[8] to
    // m[10] the z axis and m[12] to m[14] the translation. A point passes through anchor offset,
    // skew, scale, rotation and translation in that order, so the code multiplies them in the
    // reverse order.
    Mat4& m = _nodeToParentTransform;
    if (_rotationQuatDirty) updateRotationQuat();
    _nodeToParentPlanar = false;
    Mat4 translation;
    Mat4::createTranslation(x, y, _positionZ, &translation);
    Mat4::createRotation(_rotationQuat, &m);
    if (_zRotationX != _zRotationY) {
        // Rotation-skew: the x and y axes lean by their own angles.
        const float radiansX = -_zRotationX * kDegreesToRadians;
        const float radiansY = -_zRotationY * kDegreesToRadians;
        const float cx = std::cos(radiansX), sx = std::sin(radiansX);
        const float cy = std::cos(radiansY), sy = std::sin(radiansY);
        // The old entries are copied because they are still needed after the first assignments
        // overwrite them. The x axis turns by the y angle and the y axis by the x angle: with
        // _zRotationX 0, _zRotationY 90 and no other rotation, the x axis goes to (0, -1) while
        // the y axis stays at (0, 1).
        const float m0 = m.m[0], m1 = m.m[1], m4 = m.m[4], m5 = m.m[5], m8 = m.m[8], m9 = m.m[9];
        m.m[0] = cy * m0 - sx * m1;
        m.m[4] = cy * m4 - sx * m5;
        m.m[8] = cy * m8 - sx * m9;
        m.m[1] = sy * m0 + cx * m1;
        m.m[5] = sy * m4 + cx * m5;
        m.m[9] = sy * m8 + cx * m9;
    }
    m = translation * m;

    if (_scaleX != 1.0f) {
        m.m[0] *= _scaleX;
        m.m[1] *= _scaleX;
        m.m[2] *= _scaleX;
    }
    if (_scaleY != 1.0f) {
        m.m[4] *= _scaleY;
        m.m[5] *= _scaleY;
        m.m[6] *= _scaleY;
    }
    if (_scaleZ != 1.0f) {
        m.m[8] *= _scaleZ;
        m.m[9] *= _scaleZ;
        m.m[10] *= _scaleZ;
    }

    if (_skewX != 0.0f || _skewY != 0.0f) {
        Mat4 skew;
        // The shear acts in the node's own space, before scale and rotation: with a skewX of 45
        // degrees m[4] is 1, and the point (0, 10) moves to (10, 10).
        skew.m[1] = std::tan(_skewY * kDegreesToRadians);
        skew.m[4] = std::tan(_skewX * kDegreesToRadians);
        m = m * skew;
    }

    const float ax = _anchorPointInPoints.x;
    const float ay = _anchorPointInPoints.y;
    // Brings the anchor point onto the position. Taking the offset through the axes equals
    // multiplying on the right by a translation of minus the anchor, so it must wait until scale
    // and skew have settled the axes.
    if (ax != 0.0f || ay != 0.0f) {
        m.m[12] += m.m[0] * -ax + m.m[4] * -ay;
        m.m[13] += m.m[1] * -ax + m.m[5] * -ay;
        m.m[14] += m.m[2] * -ax + m.m[6] * -ay;
    }
}

const Mat4& Node::getNodeToParentTransform() const {
    if (_transformDirty) {
        float x = _position.x;
        float y = _position.y;
        if (_originPositioning) {
            x += _anchorPointInPoints.x;
            y += _anchorPointInPoints.y;
        }
        Mat4& m = _nodeToParentTransform;
        // A turn about z only, unskewed (every 2D node): the quaternion's z
        // and w are all it needs, and they are worked out here when the
        // quaternion is not at hand (as updateRotationQuat would).
        bool planar = false;
        float qz = 0.0f, qw = 1.0f;
        if (_zRotationX == _zRotationY && _skewX == 0.0f && _skewY == 0.0f) {
            if (!_rotationQuatDirty) {
                // A current quaternion is judged by its own x and y, a dirty one by the angles it
                // would be built from.
                planar = _rotationQuat.x == 0.0f && _rotationQuat.y == 0.0f;
                qz = _rotationQuat.z;
                qw = _rotationQuat.w;
            } else if (_rotationX == 0.0f && _rotationY == 0.0f) {
                const float halfZ = -_zRotationX * kDegreesToRadians / 2.0f;
                qz = std::sin(halfZ);
                qw = std::cos(halfZ);
                planar = true;
            }
        }
        if (planar) {
            // The numbers of computeGeneralNodeToParent, with its rotation
            // matrix and its products written out for the terms that are
            // not zero.
            const float z2 = qz + qz;
            // Double-angle forms: with half angle h, 1 - 2 * sin(h)^2 is the cosine and 2 * cos(h)
            // * sin(h) the sine of the full turn, so neither function is called again. For 90
            // degrees qz = -0.7071 and qw = 0.7071 give c = 0 and s = -1.
            const float c = 1.0f - qz * z2;
            const float s = qw * z2;
            const float ax = _anchorPointInPoints.x;
            const float ay = _anchorPointInPoints.y;
            // The terms a planar matrix leaves at 0 and 1 are there already
            // when the last one was planar too.
            if (!_nodeToParentPlanar) m = Mat4::IDENTITY;
            m.m[0] = c * _scaleX;
            m.m[1] = s * _scaleX;
            m.m[4] = -s * _scaleY;
            m.m[5] = c * _scaleY;
            m.m[10] = _scaleZ;
            m.m[12] = x + (m.m[0] * -ax + m.m[4] * -ay);
            m.m[13] = y + (m.m[1] * -ax + m.m[5] * -ay);
            m.m[14] = _positionZ;
            _nodeToParentPlanar = true;
        } else {
            computeGeneralNodeToParent(x, y);
        }
    }

    if (_additionalTransform) {
        // [1] keeps the transform without the additional one, so that it can
        // be applied again (or restored) without recomputing.
        if (_transformDirty) _additionalTransform[1] = _nodeToParentTransform;
        // The additional transform stands on the right and so acts on a point before the node's
        // own.
        if (_transformUpdated) _nodeToParentTransform = _additionalTransform[1] * _additionalTransform[0];
        // The product may have any form, so neither the planar multiplication nor the planar
        // case's kept zeros may be relied on.
        _nodeToParentPlanar = false;
    }
    _transformDirty = false;
    _additionalTransformDirty = false;
    return _nodeToParentTransform;
}

AffineTransform Node::getNodeToParentAffineTransform() const {
    AffineTransform transform;
    toAffineTransform(getNodeToParentTransform(), &transform);
    return transform;
}

// Multiplies the parents on from the left, up to but not including the ancestor, so the result
// maps into the ancestor's space. With nullptr, or a node that is not above this one, the walk
// reaches the root and gives the world transform.
Mat4 Node::getNodeToAncestorTransform(Node* ancestor) const {
    Mat4 transform = getNodeToParentTransform();
    for (const Node* node = _parent; node && node != ancestor; node = node->_parent) {
        transform = node->getNodeToParentTransform() * transform;
    }
    return transform;
}

AffineTransform Node::getNodeToAncestorAffineTransform(Node* ancestor) const {
    AffineTransform transform = getNodeToParentAffineTransform();
    for (const Node* node = _parent; node && node != ancestor; node = node->_parent) {
        transform = AffineTransformConcat(transform, node->getNodeToParentAffineTransform());
    }
    return transform;
}

void Node::setNodeToParentTransform(const Mat4& transform) {
    // The matrix replaces what position, rotation, scale and skew would give, without changing
    // those fields. Clearing _transformDirty keeps it until the transform is next marked dirty,
    // when a rebuild from the fields discards it. An additional transform stays in force: slot [1]
    // takes the new base and the next read multiplies it.
    _nodeToParentTransform = transform;
    _nodeToParentPlanar = false;
    _transformDirty = false;
    _inverseDirty = true;
    _transformUpdated = true;
    if (_additionalTransform) _additionalTransform[1] = transform;
}

AffineTransform Node::getNodeToParentAffineTransformAlias() const { return getNodeToParentAffineTransform(); }

const Mat4& Node::getParentToNodeTransform() const {
    if (_inverseDirty) {
        _parentToNodeTransform = getNodeToParentTransform().getInverse();
        _inverseDirty = false;
    }
    return _parentToNodeTransform;
}

AffineTransform Node::getParentToNodeAffineTransform() const {
    return AffineTransformInvert(getNodeToParentAffineTransform());
}

AffineTransform Node::getParentToNodeAffineTransformAlias() const { return getParentToNodeAffineTransform(); }

Mat4 Node::getNodeToWorldTransform() const { return getNodeToAncestorTransform(nullptr); }

AffineTransform Node::getNodeToWorldAffineTransform() const { return getNodeToAncestorAffineTransform(nullptr); }

AffineTransform Node::getNodeToWorldAffineTransformAlias() const { return getNodeToWorldAffineTransform(); }

// Nothing is cached here: each call walks to the root and inverts, so code converting many points
// does better to keep the matrix.
Mat4 Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().getInverse(); }

AffineTransform Node::getWorldToNodeAffineTransform() const {
    return AffineTransformInvert(getNodeToWorldAffineTransform());
}

AffineTransform Node::getWorldToNodeAffineTransformAlias() const { return getWorldToNodeAffineTransform(); }

void Node::setAdditionalTransform(const Mat4* additionalTransform) {
    // Scenes give their cameras the eye transform again every frame; the
    // same matrix again changes nothing and must not make the camera (and
    // every culled node) count as moved.
    if (additionalTransform ? (_additionalTransform && _additionalTransform[0] == *additionalTransform)
                            : !_additionalTransform) {
        return;
    }
    if (additionalTransform) {
        if (!_additionalTransform) {
            _additionalTransform = new Mat4[2];
            // Slot [0] holds the additional transform and slot [1] the node's own without it. If
            // the own transform is dirty this copy is out of date, but getNodeToParentTransform
            // then refills the slot before using it.
            _additionalTransform[1] = _nodeToParentTransform;
        }
        _additionalTransform[0] = *additionalTransform;
    } else if (_additionalTransform) {
        _nodeToParentTransform = _additionalTransform[1];
        delete[] _additionalTransform;
        _additionalTransform = nullptr;
    }
    // The inverse depends on the combined matrix and so is marked too. _transformDirty stays as it
    // was, since the node's own part has not changed.
    _transformUpdated = _additionalTransformDirty = _inverseDirty = true;
}

void Node::setAdditionalTransformRef(const Mat4& additionalTransform) { setAdditionalTransform(&additionalTransform); }

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    Vec3 point;
    getNodeToWorldTransform().transformPoint(nodePoint.x, nodePoint.y, 0.0f, 1.0f, &point);
    return Vec2(point.x, point.y);
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    Vec3 point;
    getWorldToNodeTransform().transformPoint(worldPoint.x, worldPoint.y, 0.0f, 1.0f, &point);
    return Vec2(point.x, point.y);
}

// The point counts from the anchor instead of the node's origin, so (0, 0) with an anchor offset
// of (50, 50) is converted as (50, 50).
Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + _anchorPointInPoints);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - _anchorPointInPoints;
}

// Casts a ray through the screen point, takes it into the node's space and intersects it with the
// plane z = 0, where the rectangle lies; this also works for nodes turned in 3D. No camera or an
// empty rectangle gives false. hitPoint may be null; it is filled even when the hit lies outside
// the rectangle, but left alone on the earlier returns.
bool isScreenPointInRect(const Vec2& screenPoint, const Camera* camera, const Mat4& worldToNode, const Rect& rect,
                         Vec3* hitPoint) {
    if (!camera || rect.size.width <= 0.0f || rect.size.height <= 0.0f) return false;

    Vec3 nearPoint = camera->unprojectFromScreen(Vec3(screenPoint.x, screenPoint.y, -1.0f));
    Vec3 farPoint = camera->unprojectFromScreen(Vec3(screenPoint.x, screenPoint.y, 1.0f));
    worldToNode.transformPoint(&nearPoint);
    worldToNode.transformPoint(&farPoint);
    const Vec3 direction = farPoint - nearPoint;

    const Vec3 a(rect.origin.x, rect.origin.y, 0.0f);
    const Vec3 b = a + Vec3(rect.size.width, 0.0f, 0.0f);
    const Vec3 c = a + Vec3(0.0f, rect.size.height, 0.0f);
    Vec3 normal;
    Vec3::cross(b - a, c - a, &normal);
    const float normalDotDirection = normal.dot(direction);
    // The ray runs parallel to the node's plane.
    if (normalDotDirection == 0.0f) return false;

    // Solves for the point near + t * direction that lies in the plane through a. With the near
    // point at z = 10 and the far point at z = -10, t is 0.5, halfway along the ray.
    const float t = (normal.dot(a) - normal.dot(nearPoint)) / normalDotDirection;
    const Vec3 hit = nearPoint + direction * t;
    if (hitPoint) *hitPoint = hit;
    return rect.containsPoint(Vec2(hit.x, hit.y));
}

// --- Components ---

bool Node::addComponent(Component* component) {
    // Created on first use; for a node without components the pointer stays null, which the other
    // component methods check.
    if (!_componentContainer) _componentContainer = new ComponentContainer(this);
    // Scheduled even when the container refuses the component.
    scheduleUpdate();
    return _componentContainer->add(component);
}

bool Node::removeComponentByName(const std::string& name) {
    return _componentContainer ? _componentContainer->remove(name) : false;
}

bool Node::removeComponent(Component* component) {
    return _componentContainer ? _componentContainer->removeComponent(component) : false;
}

void Node::removeAllComponents() {
    if (_componentContainer) _componentContainer->removeAll();
}

Component* Node::getComponent(const std::string& name) const {
    return _componentContainer ? _componentContainer->get(name) : nullptr;
}

// --- Colour and opacity ---

uint8_t Node::getOpacity() const { return _realOpacity; }

uint8_t Node::getDisplayedOpacity() const { return _displayedOpacity; }

void Node::setOpacity(uint8_t opacity) {
    // The real opacity is the value asked for, the displayed one that value times the parent's
    // share. The displayed one is provisional here, because updateCascadeOpacity works it out
    // again.
    _displayedOpacity = _realOpacity = opacity;
    updateCascadeOpacity();
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    // The result is cut, not rounded: 128 under a parent at 128 gives 128 * 128 / 255 = 64.25,
    // stored as 64. A parent at 255 leaves the value unchanged.
    _displayedOpacity = static_cast<uint8_t>(_realOpacity * parentOpacity / 255.0);
    updateColor();
    // Each level passes on its own product, so opacities multiply down the tree. A node with the
    // cascade off still updates itself but passes nothing on.
    if (_cascadeOpacityEnabled) {
        for (Node* child : _children) child->updateDisplayedOpacity(_displayedOpacity);
    }
}

bool Node::isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }

void Node::setCascadeOpacityEnabled(bool enabled) {
    if (_cascadeOpacityEnabled == enabled) return;
    _cascadeOpacityEnabled = enabled;
    if (enabled) {
        updateCascadeOpacity();
    } else {
        disableCascadeOpacity();
    }
}

void Node::updateCascadeOpacity() {
    uint8_t parentOpacity = 255;
    if (_parent && _parent->isCascadeOpacityEnabled()) parentOpacity = _parent->getDisplayedOpacity();
    updateDisplayedOpacity(parentOpacity);
}

void Node::disableCascadeOpacity() {
    _displayedOpacity = _realOpacity;
    // Recomputing the children against 255 takes back the share this node handed down earlier.
    for (Node* child : _children) child->updateDisplayedOpacity(255);
}

const Color3B& Node::getColor() const { return _realColor; }

const Color3B& Node::getDisplayedColor() const { return _displayedColor; }

void Node::setColor(const Color3B& color) {
    _displayedColor = _realColor = color;
    updateCascadeColor();
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    // Each channel is cut like the opacity: 200 under a parent at 100 becomes 200 * 100 / 255 =
    // 78.4, stored as 78.
    _displayedColor.r = static_cast<uint8_t>(parentColor.r * _realColor.r / 255.0);
    _displayedColor.g = static_cast<uint8_t>(parentColor.g * _realColor.g / 255.0);
    _displayedColor.b = static_cast<uint8_t>(parentColor.b * _realColor.b / 255.0);
    updateColor();
    if (_cascadeColorEnabled) {
        for (Node* child : _children) child->updateDisplayedColor(_displayedColor);
    }
}

bool Node::isCascadeColorEnabled() const { return _cascadeColorEnabled; }

void Node::setCascadeColorEnabled(bool enabled) {
    if (_cascadeColorEnabled == enabled) return;
    _cascadeColorEnabled = enabled;
    if (enabled) {
        updateCascadeColor();
    } else {
        disableCascadeColor();
    }
}

void Node::updateCascadeColor() {
    Color3B parentColor = Color3B::WHITE;
    // The parent's displayed colour already holds the shares of the cascading ancestors above it,
    // so looking one level up is enough.
    if (_parent && _parent->isCascadeColorEnabled()) parentColor = _parent->getDisplayedColor();
    updateDisplayedColor(parentColor);
}

void Node::disableCascadeColor() {
    for (Node* child : _children) child->updateDisplayedColor(Color3B::WHITE);
}

// Called by updateDisplayedColor and updateDisplayedOpacity once the displayed values have
// changed; the plain node draws nothing, so there is nothing to carry them into.
void Node::updateColor() {}

void Node::setPremultipliedColorEnabled(bool) {}

bool Node::isPremultipliedColorEnabled() const { return false; }

void Node::setCameraMask(unsigned short mask, bool applyToChildren) {
    _cameraMask = mask;
    if (applyToChildren) {
        // The mask goes down the entire subtree, but only to the nodes in it now; a child added
        // later keeps its own.
        for (Node* child : _children) child->setCameraMask(mask, true);
    }
}

}  // namespace mosaic
