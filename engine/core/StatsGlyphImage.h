// The PNG that the director's statistics labels draw their characters from.
// Any thread (constant data).
#pragma once

#include <cstddef>

namespace mosaic {

// The PNG bytes; their count goes to size.
const unsigned char* statsGlyphPng(size_t* size);

}  // namespace mosaic
