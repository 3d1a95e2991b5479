// The widget demonstration shared by the mosaic-widget-demo program and the
// widget rendering test: a dialog panel (an image view drawn by nine slices)
// holding two image-view buttons, the panel's image as a nine-slice sprite
// at its own size and stretched, touches played through the GL view as the
// platform reports them (a tap, a drag out, a drag out and back in, a second
// finger), the click and touch log they must give, and the pixels that show
// each corner and centre. Engine thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Director.h"
#include "core/Node.h"
#include "platform/GLView.h"
#include "tools/SpriteDemoScene.h"
#include "ui/ImageView.h"
#include "ui/Scale9Sprite.h"

namespace widgetdemo {

constexpr int SIZE = 256;

// Writes the images into the folder (ending in "/"); false when one could
// not be written.
//   panel.png   30 x 30: corners of 10 x 10 (top left red, top right green,
//               bottom left blue, bottom right yellow), white edges, grey centre
//   ok.png      32 x 32 red
//   cancel.png  32 x 32 blue
inline bool writeImages(const std::string& folder) {
    using mosaic::Color4B;
    spritedemo::Canvas panel(30, 30);  // row 0 at the top
    panel.fill(0, 0, 30, 30, Color4B::WHITE);
    panel.fill(10, 10, 10, 10, spritedemo::GREY);
    panel.fill(0, 0, 10, 10, Color4B::RED);
    panel.fill(20, 0, 10, 10, Color4B::GREEN);
    panel.fill(0, 20, 10, 10, Color4B::BLUE);
    panel.fill(20, 20, 10, 10, Color4B::YELLOW);
    spritedemo::Canvas ok(32, 32);
    ok.fill(0, 0, 32, 32, Color4B::RED);
    spritedemo::Canvas cancel(32, 32);
    cancel.fill(0, 0, 32, 32, Color4B::BLUE);
    return panel.save(folder + "panel.png") && ok.save(folder + "ok.png") && cancel.save(folder + "cancel.png");
}

// The demonstration's nodes, added to the parent; false when an image is
// missing. Clicks and touch phases go to the log as "name.phase" and
// "name.click".
//   dialog    image view of panel.png, nine slices, 160 x 100 at (20, 20)
//   ok        button of ok.png centred at (60, 70), a child of the dialog
//   cancel    button of cancel.png centred at (140, 70), a child of the dialog
//   natural   nine-slice sprite of panel.png at its own size at (200, 150)
//   stretched the same sprite stretched to 120 x 60 at (10, 140)
inline bool addDemoWidgets(mosaic::Node* parent, const std::string& folder, std::vector<std::string>* log) {
    using namespace mosaic;
    ui::ImageView* dialog = ui::ImageView::createWithImage(folder + "panel.png");
    if (!dialog || dialog->getContentSize().equals(Size::ZERO)) return false;
    dialog->setName("dialog");
    dialog->setNineSliceEnabled(true);
    dialog->setCapInsets(Rect(10, 10, 10, 10));
    dialog->setContentSize(Size(160, 100));
    dialog->setAnchorPoint(Vec2::ZERO);
    dialog->setPosition(Vec2(20, 20));
    parent->addChild(dialog);

    const struct {
        const char* name;
        float x, y;
    } buttons[] = {{"ok", 40, 50}, {"cancel", 120, 50}};
    for (const auto& b : buttons) {
        ui::ImageView* button = ui::ImageView::createWithImage(folder + b.name + ".png");
        if (!button || button->getContentSize().equals(Size::ZERO)) return false;
        button->setName(b.name);
        button->setPosition(Vec2(b.x, b.y));
        button->setTouchEnabled(true);
        const std::string name = b.name;
        button->setTouchCallback([log, name](Ref*, ui::Widget::TouchPhase phase) {
            static const char* const phases[] = {"began", "moved", "ended", "cancelled"};
            log->push_back(name + "." + phases[static_cast<int>(phase)]);
        });
        button->setClickCallback([log, name](Ref*) { log->push_back(name + ".click"); });
        dialog->addChild(button);
    }

    ui::Scale9Sprite* natural = ui::Scale9Sprite::createWithFile(folder + "panel.png");
    ui::Scale9Sprite* stretched = ui::Scale9Sprite::createWithFile(folder + "panel.png");
    if (!natural || !stretched) return false;
    natural->setAnchorPoint(Vec2::ZERO);
    natural->setPosition(Vec2(200, 150));
    stretched->setAnchorPoint(Vec2::ZERO);
    stretched->setPosition(Vec2(10, 140));
    stretched->resizeTo(Size(120, 60));
    parent->addChild(natural);
    parent->addChild(stretched);
    return true;
}

// One touch of the played sequence at design point (x, y upwards).
struct TouchStep {
    enum Kind { BEGIN, MOVE, END, CANCEL } kind;
    intptr_t id;
    float x, y;
};

inline const std::vector<TouchStep>& touchSteps() {
    static const std::vector<TouchStep> steps = {
        // A tap on ok.
        {TouchStep::BEGIN, 1, 60, 70}, {TouchStep::END, 1, 60, 70},
        // Cancel pressed, dragged out and back in, released.
        {TouchStep::BEGIN, 1, 140, 70}, {TouchStep::MOVE, 1, 200, 70}, {TouchStep::MOVE, 1, 145, 72},
        {TouchStep::END, 1, 145, 72},
        // Ok pressed, dragged out, released outside.
        {TouchStep::BEGIN, 1, 60, 70}, {TouchStep::MOVE, 1, 100, 100}, {TouchStep::END, 1, 100, 100},
        // Ok held while a second finger taps cancel.
        {TouchStep::BEGIN, 1, 60, 70}, {TouchStep::BEGIN, 2, 140, 70}, {TouchStep::END, 2, 140, 70},
        {TouchStep::END, 1, 60, 70},
        // The dialog between the buttons takes no touches.
        {TouchStep::BEGIN, 1, 100, 40}, {TouchStep::END, 1, 100, 40},
    };
    return steps;
}

// What the sequence must write to the log.
inline const char* expectedLog() {
    return "ok.began ok.ended ok.click "
           "cancel.began cancel.moved cancel.moved cancel.ended cancel.click "
           "ok.began ok.moved ok.cancelled "
           "ok.began cancel.began cancel.ended cancel.click ok.ended ok.click";
}

// Sends the steps through the view in frame pixels (y downwards), as the
// platform layer does.
inline void playTouches(mosaic::GLView* view) {
    for (const TouchStep& step : touchSteps()) {
        intptr_t ids[] = {step.id};
        float xs[] = {step.x};
        float ys[] = {float(SIZE) - step.y};
        switch (step.kind) {
            case TouchStep::BEGIN: view->handleTouchesBegin(1, ids, xs, ys); break;
            case TouchStep::MOVE: view->handleTouchesMove(1, ids, xs, ys); break;
            case TouchStep::END: view->handleTouchesEnd(1, ids, xs, ys); break;
            case TouchStep::CANCEL: view->handleTouchesCancel(1, ids, xs, ys); break;
        }
    }
}

inline std::string joined(const std::vector<std::string>& log) {
    std::string text;
    for (const std::string& entry : log) text += (text.empty() ? "" : " ") + entry;
    return text;
}

// The pixels (x, y from the bottom left) that show the panels and buttons.
// Probes keep clear of slice borders, where filtering blends texels over
// as many pixels as the slice is stretched.
inline const std::vector<spritedemo::Probe>& probes() {
    using mosaic::Color4B;
    static const std::vector<spritedemo::Probe> list = {
        {"natural: bottom-left corner", 202, 152, Color4B::BLUE, 0},
        {"natural: top-left corner", 202, 177, Color4B::RED, 0},
        {"natural: top-right corner", 227, 177, Color4B::GREEN, 0},
        {"natural: bottom-right corner", 227, 152, Color4B::YELLOW, 0},
        {"natural: centre", 215, 165, spritedemo::GREY, 0},
        {"natural: left edge", 202, 165, Color4B::WHITE, 0},
        {"stretched: bottom-left corner", 12, 142, Color4B::BLUE, 0},
        {"stretched: bottom-left corner keeps 10 wide", 17, 147, Color4B::BLUE, 0},
        {"stretched: bottom edge past the corner", 30, 142, Color4B::WHITE, 0},
        {"stretched: left edge just above the corner", 12, 153, Color4B::WHITE, 0},
        {"stretched: top-left corner", 12, 197, Color4B::RED, 0},
        {"stretched: top-right corner", 127, 197, Color4B::GREEN, 0},
        {"stretched: bottom-right corner", 127, 142, Color4B::YELLOW, 0},
        {"stretched: top edge", 70, 197, Color4B::WHITE, 0},
        {"stretched: centre", 70, 170, spritedemo::GREY, 0},
        {"stretched: centre towards the top right", 110, 182, spritedemo::GREY, 0},
        {"dialog: bottom-left corner", 22, 22, Color4B::BLUE, 0},
        {"dialog: top-right corner", 177, 117, Color4B::GREEN, 0},
        {"dialog: centre between the buttons", 100, 40, spritedemo::GREY, 0},
        {"ok button over the dialog", 60, 70, Color4B::RED, 0},
        {"cancel button over the dialog", 140, 70, Color4B::BLUE, 0},
        {"outside everything", 240, 10, Color4B::BLACK, 0},
    };
    return list;
}

}  // namespace widgetdemo
