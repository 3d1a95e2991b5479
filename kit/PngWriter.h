// Saves RGBA pixels as a PNG file: screenshots of tools and the images tests
// write next to their output when a pixel comparison fails. Any thread.
#pragma once

#include <cstdint>
#include <string>

namespace kit {

// rgba holds width x height pixels, rows top to bottom. False (with a line on
// standard error) when the file cannot be written.
bool writePng(const std::string& path, const std::uint8_t* rgba, int width, int height);

}  // namespace kit
