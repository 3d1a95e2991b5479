// The layout demonstration, shared by its program and its test: in the lower
// half, layouts that clip a child larger than themselves (by stencil, by
// scissor, a scissor layout inside another, a scissor layout under a parent
// scaled by half) and the game's plain invisible clickable layout; in the
// upper half, vertical, horizontal and relative layouts placing coloured
// layouts from their parameters. 256 x 256 points, one point one pixel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Node.h"
#include "nodes/LayerColor.h"
#include "platform/GLView.h"
#include "tools/SpriteDemoScene.h"
#include "ui/Layout.h"
#include "ui/LinearLayoutParameter.h"
#include "ui/RelativeLayoutParameter.h"

namespace layoutdemo {

constexpr int SIZE = 256;

using mosaic::Color3B;
using mosaic::Color4B;
using mosaic::Size;
using mosaic::Vec2;
using mosaic::ui::Layout;
using mosaic::ui::LinearLayoutParameter;
using mosaic::ui::Margin;
using mosaic::ui::RelativeLayoutParameter;

const Color3B GREY(64, 64, 64);

// A layout of one solid colour: the coloured boxes the managers place.
inline Layout* box(const Color3B& colour, float w, float h) {
    Layout* layout = Layout::create();
    layout->setContentSize(Size(w, h));
    layout->setBackgroundColorType(Layout::BackgroundColorType::SOLID);
    layout->setBackgroundColor(colour);
    return layout;
}

// A clipping layout of w x h at (x, y) holding a square of the colour that
// reaches `overhang` points past each of its edges.
inline Layout* clipper(mosaic::Node* parent, Layout::ClippingType type, float x, float y, float w, float h,
                       const Color4B& colour, float overhang) {
    Layout* layout = Layout::create();
    layout->setContentSize(Size(w, h));
    layout->setPosition(Vec2(x, y));
    layout->setClippingType(type);
    layout->setClippingEnabled(true);
    mosaic::LayerColor* inside =
        mosaic::LayerColor::createFilledSized(colour, w + 2 * overhang, h + 2 * overhang);
    inside->setPosition(Vec2(-overhang, -overhang));
    layout->addChild(inside);
    parent->addChild(layout);
    return layout;
}

inline LinearLayoutParameter* linear(LinearLayoutParameter::Gravity gravity, const Margin& margin) {
    LinearLayoutParameter* parameter = LinearLayoutParameter::create();
    parameter->setGravity(gravity);
    parameter->setMargin(margin);
    return parameter;
}

inline RelativeLayoutParameter* relative(RelativeLayoutParameter::Align align, const std::string& name,
                                         const std::string& target, const Margin& margin) {
    RelativeLayoutParameter* parameter = RelativeLayoutParameter::create();
    parameter->setAlign(align);
    parameter->setRelativeName(name);
    parameter->setRelativeToWidgetName(target);
    parameter->setMargin(margin);
    return parameter;
}

// Adds every layout of the demonstration; clicks on the plain layout are
// written to the log as "plain.click".
inline bool addDemoLayouts(mosaic::Node* parent, std::vector<std::string>* log) {
    using Gravity = LinearLayoutParameter::Gravity;
    using Align = RelativeLayoutParameter::Align;
    using Clip = Layout::ClippingType;

    // --- Clipping, lower half ---
    clipper(parent, Clip::STENCIL, 8, 8, 50, 50, Color4B::RED, 20);
    clipper(parent, Clip::SCISSOR, 72, 8, 50, 50, Color4B::GREEN, 20);
    // The inner layout reaches past the outer one; only the overlap shows.
    Layout* outer = Layout::create();
    outer->setContentSize(Size(50, 50));
    outer->setPosition(Vec2(136, 8));
    outer->setClippingType(Clip::SCISSOR);
    outer->setClippingEnabled(true);
    parent->addChild(outer);
    clipper(outer, Clip::SCISSOR, 25, 25, 50, 50, Color4B::BLUE, 50);
    // 100 x 100 under a parent scaled by half clips to 50 x 50.
    mosaic::Node* scaled = mosaic::Node::create();
    scaled->setPosition(Vec2(200, 8));
    scaled->setScale(0.5f);
    parent->addChild(scaled);
    clipper(scaled, Clip::SCISSOR, 0, 0, 100, 100, Color4B::YELLOW, 100);

    // The game's plain layout: invisible, sized, clickable.
    Layout* plain = Layout::create();
    plain->setContentSize(Size(40, 40));
    plain->setPosition(Vec2(136, 80));
    plain->setName("plain");
    plain->setTouchEnabled(true);
    plain->setClickCallback([log](mosaic::Ref*) { log->push_back("plain.click"); });
    parent->addChild(plain);

    // --- Placements, upper half ---
    Layout* vertical = box(GREY, 70, 112);
    vertical->setPosition(Vec2(8, 136));
    vertical->setLayoutType(Layout::Type::VERTICAL);
    const Color3B colours[3] = {Color3B::RED, Color3B::GREEN, Color3B::BLUE};
    const Gravity across[3] = {Gravity::LEFT, Gravity::CENTER_HORIZONTAL, Gravity::RIGHT};
    for (int i = 0; i < 3; ++i) {
        Layout* child = box(colours[i], 30, 30);
        child->setLayoutParameter(linear(across[i], Margin(0, i ? 10.0f : 0.0f, 0, 0)));
        vertical->addChild(child);
    }
    parent->addChild(vertical);

    Layout* horizontal = box(GREY, 80, 112);
    horizontal->setPosition(Vec2(88, 136));
    horizontal->setLayoutType(Layout::Type::HORIZONTAL);
    const Gravity upright[3] = {Gravity::TOP, Gravity::CENTER_VERTICAL, Gravity::BOTTOM};
    for (int i = 0; i < 3; ++i) {
        Layout* child = box(colours[i], 20, 30);
        child->setLayoutParameter(linear(upright[i], Margin(i ? 5.0f : 0.0f, 0, 0, 0)));
        horizontal->addChild(child);
    }
    parent->addChild(horizontal);

    // B is listed before A, the widget it is placed below.
    Layout* relativeLayout = box(GREY, 72, 112);
    relativeLayout->setPosition(Vec2(176, 136));
    relativeLayout->setLayoutType(Layout::Type::RELATIVE);
    Layout* b = box(Color3B::GREEN, 20, 20);
    b->setLayoutParameter(relative(Align::BELOW_CENTER, "B", "A", Margin(0, 4, 0, 0)));
    Layout* a = box(Color3B::RED, 20, 20);
    a->setLayoutParameter(relative(Align::PARENT_CENTER, "A", "", Margin()));
    Layout* c = box(Color3B::BLUE, 20, 20);
    c->setLayoutParameter(relative(Align::RIGHT_OF_TOP, "C", "A", Margin()));
    Layout* d = box(Color3B::WHITE, 10, 10);
    d->setLayoutParameter(relative(Align::PARENT_TOP_LEFT, "D", "", Margin(2, 2, 0, 0)));
    relativeLayout->addChild(b);
    relativeLayout->addChild(a);
    relativeLayout->addChild(c);
    relativeLayout->addChild(d);
    parent->addChild(relativeLayout);
    return true;
}

// A tap on the plain layout and one beside it.
inline void playTouches(mosaic::GLView* view) {
    const float taps[2][2] = {{156, 100}, {196, 100}};
    for (int i = 0; i < 2; ++i) {
        intptr_t ids[] = {1};
        float xs[] = {taps[i][0]};
        float ys[] = {float(SIZE) - taps[i][1]};
        view->handleTouchesBegin(1, ids, xs, ys);
        view->handleTouchesEnd(1, ids, xs, ys);
    }
}

inline const char* expectedLog() { return "plain.click"; }

inline std::string joined(const std::vector<std::string>& log) {
    std::string text;
    for (const std::string& entry : log) text += (text.empty() ? "" : " ") + entry;
    return text;
}

// The pixels (x, y from the bottom left) that show what is clipped and where
// the managers put the boxes.
inline const std::vector<spritedemo::Probe>& probes() {
    static const Color4B BLACK(0, 0, 0, 255);
    static const Color4B GREY4(64, 64, 64, 255);
    static const std::vector<spritedemo::Probe> list = {
        {"stencil: child inside the layout", 33, 33, Color4B::RED, 2},
        {"stencil: child cut at the right edge", 64, 33, BLACK, 2},
        {"stencil: child cut at the top edge", 33, 62, BLACK, 2},
        {"stencil: child cut at the left edge", 4, 33, BLACK, 2},
        {"scissor: child inside the layout", 97, 33, Color4B::GREEN, 2},
        {"scissor: child cut at the right edge", 126, 33, BLACK, 2},
        {"scissor: child cut at the bottom edge", 97, 4, BLACK, 2},
        {"nested scissor: the intersection", 173, 45, Color4B::BLUE, 2},
        {"nested scissor: inner only, right", 198, 45, BLACK, 2},
        {"nested scissor: inner only, top", 173, 70, BLACK, 2},
        {"nested scissor: outer only", 150, 20, BLACK, 2},
        {"scaled parent: inside the halved rectangle", 225, 33, Color4B::YELLOW, 2},
        {"scaled parent: above the halved rectangle", 225, 70, BLACK, 2},
        {"scaled parent: left of it", 195, 33, BLACK, 2},
        {"plain layout draws nothing", 156, 100, BLACK, 0},
        {"vertical: red on the left at the top", 23, 233, Color4B::RED, 2},
        {"vertical: green centred, 10 lower", 43, 193, Color4B::GREEN, 2},
        {"vertical: blue on the right, 10 lower", 63, 153, Color4B::BLUE, 2},
        {"vertical: the margin between green and blue", 63, 173, GREY4, 2},
        {"vertical: background beside red", 63, 233, GREY4, 2},
        {"horizontal: red at the top", 98, 233, Color4B::RED, 2},
        {"horizontal: green centred, 5 right", 123, 192, Color4B::GREEN, 2},
        {"horizontal: blue at the bottom, 5 right", 148, 151, Color4B::BLUE, 2},
        {"horizontal: the margin before green", 110, 192, GREY4, 2},
        {"relative: A centred", 212, 192, Color4B::RED, 2},
        {"relative: B below A", 212, 168, Color4B::GREEN, 2},
        {"relative: the top margin between A and B", 212, 180, GREY4, 2},
        {"relative: C right of A at its top", 232, 192, Color4B::BLUE, 2},
        {"relative: D top left inside its margin", 183, 241, Color4B::WHITE, 2},
        {"relative: background below B", 212, 145, GREY4, 2},
    };
    return list;
}

}  // namespace layoutdemo
