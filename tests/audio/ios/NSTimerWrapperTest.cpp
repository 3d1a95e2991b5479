// The back end's one-shot timer fires once, after its interval, on a tick.
#include "audio/ios/NSTimerWrapper.h"

#include <gtest/gtest.h>

#include "../AudioTestSounds.h"
#include "core/AutoreleasePool.h"

namespace {

TEST(NSTimerWrapper, FiresOnceAfterItsIntervalAndOutlivesThePool) {
    int calls = 0;
    mosaic::experimental::NSTimerWrapper::create(0.1, [&] { ++calls; });
    mosaic::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    mosaic::Scheduler* scheduler = audiotest::scheduler();
    scheduler->update(0.05f);  // arms
    scheduler->update(0.05f);
    EXPECT_EQ(calls, 0);
    scheduler->update(0.06f);
    EXPECT_EQ(calls, 1);
    for (int i = 0; i < 5; ++i) scheduler->update(0.1f);
    EXPECT_EQ(calls, 1);
}

}  // namespace
