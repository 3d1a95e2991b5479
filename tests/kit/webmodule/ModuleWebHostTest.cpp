// The web back end as a module loaded on first use: nothing of GTK or WebKit
// is in the process before a page is asked for; a module that is missing,
// not a module or without the entry point leaves web views empty with one
// log line; the real module (under a virtual X display) shows a local page
// whose loading is pumped by this program's own run loop.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "kit/ModuleWebHost.h"
#include "kit/RunLoop.h"
#include "support/FileTestSupport.h"
#include "support/TextTestSupport.h"

namespace {

using testsupport::countOf;

bool processHasLoaded(const std::string& library) {
    return testsupport::readFile("/proc/self/maps").find(library) != std::string::npos;
}

TEST(ModuleWebHostTest, ModulesThatCannotServeLeaveWebViewsEmptyWithOneLogLine) {
    const std::string notAModule = std::string(MOSAIC_TEST_OUTPUT_DIR) + "/not-a-module.so";
    std::ofstream(notAModule) << "plain text";
    const struct {
        std::string path;
        std::string logged;
    } cases[] = {
        {"/nonexistent/mosaic-webkit.so", "ModuleWebHost::load error: /nonexistent/mosaic-webkit.so"},
        {notAModule, "ModuleWebHost::load error: " + notAModule},
        // A real library without the entry point.
        {"libm.so.6", "ModuleWebHost::load error: libm.so.6 has no mosaicCreateWebHost"},
    };
    for (const auto& c : cases) {
        kit::ModuleWebHost host(c.path);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(host.canShowPages()) << c.path;
        EXPECT_EQ(host.createPage(), nullptr) << c.path;
        bool dismissed = false;
        host.presentAlert("Title", "Ok", [&] { dismissed = true; });
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(dismissed) << "an alert nobody can see is dismissed at once: " << c.path;
        EXPECT_TRUE(host.isLoaded());
        EXPECT_EQ(host.backend(), nullptr);
        EXPECT_EQ(countOf(log, "ModuleWebHost::load error"), 1u) << log;
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
}

// Kept last in the file's order of needs: once loaded, the module stays.
TEST(ModuleWebHostTest, TheModuleLoadsAtTheFirstPageAndItsPagesRunOnTheProgramsRunLoop) {
    const std::string path = kit::ModuleWebHost::defaultModulePath();
    ASSERT_TRUE(testsupport::fileExists(path)) << path;
    kit::ModuleWebHost host(path, /*standalone=*/true);
    EXPECT_FALSE(host.isLoaded());
    EXPECT_FALSE(processHasLoaded("libwebkit2gtk")) << "WebKit is loaded before any page was asked for";

    std::unique_ptr<kit::WebPage> page = host.createPage();
    EXPECT_TRUE(host.isLoaded());
    EXPECT_TRUE(processHasLoaded("mosaic-webkit.so"));
    if (!host.backend()) GTEST_SKIP() << "no X display for GTK";
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(processHasLoaded("libwebkit2gtk"));

    std::vector<std::string> finished;
    kit::WebPageDelegate delegate;
    delegate.decidePolicy = [](const std::string&) { return true; };
    delegate.didFinish = [&](const std::string& url) { finished.push_back(url); };
    page->setDelegate(delegate);
    page->setFrame({0, 0, 320, 240});
    page->setHidden(false);
    page->loadHTMLString("<html><body>module</body></html>", "file:///module-test/");
    // The module's GTK work is pumped by the run loop's sources only. Each
    // turn waits a refresh period; 30 s at most, so a page that never
    // answers fails the test instead of hanging it.
    for (int turn = 0; turn < 1800 && finished.empty(); ++turn) kit::RunLoop::main().runOnce();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0], "file:///module-test/");
}

}  // namespace
