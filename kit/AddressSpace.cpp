// Address-space limit checks by a reservation that touches no memory, and
// the measured room the game needs to play.
#include "kit/AddressSpace.h"

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>

namespace kit {

namespace {

constexpr std::size_t kMiB = std::size_t(1) << 20;

// The threads llvmpipe starts: LP_NUM_THREADS when set, else one per
// processor in the process's affinity mask, none on a single one; at most 32.
std::size_t rasteriserThreads() {
    long threads = 0;
    if (const char* chosen = std::getenv("LP_NUM_THREADS")) {
        threads = std::strtol(chosen, nullptr, 10);
    } else {
        cpu_set_t processors;
        CPU_ZERO(&processors);
        if (::sched_getaffinity(0, sizeof processors, &processors) == 0) threads = CPU_COUNT(&processors);
        if (threads == 1) threads = 0;
    }
    return std::size_t(std::clamp(threads, 0L, 32L));
}

// What a thread started without a stack size of its own reserves for its
// stack: RLIMIT_STACK as glibc read it at start (2 MiB when unlimited).
std::size_t threadStack() {
    std::size_t bytes = 8 * kMiB;
    pthread_attr_t defaults;
    if (::pthread_getattr_default_np(&defaults) == 0) {
        ::pthread_attr_getstacksize(&defaults, &bytes);
        ::pthread_attr_destroy(&defaults);
    }
    return bytes;
}

}  // namespace

bool addressSpaceLimited() {
    struct rlimit limit {};
    return ::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

bool addressSpaceLeft(std::size_t bytes) {
    if (!addressSpaceLimited()) return true;
    // PROT_NONE and never touched: counted against the limit, backed by
    // nothing.
    void* room = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED) return false;
    ::munmap(room, bytes);
    return true;
}

std::size_t addressSpaceToPlay() {
    // Measured as the program's peak (VmPeak) less what it mapped when the
    // context was about to be made, a returning player's launch through 400
    // frames of play, offscreen at 400 x 640, with one malloc arena: with
    // 8 MiB stacks 370 MiB without rasteriser threads, 400-420 MiB with two,
    // 500-525 MiB with eight, 633 MiB with sixteen; with 16 MiB stacks and
    // 2 MiB ones the same shape. Apart from the stacks that is some 294 MiB
    // (LLVM and the driver, the first screens' textures, the audio, the heap)
    // and 1 MiB per rasteriser thread. The stacks are those of some nine
    // threads of the engine, the audio and the driver that run at once, and
    // two per rasteriser thread: llvmpipe keeps a pool for compute shaders
    // beside its rasterisers. The margin covers the spread between runs
    // (some 25 MiB) and larger windows (800 x 1280 needs nothing more;
    // 1600 x 2560 some 40 MiB).
    constexpr std::size_t kFixed = 294 * kMiB;
    constexpr std::size_t kPerRasteriserThread = 1 * kMiB;
    constexpr std::size_t kOtherThreads = 9;
    constexpr std::size_t kMargin = 64 * kMiB;
    const std::size_t threads = rasteriserThreads();
    const std::size_t stack = threadStack();
    return kFixed + kOtherThreads * stack + threads * (kPerRasteriserThread + 2 * stack) + kMargin;
}

}  // namespace kit
