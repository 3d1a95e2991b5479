// Runs the widget demonstration without a screen: a dialog panel drawn by
// nine slices with two image-view buttons, and the panel's image as a
// nine-slice sprite at its own size and stretched. Plays touches through the
// GL view (a tap, a drag out, a drag out and back in, a second finger),
// prints the click and touch log, saves the frame as a PNG and checks the
// pixels of each corner and centre; says what is wrong.
//
//   mosaic-widget-demo [OUTPUT.png]     (default: widget-demo.png)
//
// The images it shows are written next to the output.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/HeadlessDemoRun.h"
#include "tools/WidgetDemoScene.h"

int main(int argc, char** argv) {
    const std::string output = argc > 1 ? argv[1] : "widget-demo.png";

    demorun::HeadlessDemoRun run;
    if (!run.start("mosaic-widget-demo", widgetdemo::SIZE)) return 1;
    std::vector<std::string> log;
    const std::string folder = demorun::folderOf(output);
    if (!widgetdemo::writeImages(folder) || !widgetdemo::addDemoWidgets(run.scene(), folder, &log)) {
        std::fprintf(stderr, "the demonstration images could not be written or loaded in %s\n", folder.c_str());
        return 1;
    }
    run.drawFrame();

    widgetdemo::playTouches(run.view());
    const std::string played = widgetdemo::joined(log);
    const bool logRight = played == widgetdemo::expectedLog();
    std::printf("touch log: %s\n  %s\n", played.c_str(), logRight ? "as expected" : "WRONG");
    if (!logRight) std::printf("  expected: %s\n", widgetdemo::expectedLog());

    run.drawFrame();
    const int wrongPixels = run.saveAndCheck(output, widgetdemo::probes(), 46);
    if (wrongPixels < 0) return 1;
    const int wrong = (logRight ? 0 : 1) + wrongPixels;

    run.finish();
    return wrong == 0 ? 0 : 1;
}
