// Texts nested as deep as a test asks (JSON that would take a recursive
// parser or writer down the stack once per level). Header only; any thread.
#pragma once

#include <cstddef>
#include <string>

namespace testsupport {

// open, depth times; then inner; then close, depth times.
inline std::string nestedText(const std::string& open, const std::string& inner, const std::string& close,
                              int depth) {
    std::string text;
    text.reserve((open.size() + close.size()) * static_cast<std::size_t>(depth) + inner.size());
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

}  // namespace testsupport
