// The count of allocations that found no memory.
#include "kit/MemoryShortage.h"

#include <atomic>

namespace kit {

namespace {

std::atomic<unsigned long> s_shortages{0};

}  // namespace

void noteMemoryShortage() { s_shortages.fetch_add(1, std::memory_order_relaxed); }

unsigned long memoryShortages() { return s_shortages.load(std::memory_order_relaxed); }

}  // namespace kit
