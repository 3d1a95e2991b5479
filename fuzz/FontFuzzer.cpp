// libFuzzer entry for TrueType and OpenType font files: every input is
// written to a file and opened through FontFreeType, which renders a few
// glyphs (plain, outlined or as distance fields, chosen by the last byte)
// into a page buffer and kerns a text. Seeds (FontFuzzer.seeds): small fonts
// of a few glyphs made by tools/make-resources.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/FontFuzzInput.h"

namespace {
std::string s_path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Failed opens log one line each; libFuzzer reports on standard error.
    std::freopen("/dev/null", "w", stdout);
    char folder[] = "/tmp/mosaic-font-fuzz-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    s_path = std::string(folder) + "/input.ttf";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t variant = size > 0 ? data[size - 1] : 0;
    fontfuzz::exerciseFont(s_path, data, size, variant);
    return 0;
}
