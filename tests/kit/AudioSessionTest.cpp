// The audio session stand-in: category and activation through the back end,
// injected failures, and interruptions delivered to observers.
#include "kit/AudioSession.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks that the shared AudioSession passes requests to its back end, keeps its old state when
// the back end refuses, and hands interruptions to registered observers. The fixture installs a
// scripted back end before each test and takes it out afterwards, keeping its own pointer to
// script failures and count calls. The session outlives each test, so observers that capture local
// variables must be removed before the test returns. The last test calls the system back end
// directly, without the session.
class AudioSessionTest : public testing::Test {
protected:
    void SetUp() override { kit::AudioSession::shared().setBackend(backend); }
    void TearDown() override { kit::AudioSession::shared().setBackend(nullptr); }

    // GoogleTest builds a new fixture for each test, so queued failures and call counts start
    // afresh.
    std::shared_ptr<kit::TestAudioSessionBackend> backend =
        std::make_shared<kit::TestAudioSessionBackend>();
};

TEST_F(AudioSessionTest, CategoryAndActivationChangeOnlyWhenTheBackendAgrees) {
    kit::AudioSession& session = kit::AudioSession::shared();
    ASSERT_TRUE(session.setCategory(kit::AudioSessionCategory::Playback));
    ASSERT_TRUE(session.setActive(true));
    EXPECT_EQ(session.category(), kit::AudioSessionCategory::Playback);
    EXPECT_TRUE(session.isActive());

    backend->failNextSetCategory(1, 560557684);
    // The first argument is how many calls fail, the second the error they report; both failures
    // are spent by the two setActive(false) calls below.
    backend->failNextSetActive(2, 561017449);
    int error = 0;
    EXPECT_FALSE(session.setCategory(kit::AudioSessionCategory::Ambient, &error));
    EXPECT_EQ(error, 560557684);
    EXPECT_EQ(session.category(), kit::AudioSessionCategory::Playback);
    EXPECT_FALSE(session.setActive(false, &error));
    EXPECT_EQ(error, 561017449);
    // The error pointer is optional, and a refusal without one must still use up a queued failure.
    EXPECT_FALSE(session.setActive(false));
    EXPECT_TRUE(session.isActive());
    // The failures are used up.
    EXPECT_TRUE(session.setActive(false, &error));
    // Success writes 0 over the code left by the earlier failure.
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(session.isActive());
    // Refused calls count too: one activation, two refusals and the final deactivation make 4.
    EXPECT_EQ(backend->setActiveCalls(), 4);
}

TEST_F(AudioSessionTest, ReportsOtherAudioAndRouteFromTheBackend) {
    kit::AudioSession& session = kit::AudioSession::shared();
    EXPECT_FALSE(session.isOtherAudioPlaying());
    // The back end changes without telling the session, so the session has to ask it again on each
    // query.
    backend->setOtherAudioPlaying(true);
    backend->setRoute("");
    EXPECT_TRUE(session.isOtherAudioPlaying());
    EXPECT_EQ(session.currentRoute(), "");
}

TEST_F(AudioSessionTest, InterruptionsReachEveryObserverUntilRemoved) {
    kit::AudioSession& session = kit::AudioSession::shared();
    std::vector<int> first, second;
    int a = session.addInterruptionObserver(
        [&](kit::AudioInterruption type) { first.push_back(static_cast<int>(type)); });
    int b = session.addInterruptionObserver(
        [&](kit::AudioInterruption type) { second.push_back(static_cast<int>(type)); });
    session.postInterruption(kit::AudioInterruption::Began);
    session.removeInterruptionObserver(a);
    session.postInterruption(kit::AudioInterruption::Ended);
    session.removeInterruptionObserver(b);
    session.postInterruption(kit::AudioInterruption::Began);
    // Began is 1 and Ended is 0. The first observer is removed after one post, the second after
    // two, and the third post reaches neither.
    EXPECT_EQ(first, (std::vector<int>{1}));
    EXPECT_EQ(second, (std::vector<int>{1, 0}));
}

TEST_F(AudioSessionTest, AnObserverMayRemoveItselfWhileCalled) {
    kit::AudioSession& session = kit::AudioSession::shared();
    int calls = 0;
    int token = 0;
    // The token is captured by reference because it is assigned only after the lambda is built; a
    // copy would hold 0 and remove the wrong observer.
    token = session.addInterruptionObserver([&](kit::AudioInterruption) {
        ++calls;
        session.removeInterruptionObserver(token);
    });
    session.postInterruption(kit::AudioInterruption::Began);
    session.postInterruption(kit::AudioInterruption::Began);
    EXPECT_EQ(calls, 1);
}

TEST(SystemAudioSession, AlwaysSucceeds) {
    kit::SystemAudioSessionBackend backend;
    // Starting from -1 shows that success really writes the 0.
    int error = -1;
    EXPECT_TRUE(backend.setCategory(kit::AudioSessionCategory::Ambient, &error));
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(backend.setActive(true, &error));
    EXPECT_FALSE(backend.isOtherAudioPlaying());
    EXPECT_FALSE(backend.currentRoute().empty());
}

}  // namespace
