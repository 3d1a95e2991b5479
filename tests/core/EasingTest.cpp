// Easing curves at sample points, and the ease action's re-mapping of its
// inner action's progress.
#include <gtest/gtest.h>

#include <vector>

#include "ActionTestSupport.h"
#include "core/ActionEase.h"
#include "core/Tween.h"
#include "core/Vec2.h"

using namespace mosaic;

namespace {

// Records the progress values it is updated with.
class ProgressRecorder : public ActionInterval {
public:
    // The new action goes out autoreleased, so a test that needs it beyond the pool's next
    // clearing must have something else hold it. The vector is borrowed: it has to outlive the
    // action and its copies.
    static ProgressRecorder* create(float duration, std::vector<float>* seen) {
        auto* action = new ProgressRecorder();
        action->initWithDuration(duration);
        action->_seen = seen;
        action->autorelease();
        return action;
    }
    // A copy reports into the same vector as its source, so values from both would mix there if
    // both were run.
    ProgressRecorder* clone() const override { return create(_duration, _seen); }
    ProgressRecorder* reverse() const override { return create(_duration, _seen); }
    void update(float t) override { _seen->push_back(t); }

private:
    std::vector<float>* _seen = nullptr;
};

class EasingTest : public actiontest::ActionFixture {};

}  // namespace

TEST(Tween, EaseOutAtSamplePoints) {
    struct Case {
        float t, rate, expected;
    };
    // The expected values are t raised to 1 / rate. For t 0.25, rate 2 gives the square root, 0.5,
    // while rate 0.5 gives the square, 0.0625. The ends 0 and 1 stay where they are at the rates
    // tried.
    const Case cases[] = {
        {0.0f, 2.0f, 0.0f},      {0.25f, 2.0f, 0.5f},   {0.5f, 2.0f, 0.70710677f},
        {1.0f, 2.0f, 1.0f},      {0.5f, 1.0f, 0.5f},    {0.25f, 0.5f, 0.0625f},
        {0.125f, 3.0f, 0.5f},    {1.0f, 0.5f, 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(tween::easeOut(c.t, c.rate), c.expected) << "t " << c.t << " rate " << c.rate;
    }
}

TEST(Tween, QuinticEaseOutAtSamplePoints) {
    struct Case {
        float t, expected;
    };
    // These follow 1 + (t - 1)^5: at t 0.5 that is 1 - 1/32 = 0.96875.
    const Case cases[] = {
        {0.0f, 0.0f}, {0.25f, 0.76269531f}, {0.5f, 0.96875f}, {0.75f, 0.99902344f}, {1.0f, 1.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(tween::quinticEaseOut(c.t), c.expected) << "t " << c.t;
}

TEST_F(EasingTest, EaseOutPassesEasedProgressToItsInnerAction) {
    std::vector<float> seen;
    ProgressRecorder* inner = ProgressRecorder::create(1.0f, &seen);
    EaseOut* ease = EaseOut::create(inner, 2.0f);
    ASSERT_NE(ease, nullptr);
    EXPECT_EQ(ease->getInnerAction(), inner);
    EXPECT_FLOAT_EQ(ease->getDuration(), 1.0f);
    Node* node = runningNode();
    ease->startWithTarget(node);
    // Calling update directly leaves the clock out of it: raw progress 0.25 at rate 2 must arrive
    // at the inner action as 0.5, and exactly once.
    ease->update(0.25f);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FLOAT_EQ(seen[0], 0.5f);
}

TEST_F(EasingTest, EaseOutDrivesOnlyTheInnerUpdateWhileItsOwnStepRuns) {
    std::vector<float> seen;
    ProgressRecorder* inner = ProgressRecorder::create(4.0f, &seen);
    Node* node = runningNode();
    node->runAction(EaseOut::create(inner, 2.0f));
    // The steps bring the elapsed time to about 1 s and then 4 s of the 4 s duration. Raw progress
    // 0.25 therefore reaches the recorder as 0.5, and the last step as 1, which also ends the
    // action.
    frames({0, 1.0f - 0.000001f, 3.0f});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FLOAT_EQ(seen[1], 0.5f);
    EXPECT_FLOAT_EQ(seen[2], 1.0f);
    EXPECT_EQ(inner->getElapsed(), 0.0f) << "the inner action's own step never runs";
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    EXPECT_EQ(inner->getTarget(), nullptr) << "stopping the ease stops its inner action";
}

TEST_F(EasingTest, EaseOutMovesANodeAlongTheCurve) {
    Node* node = runningNode();
    node->runAction(EaseOut::create(MoveBy::create(2.0f, Vec2(100, 0)), 2.0f));
    // A quarter of the 2 s has passed, which the curve turns into half of the 100 units.
    frames({0, 0.5f - 0.000001f});
    EXPECT_NEAR(node->getPosition().x, 50.0f, 1e-3f);
    frame(1.5f);
    EXPECT_FLOAT_EQ(node->getPosition().x, 100.0f);
}

TEST_F(EasingTest, EaseOutWithoutInnerActionFailsQuietly) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(EaseOut::create(nullptr, 2.0f), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(EasingTest, EaseOutCopiesAndReverses) {
    std::vector<float> seen;
    EaseOut* ease = EaseOut::create(ProgressRecorder::create(1.0f, &seen), 4.0f);
    EaseOut* copy = ease->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getInnerAction(), ease->getInnerAction());
    EXPECT_FLOAT_EQ(copy->getRate(), 4.0f);
    EaseOut* reversed = ease->reverse();
    ASSERT_NE(reversed, nullptr);
    // Reversing inverts the rate, 4 to 1/4, so reversing twice restores it.
    EXPECT_FLOAT_EQ(reversed->getRate(), 0.25f);
    EXPECT_FLOAT_EQ(reversed->reverse()->getRate(), 4.0f);

    // A MoveBy eased out and back returns to its start.
    Node* node = runningNode();
    node->setPosition(Vec2(3, 4));
    EaseOut* there = EaseOut::create(MoveBy::create(1.0f, Vec2(10, -20)), 2.0f);
    node->runAction(Sequence::create(there, there->reverse(), nullptr));
    // The seven steps of 0.3 s make 2.1 s, just past the 2 s of both halves. The fourth one
    // crosses from the way out into the way back, so the hand-over happens in the middle of a
    // frame.
    frames({0, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f});
    EXPECT_NEAR(node->getPosition().x, 3.0f, 1e-4f);
    EXPECT_NEAR(node->getPosition().y, 4.0f, 1e-4f);
}

TEST_F(EasingTest, EaseStartWithoutTargetLogsAndDoesNothing) {
    std::vector<float> seen;
    EaseOut* ease = EaseOut::create(ProgressRecorder::create(1.0f, &seen), 2.0f);
    testing::internal::CaptureStdout();
    ease->startWithTarget(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ActionEase::startWithTarget error: target or _inner is nullptr!\n");
    // The refused start must not be passed on, so the inner action still has no target.
    EXPECT_EQ(ease->getInnerAction()->getTarget(), nullptr);
}

TEST_F(EasingTest, BaseEaseHasNoCopyOrReverse) {
    std::vector<float> seen;
    EaseOut* ease = EaseOut::create(ProgressRecorder::create(1.0f, &seen), 2.0f);
    // The qualified call bypasses the override in EaseOut and reaches the base version, which has
    // no concrete type to build and gives null.
    EXPECT_EQ(ease->ActionEase::clone(), nullptr);
    EXPECT_EQ(ease->ActionEase::reverse(), nullptr);
}
