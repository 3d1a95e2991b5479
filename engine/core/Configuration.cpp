// Configuration: build entries, the driver query and the typed look-ups.
#include "core/Configuration.h"

#include "core/EventCustom.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "renderer/GL.h"

#include <cstring>
#include <new>

namespace mosaic {

namespace {

// Holds the one reference that destroyInstance gives up; null before the first getInstance and
// again after destruction.
Configuration* sharedConfiguration = nullptr;

// The driver may return null, for example without a current context, and building a std::string
// from null is undefined. Such an answer becomes an empty string.
std::string driverString(GLenum name) {
    const GLubyte* text = gl::GetString(name);
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

}  // namespace

// A new configuration has only the build entries from init; the "gl." entries appear once
// gatherGPUInfo has run. If the allocation fails the result is null, and the next call tries
// again.
Configuration* Configuration::getInstance() {
    if (!sharedConfiguration) {
        sharedConfiguration = new (std::nothrow) Configuration();
        if (sharedConfiguration) {
            sharedConfiguration->init();
        }
    }
    return sharedConfiguration;
}

// Released rather than deleted, so anyone who retained the configuration keeps a working object.
// The next getInstance then builds a different one, without the "gl." entries and without values
// set on the old one.
void Configuration::destroyInstance() {
    if (sharedConfiguration) {
        sharedConfiguration->release();
        sharedConfiguration = nullptr;
    }
}

// The event is never sent (no configuration file is ever loaded), but it is
// made here so that a loader has it ready.
Configuration::Configuration() : _loadedEvent(new (std::nothrow) EventCustom("config_file_loaded")) {}

Configuration::~Configuration() {
    // The event was allocated with nothrow, so it may be null.
    if (_loadedEvent) {
        _loadedEvent->release();
    }
}

bool Configuration::init() {
    _valueDict["mosaic.version"] = Value(mosaicVersion());
    _valueDict["mosaic.x.compiled_with_profiler"] = Value(false);
    _valueDict["mosaic.x.compiled_with_gl_state_cache"] = Value(true);
    _valueDict["mosaic.x.build_type"] = Value("RELEASE");
    return true;
}

// Without an extension list the answer is false for every name.
bool Configuration::checkForGLExtension(const std::string& extension) const {
    return _glExtensions && std::strstr(_glExtensions, extension.c_str()) != nullptr;
}

// Needs a current GL context, as every value comes from the driver. Running it again overwrites
// the same fields and entries.
void Configuration::gatherGPUInfo() {
    _valueDict["gl.vendor"] = Value(driverString(GL_VENDOR));
    _valueDict["gl.renderer"] = Value(driverString(GL_RENDERER));
    _valueDict["gl.version"] = Value(driverString(GL_VERSION));

    // The string belongs to the GL and is kept by pointer, so it must not be freed here. It has to
    // be fetched before the extension tests below, which search it through checkForGLExtension.
    _glExtensions = reinterpret_cast<const char*>(gl::GetString(GL_EXTENSIONS));

    // The number goes into the field first and is then copied into the dictionary. The two are
    // separate afterwards: setValue on the key leaves the field as it was.
    gl::GetIntegerv(GL_MAX_TEXTURE_SIZE, &_maxTextureSize);
    _valueDict["gl.max_texture_size"] = Value(_maxTextureSize);
    gl::GetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &_maxTextureUnits);
    _valueDict["gl.max_texture_units"] = Value(_maxTextureUnits);
    // An ES 2 driver without multisampling reports GL_INVALID_ENUM here and
    // leaves the value alone; the error is not left for others to find.
    gl::GetIntegerv(GL_MAX_SAMPLES_APPLE, &_maxSamplesAllowed);
    gl::GetError();
    _valueDict["gl.max_samples_allowed"] = Value(_maxSamplesAllowed);

    struct ExtensionTest {
        const char* key;
        const char* extension;
        bool* field;
    };
    // Each row ties a dictionary key to the extension searched for and the field that stores the
    // answer, so one new row covers a new extension. A null extension means supported without a
    // search.
    const ExtensionTest tests[] = {
        {"gl.supports_ETC1", "GL_OES_compressed_ETC1_RGB8_texture", &_supportsETC1},
        {"gl.supports_S3TC", "GL_EXT_texture_compression_s3tc", &_supportsS3TC},
        {"gl.supports_ATITC", "GL_AMD_compressed_ATC_texture", &_supportsATITC},
        {"gl.supports_PVRTC", "GL_IMG_texture_compression_pvrtc", &_supportsPVRTC},
        {"gl.supports_NPOT", nullptr, &_supportsNPOT},
        {"gl.supports_BGRA8888", "GL_IMG_texture_format_BGRA8888", &_supportsBGRA8888},
        {"gl.supports_discard_framebuffer", "GL_EXT_discard_framebuffer", &_supportsDiscardFramebuffer},
        {"gl.supports_vertex_array_object", "GL_OES_vertex_array_object", &_supportsShareableVAO},
        {"gl.supports_OES_map_buffer", "GL_OES_mapbuffer", &_supportsOESMapBuffer},
        {"gl.supports_OES_depth24", "GL_OES_depth24", &_supportsOESDepth24},
        {"gl.supports_OES_packed_depth_stencil", "GL_OES_packed_depth_stencil", &_supportsOESPackedDepthStencil},
    };
    for (const ExtensionTest& test : tests) {
        // Every ES 2 driver handles non-power-of-two textures.
        *test.field = test.extension ? checkForGLExtension(test.extension) : true;
        _valueDict[test.key] = Value(*test.field);
    }
}

// Returns a reference, either into the dictionary or to defaultValue itself. A caller that passes
// a temporary default must copy the result within the same expression, and a later setValue on the
// key shows through a reference already held.
const Value& Configuration::getValue(const std::string& key, const Value& defaultValue) const {
    auto it = _valueDict.find(key);
    return it == _valueDict.end() ? defaultValue : it->second;
}

// Adds the key or replaces its value; build and driver entries can be overwritten like any other.
void Configuration::setValue(const std::string& key, const Value& value) {
    _valueDict[key] = value;
}

std::string Configuration::getInfo() const {
    // The whole dictionary is wrapped in one Value, so that its own description code writes out
    // every entry.
    return Value(_valueDict).getDescription();
}

}  // namespace mosaic
