// What the texture and texture-cache tests share: a headless GL fixture with
// the GPU limits read, image files written into a temporary folder, a texture
// drawn texel for pixel into a frame buffer and read back, and captured log
// lines.
#pragma once

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core/Configuration.h"
#include "core/Director.h"
#include "core/Mat4.h"
#include "kit/TemporaryFolders.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/ImageFixtures.h"
#include "renderer/Texture2D.h"
#include "support/HeadlessGL.h"

namespace texturetest {

using imagefixtures::Bytes;

// Fresh GL state cache, the GPU's limits in the configuration, and the
// default pixel format and content scale put back after each test.
class TextureTest : public testsupport::HeadlessGLTest {
protected:
    void SetUp() override {
        HeadlessGLTest::SetUp();
        if (IsSkipped()) return;
        mosaic::Configuration::getInstance()->gatherGPUInfo();
        mosaic::GLStateCache::invalidateStateCache();
        savedFormat = mosaic::Texture2D::getDefaultPixelFormat();
        mosaic::Texture2D::setDefaultPixelFormat(mosaic::PixelFormat::AUTO);
        director = mosaic::Director::getInstance();
        savedScale = director->getContentScaleFactor();
    }
    void TearDown() override {
        if (!director) return;
        mosaic::Texture2D::setDefaultPixelFormat(savedFormat);
        director->setContentScaleFactor(savedScale);
    }

    // Writes the bytes as a file in the temporary folder; returns its path.
    std::string writeFile(const std::string& name, const Bytes& bytes) {
        const std::string path = folders.base() + name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    kit::TemporaryFolders folders;
    mosaic::Director* director = nullptr;
    mosaic::PixelFormat savedFormat = mosaic::PixelFormat::AUTO;
    float savedScale = 1.0f;
};

// An 8-bit RGBA PNG of the samples.
inline Bytes rgbaPng(int width, int height, const Bytes& samples) {
    return imagefixtures::encodePng(width, height, samples, imagefixtures::pngOptions(PNG_COLOR_TYPE_RGBA, 8));
}

// Draws the texture with its own program over a frame buffer of its size,
// texel for pixel and without blending, and returns the RGBA pixels, texture
// row 0 first.
inline Bytes drawTexture(mosaic::Texture2D* texture) {
    const int width = texture->getPixelsWide();
    const int height = texture->getPixelsHigh();
    GLuint target = 0, framebuffer = 0;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // The bindings above went around the state cache.
    mosaic::GLStateCache::invalidateStateCache();

    mosaic::Director* director = mosaic::Director::getInstance();
    director->loadIdentityMatrix(mosaic::Director::MatrixStackType::PROJECTION);
    mosaic::GLProgram* program = texture->getGLProgram();
    EXPECT_NE(program, nullptr);
    if (program) {
        program->bind();
        program->setBuiltinUniforms(mosaic::Mat4::IDENTITY);
        mosaic::GLStateCache::setBlendFactors(GL_ONE, GL_ZERO);
        mosaic::GLStateCache::bindTexture2DWithAlpha(texture);
        mosaic::GLStateCache::setVertexAttribMask(mosaic::GLStateCache::VERTEX_ATTRIB_FLAG_POSITION |
                                                  mosaic::GLStateCache::VERTEX_ATTRIB_FLAG_TEX_COORD);
        static const GLfloat positions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        static const GLfloat texCoords[] = {0, 0, 1, 0, 0, 1, 1, 1};
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexAttribPointer(mosaic::GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, positions);
        glVertexAttribPointer(mosaic::GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

    Bytes pixels(size_t(width) * size_t(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &target);
    mosaic::GLStateCache::invalidateStateCache();
    return pixels;
}

// Log lines written while it lives (the engine's log goes to standard output).
class LogCapture {
public:
    LogCapture() { testing::internal::CaptureStdout(); }
    ~LogCapture() {
        if (!_taken) testing::internal::GetCapturedStdout();
    }
    std::vector<std::string> lines() {
        _taken = true;
        std::vector<std::string> result;
        const std::string text = testing::internal::GetCapturedStdout();
        size_t begin = 0;
        for (size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
            result.push_back(text.substr(begin, end - begin));
        }
        return result;
    }

private:
    bool _taken = false;
};

}  // namespace texturetest
