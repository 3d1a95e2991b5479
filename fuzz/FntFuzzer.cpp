// libFuzzer entry for bitmap-font control files (.fnt in the text or the
// binary form): every input is written to a file and read through the
// configuration reader and the bitmap font. Seeds (FntFuzzer.seeds): the
// test fonts in tests/fixtures/fonts (bitmap.fnt and bitmap-binary.fnt).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/FntFuzzInput.h"

namespace {
std::string s_path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Refused files log one line each; libFuzzer reports on standard error.
    std::freopen("/dev/null", "w", stdout);
    char folder[] = "/tmp/mosaic-fnt-fuzz-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    s_path = std::string(folder) + "/input.fnt";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fntfuzz::exerciseFnt(s_path, data, size);
    return 0;
}
