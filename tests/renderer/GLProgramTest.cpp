// Shader programs: source assembly, link records, the uniform value cache,
// built-in uniforms and failures, on the real driver.
#include "renderer/GLProgram.h"

#include "core/Director.h"
#include "renderer/GL.h"
#include "renderer/GLStateCache.h"
#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using mosaic::GLProgram;
using mosaic::gl::CallRecorder;

const char* const plainVertex = R"(
attribute vec4 a_position;
void main() { gl_Position = a_position; }
)";

// Uniforms of several kinds, all used so the linker keeps them.
const char* const uniformsFragment = R"(
uniform float u_value;
uniform vec4 u_color;
uniform vec3 u_vecs[4];
uniform vec4 u_pair[2];
void main()
{
    gl_FragColor = u_color * u_value + vec4(u_vecs[0] + u_vecs[3], 1.0) + u_pair[0] + u_pair[1];
}
)";

// The text declares none of the MO_ names it uses, so it compiles only because initWithSources
// puts their declarations in front.
const char* const timeFragment = R"(
void main() { gl_FragColor = MO_Time + MO_SinTime + MO_CosTime; }
)";

// A program that can be pointed at a director of the test's own.
class TestProgram : public GLProgram {
public:
    // The director is borrowed, so it must outlive its use by the program or be replaced before it
    // goes away.
    void useDirector(mosaic::Director* director) { _director = director; }
};

// A director stopped at a chosen frame.
class FrameDirector : public mosaic::Director {
public:
    // No frame loop runs here: the frame count and interval are written directly, so the time is
    // fixed at their product. With 120 frames of 1/60 second that is 2 seconds.
    FrameDirector(unsigned int frames, float interval) {
        _totalFrames = frames;
        _animationInterval = interval;
        resetMatrixStacks();
    }
};

class GLProgramTest : public testsupport::HeadlessGLTest {
protected:
    // A linked program; released by the test.
    GLProgram* build(const char* vertex, const char* fragment) {
        auto* program = new GLProgram();
        // EXPECT is used because this function returns a value. The order matters: uniform
        // locations exist only after linking, so lookUpBuiltinUniforms comes last.
        EXPECT_TRUE(program->initWithSources(vertex, fragment));
        EXPECT_TRUE(program->link());
        program->lookUpBuiltinUniforms();
        return program;
    }
};

// convertDefines needs no GL, so this is a plain TEST that also runs where a context cannot be
// had.
TEST(GLProgramDefines, ConvertDefines) {
    // Non-empty input gives one leading newline and then a #define line for each non-empty item.
    // "A;;B;" has empty items in the middle and at the end and both vanish, while ";" has nothing
    // but empty items and leaves just the leading newline.
    const struct {
        const char* defines;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"FOO;BAR 2", "\n#define FOO\n#define BAR 2\n"},
        {"A;;B;", "\n#define A\n#define B\n"},
        {";", "\n"},
        {"ONE", "\n#define ONE\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GLProgram::convertDefines(c.defines), c.expected) << "defines: " << c.defines;
    }
}

TEST(GLProgramTime, TimeValuesAtFrame120AndASixtiethOfASecond) {
    const GLProgram::TimeValues v = GLProgram::timeValues(120, 1.0f / 60.0f);
    // 120 frames of 1/60 second make 2 seconds; the four values are that time divided by ten, as
    // it is, doubled and times four.
    const float time[4] = {0.2f, 2.0f, 4.0f, 8.0f};
    // The first three values are 2/8, 2/4 and 2/2, the same in the sine and cosine rows; the last
    // one alone goes through the function.
    const float sinTime[4] = {0.25f, 0.5f, 1.0f, std::sin(2.0f)};
    const float cosTime[4] = {0.25f, 0.5f, 1.0f, std::cos(2.0f)};
    for (int i = 0; i < 4; ++i) {
        // 1/60 has no exact float form, so the comparison allows for rounding.
        EXPECT_FLOAT_EQ(v.time[i], time[i]) << i;
        EXPECT_FLOAT_EQ(v.sinTime[i], sinTime[i]) << i;
        EXPECT_FLOAT_EQ(v.cosTime[i], cosTime[i]) << i;
    }
}

TEST_F(GLProgramTest, LinkRecordsUserUniformsAndAttributes) {
    GLProgram* program = build(plainVertex, uniformsFragment);
    ASSERT_NE(program->getProgram(), 0u);

    const mosaic::Uniform* color = program->getUniform("u_color");
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->type, static_cast<GLenum>(GL_FLOAT_VEC4));
    EXPECT_EQ(color->size, 1);
    // The location recorded at link time must be the driver's own, since the setters pass it
    // straight to GL.
    EXPECT_EQ(color->location, mosaic::gl::GetUniformLocation(program->getProgram(), "u_color"));

    // Arrays are known by their bare name, once, with their length.
    const mosaic::Uniform* vecs = program->getUniform("u_vecs");
    ASSERT_NE(vecs, nullptr);
    EXPECT_EQ(vecs->size, 4);
    EXPECT_EQ(vecs->type, static_cast<GLenum>(GL_FLOAT_VEC3));
    // GL itself reports an array as "u_vecs[0]"; the record drops the suffix, so callers must look
    // arrays up without it.
    EXPECT_EQ(program->getUniform("u_vecs[0]"), nullptr);
    // The four are u_value, u_color, u_vecs and u_pair; an array counts once, whatever its length.
    EXPECT_EQ(program->getUniforms().size(), 4u);

    // Built-ins are not user uniforms; the position is bound to location 0.
    EXPECT_EQ(program->getUniform("MO_Time"), nullptr);
    const mosaic::VertexAttrib* position = program->getVertexAttrib("a_position");
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->index, 0u);
    // The shader has no such attribute, and a null record is how callers find that out.
    EXPECT_EQ(program->getVertexAttrib("a_color"), nullptr);
    program->release();
}

TEST_F(GLProgramTest, UniformValueReachesGLOnlyWhenItChanges) {
    GLProgram* program = build(plainVertex, uniformsFragment);
    // glUniform calls go to the program in use, and the read-back below asks this program for the
    // value.
    program->bind();
    const GLint location = program->getUniform("u_value")->location;

    CallRecorder recorder;
    program->setUniformFloat(location, 0.5f);
    // The second 0.5 equals the remembered value and is dropped, so the count stays at 1; 0.75
    // differs and brings it to 2.
    program->setUniformFloat(location, 0.5f);
    EXPECT_EQ(recorder.count("glUniform1f"), 1u);
    program->setUniformFloat(location, 0.75f);
    EXPECT_EQ(recorder.count("glUniform1f"), 2u);

    GLfloat value = 0.0f;
    mosaic::gl::GetUniformfv(program->getProgram(), location, &value);
    // Read back from the driver to show that the last value arrived; 0.75 is exact in binary, so
    // plain equality works.
    EXPECT_EQ(value, 0.75f);
    program->release();
}

TEST_F(GLProgramTest, ShorterArrayComparesOnlyItsOwnBytes) {
    GLProgram* program = build(plainVertex, uniformsFragment);
    program->bind();
    const GLint location = program->getUniform("u_pair")->location;
    const GLfloat two[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const GLfloat sameFirst[4] = {1, 2, 3, 4};
    const GLfloat otherFirst[4] = {9, 2, 3, 4};

    CallRecorder recorder;
    program->setUniformFloat4v(location, two, 2);
    // The first call remembers 32 bytes. This one brings 16, and they match the first 16
    // remembered, so nothing is sent, although the earlier array was longer. In otherFirst the 9
    // replaces the 1, so that call does go out.
    program->setUniformFloat4v(location, sameFirst, 1);
    EXPECT_EQ(recorder.count("glUniform4fv"), 1u);
    program->setUniformFloat4v(location, otherFirst, 1);
    EXPECT_EQ(recorder.count("glUniform4fv"), 2u);
    program->release();
}

TEST_F(GLProgramTest, MissingLocationNeverReachesGL) {
    GLProgram* program = build(plainVertex, uniformsFragment);
    const GLfloat matrix[16] = {};
    CallRecorder recorder;
    // -1 is the location GL gives for a uniform the program does not have. The setters drop it
    // themselves, so callers can set optional uniforms without checking, and no program needs to
    // be bound here.
    program->setUniformInt(-1, 3);
    program->setUniformFloat4(-1, 1, 2, 3, 4);
    program->setUniformMatrix4v(-1, matrix, 1);
    EXPECT_TRUE(recorder.calls().empty()) << recorder.describe();
    program->release();
}

TEST_F(GLProgramTest, ResetMakesEveryValueGoOutAgain) {
    GLProgram* program = build(plainVertex, uniformsFragment);
    program->bind();
    const GLint location = program->getUniform("u_value")->location;
    program->setUniformFloat(location, 0.5f);
    // Kept because reset sets the object's name to 0, after which the GL program could no longer
    // be reached for deletion.
    const GLuint name = program->getProgram();
    program->reset();
    EXPECT_EQ(program->getProgram(), 0u);

    CallRecorder recorder;
    // The value is the same 0.5 as before, so a call shows that reset emptied the value cache. The
    // location still works because the GL program was not deleted and is still in use.
    program->setUniformFloat(location, 0.5f);
    EXPECT_EQ(recorder.count("glUniform1f"), 1u);
    // reset only forgets the name; deleting it is the caller's business.
    mosaic::GLStateCache::deleteCachedProgram(name);
    program->release();
}

TEST_F(GLProgramTest, TimeUniformsFollowTheDirectorsFrameCount) {
    auto* program = new TestProgram();
    ASSERT_TRUE(program->initWithSources(plainVertex, timeFragment));
    ASSERT_TRUE(program->link());
    program->lookUpBuiltinUniforms();
    FrameDirector director(120, 1.0f / 60.0f);
    // Set after linking and before setBuiltinUniforms, which takes the time from the program's
    // director.
    program->useDirector(&director);

    // The built-in values go out through glUniform calls, so the program must be in use first.
    program->bind();
    program->setBuiltinUniforms();

    // The same numbers as in the timeValues test, this time read back from the driver after the
    // whole path from director to uniform.
    const struct {
        int index;
        float expected[4];
    } cases[] = {
        {GLProgram::UNIFORM_TIME, {0.2f, 2.0f, 4.0f, 8.0f}},
        {GLProgram::UNIFORM_SIN_TIME, {0.25f, 0.5f, 1.0f, std::sin(2.0f)}},
        {GLProgram::UNIFORM_COS_TIME, {0.25f, 0.5f, 1.0f, std::cos(2.0f)}},
    };
    for (const auto& c : cases) {
        GLfloat value[4] = {};
        mosaic::gl::GetUniformfv(program->getProgram(), program->getBuiltinUniformLocation(c.index), value);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(value[i], c.expected[i]) << GLProgram::BUILTIN_UNIFORM_NAMES[c.index] << "[" << i << "]";
        }
    }
    // The local director ends with this test, so the program is pointed back at the shared one
    // before that.
    program->useDirector(mosaic::Director::getInstance());
    program->release();
}

TEST_F(GLProgramTest, CompileFailureLogsTheDriversMessage) {
    auto* program = new GLProgram();
    testing::internal::CaptureStdout();
    // The undeclared identifier makes the driver name it in its log, so finding that word in the
    // output shows that the driver's own message was passed on.
    const bool ok = program->initWithSources(plainVertex, "void main() { gl_FragColor = undeclared; }");
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(ok);
    EXPECT_NE(output.find("GLProgram::compileShader error: fragment shader did not compile"), std::string::npos)
        << output;
    EXPECT_NE(output.find("undeclared"), std::string::npos) << output;
    // A failed initWithSources does not free the object; the caller still has to release it.
    program->release();
}

TEST_F(GLProgramTest, LinkFailureLogsDeletesAndLeavesNameZero) {
    auto* program = new GLProgram();
    // The two stages declare v_x with different types, vec2 and vec3. Each compiles by itself, so
    // the mismatch comes up only when they are linked.
    ASSERT_TRUE(program->initWithSources("varying vec2 v_x; void main() { v_x = vec2(1.0); gl_Position = vec4(0.0); }",
                                         "varying vec3 v_x; void main() { gl_FragColor = vec4(v_x, 1.0); }"));
    // Read before linking, because a failed link sets the object's name to 0 and the test still
    // has to ask GL about the old one.
    const GLuint name = program->getProgram();
    testing::internal::CaptureStdout();
    const bool ok = program->link();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(ok);
    EXPECT_EQ(program->getProgram(), 0u);
    // The old name is no longer a program, so link deleted it and the caller has nothing left to
    // clean up in GL.
    EXPECT_FALSE(mosaic::gl::IsProgram(name));
    EXPECT_NE(output.find("GLProgram::link error"), std::string::npos) << output;
    EXPECT_GT(output.size(), std::string("GLProgram::link error: program 1 did not link: \n").size()) << output;
    program->release();
}

TEST_F(GLProgramTest, DescriptionShowsTheThreeGLNames) {
    auto* program = new GLProgram();
    ASSERT_TRUE(program->initWithSources(plainVertex, uniformsFragment));
    GLuint shaders[2] = {};
    GLsizei count = 0;
    // Taken between initWithSources and link, while both shaders are attached to the program.
    mosaic::gl::GetAttachedShaders(program->getProgram(), 2, &count, shaders);
    ASSERT_EQ(count, 2);
    GLint firstType = 0;
    mosaic::gl::GetShaderiv(shaders[0], GL_SHADER_TYPE, &firstType);
    // GL promises no order for attached shaders, so the type of the first decides which is which.
    const GLuint vertex = firstType == GL_VERTEX_SHADER ? shaders[0] : shaders[1];
    const GLuint fragment = firstType == GL_VERTEX_SHADER ? shaders[1] : shaders[0];

    char expected[128];
    // The object's address is printed in upper-case hex, padded with zeros to at least eight
    // digits.
    std::snprintf(expected, sizeof(expected), "<GLProgram = %08zX | Program = %u, VertexShader = %u, FragmentShader = %u>",
                  reinterpret_cast<std::size_t>(program), program->getProgram(), vertex, fragment);
    EXPECT_EQ(program->getDescription(), expected);
    program->release();
}

}  // namespace
