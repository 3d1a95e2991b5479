// Shared by the event dispatcher tests: a fixture that runs a fresh scene in
// the director and enables the director's dispatcher, and a node that can be
// given a global z-order and a camera mask.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/Node.h"
#include "nodes/Scene.h"

namespace eventtest {

using Calls = std::vector<std::string>;

class RunningSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        _director = mosaic::Director::getInstance();
        _dispatcher = _director->getEventDispatcher();
        _dispatcher->setEnabled(true);
        _scene = mosaic::Scene::create();
        _director->replaceScene(_scene);
        _director->switchToNextScene();
        ASSERT_EQ(_director->getRunningScene(), _scene);
    }

    void TearDown() override {
        _dispatcher->removeAllEventListeners();
        _pool.clear();
    }

    // A node added to the running scene (so it is running).
    mosaic::Node* addNode(mosaic::Node* parent, int localZ, const std::string& name) {
        mosaic::Node* node = mosaic::Node::create();
        node->setName(name);
        parent->addChildWithZOrder(node, localZ);
        return node;
    }

    // Objects created by the test are autoreleased here and released when
    // the test clears it.
    mosaic::AutoreleasePool _pool{"event test"};
    mosaic::Director* _director = nullptr;
    mosaic::EventDispatcher* _dispatcher = nullptr;
    mosaic::Scene* _scene = nullptr;
};

}  // namespace eventtest
