// The built-in shader programs, handed out by name. Each is compiled the
// first time it is asked for (a 2D game uses a handful of the 35, and every
// one costs the driver milliseconds and megabytes), then kept. The lit 3D
// programs depend on the configured light counts and are rebuilt in place
// when a configuration is loaded. Engine thread only, with the GL context
// current.
#pragma once

#include "core/Ref.h"

#include <bitset>
#include <cstddef>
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
    // The program of that name, built now if it has not been asked for
    // before; null for a name that is not built in or does not build.
    GLProgram* findProgram(const std::string& name) const;
    // Programs built so far.
    std::size_t builtProgramCount() const { return _programs.size(); }

    // Builds the program of that kind in place; false when it does not
    // compile or link (the driver's message is logged).
    bool loadProgram(GLProgram* program, int kind);
    // Rebuilds the five lit programs with the current light counts, keeping
    // the program objects.
    void reloadLitPrograms();

    // The light-count defines the lit programs are compiled with.
    static std::string lightDefines();

private:
    GLProgram* buildProgram(int kind);

    std::unordered_map<std::string, GLProgram*> _programs;
    // Kinds that did not build, so a failing program is not retried on every
    // request (a draw asks each frame).
    std::bitset<KIND_COUNT> _failed;
    EventListenerCustom* _configLoadedListener = nullptr;  // retained
};

}  // namespace mosaic
