// An owned malloc'ed byte buffer: the form the image decoders and the zlib
// unwrapping build their output in before handing it on as a plain pointer
// (which the receiver frees with free). A plain value; no threading rule.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "kit/MemoryShortage.h"

namespace mosaic {

struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};

using MallocBuffer = std::unique_ptr<unsigned char, FreeDeleter>;

// A buffer of size bytes (at least one, so a zero size still gives a
// pointer to free), or null when memory is short (noted: kit/MemoryShortage.h).
inline MallocBuffer allocateBuffer(std::uint64_t size) {
    MallocBuffer buffer(static_cast<unsigned char*>(std::malloc(std::size_t(std::max<std::uint64_t>(size, 1)))));
    if (!buffer) kit::noteMemoryShortage();
    return buffer;
}

}  // namespace mosaic
