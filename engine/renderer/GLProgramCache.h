// The built-in shader programs, compiled once when the cache is first used
// and handed out by name. The lit 3D programs depend on the configured
// light counts and are rebuilt in place when a configuration is loaded.
// Engine thread only, with the GL context current.
#pragma once

#include "core/Ref.h"

#include <string>
#include <unordered_map>

namespace mosaic {

class EventListenerCustom;
class GLProgram;

class GLProgramCache : public Ref {
public:
    // The kinds of built-in program, numbered as the loader knows them.
    enum Kind {
        POSITION_TEXTURE_COLOR,
        POSITION_TEXTURE_COLOR_NO_MVP,
        POSITION_TEXTURE_COLOR_ALPHA_TEST,
        POSITION_TEXTURE_COLOR_ALPHA_TEST_NO_MV,
        POSITION_COLOR,
        POSITION_COLOR_TEX_AS_POINTSIZE,
        POSITION_COLOR_NO_MVP,
        POSITION_TEXTURE,
        POSITION_TEXTURE_U_COLOR,
        POSITION_TEXTURE_A8_COLOR,
        POSITION_U_COLOR,
        POSITION_LENGTH_TEXTURE_COLOR,
        LABEL_DF_NORMAL,
        LABEL_DF_GLOW,
        UI_GRAYSCALE,
        LABEL_NORMAL,
        LABEL_OUTLINE,
        POSITION_3D,
        POSITION_TEXTURE_3D,
        SKIN_POSITION_TEXTURE_3D,
        POSITION_NORMAL_3D,
        POSITION_NORMAL_TEXTURE_3D,
        SKIN_POSITION_NORMAL_TEXTURE_3D,
        POSITION_BUMPED_NORMAL_TEXTURE_3D,
        SKIN_POSITION_BUMPED_NORMAL_TEXTURE_3D,
        PARTICLE_TEXTURE_3D,
        PARTICLE_COLOR_3D,
        SKYBOX_3D,
        TERRAIN_3D,
        CAMERA_CLEAR,
        ETC1AS_POSITION_TEXTURE_COLOR,
        ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP,
        ETC1AS_POSITION_TEXTURE_GRAY,
        ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP,
        LAYER_RADIAL_GRADIENT,
        KIND_COUNT,
    };

    // The name of a program kind; null outside 0 to KIND_COUNT - 1.
    static const char* programName(int kind);

    static GLProgramCache* getInstance();
    static void destroyInstance();

    GLProgramCache();
    ~GLProgramCache() override;

    bool init();
    GLProgram* findProgram(const std::string& name) const;

    // Builds the program of that kind in place; false when it does not
    // compile or link (the driver's message is logged).
    bool loadProgram(GLProgram* program, int kind);
    // Rebuilds the five lit programs with the current light counts, keeping
    // the program objects.
    void reloadLitPrograms();

    // The light-count defines the lit programs are compiled with.
    static std::string lightDefines();

private:
    void loadPrograms();

    std::unordered_map<std::string, GLProgram*> _programs;
    EventListenerCustom* _configLoadedListener = nullptr;  // retained
};

}  // namespace mosaic
