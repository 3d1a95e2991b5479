// The play screen's first-question tutorial: a veil with a spotlight hole
// over the element being explained, a text box, bouncing arrows, the "next"
// and skip buttons. Part of GameScene (see GameScene.h). Main thread only.
#include <cmath>

#include "core/ActionInterval.h"
#include "platform/UserDefault.h"
#include "game/GameScene.h"
#include "game/KGame.h"
#include "game/KLabel.h"
#include "nodes/ClippingNode.h"
#include "nodes/Layer.h"
#include "nodes/LayerColor.h"
#include "proj.ios/PlatformCaller.h"
#include "renderer/Sprite.h"
#include "renderer/SpriteFrameCache.h"
#include "ui/ImageView.h"
#include "ui/Scale9Sprite.h"

using mosaic::Vec2;

namespace {

// The two moves must cancel out, since the pair repeats endlessly and any remainder would make the
// arrow drift away. With (0, 20) then (0, -20) the arrow is back at its start after one second.
mosaic::RepeatForever* bounce(const Vec2& first, const Vec2& second) {
    return mosaic::RepeatForever::create(
        mosaic::Sequence::create(mosaic::MoveBy::create(0.5f, first), mosaic::MoveBy::create(0.5f, second)));
}

// The arrow becomes a child of the clip, so the spotlight hole cuts it too. Callers therefore
// place it past the hole's edge: in step 2 it sits 130 above the centre of a hole whose half
// height is 100.
void addArrow(mosaic::ClippingNode* clip, const char* frame, const Vec2& position, float scale, const Vec2& first,
              const Vec2& second) {
    mosaic::Sprite* arrow = mosaic::Sprite::createWithSpriteFrameName(frame);
    if (!arrow) return;  // the sprite already logged the missing frame
    arrow->setPosition(position);
    arrow->setScale(scale);
    arrow->runAction(bounce(first, second));
    clip->addChild(arrow);
}

}  // namespace

// Rebuilds the whole layer for the current step, and handleTutNext calls it again for the next
// one. While tutorialActive is set, handleKeyClick ignores the keys and handleClick accepts just
// the hint that belongs to the step.
void GameScene::showTutorial() {
    tutorialActive = true;
    // Later steps use the frames loaded here, so a run has to begin at step 1; handleTutSkip
    // resets the step to that.
    if (tutorialStep == 1) mosaic::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("tut.plist", "tut.png");

    mosaic::Layer* tutorial = getTutorialLayer();
    tutorial->removeAllChildrenWithCleanup(true);

    mosaic::ClippingNode* clip = mosaic::ClippingNode::create();
    clip->setContentSize(tutorial->getContentSize());
    clip->setAlphaThreshold(0.0f);
    clip->setInverted(true);
    tutorial->addChild(clip);

    mosaic::LayerColor* veil = mosaic::LayerColor::createFilled(mosaic::Color4B(0, 0, 0, 180));
    veil->setContentSize(clip->getContentSize());
    clip->addChild(veil);

    // The board's scale turns board distances into screen distances. Offsets from the spotlight
    // are multiplied by it, while fixed columns such as x = 400 or 650 are screen positions
    // already.
    const float s = board->getScale();
    auto* skip = mosaic::ui::ImageView::createWithImage("tut_skip.png", mosaic::ui::TextureSource::spriteFrame);
    skip->setName("tut_skip");
    skip->setScale(s);
    skip->setPosition(Vec2(650.0f, (screenHeightType == 5 ? 0.90f : 0.95f) * screenSize.height));
    skip->setTouchEnabled(true);
    skip->setClickCallback([this](mosaic::Ref* sender) { handleTutSkip(sender); });
    clip->addChild(skip);

    nextTutorial(clip, tutorialStep, s);
}

void GameScene::addDownArrow(mosaic::ClippingNode* clip, Vec2 position, float scale) {
    addArrow(clip, "arrow_down.png", position, scale, Vec2(0.0f, 20.0f), Vec2(0.0f, -20.0f));
}

// The switch picks a target in board coordinates, a hole size and offsets; the shared code after
// it places arrows, hole, text box and button around that one point. Steps 1 to 4 wait for the
// next button, steps 5 to 7 for the hint itself to be used.
void GameScene::nextTutorial(mosaic::ClippingNode* clip, int step, float s) {
    mosaic::ui::ImageView* expose = hintButtons.size() > 0 ? hintButtons.at(0) : nullptr;
    mosaic::ui::ImageView* remove = hintButtons.size() > 1 ? hintButtons.at(1) : nullptr;
    mosaic::ui::ImageView* solve = hintButtons.size() > 2 ? hintButtons.at(2) : nullptr;
    const Vec2 removeAt = remove ? remove->getPosition() : Vec2(400.0f, 0.0f);

    Vec2 boardPoint;
    Vec2 spotSize;
    const char* text = "";
    float boxDy = 450.0f;
    float nextX = -1.0f;
    float nextDy = 0.0f;
    switch (step) {
        case 1:
            boardPoint = pictureArea->getPosition();
            spotSize = Vec2(480.0f, 480.0f);
            text = "This is the question area.\n\nThe goal is to guess what\nthis is.";
            // Negative offsets put the box and the button below the picture. With s = 1 and P.y =
            // 1000 the hole reaches down to 760, the box is centred at 520 and the button at 360.
            boxDy = -480.0f;
            nextX = 600.0f;
            nextDy = -640.0f;
            break;
        case 2:
            boardPoint = Vec2(400.0f, answerCanvasY);
            spotSize = Vec2(680.0f, 200.0f);
            text = "Your answer goes here.\n\nFill in the empty spaces to\nsolve the question..";
            boxDy = 400.0f;
            nextX = 600.0f;
            nextDy = 190.0f;
            break;
        case 3:
            boardPoint = Vec2(400.0f, keyRowsY);
            spotSize = Vec2(780.0f, 210.0f);
            text = "Use these letters to fill in\nthe answer.";
            nextX = 560.0f;
            nextDy = 290.0f;
            break;
        case 4:
            boardPoint = Vec2(400.0f, removeAt.y);
            spotSize = Vec2(780.0f, 94.0f);
            text = "You can always use a hint if\nyou get stuck!";
            boxDy = 430.0f;
            nextX = 580.0f;
            nextDy = 280.0f;
            break;
        case 5:
            boardPoint = expose ? expose->getPosition() : Vec2();
            spotSize = Vec2(260.0f, 94.0f);
            text = "This hint fills in a correct\nletter.\n\nTry it now!";
            break;
        case 6:
            boardPoint = removeAt;
            spotSize = Vec2(260.0f, 94.0f);
            text = "This hint removes\nunnecessary letters.\n\nTry it now!";
            break;
        default:
            boardPoint = solve ? solve->getPosition() : Vec2();
            spotSize = Vec2(260.0f, 94.0f);
            text = "If you're really stuck, this hint\nwill solve the entire question.\n\nTry it now!";
            break;
    }
    // P is in world space yet serves as a position inside the clip, so the tutorial layer has to
    // stay unscaled at the screen's origin.
    const Vec2 P = board->convertToWorldSpace(boardPoint);

    // Arrows.
    if (step == 1) {
        addArrow(clip, "arrow_right.png", Vec2(P.x - 200.0f * s, P.y + 260.0f * s), s, Vec2(-20.0f, 20.0f),
                 Vec2(20.0f, -20.0f));
        addArrow(clip, "arrow_left.png", Vec2(P.x + 200.0f * s, P.y + 260.0f * s), s, Vec2(20.0f, 20.0f),
                 Vec2(-20.0f, -20.0f));
    } else if (step == 2) {
        addDownArrow(clip, Vec2(400.0f, P.y + 130.0f * s), s);
    } else if (step == 3) {
        addDownArrow(clip, Vec2(400.0f, P.y + 180.0f * s), s);
    } else if (step == 4) {
        const float exposeY = expose ? expose->getPosition().y : removeAt.y;
        for (mosaic::ui::ImageView* button : hintButtons) {
            const Vec2 over = board->convertToWorldSpace(Vec2(button->getPosition().x, exposeY));
            addDownArrow(clip, Vec2(over.x, over.y + 100.0f * s), s);
        }
    } else {
        addDownArrow(clip, Vec2(P.x, P.y + 100.0f * s), s);
    }

    // The spotlight: the inverted test cuts the veil away over the stencil.
    mosaic::Sprite* stencil = mosaic::Sprite::createEmpty();
    stencil->setTextureRect(mosaic::Rect(0.0f, 0.0f, spotSize.x, spotSize.y));
    stencil->setPosition(P);
    stencil->setScale(s);
    clip->replaceStencilNode(stencil);

    KLabel* label = KLabel::create(text, "GameSansHeavy.ttf", 42.0f);
    mosaic::ui::Scale9Sprite* box = mosaic::ui::Scale9Sprite::createWithFrameName("tut_box.png");
    if (box && label) {
        label->setColor(mosaic::Color3B(0, 0, 0));
        // The height leaves 50 units above and below the text: a label 300 high gives a box 400
        // high. The label is centred from the box's content size, so it must be placed after this
        // resize.
        box->resizeTo(mosaic::Size(660.0f, label->getContentSize().height + 100.0f));
        box->setPosition(Vec2(400.0f, P.y + boxDy * s));
        box->setScale(s);
        label->setPosition(Vec2(0.5f * box->getContentSize().width, 0.5f * box->getContentSize().height));
        box->addChild(label);
        clip->addChild(box);
    }

    // From step 5 on, nextX still holds -1 and no button is built: the hint calls handleTutNext
    // once it has done its work.
    if (step <= 4) {
        auto* next = mosaic::ui::ImageView::createWithImage("tut_next.png", mosaic::ui::TextureSource::spriteFrame);
        next->setName("tut_next");
        next->setScale(s);
        next->setPosition(Vec2(nextX, P.y + nextDy * s));
        next->setTouchEnabled(true);
        next->setClickCallback([this](mosaic::Ref* sender) { handleTutNext(sender); });
        clip->addChild(next);
    }
}

// Reached from the next button and from the hints, which pass null, so the sender is not used. The
// old step number decides: finishing 6 shows step 7, finishing 7 ends the run.
void GameScene::handleTutNext(mosaic::Ref*) {
    game->playSound("sounds/Click.mp3");
    const int before = tutorialStep++;
    if (before < 7) {
        showTutorial();
    } else {
        PCTrackEventAnalytics("tutorialComplete", "");
        handleTutSkip(nullptr);
    }
}

// Ends a skipped run as well as a completed one. The tutorialComplete event is sent by
// handleTutNext before it comes here, so a skip does not report it.
void GameScene::handleTutSkip(mosaic::Ref*) {
    game->playSound("sounds/Click.mp3");
    tutorialActive = false;
    tutorialStep = 1;
    getTutorialLayer()->removeAllChildrenWithCleanup(true);
    userDefault->setBoolForKey("tut_shown", true);
    // After the last step quickSolve's save is still pending, so this call queues no second write
    // and the flag goes to disk together with the solved board.
    game->saveData();
    PCShowBannerAd();
}
