// Components on nodes: attachment, names, hooks with the node's life cycle,
// updates through the scheduler, and components that change their node's
// components or ownership from inside a hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Component.h"
#include "core/Director.h"
#include "core/Node.h"
#include "core/Scheduler.h"

using namespace mosaic;

namespace {

using Log = std::vector<std::string>;

// Writes each hook call as "name.event" into a log that the test owns, so one joined string checks
// both which hooks ran and in what order. The two callbacks let a test change the node from inside
// a hook, which is where removal and ownership are hardest to get right.
class RecordingComponent : public Component {
public:
    static RecordingComponent* create(const std::string& name, Log* log) {
        // The new reference is handed to the autorelease pool, so a test that clears the pool and
        // still needs the component must retain it first.
        RecordingComponent* component = new RecordingComponent(log);
        component->setName(name);
        component->autorelease();
        return component;
    }

    void update(float) override {
        // The entry is written before the callback runs, so it is in the log even when the
        // callback removes this component or drops the node.
        record("update");
        if (onUpdate) onUpdate();
    }
    void onEnter() override { record("enter"); }
    void onExit() override { record("exit"); }
    void onAdd() override {
        // Records whether the owner was already set when the hook ran, which fixes the order of
        // attaching and notifying.
        record(std::string("add:") + (getOwner() ? "owned" : "free"));
    }
    void onRemove() override {
        record(std::string("remove:") + (getOwner() ? "owned" : "free"));
        if (onRemoved) onRemoved();
    }

    std::function<void()> onUpdate;
    std::function<void()> onRemoved;

private:
    explicit RecordingComponent(Log* log) : _log(log) {}
    void record(const std::string& what) { _log->push_back(getName() + "." + what); }
    // Not owned. Hooks can still write here while a node is being destroyed, so the log must
    // outlive every component that points to it.
    Log* _log;
};

std::string joined(const Log& log) {
    std::string text;
    for (const std::string& entry : log) text += (text.empty() ? "" : " ") + entry;
    return text;
}

class ComponentTest : public ::testing::Test {
protected:
    // Nodes freed here still fire their components' remove hooks, which write to the log. Clearing
    // the pool now, while the fixture's members exist, keeps those writes valid.
    void TearDown() override { AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); }

    // Drives the scheduler directly for one step of a sixtieth of a second, with no frame drawn.
    void tick() { Director::getInstance()->getScheduler()->update(1.0f / 60.0f); }

    Log log;
};

TEST_F(ComponentTest, AddAttachesAndRetainsRemoveDetachesAndReleases) {
    Node* node = Node::create();
    RecordingComponent* c = RecordingComponent::create("c", &log);
    // Taken as a baseline because the pool's pending reference is part of the count; only the
    // difference made by the node matters.
    const unsigned int before = c->getReferenceCount();

    EXPECT_TRUE(node->addComponent(c));
    EXPECT_EQ(node, c->getOwner());
    EXPECT_EQ(before + 1, c->getReferenceCount());
    EXPECT_EQ(c, node->getComponent("c"));
    EXPECT_EQ(nullptr, node->getComponent("d"));

    EXPECT_TRUE(node->removeComponentByName("c"));
    EXPECT_EQ(nullptr, c->getOwner());
    EXPECT_EQ(before, c->getReferenceCount());
    EXPECT_EQ(nullptr, node->getComponent("c"));
    // Both hooks see an owner: the add hook runs after attaching and the remove hook before
    // detaching.
    EXPECT_EQ("c.add:owned c.remove:owned", joined(log));
}

TEST_F(ComponentTest, NamesAreUniquePerNode) {
    Node* node = Node::create();
    RecordingComponent* first = RecordingComponent::create("same", &log);
    RecordingComponent* second = RecordingComponent::create("same", &log);
    EXPECT_TRUE(node->addComponent(first));
    EXPECT_FALSE(node->addComponent(second));
    EXPECT_EQ(first, node->getComponent("same"));
    EXPECT_EQ(nullptr, second->getOwner());
    // The refused component got no add hook, so a refusal must be decided before any hook is
    // called.
    EXPECT_EQ("same.add:owned", joined(log));

    // The same name on another node is fine.
    Node* other = Node::create();
    EXPECT_TRUE(other->addComponent(second));
}

TEST_F(ComponentTest, MissingNamesAndNodesWithoutComponentsAnswerFalse) {
    Node* node = Node::create();
    RecordingComponent* c = RecordingComponent::create("c", &log);
    EXPECT_FALSE(node->removeComponentByName("c"));
    EXPECT_FALSE(node->removeComponent(c));
    EXPECT_EQ(nullptr, node->getComponent("c"));
    // With nothing attached this must simply return.
    node->removeAllComponents();

    node->addComponent(c);
    EXPECT_FALSE(node->removeComponentByName("other"));
    EXPECT_TRUE(node->removeComponent(c));
    // The first removal detached it, so asking again is answered with false.
    EXPECT_FALSE(node->removeComponent(c));
}

TEST_F(ComponentTest, NullComponentIsRefused) {
    Node* node = Node::create();
    // The refusal is also reported on standard output, and the message has to name the function
    // that refused.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(node->addComponent(nullptr));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("ComponentContainer::add"));
}

TEST_F(ComponentTest, HooksFollowTheNodesLifeCycleAndUpdates) {
    Node* node = Node::create();
    RecordingComponent* c = RecordingComponent::create("c", &log);
    c->setEnabled(false);  // stored only: a disabled component still gets every hook
    node->addComponent(c);
    // Drops the add entry so that the expected string below holds life-cycle events only.
    log.clear();

    tick();
    EXPECT_EQ("", joined(log));  // the node is not running yet

    node->onEnter();
    tick();
    node->onExit();
    // After the exit this step must add nothing to the log.
    tick();
    EXPECT_EQ("c.enter c.update c.exit", joined(log));
    EXPECT_FALSE(c->isEnabled());
    node->cleanup();
}

// A node that counts its own per-frame updates.
class CountingNode : public Node {
public:
    void update(float dt) override {
        ++updates;
        Node::update(dt);
    }
    int updates = 0;
};

TEST_F(ComponentTest, RemovingAllComponentsStopsTheNodesUpdate) {
    // Created with new and not autoreleased, so the test holds the only creating reference and
    // must release it at the end.
    CountingNode* node = new CountingNode();
    node->onEnter();
    node->addComponent(RecordingComponent::create("a", &log));
    node->addComponent(RecordingComponent::create("b", &log));

    // Removing the last one by name leaves the update scheduled ...
    EXPECT_TRUE(node->removeComponentByName("a"));
    EXPECT_TRUE(node->removeComponentByName("b"));
    tick();
    // The node has no components left here, yet its own update still ran once.
    EXPECT_EQ(1, node->updates);
    // ... and so does removing all of none.
    node->removeAllComponents();
    tick();
    EXPECT_EQ(2, node->updates);

    // Removing them all stops it, even though the node asked for it too.
    node->addComponent(RecordingComponent::create("c", &log));
    node->scheduleUpdate();
    // The node and its components share one scheduled update. With at least one component to
    // remove, this call cancels it, including the request made on the line above, so the count
    // stays at 2.
    node->removeAllComponents();
    tick();
    EXPECT_EQ(2, node->updates);
    node->onExit();
    node->release();
}

TEST_F(ComponentTest, RefusedComponentStillSchedulesTheUpdate) {
    CountingNode* node = new CountingNode();
    node->onEnter();
    node->addComponent(RecordingComponent::create("x", &log));
    node->unscheduleUpdate();
    tick();
    EXPECT_EQ(0, node->updates);

    // Refused for its duplicate name, but the update cancelled above is scheduled again. A false
    // result therefore does not mean that the node is unchanged.
    EXPECT_FALSE(node->addComponent(RecordingComponent::create("x", &log)));
    tick();
    EXPECT_EQ(1, node->updates);
    node->onExit();
    node->release();
}

TEST_F(ComponentTest, AnUpdateDroppingTheOwnersLastReferenceDoesNotFreeItMidLoop) {
    Node* node = Node::create();
    // Retaining and then emptying the pool leaves exactly one reference, the one that the callback
    // below gives up.
    node->retain();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(1u, node->getReferenceCount());
    node->onEnter();

    RecordingComponent* a = RecordingComponent::create("a", &log);
    RecordingComponent* b = RecordingComponent::create("b", &log);
    // These extra references keep both components alive after the node is gone, so their owner and
    // count can still be read.
    a->retain();
    b->retain();
    const unsigned int detachedCount = a->getReferenceCount();
    node->addComponent(a);
    node->addComponent(b);
    bool released = false;
    // Both components get the same callback because the test does not assume which is updated
    // first. The flag makes the second call return before it touches the node, whose reference has
    // been given up by then.
    auto dropNode = [&] {
        if (released) return;
        released = true;
        node->onExit();
        node->cleanup();
        node->release();  // the last reference outside the update
    };
    a->onUpdate = dropNode;
    b->onUpdate = dropNode;
    log.clear();

    tick();
    // Both components were updated, then the node went away with them detached.
    EXPECT_EQ(2u, std::count_if(log.begin(), log.end(), [](const std::string& s) {
                  return s.find(".update") != std::string::npos;
              }));
    EXPECT_EQ(nullptr, a->getOwner());
    EXPECT_EQ(nullptr, b->getOwner());
    EXPECT_EQ(detachedCount, a->getReferenceCount());
    a->release();
    b->release();
}

TEST_F(ComponentTest, HooksMayRemoveOrAddComponents) {
    Node* node = Node::create();
    node->onEnter();
    RecordingComponent* a = RecordingComponent::create("a", &log);
    RecordingComponent* b = RecordingComponent::create("b", &log);
    node->addComponent(a);
    node->addComponent(b);
    // Whichever runs first removes the other: exactly one update happens.
    a->onUpdate = [&] { node->removeComponentByName("b"); };
    // The two callbacks mirror each other, so the result is the same in either update order.
    b->onUpdate = [&] { node->removeComponentByName("a"); };
    log.clear();
    tick();
    // The removed component was attached when the step began, but it must be skipped once it is
    // gone.
    EXPECT_EQ(1u, std::count_if(log.begin(), log.end(), [](const std::string& s) {
                  return s.find(".update") != std::string::npos;
              }));

    // A component added while all are being removed stays.
    Node* other = Node::create();
    RecordingComponent* c = RecordingComponent::create("c", &log);
    RecordingComponent* late = RecordingComponent::create("late", &log);
    other->addComponent(c);
    // Runs inside the remove hook, so the node's set of components grows while it is being
    // emptied.
    c->onRemoved = [&] { other->addComponent(late); };
    other->removeAllComponents();
    EXPECT_EQ(late, other->getComponent("late"));
    EXPECT_EQ(nullptr, other->getComponent("c"));

    node->onExit();
    node->cleanup();
}

TEST_F(ComponentTest, DestroyedNodeDetachesAndReleasesItsComponents) {
    Node* node = Node::create();
    RecordingComponent* c = RecordingComponent::create("c", &log);
    c->retain();
    node->addComponent(c);
    log.clear();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ("c.remove:owned", joined(log));
    EXPECT_EQ(nullptr, c->getOwner());
    // The pool's reference and the node's are both gone, leaving only the one retained above.
    EXPECT_EQ(1u, c->getReferenceCount());
    c->release();
}

TEST_F(ComponentTest, PlainComponentDefaults) {
    Component* c = Component::create();
    ASSERT_NE(nullptr, c);
    EXPECT_TRUE(c->isEnabled());
    EXPECT_EQ("", c->getName());
    EXPECT_EQ(nullptr, c->getOwner());
    // A plain component accepts a null argument here and reports success.
    EXPECT_TRUE(c->serialize(nullptr));
    // The hooks do nothing without a script engine.
    c->onEnter();
    c->update(0.1f);
    c->onExit();
}

}  // namespace
