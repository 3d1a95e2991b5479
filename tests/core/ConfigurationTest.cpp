// Configuration: build entries, defaults before the driver is queried, and
// what the live Mesa context reports afterwards.
#include "core/Configuration.h"

#include "core/EventCustom.h"
#include "renderer/GL.h"
#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using mosaic::Configuration;
using mosaic::Value;

// Runs every test against a live GL context with its own configuration object. The object is a
// process-wide singleton, so it is destroyed before each test as well as after; otherwise driver
// values gathered by one test would break the tests that expect an unqueried state.
class ConfigurationTest : public testsupport::HeadlessGLTest {
protected:
    void SetUp() override {
        HeadlessGLTest::SetUp();
        // Each test starts from a fresh, unqueried configuration.
        Configuration::destroyInstance();
        config = Configuration::getInstance();
        ASSERT_NE(config, nullptr);
    }
    // Once this has run the config pointer is stale, so it must not be used later in teardown.
    void TearDown() override { Configuration::destroyInstance(); }

    bool boolEntry(const char* key) { return config->getValue(key).asBool(); }

    Configuration* config = nullptr;
};

// Asks the driver itself, giving the tests a source independent of the configuration. A null
// extension string counts as listing nothing, since strstr must not be given null.
bool driverLists(const char* extension) {
    const char* all = reinterpret_cast<const char*>(mosaic::gl::GetString(GL_EXTENSIONS));
    return all && std::strstr(all, extension);
}

TEST_F(ConfigurationTest, BuildEntriesAreWrittenAtCreation) {
    EXPECT_EQ(config->getValue("mosaic.version").asString(), "mosaic-1.0.0");
    EXPECT_EQ(config->getValue("mosaic.x.build_type").asString(), "RELEASE");
    EXPECT_FALSE(boolEntry("mosaic.x.compiled_with_profiler"));
    EXPECT_TRUE(boolEntry("mosaic.x.compiled_with_gl_state_cache"));
    // Driver entries do not exist at all until the query, so the lookup yields a null value
    // instead of an empty string.
    EXPECT_TRUE(config->getValue("gl.vendor").isNull());
    ASSERT_NE(config->getLoadedEvent(), nullptr);
    EXPECT_EQ(config->getLoadedEvent()->getEventName(), "config_file_loaded");
}

TEST_F(ConfigurationTest, TypedQueriesAreZeroBeforeTheDriverIsQueried) {
    EXPECT_EQ(config->getMaxTextureSize(), 0);
    EXPECT_FALSE(config->supportsNPOT());
    EXPECT_FALSE(config->supportsVertexArrayObject());
    EXPECT_FALSE(config->checkForGLExtension("GL_OES_vertex_array_object"));
    // Buffer mapping is reported as supported without asking the driver, unlike the other
    // capability queries here.
    EXPECT_TRUE(config->supportsMapBuffer());
    // The light limits start at one of each kind, not at zero.
    EXPECT_EQ(config->getMaxDirectionalLights(), 1);
    EXPECT_EQ(config->getMaxPointLights(), 1);
    EXPECT_EQ(config->getMaxSpotLights(), 1);
}

TEST_F(ConfigurationTest, DriverValuesAfterGatherGPUInfo) {
    config->gatherGPUInfo();

    EXPECT_EQ(config->getValue("gl.vendor").asString(),
              reinterpret_cast<const char*>(mosaic::gl::GetString(GL_VENDOR)));
    EXPECT_EQ(config->getValue("gl.renderer").asString(),
              reinterpret_cast<const char*>(mosaic::gl::GetString(GL_RENDERER)));
    EXPECT_NE(config->getValue("gl.version").asString().find("OpenGL ES"), std::string::npos);

    GLint maxTextureSize = 0;
    // Read straight from the driver so that both the typed query and the stored entry are compared
    // with the real limit, not just with each other.
    mosaic::gl::GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    EXPECT_GE(config->getMaxTextureSize(), 2048);
    EXPECT_EQ(config->getMaxTextureSize(), maxTextureSize);
    EXPECT_EQ(config->getValue("gl.max_texture_size").asInt(), maxTextureSize);
    EXPECT_GE(config->getValue("gl.max_texture_units").asInt(), 8);
    EXPECT_EQ(config->getValue("gl.max_samples_allowed").asInt(), config->getMaxSamplesAllowed());
    // GL keeps an error until it is read, so one left behind by a query made while gathering would
    // surface here.
    EXPECT_EQ(mosaic::gl::GetError(), static_cast<GLenum>(GL_NO_ERROR));

    EXPECT_TRUE(config->supportsNPOT());
    EXPECT_TRUE(boolEntry("gl.supports_NPOT"));
    // Mesa offers vertex array objects, buffer mapping and framebuffer discard.
    EXPECT_TRUE(config->supportsVertexArrayObject());
    EXPECT_TRUE(boolEntry("gl.supports_OES_map_buffer"));
    EXPECT_TRUE(config->supportsDiscardFramebuffer());
    // None of the device's own formats are on a desktop driver.
    EXPECT_FALSE(config->supportsPVRTC());
    EXPECT_FALSE(config->supportsATITC());
    EXPECT_FALSE(config->supportsBGRA8888());
}

TEST_F(ConfigurationTest, EntriesFollowTheDriversExtensionString) {
    config->gatherGPUInfo();
    // Pairs each entry with the exact extension name that should decide it.
    const struct {
        const char* key;
        const char* extension;
    } cases[] = {
        {"gl.supports_ETC1", "GL_OES_compressed_ETC1_RGB8_texture"},
        {"gl.supports_S3TC", "GL_EXT_texture_compression_s3tc"},
        {"gl.supports_ATITC", "GL_AMD_compressed_ATC_texture"},
        {"gl.supports_PVRTC", "GL_IMG_texture_compression_pvrtc"},
        {"gl.supports_BGRA8888", "GL_IMG_texture_format_BGRA8888"},
        {"gl.supports_discard_framebuffer", "GL_EXT_discard_framebuffer"},
        {"gl.supports_vertex_array_object", "GL_OES_vertex_array_object"},
        {"gl.supports_OES_map_buffer", "GL_OES_mapbuffer"},
        {"gl.supports_OES_depth24", "GL_OES_depth24"},
        {"gl.supports_OES_packed_depth_stencil", "GL_OES_packed_depth_stencil"},
    };
    for (const auto& c : cases) {
        // The type is checked first so that an absent entry, which comes back as null, cannot pass
        // for a false one when the driver lacks the extension.
        ASSERT_EQ(config->getValue(c.key).getType(), Value::Type::BOOLEAN) << c.key;
        EXPECT_EQ(boolEntry(c.key), driverLists(c.extension)) << c.key;
    }
}

TEST_F(ConfigurationTest, CompressedFormatsAreDecodedInSoftwareWhateverTheDriverLists) {
    config->gatherGPUInfo();
    // Mesa lists both; the entries say so, the typed queries do not.
    ASSERT_TRUE(driverLists("GL_OES_compressed_ETC1_RGB8_texture"));
    ASSERT_TRUE(driverLists("GL_EXT_texture_compression_s3tc"));
    EXPECT_TRUE(boolEntry("gl.supports_ETC1"));
    EXPECT_TRUE(boolEntry("gl.supports_S3TC"));
    // The typed queries answer whether the hardware formats are used, so they must stay false even
    // though the entries above are true.
    EXPECT_FALSE(config->supportsETC());
    EXPECT_FALSE(config->supportsS3TC());
}

TEST_F(ConfigurationTest, AbsentKeyGivesTheCallersOwnDefault) {
    const Value fps(60);
    const Value& result = config->getValue("mosaic.x.fps", fps);
    // The same address means that the default is returned by reference, not copied. A caller who
    // keeps the result must keep the default alive too.
    EXPECT_EQ(&result, &fps);
    // The integer 60 is read as a double, so the division gives a sixtieth and not an integer
    // zero.
    EXPECT_FLOAT_EQ(static_cast<float>(1.0 / result.asDouble()), 1.0f / 60.0f);

    config->setValue("mosaic.x.gl.projection", Value("2d"));
    // A stored value wins over the default. The temporary default is fine here because the string
    // is taken within the same expression.
    EXPECT_EQ(config->getValue("mosaic.x.gl.projection", Value("3d")).asString(), "2d");
}

TEST_F(ConfigurationTest, InfoListsEveryEntryWithATabBeforeTheKey) {
    const std::string info = config->getInfo();
    EXPECT_NE(info.find("\tmosaic.version: mosaic-1.0.0\n"), std::string::npos) << info;
    EXPECT_NE(info.find("\tmosaic.x.build_type: RELEASE\n"), std::string::npos) << info;
    // Booleans are printed as words, and each entry ends with its own newline.
    EXPECT_NE(info.find("\tmosaic.x.compiled_with_gl_state_cache: true\n"), std::string::npos) << info;
}

}  // namespace
