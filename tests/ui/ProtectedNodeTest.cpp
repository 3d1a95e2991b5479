// The protected child list: drawing order against the ordinary children, the
// life cycle, colour and opacity that always reach protected children, the
// ordinary child operations that never see them, reordering, and refusal of
// null or already parented children.
#include <gtest/gtest.h>

#include <string>

#include "support/DirectorTestSupport.h"
#include "ui/ProtectedNode.h"

using namespace mosaic;
using testsupport::CallLog;
using testsupport::joined;
using testsupport::RecordingNode;

namespace {

// A protected node that logs its own draw as "<name>.draw".
class Holder : public testsupport::Recording<ProtectedNode> {
public:
    // The pool takes over the creating reference, so a test that destroys the node itself has to
    // retain it and clear the pool first. Name and log are set before the node can be visited, as
    // draw reads both.
    static Holder* create(const std::string& name, CallLog* log) {
        auto* node = new Holder();
        node->init();
        node->setName(name);
        node->setLog(log);
        node->autorelease();
        return node;
    }
    void draw(Renderer*, const Mat4&, uint32_t) override { _log->push_back(getName() + ".draw"); }
};

// The holder and the nodes from child() write into one log, so the order of its entries shows the
// order of calls across nodes.
class ProtectedNodeTest : public testsupport::DirectorTest {
protected:
    // Visits the node as a scene's child would be visited.
    void visit(Node* node) { node->visit(director->getRenderer(), Mat4::IDENTITY, 0); }

    RecordingNode* child(const std::string& name) { return RecordingNode::create(name, &log); }
};

TEST_F(ProtectedNodeTest, DrawingOrderMergesBothListsByZOrder) {
    Holder* holder = Holder::create("H", &log);
    holder->addChildWithZOrder(child("o0"), 0);
    holder->addProtectedChildWithZOrder(child("p0"), 0);
    holder->addChildWithZOrder(child("o-1"), -1);
    holder->addProtectedChildWithZOrder(child("p-1"), -1);
    holder->addProtectedChildWithZOrder(child("p2"), 2);
    log.clear();
    visit(holder);
    // Below zero the ordinary child comes before the protected one. From zero up it is the other
    // way round, and the lists are not interleaved: p2 draws before o0 in spite of its higher z
    // order.
    EXPECT_EQ(joined(log), "o-1.draw p-1.draw H.draw p0.draw p2.draw o0.draw");

    log.clear();
    // The children are still visible themselves; hiding the holder is enough to keep them from
    // being drawn.
    holder->setVisible(false);
    visit(holder);
    EXPECT_EQ(joined(log), "");
}

TEST_F(ProtectedNodeTest, ReorderingToTheSameZOrderDrawsTheChildLast) {
    Holder* holder = Holder::create("H", &log);
    RecordingNode* first = child("first");
    holder->addProtectedChildWithZOrder(first, 1);
    holder->addProtectedChildWithZOrder(child("second"), 1);
    log.clear();
    visit(holder);
    EXPECT_EQ(joined(log), "H.draw first.draw second.draw");
    // Children of equal z order draw in order of arrival, and reordering counts as a new arrival
    // even when the z order stays 1.
    holder->reorderProtectedChild(first, 1);
    log.clear();
    visit(holder);
    EXPECT_EQ(joined(log), "H.draw second.draw first.draw");
    EXPECT_EQ(holder->getProtectedChildren().at(1), first);
}

TEST_F(ProtectedNodeTest, OrdinaryChildOperationsNeverSeeProtectedChildren) {
    Holder* holder = Holder::create("H", &log);
    RecordingNode* renderer = child("renderer");
    renderer->setTag(7);
    holder->addProtectedChild(renderer);
    holder->addChild(child("user"));
    EXPECT_EQ(holder->getChildrenCount(), 1u);
    EXPECT_EQ(holder->getChildByTag(7), nullptr);
    EXPECT_EQ(holder->getChildByName("renderer"), nullptr);
    EXPECT_EQ(holder->getProtectedChildByTag(7), renderer);
    // The parent link is set as for an ordinary child; it is the ordinary lookups, count and
    // removals that pass the node by.
    EXPECT_EQ(renderer->getParent(), holder);
    holder->removeAllChildren();
    EXPECT_EQ(holder->getProtectedChildByTag(7), renderer);
    EXPECT_EQ(holder->getChildrenCount(), 0u);

    holder->removeProtectedChildByTag(99, true);  // nobody: nothing happens
    holder->removeProtectedChildByTag(7, true);
    EXPECT_EQ(holder->getProtectedChildByTag(7), nullptr);
    EXPECT_EQ(renderer->getParent(), nullptr);
}

TEST_F(ProtectedNodeTest, LifeCycleReachesProtectedChildrenAfterOrdinaryOnes) {
    Holder* holder = Holder::create("H", &log);
    holder->addChild(child("o"));
    holder->addProtectedChild(child("p"));
    log.clear();
    // The callbacks are called by hand in the order a scene would use. At each stage the holder
    // logs first, on the way out as well as on the way in.
    holder->onEnter();
    holder->onEnterTransitionDidFinish();
    holder->onExitTransitionDidStart();
    holder->onExit();
    holder->cleanup();
    EXPECT_EQ(joined(log),
              "H.enter o.enter p.enter H.enterDone o.enterDone p.enterDone H.exitStart o.exitStart p.exitStart "
              "H.exit o.exit p.exit H.cleanup o.cleanup p.cleanup");
}

TEST_F(ProtectedNodeTest, AddingToARunningNodeEntersAtOnceButNotMidTransition) {
    Holder* holder = Holder::create("H", &log);
    holder->onEnter();  // running, enter transition not finished
    log.clear();
    holder->addProtectedChild(child("a"));
    // No a.enterDone yet: the holder's own enter transition is still open. Once that has finished,
    // a new child gets both calls at once, as b does below.
    EXPECT_EQ(joined(log), "a.enter");
    holder->onEnterTransitionDidFinish();
    log.clear();
    holder->addProtectedChild(child("b"));
    EXPECT_EQ(joined(log), "b.enter b.enterDone");
    // A node destroyed while running sends exit calls to its protected children, so the holder is
    // stopped before it goes.
    holder->onExit();
}

TEST_F(ProtectedNodeTest, DestroyingARunningNodeExitsAndCleansUpItsProtectedChildren) {
    Holder* holder = Holder::create("H", &log);
    holder->retain();
    holder->addProtectedChild(child("p"));
    holder->onEnter();
    // This drops the pool's references, leaving the retain above as the holder's last one, so that
    // the release below destroys it on the spot.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    log.clear();
    holder->release();
    // The recording layer is destroyed before its ProtectedNode base, so H.deleted comes first and
    // the holder logs no exit of its own. The base then takes p through its exit and cleanup
    // before letting go of the last reference to it.
    EXPECT_EQ(joined(log), "H.deleted p.exitStart p.exit p.cleanup p.deleted");
}

TEST_F(ProtectedNodeTest, OpacityAndColourAlwaysReachProtectedChildren) {
    Holder* holder = Holder::create("H", &log);
    RecordingNode* renderer = child("r");
    RecordingNode* user = child("u");
    holder->addProtectedChild(renderer);
    holder->addChild(user);
    // With cascading off, the ordinary child keeps its 255 below, while the protected one follows
    // the holder regardless.
    ASSERT_FALSE(holder->isCascadeOpacityEnabled());
    holder->setOpacity(128);
    EXPECT_EQ(renderer->getDisplayedOpacity(), 128);
    EXPECT_EQ(user->getDisplayedOpacity(), 255);
    holder->setColor(Color3B(255, 0, 128));
    EXPECT_EQ(renderer->getDisplayedColor(), Color3B(255, 0, 128));
    EXPECT_EQ(user->getDisplayedColor(), Color3B::WHITE);

    holder->setCascadeOpacityEnabled(true);
    // Turning cascading on passes the holder's present 128 down at once, with no new setOpacity.
    EXPECT_EQ(user->getDisplayedOpacity(), 128);
    holder->setCascadeOpacityEnabled(false);
    EXPECT_EQ(user->getDisplayedOpacity(), 255);
    EXPECT_EQ(renderer->getDisplayedOpacity(), 255) << "turning cascading off resets both lists";

    // The global z order goes to the protected child alone; the ordinary one stays at 0.
    holder->setGlobalZOrder(3.0f);
    EXPECT_EQ(renderer->getGlobalZOrder(), 3.0f);
    EXPECT_EQ(user->getGlobalZOrder(), 0.0f);
    holder->setCameraMask(4, true);
    EXPECT_EQ(renderer->getCameraMask(), 4);
}

TEST_F(ProtectedNodeTest, NullOrParentedChildIsRefused) {
    Holder* holder = Holder::create("H", &log);
    Holder* other = Holder::create("O", &log);
    RecordingNode* taken = child("t");
    other->addChild(taken);
    holder->addProtectedChild(nullptr);
    holder->addProtectedChild(taken);
    // A node cannot be its own child either. The three refusals leave the list empty and do not
    // take the second node from its parent.
    holder->addProtectedChild(holder);
    EXPECT_TRUE(holder->getProtectedChildren().empty());
    EXPECT_EQ(taken->getParent(), other);
}

}  // namespace
