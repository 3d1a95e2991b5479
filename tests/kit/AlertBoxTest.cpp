// The program's alerts: through the web host's dialog wherever the host can
// show pages over a visible window, with the title and message as its text
// and one "OK" button, up until dismissed; nothing where no window is seen,
// and no box of its own without a display; and SDL's fallback box given
// lines short enough to fit a small screen.
#include "kit/HostAlertBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "kit/SDLAlertBox.h"
#include "kit/WebHost.h"

namespace {

const char* const kDecline =
    "If you do not comply with these new terms, we unfortunately cannot allow you to play the game.";

class HostAlertBoxTest : public ::testing::Test {
protected:
    void SetUp() override { kit::installWebHost(host); }
    void TearDown() override { kit::installWebHost(nullptr); }

    std::shared_ptr<kit::RecordingWebHost> host = std::make_shared<kit::RecordingWebHost>();
};

TEST_F(HostAlertBoxTest, AlertsAreTheHostsDialogsOverAVisibleWindow) {
    kit::HostAlertBox box([] { return true; });
    EXPECT_TRUE(box.show("", kDecline));
    EXPECT_TRUE(box.show("Vantorel", "Saved."));
    ASSERT_EQ(host->alertsShown.size(), 2u);
    EXPECT_EQ(host->alertsShown[0].title, kDecline);
    EXPECT_EQ(host->alertsShown[0].button, "OK");
    EXPECT_EQ(host->alertsShown[1].title, "Vantorel\n\nSaved.");
    // Up until the player dismisses them (a program that must end after
    // one keeps turning its loop meanwhile).
    EXPECT_TRUE(box.isShowing());
    EXPECT_TRUE(host->dismissAlert());
    EXPECT_TRUE(box.isShowing());
    EXPECT_TRUE(host->dismissAlert());
    EXPECT_FALSE(box.isShowing());
}

TEST_F(HostAlertBoxTest, NothingIsShownWhereNoWindowIsSeen) {
    kit::HostAlertBox box([] { return false; });
    EXPECT_FALSE(box.show("", kDecline));
    EXPECT_TRUE(host->alertsShown.empty());
}

// A box of its own is only for a program with no visible window, and needs
// a display: over a window the host's dialog is the box; with SDL's
// offscreen driver (the tests') there is no display to show one on.
TEST_F(HostAlertBoxTest, ABoxWithoutAWindowIsForNoWindowAndNeedsADisplay) {
    kit::HostAlertBox overWindow([] { return true; });
    EXPECT_FALSE(overWindow.showWithoutWindow("Vantorel", kDecline));
    kit::HostAlertBox noWindow([] { return false; });
    EXPECT_FALSE(kit::SDLAlertBox::hasDisplay());
    EXPECT_FALSE(noWindow.showWithoutWindow("Vantorel", kDecline));
    EXPECT_TRUE(host->alertsShown.empty()) << "never the host's dialog";
}

TEST(SDLAlertBox, LongLinesAreBrokenBetweenWords) {
    const std::string wrapped = kit::SDLAlertBox::wrapText(kDecline, kit::SDLAlertBox::kColumns);
    std::istringstream lines(wrapped);
    std::string line, joined;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_LE(line.size(), kit::SDLAlertBox::kColumns) << line;
        EXPECT_FALSE(line.empty());
        joined += (joined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(count, 3);
    EXPECT_EQ(joined, kDecline) << "the whole message, in order";

    const struct {
        const char* message;
        size_t columns;
        const char* wrapped;
    } cases[] = {
        {"short", 10, "short"},
        {"one two three", 7, "one two\nthree"},
        {"kept\nbreaks stay", 20, "kept\nbreaks stay"},
        {"averyveryverylongword x", 5, "averyveryverylongword\nx"},
        {"", 10, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(kit::SDLAlertBox::wrapText(c.message, c.columns), c.wrapped) << c.message;
}

}  // namespace
