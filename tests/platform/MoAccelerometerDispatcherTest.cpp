// The device services of the screen and the motion sensors: the DPI worked
// out once, samples turned by the interface orientation and dispatched as
// acceleration events, a desktop without an accelerometer, keeping the
// screen on and a vibration that only logs.
#include "platform/ios/MoAccelerometerDispatcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/EventListenerAcceleration.h"
#include "kit/MotionSource.h"
#include "kit/Screen.h"
#include "platform/Device.h"
#include "support/DirectorTestSupport.h"

namespace {

// The result is kept for the life of the process, so this passes only if nothing earlier in the
// same run has asked for the DPI. The second screen differs in idiom and scale, which would change
// the number if it were worked out again.
TEST(DeviceScreen, DpiComesFromTheIdiomAndScaleOnceAndStays) {
    auto pad = std::make_shared<kit::FixedScreen>();
    pad->deviceIdiom = kit::DeviceIdiom::Pad;
    pad->pointScale = 2.0f;
    kit::installScreen(pad);
    EXPECT_EQ(mosaic::Device::screenDPI(), 264);
    auto phone = std::make_shared<kit::FixedScreen>();
    phone->pointScale = 3.0f;
    kit::installScreen(phone);
    EXPECT_EQ(mosaic::Device::screenDPI(), 264) << "worked out on the first call only";
    // The installed screen is global; clearing it keeps the phone from leaking into later tests.
    kit::installScreen(nullptr);
}

TEST(DeviceScreen, KeepScreenOnReachesTheScreenAndVibrateOnlyLogs) {
    auto screen = std::make_shared<kit::FixedScreen>();
    kit::installScreen(screen);
    mosaic::Device::setKeepScreenOn(true);
    EXPECT_TRUE(screen->keepScreenOn());
    mosaic::Device::setKeepScreenOn(false);
    EXPECT_FALSE(screen->keepScreenOn());
    testing::internal::CaptureStdout();
    mosaic::Device::vibrate(0.5f);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Device::vibrate"), std::string::npos);
    kit::installScreen(nullptr);
}

class Accelerometer : public testsupport::DirectorTest {
protected:
    // The base runs first because the listener below is added through the director. The callback
    // copies the four fields out of the event and keeps no pointer to it. It also captures this
    // fixture, so it must not be called after the fixture is gone.
    void SetUp() override {
        DirectorTest::SetUp();
        kit::installMotionSource(motion);
        kit::installScreen(screen);
        auto* listener = mosaic::EventListenerAcceleration::create(
            [this](mosaic::Acceleration* a, mosaic::Event*) { received.push_back({a->x, a->y, a->z, a->timestamp}); });
        director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }
    void TearDown() override {
        // Turned off while the injected source is still installed, so the stop reaches the source
        // that was started.
        mosaic::Device::setAccelerometerEnabled(false);
        kit::installScreen(nullptr);
        kit::installMotionSource(nullptr);
        DirectorTest::TearDown();
    }

    std::shared_ptr<kit::InjectedMotionSource> motion = std::make_shared<kit::InjectedMotionSource>();
    std::shared_ptr<kit::FixedScreen> screen = std::make_shared<kit::FixedScreen>();
    std::vector<kit::MotionSample> received;
};

TEST_F(Accelerometer, SamplesAreTurnedByTheOrientationAndDispatched) {
    // x and y differ in size, so a swapped axis shows up as well as a wrong sign. In
    // LandscapeRight, (0.25, 0.5) becomes (-y, x) = (-0.5, 0.25); in LandscapeLeft it becomes (y,
    // -x) = (0.5, -0.25).
    const struct {
        kit::InterfaceOrientation orientation;
        double x, y;
    } cases[] = {
        {kit::InterfaceOrientation::Portrait, 0.25, 0.5},
        {kit::InterfaceOrientation::PortraitUpsideDown, -0.5, -0.25},
        {kit::InterfaceOrientation::LandscapeRight, -0.5, 0.25},
        {kit::InterfaceOrientation::LandscapeLeft, 0.5, -0.25},
        {kit::InterfaceOrientation::Unknown, 0.25, 0.5},  // passed unchanged
    };
    mosaic::Device::setAccelerometerEnabled(true);
    ASSERT_TRUE(motion->isRunning());
    for (const auto& c : cases) {
        // Changed while the accelerometer is already running: the orientation has to be read for
        // each sample, not once on enabling.
        screen->interfaceOrientation = c.orientation;
        // Emptied so that a size of 1 means exactly one event for this sample.
        received.clear();
        motion->inject({0.25, 0.5, -1.0, 7.5});
        ASSERT_EQ(received.size(), 1u);
        EXPECT_DOUBLE_EQ(received[0].x, c.x) << int(c.orientation);
        EXPECT_DOUBLE_EQ(received[0].y, c.y) << int(c.orientation);
        EXPECT_DOUBLE_EQ(received[0].z, -1.0);
        EXPECT_DOUBLE_EQ(received[0].timestamp, 7.5);
    }
    mosaic::Device::setAccelerometerInterval(0.1f);
    EXPECT_FLOAT_EQ(float(motion->interval), 0.1f);
    mosaic::Device::setAccelerometerEnabled(false);
    motion->inject({1, 1, 1, 8});
    // The one entry left is from the last round of the loop.
    EXPECT_EQ(received.size(), 1u) << "no samples once disabled";
}

TEST_F(Accelerometer, DesktopHasNoneAndSaysSo) {
    // Replaces the source from SetUp before enabling, so TearDown's disabling also runs without a
    // source.
    kit::installMotionSource(nullptr);
    testing::internal::CaptureStdout();
    mosaic::Device::setAccelerometerEnabled(true);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("no accelerometer"), std::string::npos);
    EXPECT_TRUE(received.empty());
}

}  // namespace
