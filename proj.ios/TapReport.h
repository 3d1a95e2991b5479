// The program's opt-in tap report (vantorel --tap-report FILE), for scripted
// runs that play the game through the window system: whenever the screen has
// held still for a moment, a small JSON file is replaced in one step with the
// screen's name and where each tappable thing is, in window points (the
// widgets by name, the letter keys with their letters, the answer slots with
// what fills them, the web pages' frames), whether a message box is up (and
// how many clicks such boxes held back from the game), and the banner's strip
// along the window's bottom. It never says the answer.
// Main thread only.
#pragma once

#include <string>

namespace mosaic {
class EventListenerCustom;
class MoEAGLView;
}  // namespace mosaic

class TapReport {
public:
    // Frames the description must stay the same before it is written.
    static constexpr int kSettleFrames = 12;

    TapReport(std::string path, mosaic::MoEAGLView* view);

    // Looks at the screen after every drawn frame from now on, until the
    // director ends (which takes every listener away): the report must
    // outlive the director's run.
    void start();

    // The screen as the report describes it now, without the serial number.
    std::string describe() const;

private:
    void afterDraw();

    std::string _path;
    mosaic::MoEAGLView* _view;
    mosaic::EventListenerCustom* _listener = nullptr;
    std::string _candidate;
    int _sameFrames = 0;
    std::string _written;
    long _serial = 0;
};
