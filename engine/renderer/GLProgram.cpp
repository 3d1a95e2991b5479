// Shader program: compile, link, records, built-in uniforms, value cache.
#include "renderer/GLProgram.h"

#include "core/Director.h"
#include "core/Log.h"
#include "renderer/GLStateCache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mosaic {

// Indexed by the built-in uniform enum: lookUpBuiltinUniforms stores the location of entry i in
// _builtInUniforms[i]. Keep the order of this table in step with the enum, or matrices and times
// go to the wrong uniforms.
const char* const GLProgram::BUILTIN_UNIFORM_NAMES[UNIFORM_MAX] = {
    UNIFORM_NAME_P_MATRIX,    UNIFORM_NAME_MULTIVIEW_P_MATRIX, UNIFORM_NAME_MV_MATRIX,
    UNIFORM_NAME_MVP_MATRIX,  UNIFORM_NAME_MULTIVIEW_MVP_MATRIX, UNIFORM_NAME_NORMAL_MATRIX,
    UNIFORM_NAME_TIME,        UNIFORM_NAME_SIN_TIME,          UNIFORM_NAME_COS_TIME,
    UNIFORM_NAME_RANDOM01,    UNIFORM_NAME_SAMPLER0,          UNIFORM_NAME_SAMPLER1,
    UNIFORM_NAME_SAMPLER2,    UNIFORM_NAME_SAMPLER3,
};

// An entry's index is also the location that link() binds it to, so reordering the table moves
// attributes to other vertex slots.
const char* const GLProgram::ATTRIBUTE_NAMES[VERTEX_ATTRIB_MAX] = {
    ATTRIBUTE_NAME_POSITION,   ATTRIBUTE_NAME_COLOR,        ATTRIBUTE_NAME_TEX_COORD,
    ATTRIBUTE_NAME_TEX_COORD1, ATTRIBUTE_NAME_TEX_COORD2,   ATTRIBUTE_NAME_TEX_COORD3,
    ATTRIBUTE_NAME_NORMAL,     ATTRIBUTE_NAME_BLEND_WEIGHT, ATTRIBUTE_NAME_BLEND_INDEX,
    ATTRIBUTE_NAME_TANGENT,    ATTRIBUTE_NAME_BINORMAL,
};

// compileShader puts these declarations into each shader, so shader sources can use the names
// without declaring them. A uniform the shader never uses is dropped at link time and its location
// reads as -1. The names share the MO_ prefix that recordUserUniforms filters on.
const char* const GLProgram::BUILTIN_UNIFORM_BLOCK =
    "uniform mat4 MO_PMatrix;\n"
    "uniform mat4 MO_MultiViewPMatrix[4];\n"
    "uniform mat4 MO_MVMatrix;\n"
    "uniform mat4 MO_MVPMatrix;\n"
    "uniform mat4 MO_MultiViewMVPMatrix[4];\n"
    "uniform mat3 MO_NormalMatrix;\n"
    "uniform vec4 MO_Time;\n"
    "uniform vec4 MO_SinTime;\n"
    "uniform vec4 MO_CosTime;\n"
    "uniform vec4 MO_Random01;\n"
    "uniform sampler2D MO_Texture0;\n"
    "uniform sampler2D MO_Texture1;\n"
    "uniform sampler2D MO_Texture2;\n"
    "uniform sampler2D MO_Texture3;\n"
    "//CC INCLUDES END\n\n";

namespace {

// Number of attributes bound to fixed locations before linking.
constexpr int BOUND_ATTRIBUTES = GLProgram::VERTEX_ATTRIB_NORMAL + 1;
// Must equal the [4] of the two multiview arrays in BUILTIN_UNIFORM_BLOCK, as setBuiltinUniforms
// uploads this many matrices at once.
constexpr std::size_t MULTIVIEW_COUNT = 4;

// The driver's message for a shader or program (empty when it has none).
std::string infoLog(GLuint object, bool isShader) {
    GLint length = 0;
    if (isShader) {
        gl::GetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    } else {
        gl::GetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    }
    // GL counts the terminating null in this length, so 1 means an empty message.
    if (length <= 1) {
        return {};
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    GLsizei written = 0;
    if (isShader) {
        gl::GetShaderInfoLog(object, length, &written, &text[0]);
    } else {
        gl::GetProgramInfoLog(object, length, &written, &text[0]);
    }
    // The count in written leaves out the terminating null, so this cuts the null and any unused
    // tail off the buffer.
    text.resize(static_cast<std::size_t>(written > 0 ? written : 0));
    // One log line: the driver ends its messages with newlines.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    // Line breaks inside the message become spaces: "a\nb\n" has lost its last newline above and
    // comes out as "a b".
    for (char& c : text) {
        if (c == '\n') {
            c = ' ';
        }
    }
    return text;
}

}  // namespace

GLProgram::GLProgram() : _director(Director::getInstance()) {}

// Shader handles are still set here only if link() never ran or failed, since a successful link
// deletes and zeroes them. After reset() all handles are 0 and nothing is deleted.
GLProgram::~GLProgram() {
    if (_vertShader) {
        gl::DeleteShader(_vertShader);
    }
    if (_fragShader) {
        gl::DeleteShader(_fragShader);
    }
    _vertShader = _fragShader = 0;
    if (_program) {
        GLStateCache::deleteCachedProgram(_program);
    }
    clearUniformCache();
}

bool GLProgram::initWithSources(const std::string& vertexSource, const std::string& fragmentSource) {
    return initWithSources(vertexSource, fragmentSource, std::string(), std::string());
}

// The third argument here is the defines, while in the four-argument overload the third is the
// headers and the defines come last.
bool GLProgram::initWithSources(const std::string& vertexSource, const std::string& fragmentSource,
                                const std::string& compileTimeDefines) {
    return initWithSources(vertexSource, fragmentSource, std::string(), compileTimeDefines);
}

// An empty source is not an error: that stage is skipped and nothing is attached for it. When a
// compile fails, the program and shader handles stay set and the destructor deletes them. Linking
// is a separate step, which leaves room for bindAttribLocation calls in between.
bool GLProgram::initWithSources(const std::string& vertexSource, const std::string& fragmentSource,
                                const std::string& compileTimeHeaders, const std::string& compileTimeDefines) {
    _program = gl::CreateProgram();
    const std::string defines = convertDefines(compileTimeDefines);
    _vertShader = _fragShader = 0;
    if (!vertexSource.empty() &&
        !compileShader(&_vertShader, GL_VERTEX_SHADER, vertexSource, compileTimeHeaders, defines)) {
        return false;
    }
    if (!fragmentSource.empty() &&
        !compileShader(&_fragShader, GL_FRAGMENT_SHADER, fragmentSource, compileTimeHeaders, defines)) {
        return false;
    }
    if (_vertShader) {
        gl::AttachShader(_program, _vertShader);
    }
    if (_fragShader) {
        gl::AttachShader(_program, _fragShader);
    }
    // Cached values are keyed by location, and locations of an earlier program mean nothing for
    // the new one.
    clearUniformCache();
    return true;
}

// Turns a semicolon-separated list into preprocessor lines: "A;B 2" becomes "\n#define A\n#define
// B 2\n". A name and its value are separated by a space, as in the directive itself. Tokens are
// copied untrimmed, and empty ones, as in "A;;B", are skipped.
std::string GLProgram::convertDefines(const std::string& defines) {
    if (defines.empty()) {
        return {};
    }
    std::string text = defines;
    // The closing semicolon makes the loop flush the last token too, so no extra step is needed
    // after it.
    if (text.back() != ';') {
        text += ';';
    }
    std::string result;
    std::string token;
    for (char c : text) {
        if (c == ';') {
            if (!token.empty()) {
                result += "\n#define " + token;
                token.clear();
            }
        } else {
            token += c;
        }
    }
    // GL joins the source strings with nothing between them, so without this newline the shader's
    // first line would become part of the last #define.
    result += '\n';
    return result;
}

bool GLProgram::compileShader(GLuint* shader, GLenum type, const std::string& source,
                              const std::string& headers, const std::string& convertedDefines) {
    if (source.empty()) {
        return false;
    }
    std::string header = headers;
    // Caller headers replace these defaults rather than add to them, so they must bring their own
    // precision statements. In GLSL ES a fragment shader has no default precision for float.
    if (header.empty()) {
        header = type == GL_VERTEX_SHADER ? "precision highp float;\n precision highp int;\n"
                                          : "precision mediump float;\n precision mediump int;\n";
    }
    // The order matters: precision must be set before the uniforms that depend on it, and the
    // defines must precede the code that tests them. A #version line has to come first in a
    // shader, so it belongs in the headers, not in the source.
    const GLchar* sources[] = {header.c_str(), BUILTIN_UNIFORM_BLOCK, convertedDefines.c_str(), source.c_str()};
    *shader = gl::CreateShader(type);
    // With no length array, GL reads each string up to its null. It copies the text during the
    // call, so the local strings may go away afterwards.
    gl::ShaderSource(*shader, 4, sources, nullptr);
    gl::CompileShader(*shader);
    GLint status = GL_FALSE;
    gl::GetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        log("GLProgram::compileShader error: %s shader did not compile: %s",
            type == GL_VERTEX_SHADER ? "vertex" : "fragment", infoLog(*shader, true).c_str());
        return false;
    }
    return true;
}

// Call after initWithSources. On success the attribute and user uniform records are filled; the
// built-in locations are not, so lookUpBuiltinUniforms has to follow before setBuiltinUniforms is
// used.
bool GLProgram::link() {
    // Bindings only take effect at the next link, so they must come first. Table entries after the
    // normal are not bound here, and the linker picks their locations unless bindAttribLocation
    // did so.
    for (int i = 0; i < BOUND_ATTRIBUTES; ++i) {
        gl::BindAttribLocation(_program, static_cast<GLuint>(i), ATTRIBUTE_NAMES[i]);
    }
    gl::LinkProgram(_program);
    // Reading the status makes the link finish now, so a failure is known here.
    GLint status = GL_FALSE;
    gl::GetProgramiv(_program, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        log("GLProgram::link error: program %u did not link: %s", _program, infoLog(_program, false).c_str());
        // The log is read before this line because it belongs to the program being deleted. The
        // shader handles are kept for the destructor.
        GLStateCache::deleteCachedProgram(_program);
        _program = 0;
        return false;
    }
    recordVertexAttribs();
    recordUserUniforms();
    // A linked program no longer needs the handles. GL only marks an attached shader for deletion
    // and frees it once the program lets go of it.
    if (_vertShader) {
        gl::DeleteShader(_vertShader);
    }
    if (_fragShader) {
        gl::DeleteShader(_fragShader);
    }
    _vertShader = _fragShader = 0;
    return true;
}

void GLProgram::recordVertexAttribs() {
    GLint count = 0;
    gl::GetProgramiv(_program, GL_ACTIVE_ATTRIBUTES, &count);
    if (count <= 0) {
        return;
    }
    GLint maxLength = 0;
    gl::GetProgramiv(_program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &maxLength);
    // The extra element keeps the buffer non-empty even for a reported length of 0, and makes
    // index maxLength valid for the terminator written in the loop.
    std::vector<GLchar> name(static_cast<std::size_t>(maxLength > 0 ? maxLength : 0) + 1, '\0');
    for (GLint i = 0; i < count; ++i) {
        VertexAttrib attribute{};
        GLsizei length = 0;
        gl::GetActiveAttrib(_program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length,
                            &attribute.size, &attribute.type, name.data());
        name[static_cast<std::size_t>(maxLength)] = '\0';
        attribute.name = name.data();
        // The loop counter only enumerates active attributes; the location used for vertex data is
        // a separate number and has to be asked for by name.
        attribute.index = static_cast<GLuint>(gl::GetAttribLocation(_program, name.data()));
        _vertexAttribs[attribute.name] = attribute;
    }
}

void GLProgram::recordUserUniforms() {
    GLint count = 0;
    gl::GetProgramiv(_program, GL_ACTIVE_UNIFORMS, &count);
    if (count <= 0) {
        return;
    }
    GLint maxLength = 0;
    gl::GetProgramiv(_program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    if (maxLength <= 0) {
        return;
    }
    std::vector<GLchar> name(static_cast<std::size_t>(maxLength) + 1, '\0');
    for (GLint i = 0; i < count; ++i) {
        Uniform uniform{};
        GLsizei length = 0;
        gl::GetActiveUniform(_program, static_cast<GLuint>(i), maxLength, &length, &uniform.size, &uniform.type,
                             name.data());
        name[static_cast<std::size_t>(maxLength)] = '\0';
        std::string uniformName = name.data();
        // Engine uniforms are handled through lookUpBuiltinUniforms, so getUniform returns null
        // for them.
        if (uniformName.compare(0, 3, "MO_") == 0) {
            continue;
        }
        // Arrays are reported as "name[0]"; they are known by their bare name.
        if (maxLength > 3) {
            // Everything from the last bracket on is cut, so "weights[0]" is recorded as
            // "weights". The length limit only skips names too short for an index: "a[0]" takes 5
            // characters with its null.
            const std::size_t bracket = uniformName.rfind('[');
            if (bracket != std::string::npos) {
                uniformName.erase(bracket);
            }
        }
        uniform.name = uniformName;
        // For an array, the bare name gives the location of its first element, which is what the
        // array setters expect.
        uniform.location = gl::GetUniformLocation(_program, uniformName.c_str());
        // Reads and drops one pending error flag, so that it does not show up in a later,
        // unrelated check.
        gl::GetError();
        _userUniforms[uniformName] = uniform;
    }
}

// Needs a linked program, as locations exist only after linking. It also leaves this program
// bound.
void GLProgram::lookUpBuiltinUniforms() {
    for (int i = 0; i < UNIFORM_MAX; ++i) {
        _builtInUniforms[i] = gl::GetUniformLocation(_program, BUILTIN_UNIFORM_NAMES[i]);
    }
    // A location of -1 means the program has no such active uniform. The flags let
    // setBuiltinUniforms skip the matrix work for those.
    _flags.usesP = _builtInUniforms[UNIFORM_P_MATRIX] != -1;
    _flags.usesMultiViewP = _builtInUniforms[UNIFORM_MULTIVIEW_P_MATRIX] != -1;
    _flags.usesMV = _builtInUniforms[UNIFORM_MV_MATRIX] != -1;
    _flags.usesMVP = _builtInUniforms[UNIFORM_MVP_MATRIX] != -1;
    _flags.usesMultiViewMVP = _builtInUniforms[UNIFORM_MULTIVIEW_MVP_MATRIX] != -1;
    _flags.usesNormal = _builtInUniforms[UNIFORM_NORMAL_MATRIX] != -1;
    // One flag stands for all three time uniforms. Those that are absent keep -1, and the setters
    // ignore that location.
    _flags.usesTime = _builtInUniforms[UNIFORM_TIME] != -1 || _builtInUniforms[UNIFORM_SIN_TIME] != -1 ||
                      _builtInUniforms[UNIFORM_COS_TIME] != -1;
    _flags.usesRandom = _builtInUniforms[UNIFORM_RANDOM01] != -1;

    // The sampler values below go to whichever program is current, so this one must be bound
    // first.
    bind();
    // Sampler i reads texture unit i. The loop relies on the four sampler enum values being
    // consecutive.
    for (int i = 0; i < 4; ++i) {
        const GLint location = _builtInUniforms[UNIFORM_SAMPLER0 + i];
        if (location != -1) {
            setUniformInt(location, i);
        }
    }
    // Built-in uniforms the program does not declare leave errors behind.
    gl::GetError();
}

void GLProgram::bind() {
    GLStateCache::useCachedProgram(_program);
}

// Asks GL on each call and also finds the MO_ names, unlike getUniform. The result is -1 for a
// name that is not active, and the setters accept that as a no-op.
GLint GLProgram::getUniformLocation(const std::string& name) const {
    return gl::GetUniformLocation(_program, name.c_str());
}

// Has an effect only if called before link(), which itself binds the standard names afterwards.
void GLProgram::bindAttribLocation(const std::string& name, GLuint location) {
    gl::BindAttribLocation(_program, location, name.c_str());
}

// Arrays are found by their bare name, without "[0]". The pointer refers to the stored record, so
// changes through it stay.
Uniform* GLProgram::getUniform(const std::string& name) {
    auto it = _userUniforms.find(name);
    return it == _userUniforms.end() ? nullptr : &it->second;
}

VertexAttrib* GLProgram::getVertexAttrib(const std::string& name) {
    auto it = _vertexAttribs.find(name);
    return it == _vertexAttribs.end() ? nullptr : &it->second;
}

// Time is the frame count times the frame interval, not a clock reading. With 16 frames at 0.5, t
// is 8: time is {0.8, 8, 16, 32}, sinTime is {1, 2, 4, sin 8} and cosTime is {1, 2, 4, cos 8}.
// Only the fourth component goes through sine or cosine.
GLProgram::TimeValues GLProgram::timeValues(unsigned int totalFrames, float animationInterval) {
    const float t = static_cast<float>(totalFrames) * animationInterval;
    TimeValues v;
    v.time[0] = t / 10.0f;
    v.time[1] = t;
    v.time[2] = t * 2.0f;
    v.time[3] = t * 4.0f;
    v.sinTime[0] = v.cosTime[0] = t / 8.0f;
    v.sinTime[1] = v.cosTime[1] = t / 4.0f;
    v.sinTime[2] = v.cosTime[2] = t / 2.0f;
    v.sinTime[3] = std::sin(t);
    v.cosTime[3] = std::cos(t);
    return v;
}

void GLProgram::setBuiltinUniforms() {
    setBuiltinUniforms(_director->getMatrix(Director::MatrixStackType::MODELVIEW));
}

// The program must already be bound and lookUpBuiltinUniforms must have run: this method does
// neither, and the uploads go to the current program.
void GLProgram::setBuiltinUniforms(const Mat4& modelView) {
    const Mat4& projection = _director->getMatrix(Director::MatrixStackType::PROJECTION);

    // Projections of up to four views; views the director does not have get
    // the identity.
    Mat4 views[MULTIVIEW_COUNT];
    if (_flags.usesMultiViewP || _flags.usesMultiViewMVP) {
        const std::size_t stacks = _director->getProjectionStackCount();
        // With two projection stacks, views 0 and 1 are filled and 2 and 3 stay as constructed, so
        // their combined matrix below is just the model-view.
        for (std::size_t i = 0; i < MULTIVIEW_COUNT && i < stacks; ++i) {
            views[i] = _director->getProjectionMatrix(i);
        }
    }

    if (_flags.usesP) {
        setUniformMatrix4v(_builtInUniforms[UNIFORM_P_MATRIX], projection.m, 1);
    }
    if (_flags.usesMultiViewP) {
        // GL reads the array as 64 floats in a row, so the separate matrices are packed together
        // first.
        GLfloat matrices[MULTIVIEW_COUNT * 16];
        for (std::size_t i = 0; i < MULTIVIEW_COUNT; ++i) {
            std::memcpy(matrices + i * 16, views[i].m, sizeof(views[i].m));
        }
        setUniformMatrix4v(_builtInUniforms[UNIFORM_MULTIVIEW_P_MATRIX], matrices, GLsizei(MULTIVIEW_COUNT));
    }
    if (_flags.usesMV) {
        setUniformMatrix4v(_builtInUniforms[UNIFORM_MV_MATRIX], modelView.m, 1);
    }
    if (_flags.usesMVP) {
        // The model-view is on the right so that it applies to a vertex before the projection
        // does.
        const Mat4 mvp = projection * modelView;
        setUniformMatrix4v(_builtInUniforms[UNIFORM_MVP_MATRIX], mvp.m, 1);
    }
    if (_flags.usesMultiViewMVP) {
        GLfloat matrices[MULTIVIEW_COUNT * 16];
        for (std::size_t i = 0; i < MULTIVIEW_COUNT; ++i) {
            const Mat4 mvp = views[i] * modelView;
            std::memcpy(matrices + i * 16, mvp.m, sizeof(mvp.m));
        }
        setUniformMatrix4v(_builtInUniforms[UNIFORM_MULTIVIEW_MVP_MATRIX], matrices, GLsizei(MULTIVIEW_COUNT));
    }
    if (_flags.usesNormal) {
        Mat4 normal = modelView;
        // Elements 12 to 14 hold the translation, which must not affect directions, so they are
        // cleared before inverting.
        normal.m[12] = normal.m[13] = normal.m[14] = 0.0f;
        // The inverse transpose keeps normals perpendicular to surfaces under uneven scaling: a
        // scale of 2 along x becomes 0.5 for the normal's x.
        normal.inverse();
        normal.transpose();
        // Takes the upper-left 3x3 part column by column, skipping elements 3, 7 and 11, the
        // fourth entry of each column.
        const GLfloat normalMatrix[9] = {normal.m[0], normal.m[1], normal.m[2], normal.m[4], normal.m[5],
                                         normal.m[6], normal.m[8], normal.m[9], normal.m[10]};
        setUniformMatrix3v(_builtInUniforms[UNIFORM_NORMAL_MATRIX], normalMatrix, 1);
    }
    if (_flags.usesTime) {
        // These values depend only on frame count and interval, so repeated calls within a frame
        // are stopped by the value cache and cost no GL upload.
        const TimeValues t = timeValues(_director->getTotalFrames(), _director->getAnimationInterval());
        setUniformFloat4(_builtInUniforms[UNIFORM_TIME], t.time[0], t.time[1], t.time[2], t.time[3]);
        setUniformFloat4(_builtInUniforms[UNIFORM_SIN_TIME], t.sinTime[0], t.sinTime[1], t.sinTime[2],
                         t.sinTime[3]);
        setUniformFloat4(_builtInUniforms[UNIFORM_COS_TIME], t.cosTime[0], t.cosTime[1], t.cosTime[2],
                         t.cosTime[3]);
    }
    if (_flags.usesRandom) {
        // Drawn in component order from the C library's generator, scaled
        // by 2^-31 (its range is 0 to 2^31 - 1).
        GLfloat r[4];
        // Each call takes four numbers from the generator shared by the whole process, so it
        // shifts the sequence other users of std::rand see. The largest draw, 2147483647, rounds
        // to exactly 1.0 as a float, so 1.0 is a possible value.
        for (GLfloat& value : r) {
            value = static_cast<GLfloat>(std::rand() / 2147483648.0);
        }
        setUniformFloat4(_builtInUniforms[UNIFORM_RANDOM01], r[0], r[1], r[2], r[3]);
    }
}

// --- Uniform value cache ---

bool GLProgram::updateUniformCache(GLint location, const void* data, std::size_t bytes) {
    // Returning false makes the setter skip its GL call, so callers may pass -1 for an absent
    // uniform.
    if (location < 0) {
        return false;
    }
    // The cache mirrors what the program holds at each location. It stays true only if uniforms
    // are written through these setters, with this program bound; a direct GL write would make a
    // later, needed upload look redundant.
    auto it = _uniformCache.find(location);
    if (it == _uniformCache.end()) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        _uniformCache.emplace(location, std::vector<std::uint8_t>(p, p + bytes));
        return true;
    }
    std::vector<std::uint8_t>& stored = it->second;
    // More data than before is a change by itself: going from one vec4 (16 bytes) to four (64
    // bytes) always uploads.
    if (stored.size() < bytes) {
        stored.resize(bytes);
        std::memcpy(stored.data(), data, bytes);
        return true;
    }
    // The stored copy never shrinks; only the bytes sent now are compared.
    if (std::memcmp(stored.data(), data, bytes) == 0) {
        return false;
    }
    // Bytes past the new data stay, matching GL, which leaves later array elements alone. After 64
    // bytes and then 16, the last 48 still describe what the program holds.
    std::memcpy(stored.data(), data, bytes);
    return true;
}

void GLProgram::clearUniformCache() {
    _uniformCache.clear();
}

// Like the other setters, this asks the cache first and calls GL only when the value differs. The
// cache is updated before the upload, so the program has to be current by then.
void GLProgram::setUniformInt(GLint location, GLint value) {
    if (updateUniformCache(location, &value, sizeof(value))) {
        gl::Uniform1i(location, value);
    }
}

void GLProgram::setUniformFloat(GLint location, GLfloat value) {
    if (updateUniformCache(location, &value, sizeof(value))) {
        gl::Uniform1f(location, value);
    }
}

void GLProgram::setUniformFloat2(GLint location, GLfloat v1, GLfloat v2) {
    const GLfloat values[2] = {v1, v2};
    if (updateUniformCache(location, values, sizeof(values))) {
        gl::Uniform2f(location, v1, v2);
    }
}

void GLProgram::setUniformFloat3(GLint location, GLfloat v1, GLfloat v2, GLfloat v3) {
    const GLfloat values[3] = {v1, v2, v3};
    if (updateUniformCache(location, values, sizeof(values))) {
        gl::Uniform3f(location, v1, v2, v3);
    }
}

void GLProgram::setUniformFloat4(GLint location, GLfloat v1, GLfloat v2, GLfloat v3, GLfloat v4) {
    const GLfloat values[4] = {v1, v2, v3, v4};
    if (updateUniformCache(location, values, sizeof(values))) {
        gl::Uniform4f(location, v1, v2, v3, v4);
    }
}

// In the array setters, count is the number of elements, not of floats, and values must hold that
// many full elements.
void GLProgram::setUniformFloatv(GLint location, const GLfloat* values, GLsizei count) {
    if (updateUniformCache(location, values, sizeof(GLfloat) * static_cast<std::size_t>(count))) {
        gl::Uniform1fv(location, count, values);
    }
}

// Three elements here are 6 floats, so 24 bytes are compared and stored.
void GLProgram::setUniformFloat2v(GLint location, const GLfloat* values, GLsizei count) {
    if (updateUniformCache(location, values, sizeof(GLfloat) * 2 * static_cast<std::size_t>(count))) {
        gl::Uniform2fv(location, count, values);
    }
}

void GLProgram::setUniformFloat3v(GLint location, const GLfloat* values, GLsizei count) {
    if (updateUniformCache(location, values, sizeof(GLfloat) * 3 * static_cast<std::size_t>(count))) {
        gl::Uniform3fv(location, count, values);
    }
}

void GLProgram::setUniformFloat4v(GLint location, const GLfloat* values, GLsizei count) {
    if (updateUniformCache(location, values, sizeof(GLfloat) * 4 * static_cast<std::size_t>(count))) {
        gl::Uniform4fv(location, count, values);
    }
}

// Each matrix is 9 tightly packed floats in column order; GL_FALSE tells GL not to transpose them.
void GLProgram::setUniformMatrix3v(GLint location, const GLfloat* values, GLsizei count) {
    if (updateUniformCache(location, values, sizeof(GLfloat) * 9 * static_cast<std::size_t>(count))) {
        gl::UniformMatrix3fv(location, count, GL_FALSE, values);
    }
}

// A count of 4, as for the multiview arrays, covers 64 floats or 256 bytes.
void GLProgram::setUniformMatrix4v(GLint location, const GLfloat* values, GLsizei count) {
    if (updateUniformCache(location, values, sizeof(GLfloat) * 16 * static_cast<std::size_t>(count))) {
        gl::UniformMatrix4fv(location, count, GL_FALSE, values);
    }
}

// Forgets the handles without any GL delete call, so it fits the case where the objects are
// already gone, as after a lost context. To use the program again, repeat initWithSources, link
// and lookUpBuiltinUniforms, in that order.
void GLProgram::reset() {
    _vertShader = _fragShader = 0;
    std::fill(std::begin(_builtInUniforms), std::end(_builtInUniforms), 0);
    _program = 0;
    // A new program starts with fresh uniform values, so old entries would suppress uploads it
    // needs.
    clearUniformCache();
}

std::string GLProgram::getDescription() const {
    char text[128];
    // snprintf cuts the text to fit the buffer and always terminates it, so the conversion to a
    // string is well defined.
    std::snprintf(text, sizeof(text), "<GLProgram = %08zX | Program = %i, VertexShader = %i, FragmentShader = %i>",
                  reinterpret_cast<std::size_t>(this), static_cast<int>(_program), static_cast<int>(_vertShader),
                  static_cast<int>(_fragShader));
    return text;
}

}  // namespace mosaic
