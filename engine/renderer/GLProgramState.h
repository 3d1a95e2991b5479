// A shader program together with the values its user uniforms and vertex
// attributes should have; applied before a draw. Drawing nodes share one
// state per program (ProgramStateCache), so their commands batch together.
// Engine thread only.
#pragma once

#include "core/Ref.h"
#include "renderer/GLProgram.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace mosaic {

class GLProgramState;
class Node;
class Texture2D;

// The value of one user uniform.
class UniformValue {
public:
    enum class Type { VALUE = 0, POINTER = 1, CALLBACK = 2 };

    UniformValue();
    UniformValue(Uniform* uniform, GLProgram* program);
    UniformValue(const UniformValue& other);
    UniformValue& operator=(const UniformValue& other);
    ~UniformValue();

    void apply();

    void setInt(GLint value);
    void setFloat(GLfloat value);
    void setFloatv(const GLfloat* pointer, GLsizei count);
    void setVec2(GLfloat x, GLfloat y);
    void setVec3(GLfloat x, GLfloat y, GLfloat z);
    void setVec4(GLfloat x, GLfloat y, GLfloat z, GLfloat w);
    void setVec2v(const GLfloat* pointer, GLsizei count);
    void setVec3v(const GLfloat* pointer, GLsizei count);
    void setVec4v(const GLfloat* pointer, GLsizei count);
    void setMat4(const Mat4& value);
    void setCallback(const std::function<void(GLProgram*, Uniform*)>& callback);
    // owner (usually the texture object) is retained while the value holds it.
    void setTexture(GLuint textureName, GLuint textureUnit, Ref* owner = nullptr);

    Uniform* getUniform() const { return _uniform; }
    Type getType() const { return _type; }

private:
    friend class GLProgramState;
    void releaseOwner();

    Uniform* _uniform = nullptr;
    GLProgram* _program = nullptr;  // not retained
    Type _type = Type::VALUE;
    union U {
        GLint intValue;
        GLfloat floatValue;
        GLfloat v2Value[2];
        GLfloat v3Value[3];
        GLfloat v4Value[4];
        GLfloat matrixValue[16];
        struct {
            GLuint textureId;
            GLuint textureUnit;
        } tex;
        struct {
            const GLfloat* pointer;
            GLsizei size;
        } floatv;
    } _value;
    Ref* _textureOwner = nullptr;
    std::function<void(GLProgram*, Uniform*)> _callback;
};

// The value of one vertex attribute.
class VertexAttribValue {
public:
    VertexAttribValue() = default;
    explicit VertexAttribValue(VertexAttrib* attribute) : _vertexAttrib(attribute) {}

    void apply();
    void setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride, const GLvoid* pointer);
    void setCallback(const std::function<void(VertexAttrib*)>& callback);

    VertexAttrib* getAttrib() const { return _vertexAttrib; }
    bool isEnabled() const { return _enabled; }

private:
    friend class GLProgramState;

    VertexAttrib* _vertexAttrib = nullptr;
    bool _useCallback = false;
    bool _enabled = false;
    struct {
        GLint size = 0;
        GLenum type = 0;
        GLboolean normalized = GL_FALSE;
        GLsizei stride = 0;
        const GLvoid* pointer = nullptr;
    } _pointer;
    std::function<void(VertexAttrib*)> _callback;
};

class GLProgramState : public Ref {
public:
    // Resolves an auto-binding (a uniform bound to a named engine value) for
    // a node. Resolvers register themselves while they live.
    class AutoBindingResolver {
    public:
        virtual ~AutoBindingResolver();
        virtual bool resolveAutoBinding(GLProgramState* state, Node* node, const std::string& uniformName,
                                        const std::string& autoBinding) = 0;

    protected:
        AutoBindingResolver();
    };

    // Shared states; the caller retains one it keeps. Null when there is no
    // such program.
    static GLProgramState* forProgram(GLProgram* program);
    static GLProgramState* forProgramName(const std::string& name);
    // With a texture that carries a separate alpha texture, the plain
    // texture programs are swapped for their two-texture forms.
    static GLProgramState* forProgramNameAndTexture(const std::string& name, const Texture2D* texture);

    GLProgramState();
    ~GLProgramState() override;

    bool init(GLProgram* program);

    void apply(const Mat4& modelView);
    void applyGLProgram(const Mat4& modelView);
    void applyAttributes(bool applyAttribFlags = true);
    void applyUniforms();

    std::uint32_t getVertexAttribMask() const { return _vertexAttribsFlags; }
    GLProgram* getGLProgram() const { return _glprogram; }

    // Node this state draws (not retained); resolves the auto-bindings.
    void setNodeBinding(Node* node);
    Node* getNodeBinding() const { return _nodeBinding; }
    void setParameterAutoBinding(const std::string& uniformName, const std::string& autoBinding);

    // --- Giving values ---
    // Unknown names and locations are ignored (logged).
    void setUniformInt(const std::string& name, GLint value);
    void setUniformFloat(const std::string& name, GLfloat value);
    void setUniformFloatv(const std::string& name, GLsizei count, const GLfloat* pointer);
    void setUniformVec2(const std::string& name, GLfloat x, GLfloat y);
    void setUniformVec3(const std::string& name, GLfloat x, GLfloat y, GLfloat z);
    void setUniformVec4(const std::string& name, GLfloat x, GLfloat y, GLfloat z, GLfloat w);
    void setUniformVec2v(const std::string& name, GLsizei count, const GLfloat* pointer);
    void setUniformVec3v(const std::string& name, GLsizei count, const GLfloat* pointer);
    void setUniformVec4v(const std::string& name, GLsizei count, const GLfloat* pointer);
    void setUniformMat4(const std::string& name, const Mat4& value);
    void setUniformCallback(const std::string& name, const std::function<void(GLProgram*, Uniform*)>& callback);
    // Gives the sampler the next free unit (from 4; units 0 to 3 belong to
    // MO_Texture0 to MO_Texture3) the first time it gets a texture.
    void setUniformTexture(const std::string& name, GLuint textureName, Ref* owner = nullptr);
    UniformValue* getUniformValue(const std::string& name);
    UniformValue* getUniformValue(GLint location);

    // Enables the attribute value (it joins the mask).
    void setVertexAttribPointer(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                                GLsizei stride, const GLvoid* pointer);
    void setVertexAttribCallback(const std::string& name, const std::function<void(VertexAttrib*)>& callback);
    VertexAttribValue* getVertexAttribValue(const std::string& name);

    std::size_t getUniformCount() const { return _uniforms.size(); }
    std::size_t getVertexAttribCount() const { return _attributes.size(); }

private:
    void refreshLocations();
    void enableVertexAttribValue(VertexAttribValue* value);

    bool _uniformAttributeValueDirty = true;
    std::unordered_map<std::string, GLint> _uniformsByName;
    std::unordered_map<GLint, UniformValue> _uniforms;
    std::unordered_map<std::string, VertexAttribValue> _attributes;
    std::uint32_t _vertexAttribsFlags = 0;
    GLProgram* _glprogram = nullptr;  // retained
    Node* _nodeBinding = nullptr;     // not retained
    std::unordered_map<std::string, std::string> _autoBindings;
    std::unordered_map<std::string, GLuint> _boundTextureUnits;
    GLuint _textureUnitIndex = 4;
};

// One shared program state per program.
class ProgramStateCache {
public:
    static ProgramStateCache* getInstance();
    static void destroyInstance();

    // The program's state, created on the first request; the cache holds the
    // only reference.
    GLProgramState* getProgramState(GLProgram* program);

private:
    ProgramStateCache() = default;
    ~ProgramStateCache();

    std::unordered_map<GLProgram*, GLProgramState*> _states;
};

}  // namespace mosaic
