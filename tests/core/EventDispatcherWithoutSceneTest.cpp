// The event dispatcher before the director runs any scene: scene-graph
// listeners cannot be ordered, so touch listeners bound to nodes wait while
// other events reach them in the order they were filed; once a scene runs
// they are ordered. Kept apart because no test in this program may start a
// scene before these run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerCustom.h"
#include "core/EventListenerTouchOneByOne.h"
#include "core/EventTouch.h"
#include "core/Node.h"
#include "core/Touch.h"
#include "nodes/Scene.h"

using namespace mosaic;

namespace {

TEST(EventDispatcherWithoutScene, SceneGraphListenersWaitForARunningSceneToBeOrdered) {
    AutoreleasePool pool("without scene");
    Director* director = Director::getInstance();
    ASSERT_EQ(director->getRunningScene(), nullptr);
    EventDispatcher* dispatcher = director->getEventDispatcher();
    dispatcher->setEnabled(true);

    // A scene entered by hand, so its nodes run, but not the director's.
    Scene* scene = Scene::create();
    Node* back = Node::create();
    Node* front = Node::create();
    scene->addChildWithZOrder(back, 0);
    scene->addChildWithZOrder(front, 1);
    scene->onEnter();

    std::vector<std::string> calls;
    auto touchListener = [&calls](const std::string& label) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [&calls, label](Touch*, Event*) {
            calls.push_back(label);
            return false;
        };
        return listener;
    };
    auto customListener = [&calls](const std::string& label) {
        return EventListenerCustom::create("e", [&calls, label](EventCustom*) { calls.push_back(label); });
    };
    // Filed back first; drawn front last, so front comes first once sorted.
    dispatcher->addEventListenerWithSceneGraphPriority(touchListener("touch back"), back);
    dispatcher->addEventListenerWithSceneGraphPriority(touchListener("touch front"), front);
    dispatcher->addEventListenerWithFixedPriority(touchListener("touch fixed"), 1);
    dispatcher->addEventListenerWithSceneGraphPriority(customListener("custom back"), back);
    dispatcher->addEventListenerWithSceneGraphPriority(customListener("custom front"), front);

    Touch touch;
    touch.setTouchInfo(0, 1.0f, 1.0f);
    EventTouch began;
    began.addTouch(&touch);
    dispatcher->dispatchEvent(&began);
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (std::vector<std::string>{"touch fixed", "custom back", "custom front"}));

    scene->onExit();
    director->startWithScene(scene);
    director->switchToNextScene();
    calls.clear();
    dispatcher->dispatchEvent(&began);
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (std::vector<std::string>{"touch front", "touch back", "touch fixed", "custom front",
                                               "custom back"}));
    dispatcher->removeAllEventListeners();
}

}  // namespace
