// Runs the test's own process out of memory for a while, as a machine that
// has none left: the address-space limit comes down to what the process maps
// now and the free room of the heap is taken, but for some holes (4 KiB
// unless asked otherwise) kept for small allocations (a log line, a glyph's
// bitmap), so that any allocation larger than a hole fails. Undone when it
// goes out of scope. Not under a sanitizer, whose allocator maps from room it
// reserved at start, which the limit does not see. Test thread only; the
// test's other threads should be idle meanwhile.
#pragma once

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace testsupport {

class MemoryExhaustion {
public:
    explicit MemoryExhaustion(size_t hole = 4096) : _hole(hole) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        exhaust();
#endif
    }

    ~MemoryExhaustion() {
        for (void* block : _blocks) std::free(block);
        if (_active) ::setrlimit(RLIMIT_AS, &_saved);
    }

    MemoryExhaustion(const MemoryExhaustion&) = delete;
    MemoryExhaustion& operator=(const MemoryExhaustion&) = delete;

    // False under a sanitizer, or when the limit could not be lowered: the
    // test should skip.
    bool active() const { return _active; }

private:
    static constexpr int kHoles = 32;
    static constexpr size_t kMostBlocks = size_t(1) << 18;

    void exhaust() {
        if (::getrlimit(RLIMIT_AS, &_saved) != 0) return;
        touchStack();
        // Every pointer has its place before the limit comes down.
        _blocks.reserve(kMostBlocks);
        for (int i = 0; i < 2 * kHoles; ++i) _blocks.push_back(std::malloc(_hole));
        const long mapped = mappedBytes();
        if (mapped <= 0) return;
        rlimit lowered = _saved;
        lowered.rlim_cur = static_cast<rlim_t>(mapped);
        if (::setrlimit(RLIMIT_AS, &lowered) != 0) return;
        _active = true;
        // Large blocks first, then ever smaller ones down to a hole's size,
        // so that the little room left between them holds no hole's worth.
        for (size_t size : {size_t(1) << 20, size_t(64) << 10, _hole}) {
            while (size >= _hole && _blocks.size() < kMostBlocks) {
                void* block = std::malloc(size);
                if (!block) break;
                _blocks.push_back(block);
            }
        }
        // Every other one of the first blocks: holes between blocks still in
        // use, which cannot merge into anything larger.
        for (int i = 0; i < 2 * kHoles; i += 2) {
            std::free(_blocks[i]);
            _blocks[i] = nullptr;
        }
    }

    // VmSize: what the limit is checked against.
    static long mappedBytes() {
        FILE* status = std::fopen("/proc/self/status", "r");
        if (!status) return -1;
        char line[256];
        long kibibytes = -1;
        while (std::fgets(line, sizeof line, status)) {
            if (std::sscanf(line, "VmSize: %ld kB", &kibibytes) == 1) break;
        }
        std::fclose(status);
        return kibibytes < 0 ? -1 : kibibytes * 1024;
    }

    // The stack grows into new address space too: grown beforehand, the
    // code under test has room for its calls.
    __attribute__((noinline)) static void touchStack() {
        volatile char room[256 * 1024];
        for (size_t at = 0; at < sizeof room; at += 4096) room[at] = 0;
    }

    size_t _hole;
    rlimit _saved{};
    std::vector<void*> _blocks;
    bool _active = false;
};

}  // namespace testsupport
