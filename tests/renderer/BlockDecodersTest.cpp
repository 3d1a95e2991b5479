// The software S3TC, ATITC and ETC1 decoders. S3TC and ETC1 are checked
// against the GPU's own decode of the same blocks (Mesa samples both), drawn
// into a frame buffer and read back; ATITC, which Mesa lacks, against values
// worked out by hand.
#include "renderer/BlockDecoders.h"

#include "renderer/ImageFixtures.h"
#include "support/HeadlessGL.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

using imagefixtures::Bytes;
using imagefixtures::randomBytes;

namespace {

// --- Reading the GPU's decode ---

bool hasExtension(const char* name) {
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return extensions && std::strstr(extensions, name);
}

GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    EXPECT_TRUE(ok);
    return shader;
}

// Uploads the blocks as a compressed texture and draws it texel for pixel
// into an RGBA frame buffer; returns its pixels, first texture row first.
Bytes gpuDecode(GLenum internalFormat, const Bytes& blocks, int width, int height) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, GLsizei(blocks.size()), blocks.data());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "upload of format 0x" << std::hex << internalFormat;

    GLuint target = 0, framebuffer = 0;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));

    GLuint program = glCreateProgram();
    GLuint vs = compile(GL_VERTEX_SHADER,
                        "attribute vec2 a_position;\n"
                        "varying vec2 v_uv;\n"
                        "void main() { v_uv = a_position * 0.5 + 0.5; gl_Position = vec4(a_position, 0.0, 1.0); }\n");
    GLuint fs = compile(GL_FRAGMENT_SHADER,
                        "precision highp float;\n"
                        "uniform sampler2D u_texture;\n"
                        "varying vec2 v_uv;\n"
                        "void main() { gl_FragColor = texture2D(u_texture, v_uv); }\n");
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, 0, "a_position");
    glLinkProgram(program);
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(glGetUniformLocation(program, "u_texture"), 0);
    static const GLfloat quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
    glDisable(GL_BLEND);
    glViewport(0, 0, width, height);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    // Texture row 0 sits at v = 0, the bottom of the frame buffer, which is
    // also the first row glReadPixels returns.
    Bytes pixels(std::size_t(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    glDisableVertexAttribArray(0);
    glUseProgram(0);
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &target);
    glDeleteTextures(1, &texture);
    return pixels;
}

// Empty when every channel is within tolerance; otherwise the first few
// differing pixels.
std::string differences(const Bytes& ours, const Bytes& gpu, int width, int channels, int tolerance = 0) {
    std::ostringstream out;
    int shown = 0, count = 0;
    for (std::size_t p = 0; p < ours.size() / channels; ++p) {
        bool same = true;
        for (int c = 0; c < channels; ++c) same &= std::abs(ours[p * channels + c] - gpu[p * 4 + c]) <= tolerance;
        if (same) continue;
        ++count;
        if (shown++ < 6) {
            out << " (" << p % width << "," << p / width << "): ours";
            for (int c = 0; c < channels; ++c) out << " " << int(ours[p * channels + c]);
            out << " gpu";
            for (int c = 0; c < channels; ++c) out << " " << int(gpu[p * 4 + c]);
        }
    }
    if (count == 0) return {};
    return std::to_string(count) + " pixels differ:" + out.str();
}

// Random blocks cover every mode; a few fixed ones make sure the rare ones
// are there (equal end points, descending alpha end points).
Bytes testBlocks(int blockBytes, int count, std::uint32_t seed) {
    Bytes blocks = randomBytes(std::size_t(blockBytes) * count, seed);
    const int colour = blockBytes - 8;  // colour block after the alpha block
    blocks[colour + 0] = blocks[colour + 2] = 0x34;  // c0 == c1
    blocks[colour + 1] = blocks[colour + 3] = 0x12;
    if (blockBytes == 16) {
        blocks[16] = 0;   // a0 < a1: six values plus 0 and 255
        blocks[17] = 255;
        blocks[32] = 90;  // a0 == a1
        blocks[33] = 90;
    }
    return blocks;
}

// The pixels whose colour index and alpha index pick an end point (index 0
// or 1), the rest zeroed.
Bytes endPointPixels(Bytes pixels, const Bytes& blocks, int type) {
    const int w = 64;
    const int blockBytes = mosaic::s3tcBlockBytes(type);
    for (std::size_t p = 0; p < pixels.size() / 4; ++p) {
        const int x = int(p % w), y = int(p / w);
        const std::uint8_t* block = blocks.data() + std::size_t((y / 4) * (w / 4) + x / 4) * blockBytes;
        const int i = (y % 4) * 4 + x % 4;
        const std::uint8_t* colour = block + blockBytes - 8;
        bool endPoint = ((colour[4 + i / 4] >> (2 * (i % 4))) & 3) < 2;
        if (type == 5) {
            std::uint64_t bits = 0;
            for (int b = 0; b < 6; ++b) bits |= std::uint64_t(block[2 + b]) << (8 * b);
            endPoint &= ((bits >> (3 * i)) & 7) < 2;
        }
        if (!endPoint) std::memset(&pixels[p * 4], 0, 4);
    }
    return pixels;
}

class GpuDecodeTest : public testsupport::HeadlessGLTest {};

TEST_F(GpuDecodeTest, Etc1MatchesTheGpu) {
    if (!hasExtension("GL_OES_compressed_ETC1_RGB8_texture")) GTEST_SKIP() << "no ETC1 on this GPU";
    const int w = 64, h = 32;
    Bytes blocks = randomBytes(std::size_t(w / 4) * (h / 4) * 8, 41);
    Bytes ours(std::size_t(w) * h * 3);
    ASSERT_EQ(mosaic::decodeETC1Image(blocks.data(), blocks.size(), ours.data(), w, h, 3, w * 3), 0);
    Bytes gpu = gpuDecode(GL_ETC1_RGB8_OES, blocks, w, h);
    EXPECT_EQ(differences(ours, gpu, w, 3), "");
}

TEST_F(GpuDecodeTest, S3tcMatchesTheGpu) {
    if (!hasExtension("GL_EXT_texture_compression_s3tc")) GTEST_SKIP() << "no S3TC on this GPU";
    struct Case {
        int type;
        GLenum format;
    };
    const int w = 64, h = 32;
    for (Case c : {Case{1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT}, Case{3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT},
                   Case{5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT}}) {
        const int blockBytes = mosaic::s3tcBlockBytes(c.type);
        Bytes blocks = testBlocks(blockBytes, (w / 4) * (h / 4), 43 + c.type);
        Bytes ours(std::size_t(w) * h * 4);
        ASSERT_TRUE(mosaic::decodeS3TCBlocks(blocks.data(), blocks.size(), ours.data(), w, h, c.type));
        Bytes gpu = gpuDecode(c.format, blocks, w, h);
        // The format leaves the rounding of the interpolated colours and
        // alphas to each decoder: ours divides exactly, llvmpipe interpolates
        // in 8-bit fixed point and lands up to two steps away. The end points
        // themselves must be exact.
        EXPECT_EQ(differences(ours, gpu, w, 4, 2), "") << "DXT" << c.type;
        EXPECT_EQ(differences(endPointPixels(ours, blocks, c.type), endPointPixels(gpu, blocks, c.type), w, 4), "")
            << "DXT" << c.type;
    }
}

// --- S3TC by hand ---

Bytes decodeS3tc(const Bytes& blocks, int width, int height, int type) {
    Bytes out(std::size_t(width) * height * 4, 0xEE);
    EXPECT_TRUE(mosaic::decodeS3TCBlocks(blocks.data(), blocks.size(), out.data(), width, height, type));
    return out;
}

TEST(S3tcDecoding, Dxt1WithEqualEndPointsUsesThreeColoursAndTransparentBlack) {
    // c0 = c1 = pure red; indices 0, 1, 2, 3 along each row.
    Bytes block = {0x00, 0xF8, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};
    Bytes out = decodeS3tc(block, 4, 4, 1);
    const Bytes row = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 16), row);
    EXPECT_EQ(Bytes(out.begin() + 48, out.end()), row);
}

TEST(S3tcDecoding, Dxt5WithAscendingEndPointsUsesTheFiveStepTable) {
    // Alpha end points 0 and 255; pixel i uses alpha index i % 8.
    std::uint64_t indices = 0;
    for (int i = 0; i < 16; ++i) indices |= std::uint64_t(i % 8) << (3 * i);
    Bytes block = {0, 255};
    for (int i = 0; i < 6; ++i) block.push_back(std::uint8_t(indices >> (8 * i)));
    block.insert(block.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});  // white
    Bytes out = decodeS3tc(block, 4, 4, 5);
    const int expected[8] = {0, 255, 51, 102, 153, 204, 0, 255};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i * 4 + 3], expected[i % 8]) << "pixel " << i;
    EXPECT_EQ(out[0], 255);  // colours: 5 and 6 bits widened by repeating their top bits
}

TEST(S3tcDecoding, Dxt3AlphaIsFourBitsTimesSeventeen) {
    Bytes block = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes out = decodeS3tc(block, 4, 4, 3);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i * 4 + 3], i * 17) << "pixel " << i;
}

// Sizes that are not multiples of 4 decode the same pixels as the whole
// blocks would, and write nothing outside the image.
TEST(S3tcDecoding, PartialBlocksAreCutAtTheImageEdge) {
    for (int type : {1, 3, 5}) {
        const int blockBytes = mosaic::s3tcBlockBytes(type);
        Bytes blocks = randomBytes(std::size_t(blockBytes) * 3 * 2, 50 + type);  // 3 x 2 blocks
        Bytes whole = decodeS3tc(blocks, 12, 8, type);
        for (auto [w, h] : {std::pair{10, 7}, {9, 5}, {12, 8}}) {
            Bytes part(std::size_t(w) * h * 4 + 4, 0xEE);
            ASSERT_TRUE(mosaic::decodeS3TCBlocks(blocks.data(), blocks.size(), part.data(), w, h, type));
            for (int y = 0; y < h; ++y) {
                EXPECT_EQ(Bytes(part.begin() + y * w * 4, part.begin() + (y + 1) * w * 4),
                          Bytes(whole.begin() + y * 48, whole.begin() + y * 48 + w * 4))
                    << "type " << type << " " << w << "x" << h << " row " << y;
            }
            EXPECT_EQ(Bytes(part.end() - 4, part.end()), Bytes(4, 0xEE));
        }
    }
}

TEST(S3tcDecoding, LevelsSmallerThanABlockStayInside) {
    Bytes block = randomBytes(16, 3);
    for (auto [w, h] : {std::pair{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 3}}) {
        Bytes out(std::size_t(w) * h * 4 + 8, 0xEE);
        ASSERT_TRUE(mosaic::decodeS3TCBlocks(block.data(), block.size(), out.data(), w, h, 5));
        EXPECT_EQ(Bytes(out.end() - 8, out.end()), Bytes(8, 0xEE)) << w << "x" << h;
    }
}

TEST(S3tcDecoding, RefusesShortBlocksAndUnknownTypes) {
    Bytes blocks = randomBytes(31, 1);
    Bytes out(8 * 8 * 4);
    EXPECT_FALSE(mosaic::decodeS3TCBlocks(blocks.data(), blocks.size(), out.data(), 8, 8, 1));
    EXPECT_FALSE(mosaic::decodeS3TCBlocks(blocks.data(), blocks.size(), out.data(), 4, 4, 2));
}

// --- ATITC by hand ---

TEST(AtitcDecoding, InterpolatedModeMixesInTwentyFirstsOfSixtyFour) {
    // c0 = 0x7C00 (bits 10-14: byte 2 = 248), c1 = 0x001F (bits 0-4: byte 0
    // = 248); indices 0, 1, 2, 3 along each row.
    Bytes block = {0x00, 0x7C, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    Bytes out(4 * 4 * 4);
    ASSERT_TRUE(mosaic::decodeATITCBlocks(block.data(), block.size(), out.data(), 4, 4, 1));
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 16),
              (Bytes{0, 0, 248, 255, 81, 0, 162, 255, 162, 0, 81, 255, 248, 0, 0, 255}));
}

TEST(AtitcDecoding, ModeBitGivesTransparentBlackAndAnUnclampedDifference) {
    // c0 = 0xA3E8: mode bit, bytes (64, 251, 64); c1 = 0x8410: bytes (128,
    // 130, 128). The second entry is c0 - c1 / 4 on the packed words.
    Bytes block = {0xE8, 0xA3, 0x10, 0x84, 0xE4, 0xE4, 0xE4, 0xE4};
    Bytes out(4 * 4 * 4);
    ASSERT_TRUE(mosaic::decodeATITCBlocks(block.data(), block.size(), out.data(), 4, 4, 1));
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 16),
              (Bytes{0, 0, 0, 0, 32, 218, 32, 255, 64, 251, 64, 255, 128, 130, 128, 255}));
}

TEST(AtitcDecoding, AlphaBlocksAreTheS3tcOnes) {
    Bytes explicitAlpha = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 0x00, 0x7C, 0x1F, 0x00, 0, 0, 0, 0};
    Bytes out(4 * 4 * 4);
    ASSERT_TRUE(mosaic::decodeATITCBlocks(explicitAlpha.data(), explicitAlpha.size(), out.data(), 4, 4, 3));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i * 4 + 3], i * 17);
    EXPECT_EQ(out[2], 248);
}

// --- ETC1 by hand ---

TEST(Etc1Decoding, Rgb565IsThePackedRgbDecode) {
    Bytes blocks = randomBytes(3 * 2 * 8, 61);
    Bytes rgb(12 * 8 * 3), packed(12 * 8 * 2);
    ASSERT_EQ(mosaic::decodeETC1Image(blocks.data(), blocks.size(), rgb.data(), 12, 8, 3, 36), 0);
    ASSERT_EQ(mosaic::decodeETC1Image(blocks.data(), blocks.size(), packed.data(), 12, 8, 2, 24), 0);
    for (std::size_t p = 0; p < 12 * 8; ++p) {
        const int v = ((rgb[p * 3] >> 3) << 11) | ((rgb[p * 3 + 1] >> 2) << 5) | (rgb[p * 3 + 2] >> 3);
        EXPECT_EQ(packed[p * 2] | (packed[p * 2 + 1] << 8), v) << "pixel " << p;
    }
}

TEST(Etc1Decoding, WritesOnlyInsideTheImageAndItsStride) {
    Bytes blocks = randomBytes(2 * 2 * 8, 67);
    Bytes whole(8 * 8 * 3);
    ASSERT_EQ(mosaic::decodeETC1Image(blocks.data(), blocks.size(), whole.data(), 8, 8, 3, 24), 0);
    const int w = 6, h = 5, stride = 20;
    Bytes part(std::size_t(stride) * h, 0xEE);
    ASSERT_EQ(mosaic::decodeETC1Image(blocks.data(), blocks.size(), part.data(), w, h, 3, stride), 0);
    for (int y = 0; y < h; ++y) {
        EXPECT_EQ(Bytes(part.begin() + y * stride, part.begin() + y * stride + w * 3),
                  Bytes(whole.begin() + y * 24, whole.begin() + y * 24 + w * 3));
        EXPECT_EQ(Bytes(part.begin() + y * stride + w * 3, part.begin() + (y + 1) * stride), Bytes(2, 0xEE));
    }
}

TEST(Etc1Decoding, OtherPixelSizesShortBlocksAndZeroHeight) {
    Bytes blocks = randomBytes(8, 1);
    Bytes out(4 * 4 * 4, 0xEE);
    EXPECT_EQ(mosaic::decodeETC1Image(blocks.data(), blocks.size(), out.data(), 4, 4, 4, 16), -1);
    EXPECT_EQ(out, Bytes(4 * 4 * 4, 0xEE));
    EXPECT_EQ(mosaic::decodeETC1Image(blocks.data(), blocks.size(), out.data(), 8, 4, 3, 24), -1);
    EXPECT_EQ(mosaic::decodeETC1Image(blocks.data(), blocks.size(), out.data(), 4, 0, 3, 12), 0);
}

}  // namespace
