// The built-in programs: every one builds on the real driver, they draw
// what they should, the lit ones rebuild in place, and failures register
// nothing.
#include "renderer/GLProgramCache.h"

#include "core/Configuration.h"
#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "renderer/BuiltinShaders.h"
#include "renderer/GL.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Types.h"
#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using mosaic::GLProgram;
using mosaic::GLProgramCache;
using mosaic::gl::CallRecorder;
using testsupport::nearlyEqual;
using testsupport::readPixel;
using testsupport::Rgba;

// Fixture for the tests that ask the program cache for programs. The cache pointer is fetched
// afresh in SetUp and is not owned here: a test that calls destroyInstance leaves it stale and
// must fetch it again before using it.
class GLProgramCacheTest : public testsupport::HeadlessGLTest {
protected:
    void SetUp() override {
        HeadlessGLTest::SetUp();
        // A skip raised in the base SetUp returns from that function alone, so it has to be
        // checked here before GL is touched.
        if (IsSkipped()) {
            return;
        }
        mosaic::Configuration::getInstance()->gatherGPUInfo();
        // What the state cache remembers can outlive a test, and a remembered value would filter
        // out calls that a later test counts.
        mosaic::GLStateCache::invalidateStateCache();
        cache = GLProgramCache::getInstance();
        ASSERT_NE(cache, nullptr);
    }

    GLProgramCache* cache = nullptr;
};

TEST_F(GLProgramCacheTest, EveryBuiltInProgramLinksOnTheDriver) {
    // Kinds are numbered from 0 to KIND_COUNT - 1. programName turns the number into the name that
    // findProgram takes, and since programs are built on request, this loop is also what makes the
    // driver compile and link them.
    for (int kind = 0; kind < GLProgramCache::KIND_COUNT; ++kind) {
        const char* name = GLProgramCache::programName(kind);
        GLProgram* program = cache->findProgram(name);
        ASSERT_NE(program, nullptr) << name;
        ASSERT_NE(program->getProgram(), 0u) << name;
        // Starting from GL_FALSE means a query that writes nothing counts as a failure.
        GLint linked = GL_FALSE;
        mosaic::gl::GetProgramiv(program->getProgram(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE) << name;
    }
    // KIND_COUNT is one past the last valid kind; asking for its name gives null instead of
    // reading beyond the names.
    EXPECT_EQ(GLProgramCache::programName(GLProgramCache::KIND_COUNT), nullptr);
}

TEST_F(GLProgramCacheTest, NamesAreCaseSensitive) {
    EXPECT_NE(cache->findProgram("ShaderPositionColor"), nullptr);
    EXPECT_EQ(cache->findProgram("shaderpositioncolor"), nullptr);
    // This differs by one letter from ShaderPositionTextureColor_noMVP, which does exist, so a
    // lookup that ignored case would find it.
    EXPECT_EQ(cache->findProgram("ShaderPositionTextureColor_NoMVP"), nullptr);
}

TEST_F(GLProgramCacheTest, TextureSamplersAreSetToTheirUnits) {
    GLProgram* program = cache->findProgram("#ShaderETC1ASPositionTextureColor_noMVP");
    ASSERT_NE(program, nullptr);
    // A sampler uniform is 0 after linking until it is set, so reading 1 back shows that the cache
    // assigned the unit, and -1 shows that the query wrote nothing.
    GLint unit = -1;
    mosaic::gl::GetUniformiv(program->getProgram(), program->getBuiltinUniformLocation(GLProgram::UNIFORM_SAMPLER1),
                             &unit);
    EXPECT_EQ(unit, 1);
}

// Shader sources as the driver received them.
std::vector<std::vector<std::string>> capturedSources;
// The table that the replacement functions below forward to. They are plain function pointers and
// cannot capture anything, so it sits at file scope; a test must set it before installing a table
// that holds one of them.
const mosaic::gl::Functions* realFunctions = nullptr;
// Stands in for glShaderSource: it copies the strings, since the caller's pointers need not
// outlive the call, and then passes the arguments on unchanged so that the shader really compiles.
// The copy reads each string up to its terminating null and does not look at lengths.
void GL_APIENTRY captureShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths) {
    std::vector<std::string> parts;
    for (GLsizei i = 0; i < count; ++i) {
        parts.emplace_back(strings[i]);
    }
    capturedSources.push_back(parts);
    realFunctions->ShaderSource(shader, count, strings, lengths);
}

TEST_F(GLProgramCacheTest, LitProgramsRebuildInPlaceWithTheLightDefines) {
    const char* litNames[] = {"Shader3DPositionNormal", "Shader3DPositionNormalTexture",
                              "Shader3DSkinPositionNormalTexture", "Shader3DPositionBumpedNormalTexture",
                              "Shader3DSkinPositionBumpedNormalTexture"};
    std::vector<GLProgram*> before;
    // Looking the programs up first gets them built, and keeps the pointers that must still be
    // valid after the reload.
    for (const char* name : litNames) {
        before.push_back(cache->findProgram(name));
    }
    GLProgram* unlit = cache->findProgram("ShaderPositionTextureColor");
    const GLuint unlitName = unlit->getProgram();

    realFunctions = &mosaic::gl::functions();
    // A copy of the table with one entry replaced, so the other calls still go straight to the
    // driver. It is a local object, so the previous table has to be back before this test returns;
    // that is why no ASSERT stands between the two setFunctions calls.
    mosaic::gl::Functions capturing = *realFunctions;
    capturing.ShaderSource = &captureShaderSource;
    capturedSources.clear();
    const mosaic::gl::Functions* previous = mosaic::gl::setFunctions(&capturing);
    std::size_t links = 0;
    {
        CallRecorder recorder;
        cache->reloadLitPrograms();
        // The count is copied out because the recorder ends with this block, before the previous
        // table is put back.
        links = recorder.count("glLinkProgram");
    }
    mosaic::gl::setFunctions(previous);

    EXPECT_EQ(links, 5u);
    for (std::size_t i = 0; i < before.size(); ++i) {
        // The rebuild happens inside the same GLProgram object, so pointers that states or callers
        // already hold keep working.
        EXPECT_EQ(cache->findProgram(litNames[i]), before[i]) << litNames[i];
        EXPECT_NE(before[i]->getProgram(), 0u) << litNames[i];
    }
    // An unchanged GL name shows that a program without lighting was left alone by the reload.
    EXPECT_EQ(unlit->getProgram(), unlitName);

    // The first text sent is the vertex text of Shader3DPositionNormal: the
    // light defines, then directly the lit vertex text.
    ASSERT_FALSE(capturedSources.empty());
    // A shader goes to the driver as four strings; index 2 holds the program's separate defines
    // and index 3 its text. For lit programs the light defines are joined to the front of the
    // text, so index 2 is empty.
    ASSERT_EQ(capturedSources[0].size(), 4u);
    const std::string defines =
        "\n#define MAX_DIRECTIONAL_LIGHT_NUM 1 \n\n#define MAX_POINT_LIGHT_NUM 1 \n\n#define MAX_SPOT_LIGHT_NUM 1 \n";
    EXPECT_EQ(GLProgramCache::lightDefines(), defines);
    EXPECT_EQ(capturedSources[0][3], defines + mosaic::shaders::litVert);
    EXPECT_EQ(capturedSources[0][2], "") << "no separate defines for lit programs";
}

TEST_F(GLProgramCacheTest, ConfigLoadedEventRebuildsExactlyTheLitPrograms) {
    GLProgram* lit = cache->findProgram("Shader3DPositionNormal");
    mosaic::EventDispatcher* dispatcher = mosaic::Director::getInstance()->getEventDispatcher();
    // The director turns its dispatcher on once it has a GL view; there is none here.
    dispatcher->setEnabled(true);
    {
        CallRecorder recorder;
        dispatcher->dispatchCustomEvent("config_file_loaded");
        EXPECT_EQ(recorder.count("glLinkProgram"), 5u);
    }
    EXPECT_EQ(cache->findProgram("Shader3DPositionNormal"), lit);

    // A cache made again listens once; the old one's listener stays quiet.
    GLProgramCache::destroyInstance();
    // The fixture's pointer went stale with destroyInstance and is fetched again; lit is not used
    // past this point either.
    cache = GLProgramCache::getInstance();
    CallRecorder recorder;
    dispatcher->dispatchCustomEvent("config_file_loaded");
    // Five links and not ten: the destroyed cache no longer answers the event. The new cache had
    // not been asked for a program yet, so the event builds the lit programs even when nobody has
    // requested them.
    EXPECT_EQ(recorder.count("glLinkProgram"), 5u);
}

// --- Drawing ---

struct Vertex {
    // Position in clip space: the quads are drawn with the identity matrix, so -1 to 1 spans the
    // whole viewport.
    float x, y;
    // Four unsigned bytes that the attribute reads as normalized values, so 255 reaches the shader
    // as 1.0.
    mosaic::Color4B color;
};

// Draws the vertices as one triangle strip with the named program's shared state. The attributes
// point straight into the vector, which must stay alive until the draw at the end. setUp may be
// empty; it runs before apply so that the uniforms it sets go out with this draw. The ASSERT here
// returns from this helper alone, and the calling test carries on.
void drawFullScreenQuad(const char* programName, const std::vector<Vertex>& vertices,
                        const std::function<void(mosaic::GLProgramState*)>& setUp) {
    mosaic::GLProgramState* state = mosaic::GLProgramState::forProgramName(programName);
    ASSERT_NE(state, nullptr);
    state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                  &vertices[0].x);
    // A program that does not use the colour attribute has no record of it, so there is nothing to
    // point at the colours.
    if (state->getGLProgram()->getVertexAttrib(GLProgram::ATTRIBUTE_NAME_COLOR)) {
        state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                                      &vertices[0].color);
    }
    if (setUp) {
        setUp(state);
    }
    // With a buffer bound, GL would take the attribute pointers as offsets into it. Buffer 0 makes
    // them client memory addresses, and it must be bound before apply sends the pointers.
    mosaic::gl::BindBuffer(GL_ARRAY_BUFFER, 0);
    // One and zero replace what is in the frame buffer, so the pixels read back are the shader's
    // output and not a mix with the clear colour.
    mosaic::GLStateCache::setBlendFactors(GL_ONE, GL_ZERO);
    state->apply(mosaic::Mat4::IDENTITY);
    mosaic::gl::DrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(vertices.size()));
}

class GLProgramDrawTest : public GLProgramCacheTest {
protected:
    void SetUp() override {
        GLProgramCacheTest::SetUp();
        // The parent SetUp returns early on a skip, and control then still comes back here; the
        // surface must not be used in that case.
        if (IsSkipped()) {
            return;
        }
        width = surface->drawableWidth();
        height = surface->drawableHeight();
        mosaic::gl::Viewport(0, 0, width, height);
        mosaic::gl::ClearColor(0, 0, 0, 1);
        mosaic::gl::Clear(GL_COLOR_BUFFER_BIT);
    }
    int width = 0;
    int height = 0;
};

TEST_F(GLProgramDrawTest, UniformColourProgramFillsTheScreen) {
    // Strip order: lower left, lower right, upper left, upper right. The colours stay empty
    // because this program takes its colour from u_color.
    const std::vector<Vertex> quad = {{-1, -1, {}}, {1, -1, {}}, {-1, 1, {}}, {1, 1, {}}};
    drawFullScreenQuad("ShaderPosition_uColor", quad, [](mosaic::GLProgramState* state) {
        state->setUniformVec4("u_color", 1.0f, 0.5f, 0.25f, 1.0f);
        state->setUniformFloat("u_pointSize", 1.0f);
    });
    // 0.5 x 255 is 127.5 and 0.25 x 255 is 63.75; the tolerance of 1 below accepts either way of
    // rounding.
    const Rgba expected{255, 128, 64, 255};
    for (const auto& point : {std::pair<int, int>{0, 0}, {width / 2, height / 2}, {width - 1, height - 1}}) {
        const Rgba actual = readPixel(point.first, point.second);
        // The streamed part is evaluated on failure alone, so passing checks save no frame.
        EXPECT_TRUE(nearlyEqual(actual, expected, 1)) << actual << " at " << point.first << "," << point.second
                                                      << " " << testsupport::saveFrameForTest();
    }
}

TEST_F(GLProgramDrawTest, VertexColoursArriveAtTheCorners) {
    const std::vector<Vertex> quad = {{-1, -1, mosaic::Color4B::RED},
                                      {1, -1, mosaic::Color4B::GREEN},
                                      {-1, 1, mosaic::Color4B::BLUE},
                                      {1, 1, mosaic::Color4B::WHITE}};
    drawFullScreenQuad("ShaderPositionColor", quad, nullptr);
    const struct {
        int x, y;
        Rgba expected;
    } corners[] = {
        {0, 0, {255, 0, 0, 255}},
        {width - 1, 0, {0, 255, 0, 255}},
        {0, height - 1, {0, 0, 255, 255}},
        {width - 1, height - 1, {255, 255, 255, 255}},
    };
    for (const auto& c : corners) {
        const Rgba actual = readPixel(c.x, c.y);
        // Colours are interpolated across half a pixel from the corner.
        EXPECT_TRUE(nearlyEqual(actual, c.expected, 2))
            << actual << " at " << c.x << "," << c.y << " " << testsupport::saveFrameForTest();
    }
}

// A driver whose links all fail: nothing may be registered.
void GL_APIENTRY failingGetProgramiv(GLuint program, GLenum name, GLint* value) {
    // The real query runs first, so other values such as the length of the info log stay true; the
    // link status alone is overwritten afterwards.
    realFunctions->GetProgramiv(program, name, value);
    if (name == GL_LINK_STATUS) {
        *value = GL_FALSE;
    }
}

TEST_F(GLProgramCacheTest, ProgramsThatFailAreNotRegistered) {
    // Programs that are already built would be found without linking, so the failing driver needs
    // a new cache. The fixture's pointer is stale from here on and is not used.
    GLProgramCache::destroyInstance();
    realFunctions = &mosaic::gl::functions();
    mosaic::gl::Functions failing = *realFunctions;
    failing.GetProgramiv = &failingGetProgramiv;
    const mosaic::gl::Functions* previous = mosaic::gl::setFunctions(&failing);
    testing::internal::CaptureStdout();
    GLProgramCache* broken = GLProgramCache::getInstance();
    std::vector<GLProgram*> found;
    // The null check lets the loop end quietly. An ASSERT at this point would return with standard
    // output still captured and the local table still installed, so the results are collected
    // first and checked after both are restored.
    for (int kind = 0; broken && kind < GLProgramCache::KIND_COUNT; ++kind) {
        found.push_back(broken->findProgram(GLProgramCache::programName(kind)));
    }
    const std::string output = testing::internal::GetCapturedStdout();
    mosaic::gl::setFunctions(previous);

    ASSERT_NE(broken, nullptr);
    for (int kind = 0; kind < GLProgramCache::KIND_COUNT; ++kind) {
        EXPECT_EQ(found[kind], nullptr) << GLProgramCache::programName(kind);
    }
    EXPECT_EQ(broken->builtProgramCount(), 0u);
    EXPECT_NE(output.find("GLProgram::link error"), std::string::npos);
    EXPECT_NE(output.find("built-in program 'ShaderPositionColor' is not available"), std::string::npos);
    // A program that failed is not built again on every request (a draw
    // asks each frame), even once the driver would succeed.
    {
        // The real driver is back, so a link attempt would now succeed; zero links shows that the
        // failure itself is remembered.
        CallRecorder recorder;
        EXPECT_EQ(broken->findProgram("ShaderPositionColor"), nullptr);
        EXPECT_EQ(recorder.count("glLinkProgram"), 0u);
    }
    // This cache would go on reporting its programs as missing, so it must not be left for the
    // next test.
    GLProgramCache::destroyInstance();
}

// The cache builds a program when it is first asked for, once: a start-up
// that draws with three programs does not pay for thirty-five.
TEST_F(GLProgramCacheTest, ProgramsAreBuiltOnFirstRequestOnly) {
    // Starts from a cache that has built nothing; otherwise programs from an earlier request would
    // hide the first link.
    GLProgramCache::destroyInstance();
    {
        CallRecorder recorder;
        cache = GLProgramCache::getInstance();
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(recorder.count("glLinkProgram"), 0u);
    }
    EXPECT_EQ(cache->builtProgramCount(), 0u);
    GLProgram* first = nullptr;
    {
        CallRecorder recorder;
        first = cache->findProgram("ShaderPositionTextureColor_noMVP");
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(recorder.count("glLinkProgram"), 1u);
    }
    {
        CallRecorder recorder;
        // A repeated request returns the same object, and an unknown name gives null; neither
        // links anything, so the built count below stays at 1.
        EXPECT_EQ(cache->findProgram("ShaderPositionTextureColor_noMVP"), first);
        EXPECT_EQ(cache->findProgram("NotABuiltInProgram"), nullptr);
        EXPECT_EQ(recorder.count("glLinkProgram"), 0u);
    }
    EXPECT_EQ(cache->builtProgramCount(), 1u);
}

}  // namespace
