// The links inside the terms and ad-consent pages, played through the web
// view's recording back end: every link of the shipped pages (and the same
// address over plain http) goes to the desktop's opener with its exact
// address and is never loaded inside the page, on the terms page, the
// consent page after it and the consent page reached from Data Settings;
// with no browser the player is told in a message box. The page's own load
// still goes through, and addresses that are not web pages open nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/DataSettingsDialog.h"
#include "game/PrivacyScene.h"
#include "kit/RecordingAlertBox.h"
#include "kit/UrlOpener.h"
#include "kit/WebHost.h"
#include "nodes/LayerColor.h"
#include "renderer/SpriteFrameCache.h"
#include "support/FileTestSupport.h"
#include "tests/game/PlayTestSupport.h"
#include "tools/PageLinks.h"
#include "ui/Scale9Sprite.h"

namespace {

// The links of a page shipped in the bundle.
std::vector<std::string> linksOfPage(const std::string& name) {
    return pagelinks::linksInPage(testsupport::readFile(std::string(MOSAIC_SOURCE_DIR) + "/resources/pages/" + name));
}

std::string pageAddress(const std::string& name) {
    return "file://" + std::string(MOSAIC_SOURCE_DIR) + "/resources/pages/" + name;
}

class PrivacyPageLinksTest : public testsupport::PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        if (IsSkipped()) return;
        kit::installWebHost(host);
        kit::installUrlOpener(opener);
        kit::installAlertBox(alerts);
        mosaic::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("consent.plist", "consent.png");
        useQuestions(testsupport::threeQuestions());
    }
    void TearDown() override {
        PlayTest::TearDown();
        kit::installAlertBox(nullptr);
        kit::installUrlOpener(nullptr);
        kit::installWebHost(nullptr);
    }

    kit::RecordingWebPage* page() const { return host->pages.empty() ? nullptr : host->pages.back(); }

    // Each link of the shipped page, and its address over plain http, goes
    // to the opener as it stands and leaves the page where it was.
    void expectLinksOpenOutside(const std::string& name) {
        ASSERT_NE(page(), nullptr) << name;
        ASSERT_FALSE(page()->loads.empty()) << name;
        EXPECT_EQ(page()->loads.front(), "request " + pageAddress(name)) << "the page's own load";
        EXPECT_EQ(page()->currentUrl(), pageAddress(name)) << "the page's own load goes through";
        std::vector<std::string> links = linksOfPage(name);
        ASSERT_FALSE(links.empty()) << name;
        links.push_back("http://vantorel.example/plain");
        for (const std::string& link : links) {
            opener->opened.clear();
            EXPECT_FALSE(page()->navigate(link)) << link << " is not loaded inside the page";
            step();
            EXPECT_EQ(opener->opened, std::vector<std::string>{link}) << name;
            EXPECT_EQ(page()->currentUrl(), pageAddress(name)) << link;
        }
    }

    std::shared_ptr<kit::RecordingWebHost> host = std::make_shared<kit::RecordingWebHost>();
    std::shared_ptr<kit::RecordingUrlOpener> opener = std::make_shared<kit::RecordingUrlOpener>();
    std::shared_ptr<kit::RecordingAlertBox> alerts = std::make_shared<kit::RecordingAlertBox>();
};

TEST_F(PrivacyPageLinksTest, TermsAndConsentLinksOpenInTheBrowserNotInThePage) {
    runScene(PrivacyScene::createScene(false));
    PrivacyScene* privacy = runningPrivacy();
    ASSERT_NE(privacy, nullptr);
    expectLinksOpenOutside("terms.html");

    tap(privacy->getChildByName("terms_accept"));
    step();
    ASSERT_NE(privacy->getChildByName("accept"), nullptr) << "the consent page";
    expectLinksOpenOutside("consent.html");
}

TEST_F(PrivacyPageLinksTest, ConsentLinksOpenInTheBrowserWhenReachedFromDataSettings) {
    GameScene* scene = startGame();
    ASSERT_NE(scene, nullptr);
    DataSettingsDialog* dialog = DataSettingsDialog::createDialog(scene);
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    advance(0.7);
    tap(dialog->getBackground()->getChildByName("change_consent"));
    step();
    ASSERT_NE(runningPrivacy(), nullptr);
    ASSERT_NE(runningPrivacy()->getChildByName("accept"), nullptr) << "the consent page only";
    expectLinksOpenOutside("consent.html");
}

TEST_F(PrivacyPageLinksTest, WithNoBrowserTheLinkTellsThePlayer) {
    opener->succeed = false;
    runScene(PrivacyScene::createScene(true));
    ASSERT_NE(page(), nullptr);
    const std::string link = linksOfPage("consent.html").front();
    EXPECT_FALSE(page()->navigate(link));
    step();
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].message, "No web browser could be started to open " + link + ".");
    EXPECT_EQ(page()->currentUrl(), pageAddress("consent.html"));
}

// Only web addresses leave the game; anything else a page might navigate to
// stays out of the page and opens nothing.
TEST_F(PrivacyPageLinksTest, OtherAddressesNeitherLoadNorOpen) {
    runScene(PrivacyScene::createScene(false));
    ASSERT_NE(page(), nullptr);
    const std::string addresses[] = {"file:///etc/passwd", pageAddress("privacy.html"), "about:blank",
                                     "javascript:alert(1)", "httpx://vantorel.example/", "mailto:someone@example.org"};
    for (const std::string& address : addresses) {
        EXPECT_FALSE(page()->navigate(address)) << address;
        step();
        EXPECT_EQ(page()->currentUrl(), pageAddress("terms.html")) << address;
    }
    EXPECT_TRUE(opener->opened.empty());
    EXPECT_TRUE(alerts->shown.empty());
}

}  // namespace
