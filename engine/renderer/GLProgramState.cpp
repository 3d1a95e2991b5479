// Program states: uniform and attribute values applied before a draw, and
// the cache that shares one state per program.
#include "renderer/GLProgramState.h"

#include "core/Log.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace mosaic {

// --- UniformValue ---

UniformValue::UniformValue() {
    // Clears the whole storage, so a read before any setter has run finds zeros and not stray
    // memory.
    std::memset(&_value, 0, sizeof(_value));
}

// Both pointers are borrowed. The owning GLProgramState retains the program in init.
UniformValue::UniformValue(Uniform* uniform, GLProgram* program) : UniformValue() {
    _uniform = uniform;
    _program = program;
}

// Each copy takes its own reference on the texture owner, because each destructor gives one back.
// An array set through setFloatv is not copied: both values then point at the same caller memory.
UniformValue::UniformValue(const UniformValue& other)
    : _uniform(other._uniform),
      _program(other._program),
      _type(other._type),
      _value(other._value),
      _textureOwner(other._textureOwner),
      _callback(other._callback) {
    if (_textureOwner) {
        _textureOwner->retain();
    }
}

UniformValue& UniformValue::operator=(const UniformValue& other) {
    if (this != &other) {
        if (other._textureOwner) {
            other._textureOwner->retain();
        }
        // Clears _textureOwner as well, so it must run before the new owner is stored below.
        releaseOwner();
        _uniform = other._uniform;
        _program = other._program;
        _type = other._type;
        _value = other._value;
        _textureOwner = other._textureOwner;
        _callback = other._callback;
    }
    return *this;
}

UniformValue::~UniformValue() {
    releaseOwner();
}

// Setting the pointer to null keeps a second call from releasing the same reference twice.
void UniformValue::releaseOwner() {
    if (_textureOwner) {
        _textureOwner->release();
        _textureOwner = nullptr;
    }
}

// Two types decide the GL call: _type says which setter ran last, and _uniform->type is what the
// shader declares. The value is read through the field for the shader's type without conversion,
// so the setter must match the declaration. GL sends uniforms to the current program, so the
// program must be bound first, as GLProgramState::apply does.
void UniformValue::apply() {
    // Both are null in a default-constructed value, and refreshLocations stores whatever the
    // lookup by name returns.
    if (!_uniform || !_program) {
        return;
    }
    const GLint location = _uniform->location;
    switch (_type) {
    case Type::CALLBACK:
        if (_callback) {
            // Nothing is sent on the callback's behalf; it has to set the uniform itself.
            _callback(_program, _uniform);
        }
        break;
    case Type::POINTER:
        // The caller's array is read now, at draw time, so it must still be alive and later
        // changes to it are picked up. Only float and float vector uniforms are handled; for other
        // types nothing is sent.
        switch (_uniform->type) {
        case GL_FLOAT:
            _program->setUniformFloatv(location, _value.floatv.pointer, _value.floatv.size);
            break;
        case GL_FLOAT_VEC2:
            _program->setUniformFloat2v(location, _value.floatv.pointer, _value.floatv.size);
            break;
        case GL_FLOAT_VEC3:
            _program->setUniformFloat3v(location, _value.floatv.pointer, _value.floatv.size);
            break;
        case GL_FLOAT_VEC4:
            _program->setUniformFloat4v(location, _value.floatv.pointer, _value.floatv.size);
            break;
        default:
            break;
        }
        break;
    case Type::VALUE:
        switch (_uniform->type) {
        case GL_SAMPLER_2D:
            // A sampler uniform holds a texture unit number, not a texture name. With unit 2 and
            // texture 57 the uniform is set to 2 and texture 57 is bound to unit 2.
            _program->setUniformInt(location, static_cast<GLint>(_value.tex.textureUnit));
            GLStateCache::bindTextureToUnit(_value.tex.textureUnit, _value.tex.textureId);
            break;
        case GL_SAMPLER_CUBE:
            _program->setUniformInt(location, static_cast<GLint>(_value.tex.textureUnit));
            // A unit has separate binding points for 2D and cube textures, so the target has to be
            // given here.
            GLStateCache::bindTextureToUnitWithTarget(_value.tex.textureUnit, _value.tex.textureId,
                                                      GL_TEXTURE_CUBE_MAP);
            break;
        case GL_INT:
            _program->setUniformInt(location, _value.intValue);
            break;
        case GL_FLOAT:
            _program->setUniformFloat(location, _value.floatValue);
            break;
        case GL_FLOAT_VEC2:
            _program->setUniformFloat2(location, _value.v2Value[0], _value.v2Value[1]);
            break;
        case GL_FLOAT_VEC3:
            _program->setUniformFloat3(location, _value.v3Value[0], _value.v3Value[1], _value.v3Value[2]);
            break;
        case GL_FLOAT_VEC4:
            _program->setUniformFloat4(location, _value.v4Value[0], _value.v4Value[1], _value.v4Value[2],
                                       _value.v4Value[3]);
            break;
        case GL_FLOAT_MAT4:
            // Sends one matrix, so for an array of matrices only the first element is set.
            _program->setUniformMatrix4v(location, _value.matrixValue, 1);
            break;
        default:
            break;
        }
        break;
    }
}

void UniformValue::setInt(GLint value) {
    _value.intValue = value;
    _type = Type::VALUE;
}

void UniformValue::setFloat(GLfloat value) {
    _value.floatValue = value;
    _type = Type::VALUE;
}

// Keeps the pointer, not the floats. The array must outlive each apply until another setter
// replaces it.
void UniformValue::setFloatv(const GLfloat* pointer, GLsizei count) {
    _value.floatv.pointer = pointer;
    _value.floatv.size = count;
    _type = Type::POINTER;
}

void UniformValue::setVec2(GLfloat x, GLfloat y) {
    _value.v2Value[0] = x;
    _value.v2Value[1] = y;
    _type = Type::VALUE;
}

void UniformValue::setVec3(GLfloat x, GLfloat y, GLfloat z) {
    _value.v3Value[0] = x;
    _value.v3Value[1] = y;
    _value.v3Value[2] = z;
    _type = Type::VALUE;
}

void UniformValue::setVec4(GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
    _value.v4Value[0] = x;
    _value.v4Value[1] = y;
    _value.v4Value[2] = z;
    _value.v4Value[3] = w;
    _type = Type::VALUE;
}

// The vector forms share setFloatv because the width is not stored: apply picks two, three or four
// floats per element from the uniform's shader type.
void UniformValue::setVec2v(const GLfloat* pointer, GLsizei count) {
    setFloatv(pointer, count);
}

void UniformValue::setVec3v(const GLfloat* pointer, GLsizei count) {
    setFloatv(pointer, count);
}

void UniformValue::setVec4v(const GLfloat* pointer, GLsizei count) {
    setFloatv(pointer, count);
}

void UniformValue::setMat4(const Mat4& value) {
    // Copies the matrix, unlike the pointer setters, so the argument may be a temporary.
    std::memcpy(_value.matrixValue, value.m, sizeof(_value.matrixValue));
    _type = Type::VALUE;
}

void UniformValue::setCallback(const std::function<void(GLProgram*, Uniform*)>& callback) {
    // The function is copied and runs on every apply, so whatever it captures by pointer or
    // reference must stay valid as long as this value can be applied.
    _callback = callback;
    _type = Type::CALLBACK;
}

void UniformValue::setTexture(GLuint textureName, GLuint textureUnit, Ref* owner) {
    // Retain before release: when the same texture is set again and this value holds its last
    // reference, releasing first would destroy it. With a null owner only the GL name is kept, and
    // the caller must keep the texture alive.
    if (owner) {
        owner->retain();
    }
    releaseOwner();
    _textureOwner = owner;
    _value.tex.textureId = textureName;
    _value.tex.textureUnit = textureUnit;
    _type = Type::VALUE;
}

// --- VertexAttribValue ---

void VertexAttribValue::apply() {
    // An attribute takes part only after one of the setters has enabled it. The record can be
    // missing when a rebuilt program no longer has the name.
    if (!_enabled || !_vertexAttrib) {
        return;
    }
    if (_useCallback) {
        if (_callback) {
            _callback(_vertexAttrib);
        }
    } else {
        // With a vertex buffer bound, GL reads the last argument as a byte offset into that
        // buffer; otherwise it is an address in client memory that must stay valid until the draw.
        gl::VertexAttribPointer(_vertexAttrib->index, _pointer.size, _pointer.type, _pointer.normalized,
                                _pointer.stride, _pointer.pointer);
    }
}

void VertexAttribValue::setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                   const GLvoid* pointer) {
    _pointer.size = size;
    _pointer.type = type;
    _pointer.normalized = normalized;
    _pointer.stride = stride;
    _pointer.pointer = pointer;
    // The setter called last wins. An earlier callback stays stored but is no longer run.
    _useCallback = false;
    _enabled = true;
}

void VertexAttribValue::setCallback(const std::function<void(VertexAttrib*)>& callback) {
    _callback = callback;
    _useCallback = true;
    _enabled = true;
}

// --- GLProgramState ---

namespace {

// A function-local static, so that a resolver constructed as a global in another source file can
// register before this file's own globals are set up.
std::vector<GLProgramState::AutoBindingResolver*>& resolvers() {
    static std::vector<GLProgramState::AutoBindingResolver*> list;
    return list;
}

}  // namespace

// Resolvers are asked in the order they were constructed, and the first one to return true ends
// the search.
GLProgramState::AutoBindingResolver::AutoBindingResolver() {
    resolvers().push_back(this);
}

GLProgramState::AutoBindingResolver::~AutoBindingResolver() {
    auto& list = resolvers();
    // Keeps the binding loops from calling a destroyed resolver. Those loops iterate over this
    // same list, so resolveAutoBinding must not create or destroy resolvers.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// The state is shared by everyone who asks for the same program, so a uniform set through it
// affects all of them.
GLProgramState* GLProgramState::forProgram(GLProgram* program) {
    return program ? ProgramStateCache::getInstance()->getProgramState(program) : nullptr;
}

// Null when the name is not built in or the program does not build, so callers must check.
GLProgramState* GLProgramState::forProgramName(const std::string& name) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* program = cache ? cache->findProgram(name) : nullptr;
    return program ? forProgram(program) : nullptr;
}

GLProgramState* GLProgramState::forProgramNameAndTexture(const std::string& name, const Texture2D* texture) {
    if (!texture || texture->getAlphaTextureName() == 0) {
        return forProgramName(name);
    }
    // Programs for textures whose alpha lives in a second texture. In each pair both programs use
    // the same vertex text, so the swap changes only the fragment stage; that is why the grayscale
    // program maps to the NO_MVP variant. A name without a pair keeps the program that was asked
    // for.
    static const std::pair<std::string, std::string> swaps[] = {
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP,
         GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP},
        {GLProgram::SHADER_NAME_POSITION_GRAYSCALE, GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP},
    };
    for (const auto& swap : swaps) {
        if (swap.first == name) {
            return forProgramName(swap.second);
        }
    }
    return forProgramName(name);
}

GLProgramState::GLProgramState() = default;

GLProgramState::~GLProgramState() {
    // Values may hold textures; let them go before the program.
    _uniforms.clear();
    // Still null when init was never given a program.
    if (_glprogram) {
        _glprogram->release();
    }
}

bool GLProgramState::init(GLProgram* program) {
    if (!program) {
        log("GLProgramState::init error: program is nullptr");
        return false;
    }
    // Retained before the old one is released, so calling init again with the same program cannot
    // destroy it.
    program->retain();
    if (_glprogram) {
        _glprogram->release();
    }
    _glprogram = program;
    for (const auto& entry : program->getVertexAttribs()) {
        _attributes[entry.first] = VertexAttribValue(program->getVertexAttrib(entry.first));
    }
    // Values are stored by location, and the second map leads from name to location, so both
    // getUniformValue overloads reach the same value.
    for (const auto& entry : program->getUniforms()) {
        Uniform* uniform = program->getUniform(entry.first);
        _uniforms[uniform->location] = UniformValue(uniform, program);
        _uniformsByName[entry.first] = uniform->location;
    }
    return true;
}

// Fetches the records again by name. The map keys stay the locations that init saw, while apply
// sends to the location in the record: a uniform that moved from 3 to 5 stays under key 3 and is
// sent to 5.
void GLProgramState::refreshLocations() {
    for (const auto& [name, location] : _uniformsByName) {
        auto it = _uniforms.find(location);
        if (it != _uniforms.end()) {
            it->second._uniform = _glprogram->getUniform(name);
        }
    }
    // Rebuilt from nothing because an attribute may have a new index, and a bit for the old one
    // would enable the wrong array.
    _vertexAttribsFlags = 0;
    for (auto& [name, value] : _attributes) {
        value._vertexAttrib = _glprogram->getVertexAttrib(name);
        if (value._enabled && value._vertexAttrib) {
            // One bit per attribute location: position at 0 and texture coordinate at 2 give 1 + 4
            // = 5.
            _vertexAttribsFlags |= 1u << value._vertexAttrib->index;
        }
    }
    _uniformAttributeValueDirty = false;
}

// The program is bound first because the uniforms that follow go to whichever program is current.
void GLProgramState::apply(const Mat4& modelView) {
    applyGLProgram(modelView);
    applyAttributes(true);
    applyUniforms();
}

void GLProgramState::applyGLProgram(const Mat4& modelView) {
    // Each of the three steps checks the flag because each can be called alone. The refresh clears
    // it, so a full apply refreshes at most once.
    if (_uniformAttributeValueDirty) {
        refreshLocations();
    }
    _glprogram->bind();
    _glprogram->setBuiltinUniforms(modelView);
}

void GLProgramState::applyAttributes(bool applyAttribFlags) {
    if (_uniformAttributeValueDirty) {
        refreshLocations();
    }
    // When no attribute was given a value, the enabled arrays and pointers are left as they are,
    // so a caller that sets up its own vertices is not disturbed.
    if (_vertexAttribsFlags == 0) {
        return;
    }
    // Passing false leaves it to the caller to enable the arrays; the pointers are still set.
    if (applyAttribFlags) {
        GLStateCache::setVertexAttribMask(_vertexAttribsFlags);
    }
    for (auto& [name, value] : _attributes) {
        value.apply();
    }
}

void GLProgramState::applyUniforms() {
    if (_uniformAttributeValueDirty) {
        refreshLocations();
    }
    // Walking all uniforms on each draw stays cheap in GL calls, because the program skips a value
    // equal to the last one sent.
    for (auto& [location, value] : _uniforms) {
        value.apply();
    }
}

// Runs every remembered binding against the new node. A binding that no resolver accepts is passed
// over without a message.
void GLProgramState::setNodeBinding(Node* node) {
    _nodeBinding = node;
    for (const auto& [uniformName, autoBinding] : _autoBindings) {
        for (AutoBindingResolver* resolver : resolvers()) {
            if (resolver->resolveAutoBinding(this, node, uniformName, autoBinding)) {
                break;
            }
        }
    }
}

void GLProgramState::setParameterAutoBinding(const std::string& uniformName, const std::string& autoBinding) {
    // Remembered even without a node, so this and setNodeBinding may be called in either order.
    _autoBindings[uniformName] = autoBinding;
    if (_nodeBinding) {
        for (AutoBindingResolver* resolver : resolvers()) {
            if (resolver->resolveAutoBinding(this, _nodeBinding, uniformName, autoBinding)) {
                break;
            }
        }
    }
}

// --- Giving values ---

UniformValue* GLProgramState::getUniformValue(const std::string& name) {
    // Only active uniforms are known here. One that is declared but unused in the shader may be
    // dropped by the GLSL compiler and then counts as not found.
    auto it = _uniformsByName.find(name);
    if (it == _uniformsByName.end()) {
        log("GLProgramState::getUniformValue error: no uniform named '%s'", name.c_str());
        return nullptr;
    }
    return getUniformValue(it->second);
}

// Takes the location as it was at init. Unlike the overload by name, a miss is not logged.
UniformValue* GLProgramState::getUniformValue(GLint location) {
    auto it = _uniforms.find(location);
    return it == _uniforms.end() ? nullptr : &it->second;
}

// This and the setters below only store the value; it reaches GL at the next applyUniforms. An
// unknown name is logged and otherwise ignored.
void GLProgramState::setUniformInt(const std::string& name, GLint value) {
    if (UniformValue* v = getUniformValue(name)) {
        v->setInt(value);
    }
}

void GLProgramState::setUniformFloat(const std::string& name, GLfloat value) {
    if (UniformValue* v = getUniformValue(name)) {
        v->setFloat(value);
    }
}

void GLProgramState::setUniformFloatv(const std::string& name, GLsizei count, const GLfloat* pointer) {
    if (UniformValue* v = getUniformValue(name)) {
        // Count and pointer change places between this call and the one it forwards to.
        v->setFloatv(pointer, count);
    }
}

void GLProgramState::setUniformVec2(const std::string& name, GLfloat x, GLfloat y) {
    if (UniformValue* v = getUniformValue(name)) {
        v->setVec2(x, y);
    }
}

void GLProgramState::setUniformVec3(const std::string& name, GLfloat x, GLfloat y, GLfloat z) {
    if (UniformValue* v = getUniformValue(name)) {
        v->setVec3(x, y, z);
    }
}

void GLProgramState::setUniformVec4(const std::string& name, GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
    if (UniformValue* v = getUniformValue(name)) {
        v->setVec4(x, y, z, w);
    }
}

void GLProgramState::setUniformVec2v(const std::string& name, GLsizei count, const GLfloat* pointer) {
    if (UniformValue* v = getUniformValue(name)) {
        v->setVec2v(pointer, count);
    }
}

void GLProgramState::setUniformVec3v(const std::string& name, GLsizei count, const GLfloat* pointer) {
    if (UniformValue* v = getUniformValue(name)) {
        v->setVec3v(pointer, count);
    }
}

void GLProgramState::setUniformVec4v(const std::string& name, GLsizei count, const GLfloat* pointer) {
    if (UniformValue* v = getUniformValue(name)) {
        v->setVec4v(pointer, count);
    }
}

void GLProgramState::setUniformMat4(const std::string& name, const Mat4& value) {
    if (UniformValue* v = getUniformValue(name)) {
        v->setMat4(value);
    }
}

void GLProgramState::setUniformCallback(const std::string& name,
                                        const std::function<void(GLProgram*, Uniform*)>& callback) {
    if (UniformValue* v = getUniformValue(name)) {
        v->setCallback(callback);
    }
}

void GLProgramState::setUniformTexture(const std::string& name, GLuint textureName, Ref* owner) {
    UniformValue* v = getUniformValue(name);
    // Returns before a unit is assigned, so a wrong name does not use one up.
    if (!v) {
        return;
    }
    auto unit = _boundTextureUnits.find(name);
    if (unit == _boundTextureUnits.end()) {
        // A name gets a unit the first time and keeps it. With the counter at 4, the first name
        // takes 4 and the next new one 5; setting the first again reuses 4.
        unit = _boundTextureUnits.emplace(name, _textureUnitIndex++).first;
    }
    v->setTexture(textureName, unit->second, owner);
}

VertexAttribValue* GLProgramState::getVertexAttribValue(const std::string& name) {
    auto it = _attributes.find(name);
    if (it == _attributes.end()) {
        log("GLProgramState::getVertexAttribValue error: no attribute named '%s'", name.c_str());
        return nullptr;
    }
    return &it->second;
}

// Without the bit, applyAttributes would leave the array disabled, or return early if no other bit
// is set. If the record is missing now, refreshLocations adds the bit once the name is found,
// since the value is already enabled.
void GLProgramState::enableVertexAttribValue(VertexAttribValue* value) {
    if (value->_vertexAttrib) {
        _vertexAttribsFlags |= 1u << value->_vertexAttrib->index;
    }
}

void GLProgramState::setVertexAttribPointer(const std::string& name, GLint size, GLenum type,
                                            GLboolean normalized, GLsizei stride, const GLvoid* pointer) {
    if (VertexAttribValue* v = getVertexAttribValue(name)) {
        v->setPointer(size, type, normalized, stride, pointer);
        enableVertexAttribValue(v);
    }
}

void GLProgramState::setVertexAttribCallback(const std::string& name,
                                             const std::function<void(VertexAttrib*)>& callback) {
    if (VertexAttribValue* v = getVertexAttribValue(name)) {
        v->setCallback(callback);
        enableVertexAttribValue(v);
    }
}

// --- ProgramStateCache ---

namespace {
ProgramStateCache* sharedStateCache = nullptr;
}

ProgramStateCache* ProgramStateCache::getInstance() {
    if (!sharedStateCache) {
        sharedStateCache = new (std::nothrow) ProgramStateCache();
    }
    return sharedStateCache;
}

// May be called twice, since deleting a null pointer does nothing.
void ProgramStateCache::destroyInstance() {
    delete sharedStateCache;
    sharedStateCache = nullptr;
}

// Each state that goes away here releases its program in turn.
ProgramStateCache::~ProgramStateCache() {
    for (auto& [program, state] : _states) {
        state->release();
    }
}

// The key is the program's address. The state retains the program, so that address cannot pass to
// another program while the entry exists. The result is not retained for the caller.
GLProgramState* ProgramStateCache::getProgramState(GLProgram* program) {
    auto it = _states.find(program);
    if (it != _states.end()) {
        return it->second;
    }
    auto* state = new (std::nothrow) GLProgramState();
    if (!state || !state->init(program)) {
        // Nobody else holds the new state yet, so it is deleted directly; after a failed
        // allocation this deletes null.
        delete state;
        return nullptr;
    }
    // The creator's reference becomes the cache's.
    _states.emplace(program, state);
    return state;
}

}  // namespace mosaic
