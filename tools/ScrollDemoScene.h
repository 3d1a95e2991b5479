// The scroll demonstration shared by the mosaic-scroll-demo program and the
// scroll rendering test: a clipping list view of six coloured rows, a drag
// played through the GL view as the platform reports it with a hand-set
// clock (a pause before the release, so the list stops where the finger
// left it), and the pixels that show which rows are visible and that
// nothing is drawn outside the view. Engine thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/GLView.h"
#include "tools/SpriteDemoScene.h"
#include "ui/Layout.h"
#include "ui/ListView.h"

namespace scrolldemo {

constexpr int SIZE = 256;

// The clock the demonstration's scroll views read, in milliseconds.
inline std::int64_t& clockMilliseconds() {
    static std::int64_t now = 0;
    return now;
}
inline std::int64_t handClock() { return clockMilliseconds(); }

// Row colours from the top.
inline const std::vector<mosaic::Color3B>& rowColours() {
    using mosaic::Color3B;
    static const std::vector<Color3B> colours = {Color3B::RED,    Color3B::GREEN,   Color3B::BLUE,
                                                 Color3B::YELLOW, Color3B::MAGENTA, Color3B(0, 255, 255)};
    return colours;
}

// A vertical list 120 x 120 at (60, 60), clipping, of six rows 120 x 40
// (layouts with a solid background); it starts showing the first three.
inline mosaic::ui::ListView* addDemoList(mosaic::Node* parent) {
    using namespace mosaic;
    ui::ScrollView::setClock(&handClock);
    ui::ListView* list = ui::ListView::create();
    if (!list) return nullptr;
    list->setContentSize(Size(120, 120));
    list->setPosition(Vec2(60, 60));
    for (const Color3B& colour : rowColours()) {
        ui::Layout* row = ui::Layout::create();
        row->setContentSize(Size(120, 40));
        row->setBackgroundColorType(ui::Layout::BackgroundColorType::SOLID);
        row->setBackgroundColor(colour);
        list->addChild(row);
    }
    parent->addChild(list);
    return list;
}

// Drags the list up by 80 points in four steps 20 ms apart, then waits
// 600 ms (so no glide follows) and lifts the finger.
inline void playDrag(mosaic::GLView* view) {
    auto send = [view](void (mosaic::GLView::*handler)(int, intptr_t[], float[], float[]), float y) {
        intptr_t ids[] = {1};
        float xs[] = {90.0f};
        float ys[] = {float(SIZE) - y};
        (view->*handler)(1, ids, xs, ys);
    };
    send(&mosaic::GLView::handleTouchesBegin, 70.0f);
    for (int step = 1; step <= 4; ++step) {
        clockMilliseconds() += 20;
        send(&mosaic::GLView::handleTouchesMove, 70.0f + 20.0f * step);
    }
    clockMilliseconds() += 600;
    send(&mosaic::GLView::handleTouchesEnd, 150.0f);
}

// Before the drag: red, green, blue from the top; the fourth row, which
// would be below the view, is clipped away.
inline const std::vector<spritedemo::Probe>& probesBefore() {
    using mosaic::Color4B;
    static const std::vector<spritedemo::Probe> list = {
        {"first row (red) at the top", 90, 160, Color4B::RED, 0},
        {"second row (green)", 90, 120, Color4B::GREEN, 0},
        {"third row (blue) at the bottom", 90, 80, Color4B::BLUE, 0},
        {"fourth row clipped below the view", 90, 40, Color4B::BLACK, 0},
        {"nothing above the view", 90, 200, Color4B::BLACK, 0},
        {"left of the view", 50, 120, Color4B::BLACK, 0},
    };
    return list;
}

// After dragging up 80 points: blue, yellow, magenta; the second row, now
// above the view, is clipped away.
inline const std::vector<spritedemo::Probe>& probesAfter() {
    using mosaic::Color4B;
    static const std::vector<spritedemo::Probe> list = {
        {"third row (blue) at the top", 90, 160, Color4B::BLUE, 0},
        {"fourth row (yellow)", 90, 120, Color4B::YELLOW, 0},
        {"fifth row (magenta) at the bottom", 90, 80, Color4B::MAGENTA, 0},
        {"second row clipped above the view", 90, 200, Color4B::BLACK, 0},
        {"sixth row clipped below the view", 90, 40, Color4B::BLACK, 0},
    };
    return list;
}

}  // namespace scrolldemo
