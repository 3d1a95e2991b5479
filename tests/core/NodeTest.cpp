// The node tree: draw order, life cycle, lookup by tag, name and path,
// refused insertions, and the bridges to the scheduler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/Node.h"
#include "core/Scheduler.h"
#include "nodes/Camera.h"
#include "nodes/Scene.h"

using namespace mosaic;

namespace {

using Log = std::vector<std::string>;

// A node that writes its draws, per-frame updates and life-cycle calls to a
// shared log, named by its name.
class RecordingNode : public Node {
public:
    // The constructor is private, so every instance comes from here. The new node's first
    // reference is handed to the current autorelease pool, so it lives at least until that pool is
    // cleared, and beyond that only while a parent or an explicit retain holds it.
    static RecordingNode* create(const std::string& name, Log* log, int z = 0) {
        RecordingNode* node = new RecordingNode(log);
        node->setName(name);
        node->setLocalZOrder(z);
        node->autorelease();
        return node;
    }

    // A draw is logged as the bare name, without a suffix, which is how expected strings tell it
    // from updates and life-cycle calls. The renderer is never touched, so these nodes can be
    // visited with a null one.
    void draw(Renderer*, const Mat4&, uint32_t flags) override {
        _log->push_back(getName());
        lastFlags = flags;
    }
    void update(float dt) override {
        _log->push_back(getName() + ".update");
        Node::update(dt);
    }
    // This and the life-cycle overrides below log before calling the base method, because the base
    // method passes the call on to the children and runs the callback. A parent's entry therefore
    // comes ahead of whatever its children or callback add, as in "R.enter a.enter". Logging
    // afterwards would reverse every expected string.
    void onEnter() override {
        _log->push_back(getName() + ".enter");
        Node::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        _log->push_back(getName() + ".enterDone");
        Node::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        _log->push_back(getName() + ".exitStart");
        Node::onExitTransitionDidStart();
    }
    void onExit() override {
        _log->push_back(getName() + ".exit");
        Node::onExit();
    }
    void cleanup() override {
        _log->push_back(getName() + ".cleanup");
        Node::cleanup();
    }

    uint32_t lastFlags = 0;

private:
    explicit RecordingNode(Log* log) : _log(log) {}
    // Not owned. The log has to outlive the node, which holds for the fixture's member because
    // TearDown clears the pool while the fixture still exists.
    Log* _log;
};

// Puts a space between entries but not before the first, so {"a", "b"} gives "a b" and an empty
// log gives "". That lets a whole call sequence be compared as a single string.
std::string joined(const Log& log) {
    std::string text;
    for (const std::string& entry : log) text += (text.empty() ? "" : " ") + entry;
    return text;
}

class NodeTreeTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The visiting camera is static state shared by all tests. Left set, it would filter the
        // draws of the next test, so it is reset before the pool lets go of the objects this test
        // made.
        Camera::setCurrentVisitingCamera(nullptr);
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }

    // Visits the node as a root: an identity parent transform and no inherited flags, so whatever
    // is drawn or marked stems from the tree itself.
    void visit(Node* root) { root->visit(nullptr, Mat4::IDENTITY, 0); }

    // Shared by all recording nodes of a test, so entries from different nodes keep their real
    // order. Tests clear it between steps to look at one step alone.
    Log log;
};

// --- Draw order ---

struct DrawOrderCase {
    const char* title;
    std::vector<std::pair<std::string, int>> children;  // name and z, in insertion order
    const char* expected;
};

// Children with negative z come first, then the parent, then the rest, and equal z keeps insertion
// order. The mixed row sorts to d(-3), b(-1), f(-1), P, c(0), a(2), e(2). The last row uses both
// ends of int, where comparing z values by subtraction would overflow and give a wrong order.
TEST_F(NodeTreeTest, VisitDrawsNegativeZBeforeParentAndTiesInOrderOfArrival) {
    const DrawOrderCase cases[] = {
        {"no children", {}, "P"},
        {"zero z after parent", {{"a", 0}}, "P a"},
        {"negative z before parent", {{"a", -1}}, "a P"},
        {"equal z keep insertion order", {{"a", 0}, {"b", 0}, {"c", 0}}, "P a b c"},
        {"mixed", {{"a", 2}, {"b", -1}, {"c", 0}, {"d", -3}, {"e", 2}, {"f", -1}}, "d b f P c a e"},
        {"large magnitudes", {{"a", 2147483647}, {"b", -2147483647 - 1}, {"c", 0}}, "b P c a"},
    };
    for (const DrawOrderCase& c : cases) {
        // The log belongs to the fixture, not to the case, so without this each row would also see
        // the draws of the rows before it.
        log.clear();
        RecordingNode* parent = RecordingNode::create("P", &log);
        for (const auto& child : c.children) {
            parent->addChildWithZOrder(RecordingNode::create(child.first, &log), child.second);
        }
        visit(parent);
        EXPECT_EQ(c.expected, joined(log)) << c.title;
    }
}

// Z order is compared between siblings only. a1 has z -5, lower than b's -1, yet it draws after b
// and R because it merely precedes its own parent a, whose whole subtree occupies a's place behind
// R.
TEST_F(NodeTreeTest, NestedChildrenDrawWithinTheirParentsSlot) {
    RecordingNode* root = RecordingNode::create("R", &log);
    RecordingNode* a = RecordingNode::create("a", &log);
    RecordingNode* b = RecordingNode::create("b", &log);
    root->addChildWithZOrder(a, 1);
    root->addChildWithZOrder(b, -1);
    a->addChildWithZOrder(RecordingNode::create("a1", &log), -5);
    a->addChildWithZOrder(RecordingNode::create("a2", &log), 5);
    b->addChildWithZOrder(RecordingNode::create("b1", &log), 0);
    visit(root);
    EXPECT_EQ("b b1 R a1 a a2", joined(log));
}

TEST_F(NodeTreeTest, ReorderChildMovesBehindEqualZButSettingTheSameZDoesNot) {
    RecordingNode* parent = RecordingNode::create("P", &log);
    RecordingNode* a = RecordingNode::create("a", &log);
    RecordingNode* b = RecordingNode::create("b", &log);
    RecordingNode* c = RecordingNode::create("c", &log);
    parent->addChild(a);
    parent->addChild(b);
    parent->addChild(c);

    // The z value is already 0, so this must not count as a new arrival: a stays in front of b and
    // c.
    a->setLocalZOrder(0);
    visit(parent);
    EXPECT_EQ("P a b c", joined(log));

    log.clear();
    // Unlike the setter, reorderChild treats the child as newly arrived even when z is unchanged,
    // so a moves behind its equals and the order becomes b, c, a. The next step builds on this: c
    // leaves for -1, and b and a keep their order.
    parent->reorderChild(a, 0);
    visit(parent);
    EXPECT_EQ("P b c a", joined(log));

    log.clear();
    c->setLocalZOrder(-1);
    visit(parent);
    EXPECT_EQ("c P b a", joined(log));
}

// h1 is itself visible. It is missing from the log because the visit stops at its hidden parent
// and never reaches it.
TEST_F(NodeTreeTest, InvisibleNodeHidesItsSubtree) {
    RecordingNode* parent = RecordingNode::create("P", &log);
    RecordingNode* hidden = RecordingNode::create("h", &log);
    parent->addChild(hidden);
    hidden->addChild(RecordingNode::create("h1", &log));
    hidden->setVisible(false);
    visit(parent);
    EXPECT_EQ("P", joined(log));
}

TEST_F(NodeTreeTest, VisitRestoresTheModelViewStack) {
    Director* director = Director::getInstance();
    // Taken as a copy, since the comparison after the visit needs the old value and not a view of
    // whatever is then on top of the stack.
    const Mat4 before = director->getMatrix(Director::MatrixStackType::MODELVIEW);
    RecordingNode* parent = RecordingNode::create("P", &log);
    parent->setPositionXY(5.0f, 6.0f);
    parent->addChild(RecordingNode::create("a", &log));
    parent->visitWithDefaults();
    EXPECT_EQ(before, director->getMatrix(Director::MatrixStackType::MODELVIEW));
    // Element 12 is the x translation. Finding 5 here shows that the node's own transform was
    // applied during the visit, so the unchanged stack is the result of undoing it and not of
    // doing nothing.
    EXPECT_FLOAT_EQ(5.0f, parent->getModelViewTransform().m[12]);
}

TEST_F(NodeTreeTest, CameraMaskDecidesWhatAVisitingCameraDraws) {
    Camera* camera = Camera::createDefault();
    camera->setCameraFlag(CameraFlag::USER1);
    RecordingNode* parent = RecordingNode::create("P", &log);
    RecordingNode* shown = RecordingNode::create("shown", &log);
    RecordingNode* other = RecordingNode::create("other", &log);
    parent->addChild(shown);
    parent->addChild(other);
    // The recursive call has to come first. It gives USER1 to the parent and both children, and
    // the next line then puts one child back to DEFAULT; in the opposite order that exception
    // would be overwritten.
    parent->setCameraMask(static_cast<unsigned short>(CameraFlag::USER1), true);
    other->setCameraMask(static_cast<unsigned short>(CameraFlag::DEFAULT), false);
    // Leaves a pending transform change on the node the camera will skip, so the test can see
    // whether a skipped node keeps it.
    other->setPositionXY(7.0f, 0.0f);

    Camera::setCurrentVisitingCamera(camera);
    visit(parent);
    EXPECT_EQ("P shown", joined(log));
    // Skipped by this camera, so its changed transform waits for the next one.
    EXPECT_TRUE(other->isTransformUpdated());

    log.clear();
    // With no visiting camera the masks filter nothing, so the node skipped before is drawn now,
    // its pending change is consumed, and its x offset of 7 reaches the model view matrix.
    Camera::setCurrentVisitingCamera(nullptr);
    visit(parent);
    EXPECT_EQ("P shown other", joined(log));
    EXPECT_FALSE(other->isTransformUpdated());
    EXPECT_FLOAT_EQ(7.0f, other->getModelViewTransform().m[12]);
}

// A new node has mask 1. Setting 2 without the recursive flag leaves the child at 1, while setting
// 4 with it overwrites the child's mask too.
TEST_F(NodeTreeTest, SetCameraMaskReachesChildrenOnlyWhenAsked) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    parent->setCameraMask(2, false);
    EXPECT_EQ(2, parent->getCameraMask());
    EXPECT_EQ(1, child->getCameraMask());
    parent->setCameraMask(4, true);
    EXPECT_EQ(4, child->getCameraMask());
}

// --- Life cycle ---

TEST_F(NodeTreeTest, EnterAndExitReachTheWholeTreeInOrder) {
    RecordingNode* root = RecordingNode::create("R", &log);
    RecordingNode* a = RecordingNode::create("a", &log);
    root->addChild(a);
    a->addChild(RecordingNode::create("a1", &log));
    root->addChild(RecordingNode::create("b", &log));

    // The two calls are separate passes over the tree. Each goes depth first with the parent ahead
    // of its children, so a1 comes before b, and every node has entered before the first one hears
    // that the transition is done.
    root->onEnter();
    root->onEnterTransitionDidFinish();
    EXPECT_EQ("R.enter a.enter a1.enter b.enter R.enterDone a.enterDone a1.enterDone b.enterDone", joined(log));
    EXPECT_TRUE(a->isRunning());

    log.clear();
    // Leaving takes three passes, again with parents logged first: R.exit precedes a.exit. Nothing
    // here removes nodes, so cleanup has to be called explicitly and travels down the tree on its
    // own.
    root->onExitTransitionDidStart();
    root->onExit();
    root->cleanup();
    EXPECT_EQ("R.exitStart a.exitStart a1.exitStart b.exitStart R.exit a.exit a1.exit b.exit "
              "R.cleanup a.cleanup a1.cleanup b.cleanup",
              joined(log));
    EXPECT_FALSE(a->isRunning());
}

TEST_F(NodeTreeTest, ChildEntersBeforeItsParentCountsAsRunning) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    // Starts as true so that the test also fails if the callback never runs. The child enters
    // while the parent's onEnter is still working, and the parent counts as running only once its
    // children have entered.
    bool parentRunningSeenByChild = true;
    child->setOnEnterCallback([&] { parentRunningSeenByChild = parent->isRunning(); });
    parent->onEnter();
    EXPECT_FALSE(parentRunningSeenByChild);
    EXPECT_TRUE(parent->isRunning());
}

// The first child gets only onEnter, because its parent has entered but has not yet been told that
// the transition finished. After that call a new child receives both at once, which brings it
// level with its parent.
TEST_F(NodeTreeTest, AddingToARunningParentEntersAtOnce) {
    RecordingNode* parent = RecordingNode::create("P", &log);
    parent->onEnter();
    log.clear();

    parent->addChild(RecordingNode::create("a", &log));
    EXPECT_EQ("a.enter", joined(log));

    log.clear();
    // This also reaches the child a and logs its entry, so the log is cleared again before the
    // second insertion.
    parent->onEnterTransitionDidFinish();
    log.clear();
    parent->addChild(RecordingNode::create("b", &log));
    EXPECT_EQ("b.enter b.enterDone", joined(log));
}

// The second argument decides about cleanup alone. Both children are told to exit because the
// parent runs, but only the one removed with true is also cleaned up, and always after its exit.
TEST_F(NodeTreeTest, RemovingFromARunningParentExitsThenCleansUp) {
    RecordingNode* parent = RecordingNode::create("P", &log);
    RecordingNode* a = RecordingNode::create("a", &log);
    RecordingNode* b = RecordingNode::create("b", &log);
    parent->addChild(a);
    parent->addChild(b);
    parent->onEnter();
    log.clear();

    parent->removeChild(a, true);
    EXPECT_EQ("a.exitStart a.exit a.cleanup", joined(log));
    log.clear();
    parent->removeChild(b, false);
    EXPECT_EQ("b.exitStart b.exit", joined(log));
    EXPECT_EQ(0u, parent->getChildrenCount());
}

TEST_F(NodeTreeTest, RemovingFromAStoppedParentOnlyCleansUp) {
    RecordingNode* parent = RecordingNode::create("P", &log);
    RecordingNode* a = RecordingNode::create("a", &log);
    parent->addChild(a);
    // The parent gives up its reference on removal. This extra one keeps the node valid for the
    // getParent check whatever else holds it, and the release at the end balances it.
    a->retain();
    a->removeFromParent();
    // The parent was never entered, so the child was not running either and gets no exit calls.
    // Cleanup still happens, as removeFromParent asks for it by default.
    EXPECT_EQ("a.cleanup", joined(log));
    EXPECT_EQ(nullptr, a->getParent());
    a->release();
}

TEST_F(NodeTreeTest, RemoveAllChildrenWhileACallbackRemovesASibling) {
    RecordingNode* parent = RecordingNode::create("P", &log);
    RecordingNode* a = RecordingNode::create("a", &log);
    RecordingNode* b = RecordingNode::create("b", &log);
    RecordingNode* c = RecordingNode::create("c", &log);
    parent->addChild(a);
    parent->addChild(b);
    parent->addChild(c);
    parent->onEnter();
    // Runs inside a's exit, so b is removed completely, cleanup included, before a itself is
    // cleaned up. That is why b's entries sit between "a.exit" and "a.cleanup". The outer removal
    // must then pass over b, not exit it a second time, and still go on to c.
    a->setOnExitCallback([&] { parent->removeChild(b, true); });
    log.clear();

    parent->removeAllChildren();
    EXPECT_EQ("a.exitStart a.exit b.exitStart b.exit b.cleanup a.cleanup c.exitStart c.exit c.cleanup", joined(log));
    EXPECT_EQ(0u, parent->getChildrenCount());
}

// The parent is still running when the callback adds the new child, so that child enters at once,
// between a's exit and a's cleanup. It was not among the children when the removal began, so it
// survives, stays running and keeps its parent link.
TEST_F(NodeTreeTest, RemoveAllChildrenKeepsAChildAddedByACallback) {
    RecordingNode* parent = RecordingNode::create("P", &log);
    RecordingNode* a = RecordingNode::create("a", &log);
    parent->addChild(a);
    parent->onEnter();
    RecordingNode* late = RecordingNode::create("late", &log);
    a->setOnExitCallback([&] { parent->addChild(late); });
    log.clear();

    parent->removeAllChildren();
    EXPECT_EQ("a.exitStart a.exit late.enter a.cleanup", joined(log));
    ASSERT_EQ(1u, parent->getChildrenCount());
    EXPECT_EQ(late, parent->getChildren().at(0));
    EXPECT_EQ(parent, late->getParent());
    EXPECT_EQ(nullptr, a->getParent());
}

TEST_F(NodeTreeTest, ChildrenAddedOrRemovedDuringEnterAreEnteredExactlyWhenPresent) {
    RecordingNode* parent = RecordingNode::create("P", &log);
    RecordingNode* a = RecordingNode::create("a", &log);
    RecordingNode* b = RecordingNode::create("b", &log);
    RecordingNode* c = RecordingNode::create("c", &log);
    parent->addChild(a);
    parent->addChild(b);
    RecordingNode* late = RecordingNode::create("late", &log);
    // The parent does not count as running while its children enter. So b, removed before its
    // turn, is only cleaned up and never entered or exited, and the late child is not entered by
    // addChild but by the pass that is under way. Entering it in both places would log it twice.
    a->setOnEnterCallback([&] {
        parent->removeChild(b, true);
        parent->addChild(late);
    });
    // Added after the callback is set but before the parent enters, so the order is a, b, c, and
    // the child added by the callback comes behind c.
    parent->addChild(c);

    parent->onEnter();
    EXPECT_EQ("P.enter a.enter b.cleanup c.enter late.enter", joined(log));
    EXPECT_TRUE(late->isRunning());
    EXPECT_FALSE(b->getParent());
}

TEST_F(NodeTreeTest, ACallbackRemovingItsOwnNodeDuringExit) {
    RecordingNode* parent = RecordingNode::create("P", &log);
    RecordingNode* a = RecordingNode::create("a", &log);
    RecordingNode* b = RecordingNode::create("b", &log);
    parent->addChild(a);
    parent->addChild(b);
    parent->onEnter();
    // The parent is no longer running when its children exit, so the removal
    // only cleans the node up.
    a->setOnExitCallback([&] { a->removeFromParent(); });
    log.clear();

    parent->onExit();
    // b still gets its exit although a left the child list in the middle of the pass. Walking the
    // live list by position would have skipped b once a was gone.
    EXPECT_EQ("P.exit a.exit a.cleanup b.exit", joined(log));
    EXPECT_EQ(1u, parent->getChildrenCount());
}

TEST_F(NodeTreeTest, DestroyedParentLeavesSurvivingChildrenWithoutParent) {
    Node* parent = Node::create();
    // Both nodes get a second reference so that their ends can be controlled. The parent loses
    // this one by release and the pooled one by the clear, which destroys it. The child goes from
    // three references, counting the parent's, down to the test's own.
    parent->retain();
    Node* child = Node::create();
    child->retain();
    parent->addChild(child);
    parent->release();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(nullptr, child->getParent());
    EXPECT_EQ(1u, child->getReferenceCount());
    child->release();
}

// --- Refused insertions ---

TEST_F(NodeTreeTest, AddingANodeThatHasAParentIsRefused) {
    Node* first = Node::create();
    Node* second = Node::create();
    Node* child = Node::create();
    first->addChild(child);

    // The refusal shows only as a message on standard output, so the output is captured around the
    // call. Google Test allows one capture at a time, so each capture has to be fetched before the
    // next begins.
    testing::internal::CaptureStdout();
    second->addChild(child);
    std::string output = testing::internal::GetCapturedStdout();

    EXPECT_NE(std::string::npos, output.find("Node::addChild"));
    // A refused insertion must change neither side: the child stays with its first parent, and the
    // second gains nothing. Moving a node therefore takes an explicit removal first.
    EXPECT_EQ(first, child->getParent());
    EXPECT_EQ(1u, first->getChildrenCount());
    EXPECT_EQ(0u, second->getChildrenCount());
}

// root has no parent, so in the first and last rows only a check of the ancestors can refuse it.
// Without that check the tree would contain a loop, and a visit would never end.
TEST_F(NodeTreeTest, AddingItselfOrAnAncestorIsRefused) {
    Node* root = Node::create();
    Node* middle = Node::create();
    Node* leaf = Node::create();
    root->addChild(middle);
    middle->addChild(leaf);

    struct Case {
        Node* parent;
        Node* child;
    } cases[] = {{leaf, root}, {leaf, leaf}, {middle, root}};
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        c.parent->addChild(c.child);
        std::string output = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, output.find("Node::addChild"));
    }
    EXPECT_EQ(nullptr, root->getParent());
    EXPECT_EQ(1u, root->getChildrenCount());
    EXPECT_EQ(1u, middle->getChildrenCount());
    EXPECT_EQ(0u, leaf->getChildrenCount());
}

TEST_F(NodeTreeTest, AddingNullIsRefused) {
    Node* parent = Node::create();
    testing::internal::CaptureStdout();
    parent->addChild(nullptr);
    // Both insertion methods share one capture, so the message check needs just one of them to
    // have logged, while the child count covers the two together.
    parent->addChildWithTag(nullptr, 1, 2);
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, output.find("Node::addChild"));
    EXPECT_EQ(0u, parent->getChildrenCount());
}

// --- Lookup ---

TEST_F(NodeTreeTest, TagAndNameLookupAndRemoval) {
    Node* parent = Node::create();
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    parent->addChildWithTag(a, 0, 7);
    parent->addChildWithName(b, 0, "bee");
    parent->addChildWithTag(c, 0, 7);

    // Two children carry tag 7, and the lookup answers the one inserted first. Removal by tag
    // likewise takes a single child, so after it the same lookup finds c.
    EXPECT_EQ(a, parent->getChildByTag(7));
    EXPECT_EQ(nullptr, parent->getChildByTag(8));
    EXPECT_EQ(b, parent->getChildByName("bee"));
    EXPECT_EQ(nullptr, parent->getChildByName("be"));

    parent->removeChildByTag(7, true);
    EXPECT_EQ(c, parent->getChildByTag(7));
    parent->removeChildByName("bee", true);
    // Removing by a name or tag that nobody has must leave the children alone. Only c remains
    // after the four removals.
    parent->removeChildByName("nobody", true);
    parent->removeChildByTag(99, true);
    EXPECT_EQ(1u, parent->getChildrenCount());
}

// The plain addChild takes name and z from the child, so values set beforehand survive. The z
// given to addChildWithZOrder replaces the child's own.
TEST_F(NodeTreeTest, AddChildKeepsTheChildsNameAndZOrder) {
    Node* parent = Node::create();
    Node* child = Node::create();
    child->setName("kept");
    child->setLocalZOrder(3);
    parent->addChild(child);
    EXPECT_EQ(child, parent->getChildByName("kept"));
    EXPECT_EQ(3, child->getLocalZOrder());
    Node* other = Node::create();
    parent->addChildWithZOrder(other, -2);
    EXPECT_EQ(-2, other->getLocalZOrder());
}

TEST_F(NodeTreeTest, GetSceneAnswersTheRootSceneOnly) {
    Scene* scene = Scene::create();
    Node* node = Node::create();
    Node* deep = Node::create();
    scene->addChild(node);
    node->addChild(deep);
    // A scene gives null for itself. Other nodes climb to their root and get it only if it is a
    // Scene, which is why the plain tree below gives null as well.
    EXPECT_EQ(nullptr, scene->getScene());
    EXPECT_EQ(scene, node->getScene());
    EXPECT_EQ(scene, deep->getScene());

    Node* plainRoot = Node::create();
    Node* inPlainTree = Node::create();
    plainRoot->addChild(inPlainTree);
    EXPECT_EQ(nullptr, inPlainTree->getScene());
}

TEST_F(NodeTreeTest, DescribeNamesTheTag) {
    Node* node = Node::create();
    node->setTag(12);
    EXPECT_EQ("<Node | Tag = 12", node->describe());
}

// --- Path search ---

class NodePathTest : public NodeTreeTest {
protected:
    // root: a (b (d), c, b), abc (e), abcd; x is a second root with child y.
    void SetUp() override {
        root = named("root");
        Node* a = named("a");
        Node* b = named("b");
        root->addChild(a);
        a->addChild(b);
        b->addChild(named("d"));
        a->addChild(named("c"));
        Node* secondB = named("b");
        secondB->setTag(2);
        a->addChild(secondB);
        Node* abc = named("abc");
        root->addChild(abc);
        abc->addChild(named("e"));
        root->addChild(named("abcd"));
    }

    Node* named(const std::string& name) {
        Node* node = Node::create();
        node->setName(name);
        return node;
    }

    // Collects matches in the order the search hands them out and writes the node with tag 2 as
    // "b#2". A callback stops the search by returning true, so stopAfter 1 ends at the first
    // match. The default of 100 exceeds the eight nodes below root and never stops it.
    std::string find(Node* from, const std::string& path, size_t stopAfter = 100) {
        std::vector<std::string> found;
        from->findChildrenByPath(path, [&](Node* node) {
            found.push_back(node->getName() + (node->getTag() == 2 ? "#2" : ""));
            return found.size() >= stopAfter;
        });
        return joined(found);
    }

    Node* root = nullptr;
};

// Each part between slashes is a regular expression that must match a whole name, so "abc" leaves
// out abcd while "a.*" takes a, abc and abcd. A leading "//" searches all depths: it hands out all
// children of a node, then goes into each in turn, so d, below a, comes before e, below abc.
TEST_F(NodePathTest, PatternsMatchWholeNamesAndDescend) {
    struct Case {
        const char* path;
        size_t stopAfter;
        const char* expected;
    } cases[] = {
        {"abc", 100, "abc"},
        {"a.*", 100, "a abc abcd"},
        {"a/b", 100, "b b#2"},
        {"a/b/d", 100, "d"},
        {"a/.*", 1, "b"},
        {"//.*", 100, "a abc abcd b c b#2 d e"},
        {"//.*", 3, "a abc abcd"},
        {"//d", 100, "d"},
        {"//b", 100, "b b#2"},
        {"//e", 100, "e"},
        {"nobody", 100, ""},
        {"", 100, ""},
        {"/..", 100, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, find(root, c.path, c.stopAfter)) << c.path;
}

// The trailing "/.." moves the start to the node's parent, so "abc/.." asked of a finds a's
// sibling. A node without a parent has nowhere to start and finds nothing.
TEST_F(NodePathTest, DotDotSearchesFromTheParent) {
    Node* a = root->getChildByName("a");
    EXPECT_EQ("abc", find(a, "abc/.."));
    EXPECT_EQ("e", find(a, "abc/e/.."));
    EXPECT_EQ("", find(root, "a/.."));  // root has no parent
}

TEST_F(NodePathTest, BadPatternIsLoggedAndFindsNothing) {
    // An open bracket, an open group in a later part, a reversed range, an unclosed group and a
    // star with nothing to repeat. std::regex throws on such patterns, and the search has to turn
    // that into a log message and an empty result.
    const char* paths[] = {"[", "a/(", "//b/[z-a]", "(abc", "*"};
    for (const char* path : paths) {
        testing::internal::CaptureStdout();
        std::string found;
        EXPECT_NO_THROW(found = find(root, path)) << path;
        std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ("", found) << path;
        EXPECT_NE(std::string::npos, output.find("Node::findChildrenByPath")) << path;
    }
    EXPECT_NO_THROW(root->enumerateChildren("a/(", [](Node*) { return false; }));
}

TEST_F(NodePathTest, CallbackMayRemoveTheNodesItIsGiven) {
    std::vector<std::string> seen;
    root->findChildrenByPath("//.*", [&](Node* node) {
        seen.push_back(node->getName());
        // Each removal shortens the child list being searched, yet abc and abcd still arrive, so
        // the matches of one level are gathered before the callbacks run. b, c, d and e are then
        // never seen, because root has no children left to descend into.
        node->removeFromParent();
        return false;
    });
    // The deeper search runs over the children left after the callbacks.
    EXPECT_EQ("a abc abcd", joined(seen));
    EXPECT_EQ(0u, root->getChildrenCount());
}

TEST_F(NodePathTest, CallbackMayRemoveTheSubtreeBeingSearched) {
    std::vector<std::string> seen;
    root->findChildrenByPath("//.*", [&](Node* node) {
        seen.push_back(node->getName());
        // Removing "a" while its children are being handed out.
        if (node->getName() == "b" && node->getParent()) node->getParent()->removeFromParent();
        return false;
    });
    EXPECT_EQ("a abc abcd b c b d e", joined(seen));
    EXPECT_EQ(nullptr, root->getChildByName("a"));
}

// --- Scheduling and actions through the node ---

TEST_F(NodeTreeTest, UpdatesRunOnlyWhileTheNodeRuns) {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    RecordingNode* node = RecordingNode::create("n", &log);
    // Scheduling on a node that has not entered is allowed but stays paused, so the first
    // scheduler update logs nothing.
    node->scheduleUpdate();
    scheduler->update(0.1f);
    EXPECT_EQ("", joined(log));

    node->onEnter();
    log.clear();
    scheduler->update(0.1f);
    EXPECT_EQ("n.update", joined(log));

    node->onExit();
    log.clear();
    scheduler->update(0.1f);
    EXPECT_EQ("", joined(log));

    // Entering again resumes the update, so the silence that follows is the work of cleanup, which
    // drops the schedule even though the node is running.
    node->onEnter();
    node->cleanup();
    log.clear();
    scheduler->update(0.1f);
    EXPECT_EQ("", joined(log));
}

TEST_F(NodeTreeTest, ScheduleOnceFiresOnceAfterItsDelay) {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    Node* node = Node::create();
    node->onEnter();
    int fired = 0;
    node->scheduleOnce([&](float) { ++fired; }, 0.5f, "once");
    scheduler->update(0.0f);  // arms the timer
    // The elapsed time is 0.3 here, short of 0.5, and 0.6 after the next update, which fires the
    // callback. The long update after that shows the timer is gone and does not repeat.
    scheduler->update(0.3f);
    EXPECT_EQ(0, fired);
    scheduler->update(0.3f);
    EXPECT_EQ(1, fired);
    scheduler->update(1.0f);
    EXPECT_EQ(1, fired);
    node->onExit();
}

TEST_F(NodeTreeTest, RemovingWithoutCleanupKeepsTimersPausedForReinsertion) {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    Node* parent = Node::create();
    parent->onEnter();
    Node* child = Node::create();
    parent->addChild(child);
    int fired = 0;
    child->scheduleOnce([&](float) { ++fired; }, 0.0f, "tick");
    // Removal drops the parent's reference, so the test holds its own until the child has been put
    // back.
    child->retain();
    // Passing false skips cleanup, so the timer survives but is paused by the exit. The two
    // updates that follow neither fire nor arm it, which is why it still needs an arming update
    // after the child returns, even with a delay of 0.
    parent->removeChild(child, false);
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    EXPECT_EQ(0, fired);

    parent->addChild(child);
    child->release();
    scheduler->update(0.1f);  // arms the timer
    scheduler->update(0.1f);
    EXPECT_EQ(1, fired);
    parent->onExit();
}

}  // namespace
