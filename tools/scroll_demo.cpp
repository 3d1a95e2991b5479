// Runs the scroll demonstration without a screen: a clipping list view of six
// coloured rows, drawn, dragged up by 80 points through the GL view with a
// hand-set clock, and drawn again. Saves both frames as PNGs and checks the
// pixels that show which rows are visible; says what is wrong.
//
//   mosaic-scroll-demo [OUTPUT.png]     (default: scroll-demo.png; the frame
//                                        before the drag is OUTPUT-before.png)
#include <cstdio>
#include <string>

#include "tools/HeadlessDemoRun.h"
#include "tools/ScrollDemoScene.h"

int main(int argc, char** argv) {
    const std::string output = argc > 1 ? argv[1] : "scroll-demo.png";
    const std::size_t dot = output.rfind(".png");
    const std::string before = (dot == std::string::npos ? output : output.substr(0, dot)) + "-before.png";

    demorun::HeadlessDemoRun run;
    if (!run.start("mosaic-scroll-demo", scrolldemo::SIZE)) return 1;
    if (!scrolldemo::addDemoList(run.scene())) {
        std::fprintf(stderr, "the list view could not be made\n");
        return 1;
    }
    run.drawFrame();
    const int wrongBefore = run.saveAndCheck(before, scrolldemo::probesBefore(), 40);

    scrolldemo::playDrag(run.view());
    run.drawFrame();
    const int wrongAfter = run.saveAndCheck(output, scrolldemo::probesAfter(), 40);

    run.finish();
    return wrongBefore == 0 && wrongAfter == 0 ? 0 : 1;
}
