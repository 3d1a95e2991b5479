// The GL call layer: recording passes calls through unchanged, counts them
// with their arguments, nests, and a test table can stand in for the driver.
#include "renderer/GL.h"

#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

namespace {

using mosaic::gl::CallRecorder;
using testsupport::HeadlessGLTest;
using testsupport::readPixel;
using testsupport::Rgba;

// The fixture adds nothing to HeadlessGLTest except the name of the suite. A recorder counts from
// its construction to the end of its scope, so the tests that use one create it before the calls
// they check.
class GLLayerTest : public HeadlessGLTest {};

TEST_F(GLLayerTest, RecordedCallsStillReachTheDriver) {
    CallRecorder recorder;
    mosaic::gl::ClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    mosaic::gl::Clear(GL_COLOR_BUFFER_BIT);

    // The pixel shows that the driver really ran both calls: the clear colour (0, 1, 0, 1) comes
    // back as the bytes 0, 255, 0, 255.
    EXPECT_EQ(readPixel(10, 10), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(recorder.count("glClearColor", 0.0f, 1.0f, 0.0f, 1.0f), 1u) << recorder.describe();
    EXPECT_EQ(recorder.count("glClear", GL_COLOR_BUFFER_BIT), 1u);
}

TEST_F(GLLayerTest, CountsByNameAndByArguments) {
    CallRecorder recorder;
    mosaic::gl::Enable(GL_BLEND);
    mosaic::gl::Disable(GL_BLEND);
    mosaic::gl::Enable(GL_DEPTH_TEST);
    mosaic::gl::Disable(GL_DEPTH_TEST);

    EXPECT_EQ(recorder.count("glEnable"), 2u);
    EXPECT_EQ(recorder.count("glEnable", GL_BLEND), 1u);
    EXPECT_EQ(recorder.count("glDisable", GL_DEPTH_TEST), 1u);
    EXPECT_EQ(recorder.count("glDisable", GL_CULL_FACE), 0u);
    EXPECT_EQ(recorder.calls().size(), 4u);
    // Calls are listed one per line in call order, with enums as decimal numbers: 3042 is GL_BLEND
    // and 2929 is GL_DEPTH_TEST.
    EXPECT_EQ(recorder.describe(), "glEnable(3042)\nglDisable(3042)\nglEnable(2929)\nglDisable(2929)\n");
}

TEST_F(GLLayerTest, NamesPassedInAreRecordedAsText) {
    CallRecorder recorder;
    mosaic::gl::GetUniformLocation(0, "MO_Time");
    // Program 0 is no program object, so the lookup raises a GL error. Reading the error here
    // clears it.
    mosaic::gl::GetError();
    EXPECT_EQ(recorder.count("glGetUniformLocation", 0u, "MO_Time"), 1u) << recorder.describe();
}

TEST_F(GLLayerTest, NestedRecordersBothSeeCallsAndUnwind) {
    CallRecorder outer;
    mosaic::gl::Flush();
    {
        CallRecorder inner;
        mosaic::gl::Finish();
        EXPECT_EQ(inner.calls().size(), 1u);
    }
    mosaic::gl::Flush();
    // The second flush comes after the inner recorder has ended, so a count of 2 shows that the
    // outer one is still recording.
    EXPECT_EQ(outer.count("glFlush"), 2u);
    EXPECT_EQ(outer.count("glFinish"), 1u);
}

TEST_F(GLLayerTest, NothingIsRecordedAfterTheRecorderEnds) {
    // The address is compared, not the contents: ending a recorder must put back the very table
    // that was in use before it.
    const mosaic::gl::Functions* before = &mosaic::gl::functions();
    { CallRecorder recorder; }
    EXPECT_EQ(&mosaic::gl::functions(), before);
}

// A table of the test's own can stand in for the driver.
GLenum lastCapability = 0;
// The table holds plain function pointers with the GL calling convention, so the fake can't
// capture anything and reports through a global.
void GL_APIENTRY fakeEnable(GLenum capability) { lastCapability = capability; }

TEST_F(GLLayerTest, AnInstalledTableReplacesTheDriver) {
    // Starting from a copy of the driver's table keeps every entry other than Enable working.
    mosaic::gl::Functions table = mosaic::gl::driverFunctions();
    table.Enable = &fakeEnable;
    const mosaic::gl::Functions* previous = mosaic::gl::setFunctions(&table);
    mosaic::gl::Enable(GL_SCISSOR_TEST);
    // The table is a local, so the previous one must be back before this test returns, or later
    // calls would go through a dangling pointer.
    mosaic::gl::setFunctions(previous);

    EXPECT_EQ(lastCapability, static_cast<GLenum>(GL_SCISSOR_TEST));
    // This asks the real driver again. Scissoring starts disabled, so GL_FALSE shows that the fake
    // call never got there.
    EXPECT_EQ(mosaic::gl::IsEnabled(GL_SCISSOR_TEST), GL_FALSE);
}

TEST_F(GLLayerTest, ExtensionFunctionsAreFound) {
    // Mesa offers vertex array objects and buffer mapping.
    GLuint vertexArray = 0;
    mosaic::gl::GenVertexArraysOES(1, &vertexArray);
    // GL never hands out the name 0, so any other value shows that the extension function was
    // found and ran.
    EXPECT_NE(vertexArray, 0u);
    mosaic::gl::DeleteVertexArraysOES(1, &vertexArray);
    EXPECT_EQ(mosaic::gl::GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
