// The allocator's own high-water mark, for tests that show a load refused
// before it allocates what its input asks for. Any thread.
#pragma once

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <string>

namespace testsupport {

// The most glibc has ever had mapped for large allocations, as malloc_stats
// reports it; -1 where the allocator (a sanitizer's) keeps no such figure.
inline long long peakMappedBytes() {
    testing::internal::CaptureStderr();
    malloc_stats();
    const std::string report = testing::internal::GetCapturedStderr();
    const std::size_t at = report.find("max mmap bytes");
    if (at == std::string::npos) return -1;
    return std::atoll(report.c_str() + report.find('=', at) + 1);
}

}  // namespace testsupport
