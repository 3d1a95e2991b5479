// Draws one frame of TrueType labels without a screen and saves it as a PNG:
// the game's letter key (a centred label of size 42, black on a white key),
// two lines split by "\n" with the game's line spacing of -16, the outline
// and shadow forms, and a counter whose text changes every frame (the frame
// saved is the last of ten).
//
//   mosaic-label-frame [OUTPUT.png]     (default: label-frame.png)
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "nodes/DrawNode.h"
#include "nodes/Label.h"
#include "nodes/Scene.h"
#include "tools/HeadlessDemoRun.h"

using namespace mosaic;

namespace {

constexpr int SIZE = 512;

Label* addLabel(Scene* scene, const std::string& text, float size, const Vec2& at, const Color4B& colour) {
    const std::string font = "fonts/GameSansHeavy.ttf";
    Label* label = Label::createWithTrueTypeFont(text, font, size, Size::ZERO, TextHAlignment::CENTER,
                                                 TextVAlignment::CENTER);
    if (!label) return nullptr;
    label->setTextColor(colour);
    label->setPosition(at);
    scene->addChild(label);
    return label;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string output = argc > 1 ? argv[1] : "label-frame.png";

    demorun::HeadlessDemoRun run;
    if (!run.start("mosaic-label-frame", SIZE, Color4F(0.25f, 0.3f, 0.45f, 1.0f))) return 1;
    Scene* scene = run.scene();

    // The letter key: a white square with a centred black capital.
    DrawNode* key = DrawNode::create();
    key->drawSolidRect(Vec2(40, 360), Vec2(140, 460), Color4F::WHITE);
    scene->addChild(key);
    Label* letter = addLabel(scene, "Q", 42.0f, Vec2(90, 410), Color4B::BLACK);

    Label* lines = addLabel(scene, "Which song\nis this?", 36.0f, Vec2(340, 410), Color4B::WHITE);
    if (lines) lines->setLineSpacing(-16.0f);

    Label* outlined = addLabel(scene, "Outline", 40.0f, Vec2(130, 250), Color4B::WHITE);
    if (outlined) outlined->enableOutline(Color4B(200, 30, 30, 255), 3);

    Label* shadowed = addLabel(scene, "Shadow", 40.0f, Vec2(380, 250), Color4B::WHITE);
    if (shadowed) shadowed->enableShadow(Color4B(0, 0, 0, 200), Size(4.0f, -4.0f), 0);

    Label* counter = addLabel(scene, "0", 48.0f, Vec2(256, 100), Color4B(255, 220, 60, 255));
    if (!letter || !lines || !outlined || !shadowed || !counter) {
        std::fprintf(stderr, "fonts/GameSansHeavy.ttf could not be loaded from the resources beside the program\n");
        return 1;
    }

    for (int frame = 0; frame < 10; ++frame) {
        counter->setString("Coins: " + std::to_string(frame * 137));
        run.drawFrame();
    }

    if (run.saveFrame(output).empty()) return 1;
    std::printf("saved %s: letter key, %d lines, outline (%d passes), shadow (%d passes), counter \"%s\"\n",
                output.c_str(), lines->getStringNumLines(), outlined->getLastDrawPasses(),
                shadowed->getLastDrawPasses(), counter->getString().c_str());

    run.finish();
    return 0;
}
