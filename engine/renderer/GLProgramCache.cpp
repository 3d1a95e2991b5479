// The built-in programs: their texts by kind, building on first request, and
// the rebuild of the lit programs when the light counts change.
#include "renderer/GLProgramCache.h"

#include "core/Configuration.h"
#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerCustom.h"
#include "core/Log.h"
#include "renderer/BuiltinShaders.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"

#include <cstdio>
#include <new>

namespace mosaic {

namespace {

// Holds the reference that getInstance creates. destroyInstance gives it up and clears the
// pointer, so a later getInstance starts over with an empty cache.
GLProgramCache* sharedCache = nullptr;

// One row of the built-in table. The texts are held by reference, so a row copies no shader
// source. normalMapping is read only when lit is true, because loadProgram tests it inside the lit
// branch.
struct ProgramTexts {
    const char* name;
    const std::string& vertex;
    const std::string& fragment;
    bool lit;             // needs the light defines in front of both texts
    bool normalMapping;   // and the normal-mapping define after them
};

using namespace shaders;

// Indexed by kind. Built on first use, after the shader texts exist.
const ProgramTexts* programTexts() {
    // Rows must follow the order of Kind. findProgram would survive two swapped rows, since a name
    // and its texts move together, but programName, litKinds and the aVertex case in loadProgram
    // select by Kind and would hit the wrong row. A missing row does not compile, because its
    // references would have nothing to bind to.
    static const ProgramTexts texts[GLProgramCache::KIND_COUNT] = {
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, positionTextureColorVert, positionTextureColorFrag, false, false},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, positionTextureColorNoMVPVert,
         positionTextureColorNoMVPFrag, false, false},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, positionTextureColorVert, positionTextureColorAlphaTestFrag,
         false, false},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV, positionTextureColorNoMVPVert,
         positionTextureColorAlphaTestFrag, false, false},
        {GLProgram::SHADER_NAME_POSITION_COLOR, positionColorVert, positionColorFrag, false, false},
        {GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE, positionColorTexAsPointsizeVert, positionColorFrag, false,
         false},
        {GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, positionTextureColorNoMVPVert, positionColorNoMVPFrag, false,
         false},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE, positionTextureVert, positionTextureFrag, false, false},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR, positionTextureVert, positionTextureUColorFrag, false, false},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR, positionTextureColorVert, positionTextureA8ColorFrag, false,
         false},
        {GLProgram::SHADER_NAME_POSITION_U_COLOR, positionUColorVert, positionUColorFrag, false, false},
        {GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR, positionLengthTextureColorVert,
         positionLengthTextureColorFrag, false, false},
        {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL, positionTextureColorVert, labelDistanceFieldNormalFrag, false,
         false},
        {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW, positionTextureColorVert, labelDistanceFieldGlowFrag, false,
         false},
        {GLProgram::SHADER_NAME_POSITION_GRAYSCALE, positionTextureColorNoMVPVert, uiGrayScaleFrag, false, false},
        {GLProgram::SHADER_NAME_LABEL_NORMAL, positionTextureColorVert, labelNormalFrag, false, false},
        {GLProgram::SHADER_NAME_LABEL_OUTLINE, positionTextureColorVert, labelOutlineFrag, false, false},
        {GLProgram::SHADER_3D_POSITION, position3DVert, color3DFrag, false, false},
        {GLProgram::SHADER_3D_POSITION_TEXTURE, position3DVert, texture3DFrag, false, false},
        {GLProgram::SHADER_3D_SKINPOSITION_TEXTURE, skinPositionTexture3DVert, texture3DFrag, false, false},
        {GLProgram::SHADER_3D_POSITION_NORMAL, litVert, litColorFrag, true, false},
        {GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE, litVert, litTextureFrag, true, false},
        {GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE, skinLitVert, litTextureFrag, true, false},
        {GLProgram::SHADER_3D_POSITION_BUMPEDNORMAL_TEXTURE, litVert, litTextureFrag, true, true},
        {GLProgram::SHADER_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE, skinLitVert, litTextureFrag, true, true},
        {GLProgram::SHADER_3D_PARTICLE_TEXTURE, particleVert, particleTextureFrag, false, false},
        {GLProgram::SHADER_3D_PARTICLE_COLOR, particleVert, particleColorFrag, false, false},
        {GLProgram::SHADER_3D_SKYBOX, skyboxVert, skyboxFrag, false, false},
        {GLProgram::SHADER_3D_TERRAIN, terrainVert, terrainFrag, false, false},
        {GLProgram::SHADER_CAMERA_CLEAR, cameraClearVert, cameraClearFrag, false, false},
        {GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR, positionTextureColorVert, etc1ASPositionTextureColorFrag,
         false, false},
        {GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP, positionTextureColorNoMVPVert,
         etc1ASPositionTextureColorFrag, false, false},
        {GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY, positionTextureColorVert, etc1ASPositionTextureGrayFrag,
         false, false},
        {GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP, positionTextureColorNoMVPVert,
         etc1ASPositionTextureGrayFrag, false, false},
        {GLProgram::SHADER_LAYER_RADIAL_GRADIENT, layerRadialGradientVert, layerRadialGradientFrag, false, false},
    };
    return texts;
}

// Must list exactly the kinds whose row has lit set. A lit program left out here would keep the
// light counts it was first compiled with after a configuration is loaded.
const int litKinds[] = {
    GLProgramCache::POSITION_NORMAL_3D,
    GLProgramCache::POSITION_NORMAL_TEXTURE_3D,
    GLProgramCache::SKIN_POSITION_NORMAL_TEXTURE_3D,
    GLProgramCache::POSITION_BUMPED_NORMAL_TEXTURE_3D,
    GLProgramCache::SKIN_POSITION_BUMPED_NORMAL_TEXTURE_3D,
};

const char* const CONFIG_LOADED_EVENT = "config_file_loaded";

}  // namespace

// The range check matters because the table itself is indexed unchecked. The result points at a
// string literal, so callers may keep it.
const char* GLProgramCache::programName(int kind) {
    return (kind >= 0 && kind < KIND_COUNT) ? programTexts()[kind].name : nullptr;
}

// Null when the allocation fails, which is why GLProgramState::forProgramName tests the result;
// the next call then tries again.
GLProgramCache* GLProgramCache::getInstance() {
    if (!sharedCache) {
        sharedCache = new (std::nothrow) GLProgramCache();
        if (sharedCache && !sharedCache->init()) {
            delete sharedCache;
            sharedCache = nullptr;
        }
    }
    return sharedCache;
}

// Releases instead of deleting, so a holder that retained the cache keeps a usable object while
// this pointer is already cleared.
void GLProgramCache::destroyInstance() {
    if (sharedCache) {
        sharedCache->release();
        sharedCache = nullptr;
    }
}

GLProgramCache::GLProgramCache() = default;

// Drops only the cache's own reference to each program. A program that a GLProgramState has
// retained lives on until that state lets go.
GLProgramCache::~GLProgramCache() {
    for (auto& [name, program] : _programs) {
        program->release();
    }
    // The dispatcher may keep the listener after this cache is gone (it is
    // destroyed before the director); without its callback it is ignored.
    if (_configLoadedListener) {
        // The callback captures this, so leaving it set would let a later event run
        // reloadLitPrograms on a destroyed cache.
        _configLoadedListener->onCustomEvent = nullptr;
        _configLoadedListener->release();
    }
}

bool GLProgramCache::init() {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    _configLoadedListener =
        EventListenerCustom::create(CONFIG_LOADED_EVENT, [this](EventCustom*) { reloadLitPrograms(); });
    if (dispatcher && _configLoadedListener) {
        // Paired with the release in the destructor, which still has to reach the listener to
        // clear its callback.
        _configLoadedListener->retain();
        dispatcher->addEventListenerWithFixedPriority(_configLoadedListener, -1);
    }
    return true;
}

// The kind must already be in range; findProgram passes only its loop index. The returned program
// belongs to the cache, so a caller that keeps it must retain it.
GLProgram* GLProgramCache::buildProgram(int kind) {
    const char* name = programTexts()[kind].name;
    auto* program = new (std::nothrow) GLProgram();
    // Running out of memory is not recorded in _failed, so the next request tries again, unlike a
    // compile or link failure.
    if (!program) {
        return nullptr;
    }
    // A program that failed stays out of the cache, so findProgram never
    // hands out one that draws nothing.
    if (!loadProgram(program, kind)) {
        log("GLProgramCache::findProgram error: built-in program '%s' is not available", name);
        program->release();
        // From here on findProgram answers null for this kind without compiling. Only
        // reloadLitPrograms clears the mark, and only for lit kinds; the others stay failed for
        // the life of the cache.
        _failed.set(static_cast<std::size_t>(kind));
        return nullptr;
    }
    _programs.emplace(name, program);
    return program;
}

// Falls back to one light of each sort without a configuration. The buffer cannot overflow: the
// fixed text is 98 characters and three 32-bit ints add at most 33, well under 256.
std::string GLProgramCache::lightDefines() {
    const Configuration* configuration = Configuration::getInstance();
    char text[256];
    std::snprintf(text, sizeof(text),
                  "\n#define MAX_DIRECTIONAL_LIGHT_NUM %d \n\n#define MAX_POINT_LIGHT_NUM %d \n\n#define "
                  "MAX_SPOT_LIGHT_NUM %d \n",
                  configuration ? configuration->getMaxDirectionalLights() : 1,
                  configuration ? configuration->getMaxPointLights() : 1,
                  configuration ? configuration->getMaxSpotLights() : 1);
    return text;
}

// Expects a new program or one that was just reset. After a false return the program is still the
// caller's to dispose of, and both callers release it.
bool GLProgramCache::loadProgram(GLProgram* program, int kind) {
    if (!program || kind < 0 || kind >= KIND_COUNT) {
        return false;
    }
    const ProgramTexts& texts = programTexts()[kind];
    bool created;
    if (texts.lit) {
        // Both stages get the same prefix so that they agree on the light counts. Each define
        // begins and ends with a newline, because a preprocessor directive needs a line of its
        // own.
        std::string prefix = lightDefines();
        if (texts.normalMapping) {
            prefix += "\n#define USE_NORMAL_MAPPING 1 \n";
        }
        created = program->initWithSources(prefix + texts.vertex, prefix + texts.fragment);
    } else {
        created = program->initWithSources(texts.vertex, texts.fragment);
    }
    if (!created) {
        return false;
    }
    // This name is not among the predefined attribute names, so it is tied to the position
    // location by hand. GL applies such a binding only at the next link, hence the place between
    // compiling and linking.
    if (kind == POSITION_U_COLOR) {
        program->bindAttribLocation("aVertex", GLProgram::VERTEX_ATTRIB_POSITION);
    }
    if (!program->link()) {
        return false;
    }
    // Uniform locations exist only once the program is linked, so this has to come last.
    program->lookUpBuiltinUniforms();
    return true;
}

void GLProgramCache::reloadLitPrograms() {
    for (int kind : litKinds) {
        const char* name = programTexts()[kind].name;
        auto it = _programs.find(name);
        GLProgram* program = nullptr;
        if (it != _programs.end()) {
            program = it->second;
            // reset only forgets the GL names; the old program is deleted
            // here so that every rebuild does not leak one.
            if (program->getProgram()) {
                // Has to run before reset, which forgets the name needed here.
                GLStateCache::deleteCachedProgram(program->getProgram());
            }
            program->reset();
        } else {
            // A kind that was never requested, or that failed earlier, is built here too, so all
            // five are attempted on every reload.
            program = new (std::nothrow) GLProgram();
            if (!program) {
                continue;
            }
            // Entered before it is loaded, so the failure path below can erase by the same
            // iterator whether the program is old or new.
            it = _programs.emplace(name, program).first;
        }
        // Same object, new light counts: states and nodes that hold it stay
        // valid. One that no longer builds leaves the cache.
        if (!loadProgram(program, kind)) {
            log("GLProgramCache::reloadLitPrograms error: program '%s' did not rebuild", name);
            _programs.erase(it);
            // Gives up the cache's reference only; a state that retained the program still holds
            // the object.
            program->release();
            _failed.set(static_cast<std::size_t>(kind));
        } else {
            // A kind that failed under the old light counts may build with the new ones, and
            // clearing the mark lets findProgram hand it out again.
            _failed.reset(static_cast<std::size_t>(kind));
        }
    }
}

// A built program costs one hash lookup. Only a miss walks the table by name, which happens on a
// first request, for a kind that failed and for an unknown name.
GLProgram* GLProgramCache::findProgram(const std::string& name) const {
    auto it = _programs.find(name);
    if (it != _programs.end()) {
        return it->second;
    }
    for (int kind = 0; kind < KIND_COUNT; ++kind) {
        if (name == programTexts()[kind].name) {
            if (_failed.test(static_cast<std::size_t>(kind))) {
                return nullptr;
            }
            // Building on first request changes nothing a caller can see but
            // time, so the finder stays const for its callers.
            return const_cast<GLProgramCache*>(this)->buildProgram(kind);
        }
    }
    return nullptr;
}

}  // namespace mosaic
