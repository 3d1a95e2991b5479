// The scene base and the dialog base: the layers made on first use, the
// screen size, game events reaching a running scene only, the back key (a
// dialog's hide before the scene's handler), the dialog panel's scale by
// window height, its pop in and out, one dialog at a time, and both the
// dialog and its scene hearing events.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventKeyboard.h"
#include "game/GameConstants.h"
#include "game/KScene.h"
#include "game/Overlay.h"
#include "nodes/Layer.h"
#include "nodes/LayerColor.h"
#include "renderer/Sprite.h"
#include "support/GameTestSupport.h"
#include "support/RecordingDialog.h"
#include "ui/Scale9Sprite.h"

namespace {

// A scene whose two handlers do nothing but note the call, so a test can compare what reached it.
// Neither events nor backs is ever cleared, so the expected values in a test add up from its
// start.
class RecordingScene : public KScene {
public:
    static RecordingScene* createScene() {
        auto* scene = new RecordingScene();
        // A scene that failed init is not in the autorelease pool yet, so it is deleted by hand.
        // After autorelease the pool owns it, and a caller that needs it past the frame has to
        // retain it or hand it to an owner.
        if (!scene->init()) {
            delete scene;
            return nullptr;
        }
        scene->autorelease();
        return scene;
    }
    // Skips init, so that a test can ask for the screen size before any layer has been set up.
    static RecordingScene* createUninitialised() {
        auto* scene = new RecordingScene();
        scene->autorelease();
        return scene;
    }
    void onNewCustomEvent(std::string event) override { events.push_back(event); }
    void onBackButtonPressed() override { ++backs; }

    std::vector<std::string> events;
    int backs = 0;
};

using testsupport::RecordingDialog;

class KSceneTest : public testsupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so this one has to stop by
        // itself before it touches the game objects.
        if (IsSkipped()) return;
        mosaic::FileUtils::getInstance()->setSearchPaths({"sprite_frames", "textures"});
        KGame::getInstance()->soundEnabled = false;
        scene = keep(RecordingScene::createScene());
        runScene(scene);
    }

    // Dispatches synchronously: the handlers have run when this returns, so a test may check the
    // result without stepping a frame. That is also why the event can live on the stack.
    void key(mosaic::EventKeyboard::KeyCode code, bool pressed) {
        mosaic::EventKeyboard event(code, pressed);
        director->getEventDispatcher()->dispatchEvent(&event);
    }
    // The back key counts on its release, hence pressed is false; the back key test checks that a
    // press alone does nothing.
    void backKey() { key(mosaic::EventKeyboard::KeyCode::KEY_BACK, false); }

    RecordingScene* scene = nullptr;
};

TEST_F(KSceneTest, MainLayerFillsTheWindowAndTheOtherLayersComeOnFirstUse) {
    EXPECT_EQ(RecordingScene::createUninitialised()->getScreenSize(), mosaic::Size(800, 1280));
    EXPECT_EQ(scene->getScreenSize(), mosaic::Size(800, 1280));
    EXPECT_EQ(scene->getLayer()->getColor(), mosaic::Color3B(18, 18, 18));
    EXPECT_EQ(scene->getLayer()->getOpacity(), 255);
    ASSERT_NE(scene->getLayer()->getParent(), nullptr);
    // Lambdas without captures convert to plain function pointers. Each spells out Node* as its
    // return type so that getters with different layer types fit one signature.
    const struct {
        const char* what;
        mosaic::Node* (*get)(KScene*);
        int z;
    } layers[] = {
        {"tutorial", [](KScene* s) -> mosaic::Node* { return s->getTutorialLayer(); }, 10},
        {"overlay", [](KScene* s) -> mosaic::Node* { return s->getOverlayLayer(); }, 20},
        {"ad", [](KScene* s) -> mosaic::Node* { return s->getAdLayer(); }, 30},
    };
    // The main layer is already among these children. Each getter is then called twice but may add
    // one child, so from a count of n the loop expects n+1, n+2 and n+3.
    std::size_t children = scene->getChildrenCount();
    for (const auto& l : layers) {
        SCOPED_TRACE(l.what);
        mosaic::Node* first = l.get(scene);
        EXPECT_EQ(l.get(scene), first);
        EXPECT_EQ(first->getLocalZOrder(), l.z);
        EXPECT_EQ(scene->getChildrenCount(), ++children) << "added once";
    }
    EXPECT_EQ(scene->getOverlayLayer()->getOpacity(), 0);
    EXPECT_EQ(scene->getOverlayLayer()->getContentSize(), mosaic::Size(800, 1280));
}

TEST_F(KSceneTest, GameEventsReachOnlyARunningScene) {
    KGame::getInstance()->sendCustomEvent(EVENT_RATE_APP);
    EXPECT_EQ(scene->events, (std::vector<std::string>{EVENT_RATE_APP}));
    RecordingScene* idle = RecordingScene::createScene();
    // Nothing else holds this scene until the director takes it, so the test keeps its own
    // reference; the release at the end balances it.
    idle->retain();
    KGame::getInstance()->sendCustomEvent(EVENT_HELP_DIALOG);
    EXPECT_TRUE(idle->events.empty());
    director->replaceScene(idle);
    // replaceScene takes effect with the next frame, so without this step the next event would
    // still go to the old scene.
    step();
    KGame::getInstance()->sendCustomEvent(EVENT_MORE_APPS);
    EXPECT_EQ(idle->events, (std::vector<std::string>{EVENT_MORE_APPS}));
    // The two are the rate and help events; the third was sent after the switch.
    EXPECT_EQ(scene->events.size(), 2u) << "the scene that left hears nothing more";
    idle->release();
}

TEST_F(KSceneTest, BackKeyClosesTheOpenDialogElseReachesTheScene) {
    backKey();
    EXPECT_EQ(scene->backs, 1) << "no overlay layer yet";
    // The overlay now has a last child that is not a dialog, so the handler has to check the
    // child's type before it treats the back key as a hide.
    scene->getOverlayLayer()->addChild(mosaic::Sprite::createEmpty());
    backKey();
    EXPECT_EQ(scene->backs, 2) << "the overlay's last child is no dialog";
    key(mosaic::EventKeyboard::KeyCode::KEY_BACK, true);
    key(static_cast<mosaic::EventKeyboard::KeyCode>(7), false);
    EXPECT_EQ(scene->backs, 2) << "presses and other keys do nothing";

    RecordingDialog* dialog = keep(RecordingDialog::createDialog(scene));
    dialog->show();
    advance(0.5);
    scene->setEnabled(false);
    backKey();
    EXPECT_EQ(scene->backs, 2);
    // The dialog counts as not shown from the moment the hide begins. The half second after this
    // lets the animation end, which enables the scene again.
    EXPECT_FALSE(dialog->isShown());
    advance(0.5);
    EXPECT_EQ(dialog->hides, 1);
    EXPECT_TRUE(scene->isEnabled());
    backKey();
    EXPECT_EQ(scene->backs, 3) << "the back key runs whatever the enabled flag";
}

// The scale is height / 1350, held between 0.75 and 1. Height 1100 gives about 0.815, 900 would
// give 0.667 and is raised to 0.75, and 1600 would give 1.185 and is cut to 1. Height 1012.5 is
// exactly 0.75 * 1350, the lower edge.
TEST(OverlayRules, PanelScaleByWindowHeight) {
    const struct {
        float height, scale;
    } cases[] = {{1280, 1280.0f / 1350}, {900, 0.75f}, {1012.5f, 0.75f}, {1100, 1100.0f / 1350},
                 {1350, 1}, {1600, 1}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(Overlay::dialogScaleFor(c.height), c.scale) << c.height;
}

TEST_F(KSceneTest, DialogPopsInDimsTheSceneAndPopsOutOnce) {
    RecordingDialog* dialog = keep(RecordingDialog::createDialog(scene));
    ASSERT_NE(dialog, nullptr);
    mosaic::ui::Scale9Sprite* panel = dialog->getBackground();
    EXPECT_FLOAT_EQ(panel->getScale(), 0) << "invisible before show";
    EXPECT_EQ(panel->getContentSize(), mosaic::Size(700, 930));
    EXPECT_EQ(panel->getPosition(), mosaic::Vec2(400, 640));
    EXPECT_TRUE(scene->isEnabled());
    // About 0.948, the scale the panel settles at in a window 1280 high.
    const float rest = 1280.0f / 1350;
    EXPECT_FLOAT_EQ(dialog->getDialogScale(), rest);

    dialog->show();
    EXPECT_FALSE(scene->isEnabled());
    float peak = 0;
    // Goes frame by frame because the overshoot lies in the middle of the animation; a single
    // advance would show nothing but the final scale. The peak is near 1.2 * 0.948 = 1.138, with a
    // tolerance since a frame may miss the exact top.
    for (int frame = 0; frame < 30; ++frame) {
        step();
        peak = std::max(peak, panel->getScale());
    }
    EXPECT_NEAR(peak, 1.2f * rest, 0.01f) << "a pop with a small overshoot";
    EXPECT_FLOAT_EQ(panel->getScale(), rest);
    EXPECT_EQ(scene->getOverlayLayer()->getOpacity(), 180);
    dialog->show();  // shown already: nothing
    EXPECT_FLOAT_EQ(panel->getScale(), rest);

    dialog->hide();
    dialog->hide();  // a second tap on close
    // The two advances bracket the end of the hide: still running at 0.35 s, done by 0.45 s.
    advance(0.35);
    EXPECT_FALSE(scene->isEnabled()) << "disabled through the whole hide";
    advance(0.1);
    EXPECT_TRUE(scene->isEnabled());
    EXPECT_EQ(dialog->hides, 1);
    EXPECT_EQ(scene->getOverlayLayer()->getChildrenCount(), 0u);
    EXPECT_EQ(scene->getOverlayLayer()->getOpacity(), 0);
}

TEST_F(KSceneTest, NewDialogReplacesTheOpenOneWithoutItsHide) {
    RecordingDialog* first = keep(RecordingDialog::createDialog(scene));
    // Creating the second dialog takes the first off the overlay, which drops the parent's
    // reference. This one keeps the first valid for the checks below.
    first->retain();
    first->show();
    advance(0.5);
    RecordingDialog* second = keep(RecordingDialog::createDialog(scene));
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(first->hides, 0);
    EXPECT_EQ(scene->getOverlayLayer()->getChildrenCount(), 1u);
    // The first dialog's show disabled the scene and its hide never ran, so nothing has enabled it
    // again. That falls to the second dialog's hide.
    EXPECT_FALSE(scene->isEnabled()) << "stays as the first left it";
    second->show();
    advance(0.5);
    second->hide();
    advance(0.5);
    EXPECT_TRUE(scene->isEnabled());
    EXPECT_EQ(second->hides, 1);
    first->release();
}

// The dialog hears the event although show was never called, and its hearing it does not keep the
// event from the scene.
TEST_F(KSceneTest, DialogAndItsSceneBothHearEvents) {
    RecordingDialog* dialog = keep(RecordingDialog::createDialog(scene));
    step();
    KGame::getInstance()->sendCustomEvent(EVENT_VIDEO_COMPLETED);
    EXPECT_EQ(dialog->events, (std::vector<std::string>{EVENT_VIDEO_COMPLETED}));
    EXPECT_EQ(scene->events, (std::vector<std::string>{EVENT_VIDEO_COMPLETED}));
}

}  // namespace
