// Shared by the action tests: nodes that run (so their actions are not filed
// paused) and frames driven through the director's scheduler with chosen
// deltas.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "core/ActionManager.h"
#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/Node.h"
#include "core/Scheduler.h"
#include "core/Vector.h"

namespace actiontest {

// A node that can report its own destruction.
class ProbeNode : public mosaic::Node {
public:
    static ProbeNode* create() {
        ProbeNode* node = new ProbeNode();
        node->init();
        node->autorelease();
        return node;
    }
    ~ProbeNode() override {
        if (onDestroy) onDestroy();
    }
    std::function<void()> onDestroy;
};

class ActionFixture : public ::testing::Test {
protected:
    void TearDown() override {
        manager->removeAllActions();
        for (mosaic::Node* node : nodes) {
            if (node->isRunning()) node->onExit();
        }
        nodes.clear();
        drainPool();
    }

    // A running node that the fixture holds until the test ends.
    ProbeNode* runningNode() {
        ProbeNode* node = ProbeNode::create();
        node->onEnter();
        nodes.pushBack(node);
        return node;
    }

    // Lets go of everything autoreleased so far, so that only real owners
    // hold what a test counts references of.
    void drainPool() { mosaic::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); }

    void frame(float dt) { scheduler->update(dt); }
    void frames(std::initializer_list<float> deltas) {
        for (float dt : deltas) frame(dt);
    }

    mosaic::Scheduler* scheduler = mosaic::Director::getInstance()->getScheduler();
    mosaic::ActionManager* manager = mosaic::Director::getInstance()->getActionManager();
    mosaic::Vector<mosaic::Node*> nodes;
};

}  // namespace actiontest
