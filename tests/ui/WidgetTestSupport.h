// Shared by the widget tests: a fresh director per test with an 800 x 1280
// view, a 2D projection and a running scene; touches sent through the GL
// view as the platform sends them (frame pixels, y downwards), and widgets
// that write their touch phases and clicks to a log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/Director.h"
#include "nodes/Scene.h"
#include "platform/GLView.h"
#include "support/DirectorTestSupport.h"
#include "ui/Widget.h"

namespace widgettest {

inline const char* phaseName(mosaic::ui::Widget::TouchPhase phase) {
    switch (phase) {
        case mosaic::ui::Widget::TouchPhase::BEGAN: return "began";
        case mosaic::ui::Widget::TouchPhase::MOVED: return "moved";
        case mosaic::ui::Widget::TouchPhase::ENDED: return "ended";
        case mosaic::ui::Widget::TouchPhase::CANCELLED: return "cancelled";
    }
    return "?";
}

class WidgetSceneTest : public testsupport::DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        mosaic::GLView::resetTouches();
        director->setProjection(mosaic::Director::Projection::TWO_D);
        scene = mosaic::Scene::create();
        director->startWithScene(scene);
        director->runFrameWithDelta(0.0f);
    }

    void TearDown() override {
        mosaic::GLView::resetTouches();
        DirectorTest::TearDown();
    }

    // A touch-enabled widget of the size with its lower-left corner at (x, y)
    // in its parent, logging "name.phase" and "name.click".
    mosaic::ui::Widget* addWidget(mosaic::Node* parent, const std::string& name, float x, float y, float w,
                                  float h) {
        mosaic::ui::Widget* widget = mosaic::ui::Widget::create();
        widget->setName(name);
        widget->setContentSize(mosaic::Size(w, h));
        widget->setAnchorPoint(mosaic::Vec2::ZERO);
        widget->setPosition(mosaic::Vec2(x, y));
        widget->setTouchEnabled(true);
        record(widget);
        parent->addChild(widget);
        return widget;
    }

    void record(mosaic::ui::Widget* widget) {
        const std::string name = widget->getName();
        widget->setTouchCallback([this, name](mosaic::Ref*, mosaic::ui::Widget::TouchPhase phase) {
            log.push_back(name + "." + phaseName(phase));
        });
        widget->setClickCallback([this, name](mosaic::Ref*) { log.push_back(name + ".click"); });
    }

    // Touches at design points (x, y upwards), as the platform reports them.
    using Handler = void (mosaic::GLView::*)(int, intptr_t[], float[], float[]);
    void touch(Handler handler, intptr_t id, float x, float y) {
        intptr_t ids[] = {id};
        float xs[] = {x};
        float ys[] = {1280.0f - y};
        (view->*handler)(1, ids, xs, ys);
    }
    void begin(float x, float y, intptr_t id = 1) { touch(&mosaic::GLView::handleTouchesBegin, id, x, y); }
    void move(float x, float y, intptr_t id = 1) { touch(&mosaic::GLView::handleTouchesMove, id, x, y); }
    void end(float x, float y, intptr_t id = 1) { touch(&mosaic::GLView::handleTouchesEnd, id, x, y); }
    void cancel(float x, float y, intptr_t id = 1) { touch(&mosaic::GLView::handleTouchesCancel, id, x, y); }

    std::string takeLog() {
        std::string text = testsupport::joined(log);
        log.clear();
        return text;
    }

    mosaic::Scene* scene = nullptr;
};

}  // namespace widgettest
