// Draws one frame of sprites without a screen and saves it as a PNG: the
// frames of a small sprite sheet painted on the spot, shown plain, faded,
// flipped, stored rotated, trimmed and nine-sliced, all in one draw call.
// Checks the pixels that show each of them and says which are wrong.
//
//   mosaic-sprite-frame [OUTPUT.png]     (default: sprite-frame.png)
//
// The sheet (sprite-demo-sheet.png and .plist) is written next to the output.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "renderer/GL.h"
#include "tools/HeadlessDemoRun.h"
#include "tools/SpriteDemoScene.h"

int main(int argc, char** argv) {
    const std::string output = argc > 1 ? argv[1] : "sprite-frame.png";

    demorun::HeadlessDemoRun run;
    if (!run.start("mosaic-sprite-frame", 256)) return 1;
    if (!spritedemo::loadSheet(demorun::folderOf(output)) || !spritedemo::addDemoSprites(run.scene())) {
        std::fprintf(stderr, "the demonstration sheet could not be written or loaded next to %s\n", output.c_str());
        return 1;
    }

    mosaic::gl::CallRecorder recorder;
    run.drawFrame();
    const std::size_t drawCalls = recorder.count("glDrawElements");

    const std::vector<std::uint8_t> frame = run.saveFrame(output);
    if (frame.empty()) return 1;
    std::printf("saved %s: %zu sprites in %zu draw call(s)\n", output.c_str(), run.scene()->getChildrenCount() - 1,
                drawCalls);

    const int wrong = run.check(frame, spritedemo::probes(), 46);

    run.finish();
    return wrong == 0 ? 0 : 1;
}
