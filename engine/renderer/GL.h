// The engine's one door to OpenGL ES 2: every GL call of the engine goes
// through the wrappers in mosaic::gl (gl::UseProgram for glUseProgram, and so
// on), which call through a table of function pointers. Tests and benchmarks
// swap the table (CallRecorder does it for them) to count and inspect calls
// without changing what reaches the driver.
// Engine thread only, like the GL context itself.
#pragma once

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

namespace mosaic {
namespace gl {

// X(return type, name without the "gl" prefix, parameter list, argument list)
#define MOSAIC_GL_CORE_FUNCTIONS(X) \
    X(void, ActiveTexture, (GLenum texture), (texture)) \
    X(void, AttachShader, (GLuint program, GLuint shader), (program, shader)) \
    X(void, BindAttribLocation, (GLuint program, GLuint index, const GLchar *name), (program, index, name)) \
    X(void, BindBuffer, (GLenum target, GLuint buffer), (target, buffer)) \
    X(void, BindFramebuffer, (GLenum target, GLuint framebuffer), (target, framebuffer)) \
    X(void, BindRenderbuffer, (GLenum target, GLuint renderbuffer), (target, renderbuffer)) \
    X(void, BindTexture, (GLenum target, GLuint texture), (target, texture)) \
    X(void, BlendColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha)) \
    X(void, BlendEquation, (GLenum mode), (mode)) \
    X(void, BlendEquationSeparate, (GLenum modeRGB, GLenum modeAlpha), (modeRGB, modeAlpha)) \
    X(void, BlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor)) \
    X(void, BlendFuncSeparate, (GLenum sfactorRGB, GLenum dfactorRGB, GLenum sfactorAlpha, GLenum dfactorAlpha), (sfactorRGB, dfactorRGB, sfactorAlpha, dfactorAlpha)) \
    X(void, BufferData, (GLenum target, GLsizeiptr size, const void *data, GLenum usage), (target, size, data, usage)) \
    X(void, BufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void *data), (target, offset, size, data)) \
    X(GLenum, CheckFramebufferStatus, (GLenum target), (target)) \
    X(void, Clear, (GLbitfield mask), (mask)) \
    X(void, ClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha)) \
    X(void, ClearDepthf, (GLfloat d), (d)) \
    X(void, ClearStencil, (GLint s), (s)) \
    X(void, ColorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha), (red, green, blue, alpha)) \
    X(void, CompileShader, (GLuint shader), (shader)) \
    X(void, CompressedTexImage2D, (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLint border, GLsizei imageSize, const void *data), (target, level, internalformat, width, height, border, imageSize, data)) \
    X(void, CompressedTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLsizei imageSize, const void *data), (target, level, xoffset, yoffset, width, height, format, imageSize, data)) \
    X(void, CopyTexImage2D, (GLenum target, GLint level, GLenum internalformat, GLint x, GLint y, GLsizei width, GLsizei height, GLint border), (target, level, internalformat, x, y, width, height, border)) \
    X(void, CopyTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width, GLsizei height), (target, level, xoffset, yoffset, x, y, width, height)) \
    X(GLuint, CreateProgram, (void), ()) \
    X(GLuint, CreateShader, (GLenum type), (type)) \
    X(void, CullFace, (GLenum mode), (mode)) \
    X(void, DeleteBuffers, (GLsizei n, const GLuint *buffers), (n, buffers)) \
    X(void, DeleteFramebuffers, (GLsizei n, const GLuint *framebuffers), (n, framebuffers)) \
    X(void, DeleteProgram, (GLuint program), (program)) \
    X(void, DeleteRenderbuffers, (GLsizei n, const GLuint *renderbuffers), (n, renderbuffers)) \
    X(void, DeleteShader, (GLuint shader), (shader)) \
    X(void, DeleteTextures, (GLsizei n, const GLuint *textures), (n, textures)) \
    X(void, DepthFunc, (GLenum func), (func)) \
    X(void, DepthMask, (GLboolean flag), (flag)) \
    X(void, DepthRangef, (GLfloat n, GLfloat f), (n, f)) \
    X(void, DetachShader, (GLuint program, GLuint shader), (program, shader)) \
    X(void, Disable, (GLenum cap), (cap)) \
    X(void, DisableVertexAttribArray, (GLuint index), (index)) \
    X(void, DrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count)) \
    X(void, DrawElements, (GLenum mode, GLsizei count, GLenum type, const void *indices), (mode, count, type, indices)) \
    X(void, Enable, (GLenum cap), (cap)) \
    X(void, EnableVertexAttribArray, (GLuint index), (index)) \
    X(void, Finish, (void), ()) \
    X(void, Flush, (void), ()) \
    X(void, FramebufferRenderbuffer, (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer), (target, attachment, renderbuffertarget, renderbuffer)) \
    X(void, FramebufferTexture2D, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level), (target, attachment, textarget, texture, level)) \
    X(void, FrontFace, (GLenum mode), (mode)) \
    X(void, GenBuffers, (GLsizei n, GLuint *buffers), (n, buffers)) \
    X(void, GenerateMipmap, (GLenum target), (target)) \
    X(void, GenFramebuffers, (GLsizei n, GLuint *framebuffers), (n, framebuffers)) \
    X(void, GenRenderbuffers, (GLsizei n, GLuint *renderbuffers), (n, renderbuffers)) \
    X(void, GenTextures, (GLsizei n, GLuint *textures), (n, textures)) \
    X(void, GetActiveAttrib, (GLuint program, GLuint index, GLsizei bufSize, GLsizei *length, GLint *size, GLenum *type, GLchar *name), (program, index, bufSize, length, size, type, name)) \
    X(void, GetActiveUniform, (GLuint program, GLuint index, GLsizei bufSize, GLsizei *length, GLint *size, GLenum *type, GLchar *name), (program, index, bufSize, length, size, type, name)) \
    X(void, GetAttachedShaders, (GLuint program, GLsizei maxCount, GLsizei *count, GLuint *shaders), (program, maxCount, count, shaders)) \
    X(GLint, GetAttribLocation, (GLuint program, const GLchar *name), (program, name)) \
    X(void, GetBooleanv, (GLenum pname, GLboolean *data), (pname, data)) \
    X(void, GetBufferParameteriv, (GLenum target, GLenum pname, GLint *params), (target, pname, params)) \
    X(GLenum, GetError, (void), ()) \
    X(void, GetFloatv, (GLenum pname, GLfloat *data), (pname, data)) \
    X(void, GetFramebufferAttachmentParameteriv, (GLenum target, GLenum attachment, GLenum pname, GLint *params), (target, attachment, pname, params)) \
    X(void, GetIntegerv, (GLenum pname, GLint *data), (pname, data)) \
    X(void, GetProgramiv, (GLuint program, GLenum pname, GLint *params), (program, pname, params)) \
    X(void, GetProgramInfoLog, (GLuint program, GLsizei bufSize, GLsizei *length, GLchar *infoLog), (program, bufSize, length, infoLog)) \
    X(void, GetRenderbufferParameteriv, (GLenum target, GLenum pname, GLint *params), (target, pname, params)) \
    X(void, GetShaderiv, (GLuint shader, GLenum pname, GLint *params), (shader, pname, params)) \
    X(void, GetShaderInfoLog, (GLuint shader, GLsizei bufSize, GLsizei *length, GLchar *infoLog), (shader, bufSize, length, infoLog)) \
    X(void, GetShaderPrecisionFormat, (GLenum shadertype, GLenum precisiontype, GLint *range, GLint *precision), (shadertype, precisiontype, range, precision)) \
    X(void, GetShaderSource, (GLuint shader, GLsizei bufSize, GLsizei *length, GLchar *source), (shader, bufSize, length, source)) \
    X(const GLubyte*, GetString, (GLenum name), (name)) \
    X(void, GetTexParameterfv, (GLenum target, GLenum pname, GLfloat *params), (target, pname, params)) \
    X(void, GetTexParameteriv, (GLenum target, GLenum pname, GLint *params), (target, pname, params)) \
    X(void, GetUniformfv, (GLuint program, GLint location, GLfloat *params), (program, location, params)) \
    X(void, GetUniformiv, (GLuint program, GLint location, GLint *params), (program, location, params)) \
    X(GLint, GetUniformLocation, (GLuint program, const GLchar *name), (program, name)) \
    X(void, GetVertexAttribfv, (GLuint index, GLenum pname, GLfloat *params), (index, pname, params)) \
    X(void, GetVertexAttribiv, (GLuint index, GLenum pname, GLint *params), (index, pname, params)) \
    X(void, GetVertexAttribPointerv, (GLuint index, GLenum pname, void **pointer), (index, pname, pointer)) \
    X(void, Hint, (GLenum target, GLenum mode), (target, mode)) \
    X(GLboolean, IsBuffer, (GLuint buffer), (buffer)) \
    X(GLboolean, IsEnabled, (GLenum cap), (cap)) \
    X(GLboolean, IsFramebuffer, (GLuint framebuffer), (framebuffer)) \
    X(GLboolean, IsProgram, (GLuint program), (program)) \
    X(GLboolean, IsRenderbuffer, (GLuint renderbuffer), (renderbuffer)) \
    X(GLboolean, IsShader, (GLuint shader), (shader)) \
    X(GLboolean, IsTexture, (GLuint texture), (texture)) \
    X(void, LineWidth, (GLfloat width), (width)) \
    X(void, LinkProgram, (GLuint program), (program)) \
    X(void, PixelStorei, (GLenum pname, GLint param), (pname, param)) \
    X(void, PolygonOffset, (GLfloat factor, GLfloat units), (factor, units)) \
    X(void, ReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void *pixels), (x, y, width, height, format, type, pixels)) \
    X(void, ReleaseShaderCompiler, (void), ()) \
    X(void, RenderbufferStorage, (GLenum target, GLenum internalformat, GLsizei width, GLsizei height), (target, internalformat, width, height)) \
    X(void, SampleCoverage, (GLfloat value, GLboolean invert), (value, invert)) \
    X(void, Scissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height)) \
    X(void, ShaderBinary, (GLsizei count, const GLuint *shaders, GLenum binaryFormat, const void *binary, GLsizei length), (count, shaders, binaryFormat, binary, length)) \
    X(void, ShaderSource, (GLuint shader, GLsizei count, const GLchar *const*string, const GLint *length), (shader, count, string, length)) \
    X(void, StencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask)) \
    X(void, StencilFuncSeparate, (GLenum face, GLenum func, GLint ref, GLuint mask), (face, func, ref, mask)) \
    X(void, StencilMask, (GLuint mask), (mask)) \
    X(void, StencilMaskSeparate, (GLenum face, GLuint mask), (face, mask)) \
    X(void, StencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass)) \
    X(void, StencilOpSeparate, (GLenum face, GLenum sfail, GLenum dpfail, GLenum dppass), (face, sfail, dpfail, dppass)) \
    X(void, TexImage2D, (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const void *pixels), (target, level, internalformat, width, height, border, format, type, pixels)) \
    X(void, TexParameterf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param)) \
    X(void, TexParameterfv, (GLenum target, GLenum pname, const GLfloat *params), (target, pname, params)) \
    X(void, TexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param)) \
    X(void, TexParameteriv, (GLenum target, GLenum pname, const GLint *params), (target, pname, params)) \
    X(void, TexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLenum type, const void *pixels), (target, level, xoffset, yoffset, width, height, format, type, pixels)) \
    X(void, Uniform1f, (GLint location, GLfloat v0), (location, v0)) \
    X(void, Uniform1fv, (GLint location, GLsizei count, const GLfloat *value), (location, count, value)) \
    X(void, Uniform1i, (GLint location, GLint v0), (location, v0)) \
    X(void, Uniform1iv, (GLint location, GLsizei count, const GLint *value), (location, count, value)) \
    X(void, Uniform2f, (GLint location, GLfloat v0, GLfloat v1), (location, v0, v1)) \
    X(void, Uniform2fv, (GLint location, GLsizei count, const GLfloat *value), (location, count, value)) \
    X(void, Uniform2i, (GLint location, GLint v0, GLint v1), (location, v0, v1)) \
    X(void, Uniform2iv, (GLint location, GLsizei count, const GLint *value), (location, count, value)) \
    X(void, Uniform3f, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2), (location, v0, v1, v2)) \
    X(void, Uniform3fv, (GLint location, GLsizei count, const GLfloat *value), (location, count, value)) \
    X(void, Uniform3i, (GLint location, GLint v0, GLint v1, GLint v2), (location, v0, v1, v2)) \
    X(void, Uniform3iv, (GLint location, GLsizei count, const GLint *value), (location, count, value)) \
    X(void, Uniform4f, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3), (location, v0, v1, v2, v3)) \
    X(void, Uniform4fv, (GLint location, GLsizei count, const GLfloat *value), (location, count, value)) \
    X(void, Uniform4i, (GLint location, GLint v0, GLint v1, GLint v2, GLint v3), (location, v0, v1, v2, v3)) \
    X(void, Uniform4iv, (GLint location, GLsizei count, const GLint *value), (location, count, value)) \
    X(void, UniformMatrix2fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat *value), (location, count, transpose, value)) \
    X(void, UniformMatrix3fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat *value), (location, count, transpose, value)) \
    X(void, UniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat *value), (location, count, transpose, value)) \
    X(void, UseProgram, (GLuint program), (program)) \
    X(void, ValidateProgram, (GLuint program), (program)) \
    X(void, VertexAttrib1f, (GLuint index, GLfloat x), (index, x)) \
    X(void, VertexAttrib1fv, (GLuint index, const GLfloat *v), (index, v)) \
    X(void, VertexAttrib2f, (GLuint index, GLfloat x, GLfloat y), (index, x, y)) \
    X(void, VertexAttrib2fv, (GLuint index, const GLfloat *v), (index, v)) \
    X(void, VertexAttrib3f, (GLuint index, GLfloat x, GLfloat y, GLfloat z), (index, x, y, z)) \
    X(void, VertexAttrib3fv, (GLuint index, const GLfloat *v), (index, v)) \
    X(void, VertexAttrib4f, (GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w), (index, x, y, z, w)) \
    X(void, VertexAttrib4fv, (GLuint index, const GLfloat *v), (index, v)) \
    X(void, VertexAttribPointer, (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void *pointer), (index, size, type, normalized, stride, pointer)) \
    X(void, Viewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))

// Extensions, looked up with eglGetProcAddress. A missing one is replaced by
// a stub that logs once and returns zero, so a caller that forgot to check
// the configuration gets a log line instead of a crash.
#define MOSAIC_GL_EXTENSION_FUNCTIONS(X) \
    X(void*, MapBufferOES, (GLenum target, GLenum access), (target, access)) \
    X(GLboolean, UnmapBufferOES, (GLenum target), (target)) \
    X(void, GetBufferPointervOES, (GLenum target, GLenum pname, void **params), (target, pname, params)) \
    X(void, BindVertexArrayOES, (GLuint array), (array)) \
    X(void, DeleteVertexArraysOES, (GLsizei n, const GLuint *arrays), (n, arrays)) \
    X(void, GenVertexArraysOES, (GLsizei n, GLuint *arrays), (n, arrays)) \
    X(GLboolean, IsVertexArrayOES, (GLuint array), (array)) \
    X(void, RenderbufferStorageMultisampleAPPLE, (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height), (target, samples, internalformat, width, height)) \
    X(void, ResolveMultisampleFramebufferAPPLE, (void), ()) \
    X(void, DiscardFramebufferEXT, (GLenum target, GLsizei numAttachments, const GLenum *attachments), (target, numAttachments, attachments))

// The single list behind the pointer table, the wrappers and the recording functions. Adding an X
// entry to either half extends all of them, and the look-up in GL.cpp handles core and extension
// entries separately. The recording table is filled by position from this same list, so its order
// always matches the members of Functions.
#define MOSAIC_GL_FUNCTIONS(X) MOSAIC_GL_CORE_FUNCTIONS(X) MOSAIC_GL_EXTENSION_FUNCTIONS(X)

// One function pointer for each list entry, named without the "gl" prefix. The members have no
// default values and the wrappers call them without a null check, so a table passed to
// setFunctions must fill every pointer it may be asked for. Copying driverFunctions() and
// replacing single members is a simple way to get a complete one.
struct Functions {
// The args parameter is not needed for a declaration. The UseProgram entry, for example, becomes
// void(GL_APIENTRY* UseProgram)(GLuint program). GL_APIENTRY keeps the calling convention equal to
// that of the driver's functions.
#define MOSAIC_GL_POINTER(ret, name, params, args) ret(GL_APIENTRY* name) params;
    // Members are declared in list order, core functions first and extensions after them; the
    // positional initializer of the recording table depends on this.
    MOSAIC_GL_FUNCTIONS(MOSAIC_GL_POINTER)
#undef MOSAIC_GL_POINTER
};

// The driver's own functions (built on first use).
const Functions& driverFunctions();

namespace detail {
// Null stands for the driver's table, so nothing has to be installed before the first GL call. The
// pointer does not own its table: whoever installs one keeps it alive until another is put in its
// place. It is shared by every wrapper and is not synchronised.
extern const Functions* installed;
}

// The table the wrappers call; the driver's unless a test installed another.
inline const Functions& functions() {
    // The pointer is read anew on every call, so a swapped table takes effect with the very next
    // wrapper call. The driver's table is touched only when nothing is installed, and the first
    // such use triggers the extension look-up. The returned reference to it stays valid for later
    // use, which is why CallRecorder can keep its address.
    return detail::installed ? *detail::installed : driverFunctions();
}

// Installs a table (null: the driver's again) and returns the previous one.
const Functions* setFunctions(const Functions* table);

// Both params and args carry their own parentheses, so the call is formed by writing args right
// after the member name. Returning the expression also works for void functions, since C++ allows
// a void function to return a void expression; one macro therefore covers every return type.
#define MOSAIC_GL_WRAPPER(ret, name, params, args) \
    inline ret name params { return functions().name args; }
// gl::UseProgram(3) thus runs functions().UseProgram(3). The wrappers are inline so that many
// source files can include this header without duplicate definitions.
MOSAIC_GL_FUNCTIONS(MOSAIC_GL_WRAPPER)
#undef MOSAIC_GL_WRAPPER

// --- Recording ---

// One recorded call: its GL name ("glUseProgram") and its arguments as text
// ("3"; "1, 771"; pointers as hex, null as "0").
struct Call {
    // Not owned and not copied. The recording functions pass string literals, which live as long
    // as the process; any other caller of record must pass text that outlives the recorder. The
    // count functions compare it by content, not by address.
    const char* name;
    // Produced by argsText. It is empty for a call without parameters, so describe shows such a
    // call as "glFinish()".
    std::string args;
};

namespace detail {
// The pointer overload that the other pointer versions end in. Only the address is noted, never
// the data behind it: two glUniform4fv calls from the same array have equal text even if its
// values changed in between, and the names glGenBuffers hands out do not appear. Addresses also
// differ between runs, so expected texts should not be written with fixed ones.
inline void appendArg(std::ostringstream& out, const void* p) {
    if (p) {
        out << p;
    } else {
        // Null is written by hand because standard libraries differ in how a stream prints a null
        // pointer. It also lets a test match a null argument by passing a plain 0.
        out << '0';
    }
}
// Names passed in (attribute and uniform names) are shown as text; buffers
// the driver writes into are not, since they hold nothing yet.
inline void appendArg(std::ostringstream& out, const char* text) { out << (text ? text : "0"); }
// Used for output buffers such as the info log of glGetShaderInfoLog. The call is recorded before
// it is passed on, so reading the buffer as text here would read memory that may be uninitialised
// and unterminated.
inline void appendArg(std::ostringstream& out, char* buffer) { appendArg(out, static_cast<const void*>(buffer)); }
// GLboolean is an unsigned char, which a stream would print as a raw character. Widening it makes
// GL_TRUE appear as "1", the same text that an int 1 or a bool true gives in a count call.
inline void appendArg(std::ostringstream& out, unsigned char v) { out << unsigned(v); }
// Catches the remaining pointer types, such as GLuint* or const GLfloat*. For const char* and
// char* arguments the plain overloads above win, because a non-template function is preferred when
// the match is equally good.
template <class T>
void appendArg(std::ostringstream& out, T* p) {
    // The cast is essential: it selects the const void* overload, while passing p unchanged would
    // choose this template again and recurse without end.
    appendArg(out, static_cast<const void*>(p));
}
// The fallback for numbers: GLint, GLuint, GLenum, GLfloat and sizes. Enums are recorded by value,
// so GL_ONE reads "1" and GL_ONE_MINUS_SRC_ALPHA reads "771". Pointers go to the template above,
// which is the more specialised of the two.
template <class T>
void appendArg(std::ostringstream& out, const T& v) {
    out << v;
}
}  // namespace detail

// The argument text that a call with these arguments is recorded with.
template <class... A>
std::string argsText(const A&... args) {
    // A fresh stream has default formatting: integers in decimal and floats with six significant
    // digits. So 1.0f becomes "1" and 0.5f becomes "0.5", while 0.1234567f and 0.1234568f both
    // become "0.123457" and cannot be told apart.
    std::ostringstream out;
    // Starts empty and turns into ", " after the first argument. For (1, 771) the fold writes "",
    // "1", then ", ", "771", giving "1, 771". With no arguments the fold expands to nothing and
    // the variable is never read, hence the attribute.
    [[maybe_unused]] const char* separator = "";
    ((out << separator, detail::appendArg(out, args), separator = ", "), ...);
    // Recording and counting both take their text from here, so a change of format affects both
    // sides alike, but it would break tests that compare describe() or Call::args with literal
    // text.
    return out.str();
}

// While alive, records every GL call made through the wrappers and passes it
// on to the table that was installed before the first live recorder was
// made. Recorders nest; every live one sees every call. Tables installed
// with setFunctions and recorders must end in the reverse order of their
// start, as the destructor puts back the table it found.
class CallRecorder {
public:
    // Makes this the innermost recorder and installs the recording table. The table to pass calls
    // on to is taken from the enclosing recorder if there is one, otherwise from functions(). Were
    // a nested recorder to take functions() as well, it would get the recording table itself, and
    // the first GL call would recurse forever.
    CallRecorder();
    // Reinstates both the enclosing recorder and the table found at construction. After a nested
    // recorder ends, that table is still the recording one and the outer recorder goes on; after
    // the outermost it may be null, which brings back the driver's. Ending recorders out of order
    // would leave a pointer to a destroyed one active.
    ~CallRecorder();
    // The active-recorder pointer and the back link of a nested recorder both hold this object's
    // address, which a copy would not have. A copy's destructor would also restore the saved table
    // a second time, possibly while recording is still under way.
    CallRecorder(const CallRecorder&) = delete;
    // Assignment would overwrite the saved table and recorder, so the destructor would restore the
    // wrong state. Declaring these two also suppresses the implicit moves.
    CallRecorder& operator=(const CallRecorder&) = delete;

    // In call order, oldest first. The reference shows the live list: a later GL call can
    // reallocate it, so copy the elements or finish with them before calling GL again.
    const std::vector<Call>& calls() const { return _calls; }
    // Empties this recorder's list only; enclosing recorders keep theirs, and recording continues.
    // Useful for dropping set-up calls before the part being measured.
    void clear() { _calls.clear(); }

    // Calls of that name; with arguments, only those made with exactly these.
    std::size_t count(const std::string& name) const;
    // Chosen only when at least one argument follows the name. With the name alone, the
    // non-template overload wins and counts the calls whatever their arguments were.
    template <class... A>
    std::size_t count(const std::string& name, const A&... args) const {
        // The comparison is made on text, so the types need not match those of the GL function:
        // count("glBlendFunc", 1, 771) finds a call made with GLenum values. Signedness does
        // matter for negative values, as -1 gives "-1" but the same bits in a GLuint give
        // "4294967295". The arguments must be complete and in order, since a partial list matches
        // nothing.
        return countWithArgs(name, argsText(args...));
    }

    // Every recorded call as one line of text ("glBlendFunc(1, 771)"), for
    // test failure messages.
    std::string describe() const;

    // Used by the recording table.
    void record(const char* name, const std::string& args);
    // Asked of the innermost recorder alone. The outer ones have had the call through record,
    // which hands it up the chain, so the underlying function runs once however many recorders are
    // alive.
    const Functions& next() const { return *_next; }

private:
    // Both the name, with its "gl" prefix, and the whole argument text must be equal; there is no
    // pattern or prefix matching. It has its own name so that a text argument in count is not
    // taken for a ready-made argument list.
    std::size_t countWithArgs(const std::string& name, const std::string& args) const;

    // Never null, since it is taken from a reference or from an enclosing recorder. The table is
    // not owned and must outlive this recorder.
    const Functions* _next;
    // The installed pointer as it was found, which may be null. Unlike the table above it is not
    // resolved to the driver's, so restoring it reproduces the earlier state exactly, including
    // the recording table of an enclosing recorder.
    const Functions* _previousTable;
    // Null for the outermost recorder. The links form a stack that record climbs: with two alive,
    // a call is stored in the inner list first and then in the outer one.
    CallRecorder* _previousRecorder;
    // Grows by one entry with every GL call until clear or destruction, each with its own argument
    // string, so a recorder left alive over many frames keeps using more memory.
    std::vector<Call> _calls;
};

}  // namespace gl
}  // namespace mosaic
