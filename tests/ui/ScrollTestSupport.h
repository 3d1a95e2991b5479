// Shared by the scroll, list and page view tests: the widget scene with a
// current headless GL context (the scroll bars load textures), a screen of
// 160 dots per inch (so the child cancel distance of 0.04375 inch
// is 7 points), a millisecond clock the test sets by hand, and a recorder
// that names the scroll view's events.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "WidgetTestSupport.h"
#include "core/Configuration.h"
#include "support/HeadlessGL.h"
#include "kit/Screen.h"
#include "platform/Device.h"
#include "ui/ScrollView.h"

namespace scrolltest {

inline std::int64_t& clockMilliseconds() {
    static std::int64_t now = 0;
    return now;
}

inline std::int64_t handClock() { return clockMilliseconds(); }

inline const char* eventName(mosaic::ui::ScrollView::EventType type) {
    using E = mosaic::ui::ScrollView::EventType;
    switch (type) {
        case E::SCROLL_TO_TOP: return "toTop";
        case E::SCROLL_TO_BOTTOM: return "toBottom";
        case E::SCROLL_TO_LEFT: return "toLeft";
        case E::SCROLL_TO_RIGHT: return "toRight";
        case E::SCROLLING: return "scrolling";
        case E::BOUNCE_TOP: return "bounceTop";
        case E::BOUNCE_BOTTOM: return "bounceBottom";
        case E::BOUNCE_LEFT: return "bounceLeft";
        case E::BOUNCE_RIGHT: return "bounceRight";
        case E::CONTAINER_MOVED: return "moved";
        case E::SCROLLING_BEGAN: return "began";
        case E::SCROLLING_ENDED: return "ended";
        case E::AUTOSCROLL_ENDED: return "autoEnded";
    }
    return "?";
}

class ScrollSceneTest : public widgettest::WidgetSceneTest {
protected:
    void SetUp() override {
        // The density is read once per process; every test here sees 160.
        auto screen = std::make_shared<kit::FixedScreen>();
        screen->dotsPerInch = 160;
        kit::installScreen(screen);
        ASSERT_EQ(mosaic::Device::screenDPI(), 160);
        kit::GLSurface* surface = testsupport::headlessSurface();
        if (!surface) GTEST_SKIP() << "no GL ES 2 context on this machine";
        ASSERT_TRUE(surface->makeCurrent());
        mosaic::Configuration::getInstance()->gatherGPUInfo();
        WidgetSceneTest::SetUp();
        clockMilliseconds() = 1000;
        mosaic::ui::ScrollView::setClock(&handClock);
    }

    void TearDown() override {
        mosaic::ui::ScrollView::setClock(nullptr);
        WidgetSceneTest::TearDown();
        kit::installScreen(nullptr);
    }

    // Logs every event but the container moves (with moves: every one).
    void recordEvents(mosaic::ui::ScrollView* view, bool withMoves = false) {
        view->addEventListener([this, withMoves](mosaic::Ref*, mosaic::ui::ScrollView::EventType type) {
            if (!withMoves && type == mosaic::ui::ScrollView::EventType::CONTAINER_MOVED) return;
            log.push_back(eventName(type));
        });
    }

    // Advances the hand clock and runs one frame of the same length.
    void frame(float seconds) {
        clockMilliseconds() += static_cast<std::int64_t>(seconds * 1000.0f + 0.5f);
        director->runFrameWithDelta(seconds);
    }

    void advanceClock(std::int64_t milliseconds) { clockMilliseconds() += milliseconds; }
};

}  // namespace scrolltest
