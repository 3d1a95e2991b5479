// Counting a piece of text in a program's output, a log or a file, for the
// tests that check how often something was reported. Plain functions; any
// thread.
#pragma once

#include <cstddef>
#include <string>

namespace testsupport {

// How many times the part occurs in the text, overlapping ones included.
inline std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

}  // namespace testsupport
