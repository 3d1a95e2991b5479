// Stencil clipping: each nesting level owns one stencil bit; nested levels
// show content only where every enclosing stencil drew, inverted levels
// only where theirs did not; the stencil state is put back afterwards.
#include "renderer/StencilStateManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "renderer/QuadCommand.h"

namespace {

using mosaic::BlendFunc;
using mosaic::Color4B;
using mosaic::CustomCommand;
using mosaic::GroupCommand;
using mosaic::Mat4;
using mosaic::QuadCommand;
using mosaic::QuadPosColorTex;
using mosaic::StencilStateManager;
using mosaic::gl::CallRecorder;
using rendertest::quad;

// What a clipping node queues: its group, then inside it the three stencil
// steps around its stencil shape and its clipped content.
struct Clip {
    StencilStateManager manager;
    GroupCommand group;
    CustomCommand begin, content, end;
    QuadCommand shape;
    QuadPosColorTex shapeQuad;
};

class StencilStateManagerTest : public rendertest::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        white = solidTexture(Color4B::WHITE);
        mosaic::gl::ClearStencil(0);
        mosaic::gl::Clear(GL_STENCIL_BUFFER_BIT);
    }

    void queueClip(Clip& clip, const QuadPosColorTex& shape, bool inverted,
                   const std::function<void()>& queueContent) {
        clip.manager.setInverted(inverted);
        clip.shapeQuad = shape;
        clip.group.init(0);
        renderer->addCommand(&clip.group);
        renderer->pushGroup(clip.group.getRenderQueueID());
        clip.begin.init(0, Mat4::IDENTITY, 0);
        clip.begin.setCallback([&clip] { clip.manager.beginClipping(); });
        renderer->addCommand(&clip.begin);
        clip.shape.init(0, white, state, BlendFunc::ALPHA_PREMULTIPLIED, &clip.shapeQuad, 1, Mat4::IDENTITY, 0);
        renderer->addCommand(&clip.shape);
        clip.content.init(0, Mat4::IDENTITY, 0);
        clip.content.setCallback([&clip] { clip.manager.beginClippedContent(); });
        renderer->addCommand(&clip.content);
        queueContent();
        clip.end.init(0, Mat4::IDENTITY, 0);
        clip.end.setCallback([&clip] { clip.manager.endClipping(); });
        renderer->addCommand(&clip.end);
        renderer->popGroup();
    }

    // A full-surface red quad.
    void queueContent(QuadCommand& command) {
        command.init(0, white, state, BlendFunc::ALPHA_PREMULTIPLIED, &fullRed, 1, Mat4::IDENTITY, 0);
        renderer->addCommand(&command);
    }

    GLuint white = 0;
    QuadPosColorTex fullRed = quad(0, 0, rendertest::SIZE, rendertest::SIZE, Color4B::RED);
};

TEST_F(StencilStateManagerTest, NestedLevelsShowContentOnlyInsideEveryStencil) {
    const rendertest::GLStateSnapshot before = rendertest::GLStateSnapshot::take();
    Clip outer, inner;
    QuadCommand content;
    // Outer stencil: x 0..100; inner stencil: x 50..150; both full height.
    queueClip(outer, quad(0, 0, 100, 256, Color4B::WHITE), false, [&] {
        queueClip(inner, quad(50, 0, 100, 256, Color4B::WHITE), false, [&] { queueContent(content); });
    });

    CallRecorder recorder;
    renderer->render();
    std::vector<std::string> masks;
    std::vector<std::string> functions;
    for (const auto& call : recorder.calls()) {
        if (std::string(call.name) == "glStencilMask") {
            masks.push_back(call.args);
        } else if (std::string(call.name) == "glStencilFunc") {
            functions.push_back(call.args);
        }
    }
    const auto asArgs = [](GLenum function, GLint reference, GLuint mask) {
        return mosaic::gl::argsText(function, reference, mask);
    };
    const auto savedWriteMask = static_cast<GLuint>(before.stencilWriteMask);
    // Each level writes only its own bit; the inner content needs both bits.
    EXPECT_EQ(masks, (std::vector<std::string>{mosaic::gl::argsText(1u), mosaic::gl::argsText(2u),
                                                mosaic::gl::argsText(1u), mosaic::gl::argsText(savedWriteMask)}));
    EXPECT_EQ(functions,
              (std::vector<std::string>{
                  asArgs(GL_NEVER, 1, 1u), asArgs(GL_NEVER, 1, 1u), asArgs(GL_EQUAL, 1, 1u),
                  asArgs(GL_NEVER, 2, 2u), asArgs(GL_NEVER, 2, 2u), asArgs(GL_EQUAL, 3, 3u),
                  asArgs(GL_EQUAL, 1, 1u),
                  asArgs(static_cast<GLenum>(before.stencilFunc), before.stencilRef,
                         static_cast<GLuint>(before.stencilValueMask))}))
        << recorder.describe();
    EXPECT_EQ(StencilStateManager::getStencilLayer(), -1);
    EXPECT_EQ(rendertest::GLStateSnapshot::take(), before);

    expectPixel(25, 128, Color4B::BLACK);   // outer only
    expectPixel(75, 128, Color4B::RED);     // both
    expectPixel(125, 128, Color4B::BLACK);  // inner only
    expectPixel(200, 128, Color4B::BLACK);  // neither
}

TEST_F(StencilStateManagerTest, InvertedLevelShowsContentOutsideItsStencil) {
    Clip clip;
    QuadCommand content;
    queueClip(clip, quad(0, 0, 100, 256, Color4B::WHITE), true, [&] { queueContent(content); });
    renderer->render();
    expectPixel(50, 128, Color4B::BLACK);
    expectPixel(150, 128, Color4B::RED);
}

TEST_F(StencilStateManagerTest, InvertedLevelInsideANormalOne) {
    Clip outer, inner;
    QuadCommand content;
    // Content where the outer stencil (x 0..100) drew and the inner one
    // (x 50..150) did not: x 0..50.
    queueClip(outer, quad(0, 0, 100, 256, Color4B::WHITE), false, [&] {
        queueClip(inner, quad(50, 0, 100, 256, Color4B::WHITE), true, [&] { queueContent(content); });
    });
    renderer->render();
    expectPixel(25, 128, Color4B::RED);
    expectPixel(75, 128, Color4B::BLACK);
    expectPixel(125, 128, Color4B::BLACK);
    expectPixel(200, 128, Color4B::BLACK);
}

// Levels past the surface's 8 stencil bits have no bit of their own: they
// clip nothing and their stencils draw nothing, the outer levels still clip,
// each such level says so once, and the state is put back afterwards (from
// 32 levels on a shift by the level would not even be defined).
TEST_F(StencilStateManagerTest, LevelsPastTheStencilBitsDrawTheirContentUnclippedAndSaySoOnce) {
    for (int depth : {9, 40}) {
        SCOPED_TRACE(depth);
        const rendertest::GLStateSnapshot before = rendertest::GLStateSnapshot::take();
        std::vector<std::unique_ptr<Clip>> clips;
        for (int i = 0; i < depth; ++i) clips.push_back(std::make_unique<Clip>());
        QuadCommand content;
        // The eight real levels clip to x 0..100; every deeper stencil lies
        // at x 150..250, outside them.
        std::function<void(int)> nest = [&](int level) {
            if (level == depth) {
                queueContent(content);
                return;
            }
            const QuadPosColorTex shape =
                level < 8 ? quad(0, 0, 100, 256, Color4B::WHITE) : quad(150, 0, 100, 256, Color4B::WHITE);
            queueClip(*clips[level], shape, false, [&nest, level] { nest(level + 1); });
        };

        for (int frame = 0; frame < 2; ++frame) {
            nest(0);
            testing::internal::CaptureStdout();
            renderer->render();
            const std::string output = testing::internal::GetCapturedStdout();
            const std::size_t said = output.find("is past the 8 stencil bits of the target");
            if (frame == 0) {
                EXPECT_NE(said, std::string::npos) << output;
            } else {
                EXPECT_EQ(said, std::string::npos) << "said once: " << output;
            }
            expectPixel(50, 128, Color4B::RED);
            expectPixel(200, 128, Color4B::BLACK);
            EXPECT_EQ(StencilStateManager::getStencilLayer(), -1);
            EXPECT_EQ(rendertest::GLStateSnapshot::take(), before);
        }
    }
}

TEST_F(StencilStateManagerTest, StencilAndClearQuadDrawNoColour) {
    Clip clip;
    QuadCommand nothing;
    queueClip(clip, quad(0, 0, 256, 256, Color4B::WHITE), false, [] {});
    renderer->render();
    expectPixel(128, 128, Color4B::BLACK);
    EXPECT_EQ(clip.manager.getAlphaThreshold(), 1.0f);
}

}  // namespace
