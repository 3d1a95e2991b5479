// mosaic-make-video: writes the test video (see TestVideo.h) to the path given.
#include <cstdio>

#include "tools/TestVideo.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.mkv\n", argv[0]);
        return 2;
    }
    if (!testvideo::writeTestVideo(argv[1])) {
        std::fprintf(stderr, "mosaic-make-video: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
