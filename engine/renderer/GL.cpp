// The GL call table: the driver's functions, extension look-up and the
// recording table that CallRecorder installs.
#include "renderer/GL.h"

#include "core/Log.h"

#include <EGL/egl.h>

#include <algorithm>

namespace mosaic {
namespace gl {

namespace detail {
const Functions* installed = nullptr;
}

namespace {

// Stubs standing in for extension functions the driver does not have. Each
// logs its name once; callers are expected to have checked the extension.
#define MOSAIC_GL_MISSING(ret, name, params, args)                           \
    ret GL_APIENTRY missing##name params {                                   \
        static bool logged = false;                                          \
        if (!logged) {                                                       \
            logged = true;                                                   \
            mosaic::log("GL: extension function gl%s is not available", #name); \
        }                                                                    \
        [](const auto&...) {} args;                                          \
        using Result = ret;                                                  \
        return Result();                                                     \
    }
MOSAIC_GL_EXTENSION_FUNCTIONS(MOSAIC_GL_MISSING)
#undef MOSAIC_GL_MISSING

Functions lookUpDriverFunctions() {
    Functions f{};
#define MOSAIC_GL_CORE(ret, name, params, args) f.name = &::gl##name;
    MOSAIC_GL_CORE_FUNCTIONS(MOSAIC_GL_CORE)
#undef MOSAIC_GL_CORE
    // EGL hands out extension entry points that are valid whatever context
    // is current later, so one look-up serves the whole process.
#define MOSAIC_GL_EXTENSION(ret, name, params, args)                                  \
    f.name = reinterpret_cast<ret(GL_APIENTRY*) params>(eglGetProcAddress("gl" #name)); \
    if (!f.name) {                                                                    \
        f.name = &missing##name;                                                      \
    }
    MOSAIC_GL_EXTENSION_FUNCTIONS(MOSAIC_GL_EXTENSION)
#undef MOSAIC_GL_EXTENSION
    return f;
}

// --- Recording ---

CallRecorder* activeRecorder = nullptr;

// Each recording function notes the call in the innermost recorder and
// passes it on to the table that recorder wraps.
#define MOSAIC_GL_RECORDING(ret, name, params, args)      \
    ret GL_APIENTRY record##name params {                 \
        CallRecorder& recorder = *activeRecorder;         \
        recorder.record("gl" #name, argsText args);       \
        return recorder.next().name args;                 \
    }
MOSAIC_GL_FUNCTIONS(MOSAIC_GL_RECORDING)
#undef MOSAIC_GL_RECORDING

const Functions recordingFunctions = {
#define MOSAIC_GL_RECORDING_ENTRY(ret, name, params, args) &record##name,
    MOSAIC_GL_FUNCTIONS(MOSAIC_GL_RECORDING_ENTRY)
#undef MOSAIC_GL_RECORDING_ENTRY
};

}  // namespace

const Functions& driverFunctions() {
    static const Functions driver = lookUpDriverFunctions();
    return driver;
}

const Functions* setFunctions(const Functions* table) {
    const Functions* previous = detail::installed;
    detail::installed = table;
    return previous;
}

CallRecorder::CallRecorder()
    : _next(activeRecorder ? activeRecorder->_next : &functions()),
      _previousTable(detail::installed),
      _previousRecorder(activeRecorder) {
    activeRecorder = this;
    setFunctions(&recordingFunctions);
}

void CallRecorder::record(const char* name, const std::string& args) {
    _calls.push_back(Call{name, args});
    if (_previousRecorder) {
        _previousRecorder->record(name, args);
    }
}

CallRecorder::~CallRecorder() {
    activeRecorder = _previousRecorder;
    setFunctions(_previousTable);
}

std::size_t CallRecorder::count(const std::string& name) const {
    return std::count_if(_calls.begin(), _calls.end(), [&](const Call& c) { return name == c.name; });
}

std::size_t CallRecorder::countWithArgs(const std::string& name, const std::string& args) const {
    return std::count_if(_calls.begin(), _calls.end(),
                         [&](const Call& c) { return name == c.name && args == c.args; });
}

std::string CallRecorder::describe() const {
    std::string text;
    for (const Call& c : _calls) {
        text += c.name;
        text += '(';
        text += c.args;
        text += ")\n";
    }
    return text;
}

}  // namespace gl
}  // namespace mosaic
