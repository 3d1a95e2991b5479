// Software decoders for the block-compressed texture formats the GPU of this
// platform cannot sample (S3TC, ATITC, ETC1): compressed blocks in, plain
// pixels out. Pure functions on caller-owned memory; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mosaic {

// Bytes of a level of 4 x 4 blocks of blockBytes each; a partial block at the
// right or bottom edge is stored whole. Zero for a zero or negative side.
std::uint64_t blockLevelSize(int width, int height, int blockBytes);

// Bytes per 4 x 4 block of the S3TC/ATITC types 1 (colour only) and 3 or 5
// (alpha block before each colour block).
int s3tcBlockBytes(int type);

// Decodes width x height pixels of S3TC blocks (type 1 = DXT1, 3 = DXT3,
// 5 = DXT5) to RGBA8888 at out (width * height * 4 bytes). Any size is taken:
// only pixels inside the image are written. False (nothing written) when
// blocksLen is shorter than the level or the type is unknown.
bool decodeS3TCBlocks(const std::uint8_t* blocks, std::size_t blocksLen, std::uint8_t* out,
                      int width, int height, int type);

// The same for ATITC blocks: type 1 = ATC RGB, 3 = explicit alpha,
// 5 = interpolated alpha.
bool decodeATITCBlocks(const std::uint8_t* blocks, std::size_t blocksLen, std::uint8_t* out,
                       int width, int height, int type);

// Decodes ETC1 blocks (8 bytes per 4 x 4 block, rows of blocks top to bottom)
// into rows of stride bytes: 3 bytes per pixel writes R, G, B; 2 writes
// RGB565 little-endian. Returns 0, or -1 for another pixel size or blocks
// shorter than the image needs (nothing is written then).
int decodeETC1Image(const std::uint8_t* blocks, std::size_t blocksLen, std::uint8_t* out,
                    int width, int height, int bytesPerPixel, int stride);

}  // namespace mosaic
