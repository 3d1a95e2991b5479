// One compiled and linked GL ES 2 program: shader sources assembled from a
// precision header, the engine's built-in uniform block, defines and the
// text; fixed attribute locations; the program's attribute and uniform
// records; built-in uniforms set per draw; and a per-location cache that
// sends a uniform value only when it changed.
// Engine thread only (the GL context is current there).
#pragma once

#include "core/Mat4.h"
#include "core/Ref.h"
#include "renderer/GL.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace mosaic {

class Director;

// An active user uniform of a program.
struct Uniform {
    GLint location;
    GLint size;   // array length
    GLenum type;
    std::string name;
};

// An active vertex attribute of a program.
struct VertexAttrib {
    GLuint index;  // GL attribute location
    GLint size;
    GLenum type;
    std::string name;
};

class GLProgram : public Ref {
public:
    // Predefined attribute locations; the first seven are bound at link.
    enum {
        VERTEX_ATTRIB_POSITION,
        VERTEX_ATTRIB_COLOR,
        VERTEX_ATTRIB_TEX_COORD,
        VERTEX_ATTRIB_TEX_COORD1,
        VERTEX_ATTRIB_TEX_COORD2,
        VERTEX_ATTRIB_TEX_COORD3,
        VERTEX_ATTRIB_NORMAL,
        VERTEX_ATTRIB_BLEND_WEIGHT,
        VERTEX_ATTRIB_BLEND_INDEX,
        VERTEX_ATTRIB_TANGENT,
        VERTEX_ATTRIB_BINORMAL,
        VERTEX_ATTRIB_MAX,
    };

    // Indices of the built-in uniforms.
    enum {
        UNIFORM_P_MATRIX,
        UNIFORM_MULTIVIEW_P_MATRIX,
        UNIFORM_MV_MATRIX,
        UNIFORM_MVP_MATRIX,
        UNIFORM_MULTIVIEW_MVP_MATRIX,
        UNIFORM_NORMAL_MATRIX,
        UNIFORM_TIME,
        UNIFORM_SIN_TIME,
        UNIFORM_COS_TIME,
        UNIFORM_RANDOM01,
        UNIFORM_SAMPLER0,
        UNIFORM_SAMPLER1,
        UNIFORM_SAMPLER2,
        UNIFORM_SAMPLER3,
        UNIFORM_MAX,
    };

    // Names of the built-in programs (see GLProgramCache).
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_COLOR = "ShaderPositionTextureColor";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP = "ShaderPositionTextureColor_noMVP";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST = "ShaderPositionTextureColorAlphaTest";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV =
        "ShaderPositionTextureColorAlphaTest_NoMV";
    static constexpr const char* SHADER_NAME_POSITION_COLOR = "ShaderPositionColor";
    static constexpr const char* SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE = "ShaderPositionColorTexAsPointsize";
    static constexpr const char* SHADER_NAME_POSITION_COLOR_NO_MVP = "ShaderPositionColor_noMVP";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE = "ShaderPositionTexture";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_U_COLOR = "ShaderPositionTexture_uColor";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_A8_COLOR = "ShaderPositionTextureA8Color";
    static constexpr const char* SHADER_NAME_POSITION_U_COLOR = "ShaderPosition_uColor";
    static constexpr const char* SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR = "ShaderPositionLengthTextureColor";
    static constexpr const char* SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL = "ShaderLabelDFNormal";
    static constexpr const char* SHADER_NAME_LABEL_DISTANCEFIELD_GLOW = "ShaderLabelDFGlow";
    static constexpr const char* SHADER_NAME_POSITION_GRAYSCALE = "ShaderUIGrayScale";
    static constexpr const char* SHADER_NAME_LABEL_NORMAL = "ShaderLabelNormal";
    static constexpr const char* SHADER_NAME_LABEL_OUTLINE = "ShaderLabelOutline";
    static constexpr const char* SHADER_3D_POSITION = "Shader3DPosition";
    static constexpr const char* SHADER_3D_POSITION_TEXTURE = "Shader3DPositionTexture";
    static constexpr const char* SHADER_3D_SKINPOSITION_TEXTURE = "Shader3DSkinPositionTexture";
    static constexpr const char* SHADER_3D_POSITION_NORMAL = "Shader3DPositionNormal";
    static constexpr const char* SHADER_3D_POSITION_NORMAL_TEXTURE = "Shader3DPositionNormalTexture";
    static constexpr const char* SHADER_3D_SKINPOSITION_NORMAL_TEXTURE = "Shader3DSkinPositionNormalTexture";
    static constexpr const char* SHADER_3D_POSITION_BUMPEDNORMAL_TEXTURE = "Shader3DPositionBumpedNormalTexture";
    static constexpr const char* SHADER_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE =
        "Shader3DSkinPositionBumpedNormalTexture";
    static constexpr const char* SHADER_3D_PARTICLE_TEXTURE = "Shader3DParticleTexture";
    static constexpr const char* SHADER_3D_PARTICLE_COLOR = "Shader3DParticleColor";
    static constexpr const char* SHADER_3D_SKYBOX = "Shader3DSkybox";
    static constexpr const char* SHADER_3D_TERRAIN = "Shader3DTerrain";
    static constexpr const char* SHADER_CAMERA_CLEAR = "ShaderCameraClear";
    static constexpr const char* SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR = "#ShaderETC1ASPositionTextureColor";
    static constexpr const char* SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP =
        "#ShaderETC1ASPositionTextureColor_noMVP";
    static constexpr const char* SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY = "#ShaderETC1ASPositionTextureGray";
    static constexpr const char* SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP =
        "#ShaderETC1ASPositionTextureGray_noMVP";
    static constexpr const char* SHADER_LAYER_RADIAL_GRADIENT = "ShaderLayerRadialGradient";

    // Built-in uniform names, in index order.
    static constexpr const char* UNIFORM_NAME_P_MATRIX = "MO_PMatrix";
    static constexpr const char* UNIFORM_NAME_MULTIVIEW_P_MATRIX = "MO_MultiViewPMatrix";
    static constexpr const char* UNIFORM_NAME_MV_MATRIX = "MO_MVMatrix";
    static constexpr const char* UNIFORM_NAME_MVP_MATRIX = "MO_MVPMatrix";
    static constexpr const char* UNIFORM_NAME_MULTIVIEW_MVP_MATRIX = "MO_MultiViewMVPMatrix";
    static constexpr const char* UNIFORM_NAME_NORMAL_MATRIX = "MO_NormalMatrix";
    static constexpr const char* UNIFORM_NAME_TIME = "MO_Time";
    static constexpr const char* UNIFORM_NAME_SIN_TIME = "MO_SinTime";
    static constexpr const char* UNIFORM_NAME_COS_TIME = "MO_CosTime";
    static constexpr const char* UNIFORM_NAME_RANDOM01 = "MO_Random01";
    static constexpr const char* UNIFORM_NAME_SAMPLER0 = "MO_Texture0";
    static constexpr const char* UNIFORM_NAME_SAMPLER1 = "MO_Texture1";
    static constexpr const char* UNIFORM_NAME_SAMPLER2 = "MO_Texture2";
    static constexpr const char* UNIFORM_NAME_SAMPLER3 = "MO_Texture3";
    // The alpha-test threshold that clipping nodes set on alpha-test programs.
    static constexpr const char* UNIFORM_NAME_ALPHA_TEST_VALUE = "MO_alpha_value";

    // Predefined attribute names, in location order.
    static constexpr const char* ATTRIBUTE_NAME_POSITION = "a_position";
    static constexpr const char* ATTRIBUTE_NAME_COLOR = "a_color";
    static constexpr const char* ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
    static constexpr const char* ATTRIBUTE_NAME_TEX_COORD1 = "a_texCoord1";
    static constexpr const char* ATTRIBUTE_NAME_TEX_COORD2 = "a_texCoord2";
    static constexpr const char* ATTRIBUTE_NAME_TEX_COORD3 = "a_texCoord3";
    static constexpr const char* ATTRIBUTE_NAME_NORMAL = "a_normal";
    static constexpr const char* ATTRIBUTE_NAME_BLEND_WEIGHT = "a_blendWeight";
    static constexpr const char* ATTRIBUTE_NAME_BLEND_INDEX = "a_blendIndex";
    static constexpr const char* ATTRIBUTE_NAME_TANGENT = "a_tangent";
    static constexpr const char* ATTRIBUTE_NAME_BINORMAL = "a_binormal";

    static const char* const BUILTIN_UNIFORM_NAMES[UNIFORM_MAX];
    static const char* const ATTRIBUTE_NAMES[VERTEX_ATTRIB_MAX];

    // The uniform declarations put in front of every engine shader.
    static const char* const BUILTIN_UNIFORM_BLOCK;

    GLProgram();
    ~GLProgram() override;

    // Compiles the given stages and attaches them. False when a stage fails
    // to compile; the driver's message is logged and nothing is attached.
    bool initWithSources(const std::string& vertexSource, const std::string& fragmentSource,
                         const std::string& compileTimeHeaders, const std::string& compileTimeDefines);
    bool initWithSources(const std::string& vertexSource, const std::string& fragmentSource);
    bool initWithSources(const std::string& vertexSource, const std::string& fragmentSource,
                         const std::string& compileTimeDefines);

    // Binds the predefined attributes, links, and records the active
    // attributes and user uniforms. A failure logs the driver's message,
    // deletes the program and leaves its name 0.
    bool link();
    void lookUpBuiltinUniforms();
    void bind();
    void setBuiltinUniforms();
    void setBuiltinUniforms(const Mat4& modelView);

    GLint getUniformLocation(const std::string& name) const;
    void bindAttribLocation(const std::string& name, GLuint location);
    Uniform* getUniform(const std::string& name);
    VertexAttrib* getVertexAttrib(const std::string& name);
    const std::unordered_map<std::string, Uniform>& getUniforms() const { return _userUniforms; }
    const std::unordered_map<std::string, VertexAttrib>& getVertexAttribs() const { return _vertexAttribs; }
    GLint getBuiltinUniformLocation(int index) const { return _builtInUniforms[index]; }

    void setUniformInt(GLint location, GLint value);
    void setUniformFloat(GLint location, GLfloat value);
    void setUniformFloat2(GLint location, GLfloat v1, GLfloat v2);
    void setUniformFloat3(GLint location, GLfloat v1, GLfloat v2, GLfloat v3);
    void setUniformFloat4(GLint location, GLfloat v1, GLfloat v2, GLfloat v3, GLfloat v4);
    void setUniformFloatv(GLint location, const GLfloat* values, GLsizei count);
    void setUniformFloat2v(GLint location, const GLfloat* values, GLsizei count);
    void setUniformFloat3v(GLint location, const GLfloat* values, GLsizei count);
    void setUniformFloat4v(GLint location, const GLfloat* values, GLsizei count);
    void setUniformMatrix3v(GLint location, const GLfloat* values, GLsizei count);
    void setUniformMatrix4v(GLint location, const GLfloat* values, GLsizei count);

    // Forgets the GL names without deleting them and empties the uniform
    // value cache, so the program can be built again in place.
    void reset();

    virtual std::string getDescription() const;
    GLuint getProgram() const { return _program; }

    // "A;B 2" -> "\n#define A\n#define B 2\n"; empty tokens are skipped.
    static std::string convertDefines(const std::string& defines);

    // The time uniforms for a frame count and animation interval:
    // MO_Time, MO_SinTime and MO_CosTime, four floats each.
    struct TimeValues {
        GLfloat time[4];
        GLfloat sinTime[4];
        GLfloat cosTime[4];
    };
    static TimeValues timeValues(unsigned int totalFrames, float animationInterval);

protected:
    bool compileShader(GLuint* shader, GLenum type, const std::string& source,
                       const std::string& headers, const std::string& convertedDefines);
    // True when the value at the location differs from the last one sent
    // (and remembers it).
    bool updateUniformCache(GLint location, const void* data, std::size_t bytes);
    void clearUniformCache();
    void recordVertexAttribs();
    void recordUserUniforms();

    GLuint _program = 0;
    GLuint _vertShader = 0;
    GLuint _fragShader = 0;
    GLint _builtInUniforms[UNIFORM_MAX] = {};
    std::unordered_map<std::string, Uniform> _userUniforms;
    std::unordered_map<std::string, VertexAttrib> _vertexAttribs;
    std::unordered_map<GLint, std::vector<std::uint8_t>> _uniformCache;
    Director* _director = nullptr;

    struct Flags {
        bool usesTime = false;
        bool usesNormal = false;
        bool usesMVP = false;
        bool usesMultiViewMVP = false;
        bool usesMV = false;
        bool usesP = false;
        bool usesMultiViewP = false;
        bool usesRandom = false;
    } _flags;
};

}  // namespace mosaic
