// The rate and help dialogs over the play screen: rating asked each tap with
// the dialog staying open, and the mail composer opened only after a send
// tap has closed the help dialog.
#include <gtest/gtest.h>

#include "game/HelpDialog.h"
#include "game/RateAppDialog.h"
#include "tests/game/PlayTestSupport.h"
#include "ui/Scale9Sprite.h"

namespace {

class InfoDialogs : public testsupport::PlayTest {
protected:
    void tapNamed(Overlay* dialog, const std::string& name) {
        mosaic::Node* node = dialog->getBackground()->getChildByName(name);
        ASSERT_NE(node, nullptr) << name;
        tap(node);
        step();
    }
};

TEST_F(InfoDialogs, RateAsksEachTimeAndStaysOpenUntilClosed) {
    GameScene* scene = startGame();
    ASSERT_NE(scene, nullptr);
    RateAppDialog* dialog = RateAppDialog::createDialog(scene);
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    advance(0.5);
    tapNamed(dialog, "rate");
    tapNamed(dialog, "rate");
    EXPECT_EQ(platform->count("iosRateApp"), 2);
    EXPECT_TRUE(dialog->isShown());
    EXPECT_FALSE(scene->isEnabled());
    tapNamed(dialog, "close");
    advance(0.5);
    EXPECT_TRUE(scene->isEnabled());
}

TEST_F(InfoDialogs, HelpOpensTheMailComposerOnlyAfterSend) {
    GameScene* scene = startGame();
    ASSERT_NE(scene, nullptr);
    const struct {
        const char* control;
        int mails;
    } cases[] = {{"close", 0}, {"send", 1}};
    for (const auto& c : cases) {
        platform->clear();
        HelpDialog* dialog = HelpDialog::createDialog(scene);
        ASSERT_NE(dialog, nullptr);
        dialog->show();
        advance(0.5);
        tapNamed(dialog, c.control);
        EXPECT_EQ(platform->count("iosHelp"), 0) << "not before the dialog has gone";
        advance(0.5);
        EXPECT_EQ(platform->count("iosHelp"), c.mails) << c.control;
    }
}

}  // namespace
