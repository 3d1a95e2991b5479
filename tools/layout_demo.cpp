// Runs the layout demonstration without a screen: children larger than
// their layouts cut by stencil and by scissor, a scissor layout inside
// another showing only the overlap, one under a parent scaled by half, the
// game's plain invisible clickable layout, and vertical, horizontal and
// relative layouts placing coloured boxes. Taps the plain layout, saves the
// frame as a PNG and checks chosen pixels; says what is wrong.
//
//   mosaic-layout-demo [OUTPUT.png]     (default: layout-demo.png)
#include <cstdio>
#include <string>
#include <vector>

#include "tools/HeadlessDemoRun.h"
#include "tools/LayoutDemoScene.h"

int main(int argc, char** argv) {
    const std::string output = argc > 1 ? argv[1] : "layout-demo.png";

    demorun::HeadlessDemoRun run;
    if (!run.start("mosaic-layout-demo", layoutdemo::SIZE)) return 1;
    std::vector<std::string> log;
    layoutdemo::addDemoLayouts(run.scene(), &log);
    run.drawFrame();

    layoutdemo::playTouches(run.view());
    const std::string played = layoutdemo::joined(log);
    const bool logRight = played == layoutdemo::expectedLog();
    std::printf("click log: %s\n  %s\n", played.c_str(), logRight ? "as expected" : "WRONG");

    run.drawFrame();
    const int wrongPixels = run.saveAndCheck(output, layoutdemo::probes(), 46);
    if (wrongPixels < 0) return 1;
    const int wrong = (logRight ? 0 : 1) + wrongPixels;

    run.finish();
    return wrong == 0 ? 0 : 1;
}
