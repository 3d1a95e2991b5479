// Software decoding of PVRTC (version 1, 2 and 4 bits per pixel) for GPUs
// without PVRTC support. A pure function on caller-owned memory; safe from
// any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mosaic {

// Bytes of one PVRTC level: 8-byte blocks of 4 x 4 pixels (8 x 4 in two-bit
// mode), at least two blocks across and down.
std::uint64_t pvrtcLevelSize(int width, int height, bool twoBitMode);

// Decodes a level to RGBA8888 at out (width * height * 4 bytes). PVRTC
// blocks are stored in twiddled order, which is only defined for sides that
// are powers of two: other sizes, and blocks shorter than pvrtcLevelSize,
// give false without writing.
bool decompressPVRTC(const std::uint8_t* blocks, std::size_t blocksLen, int width, int height,
                     std::uint8_t* out, bool twoBitMode);

}  // namespace mosaic
