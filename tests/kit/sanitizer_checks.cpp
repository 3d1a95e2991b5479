// Races and leaks of our own made on purpose through the libraries whose
// inner races (ThreadSanitizer build) and start-up blocks (AddressSanitizer
// build) the sanitizer builds pass over, so that a test can show each is
// still reported: the pass-overs cover the libraries' own doings and nothing
// we do through them. Built in the sanitizer builds only and run by
// tests/kit/SanitizerPassOverTest.cpp.
//
//   mosaic-sanitizer-checks CASE [kept|reused]
//
// Cases, each a race on our memory:
//   own-threads        two of our threads write one variable
//   openal-buffer      our thread writes a buffer while OpenAL copies it
//   mesa-texture       our thread writes pixels while Mesa uploads them
//   glib-thread        a GLib thread copies our string while we write it
//
// Races of a thread of ours on memory a library allocated, against that
// library's access on the main thread, where the sanitizer has lost the
// stack of our thread's write. "kept": our thread is still running and has
// done enough since to push the write out of its history; "reused": it has
// ended and newer threads have taken its number, so the report keeps no
// record of it either.
//   glib-block         a block from g_malloc0, read by g_strdup
//   glib-free          a GString's text, freed by g_string_free
//   openal-mapped      an OpenAL buffer's storage mapped for writing, then
//                      written by alBufferSubDataSOFT
//   mesa-mapped        a GL buffer mapped for writing, then written by
//                      glBufferSubData
//   jsc-string         a JSStringRef's characters, freed by JavaScriptCore's
//                      allocator on JSStringRelease (ThreadSanitizer build)
//
// Leaks, after our text rasteriser has started fontconfig and found a font:
//   fontconfig-leak    a font match made through fontconfig, never destroyed
//   glib-leak          a string made by GLib, never freed
//   no-leak            nothing lost: the rasteriser alone leaks nothing
#include <AL/al.h>
#include <AL/alc.h>
#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <glib.h>
#include <sys/syscall.h>
#include <unistd.h>
#if defined(__SANITIZE_THREAD__)
#include <JavaScriptCore/JavaScript.h>
#endif

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kit/FreeTypeTextRasteriser.h"
#include "kit/GLSurface.h"

namespace {

// Our write on another thread, ordered before the library's access only by
// a relaxed flag, which gives the sanitizer no order: the two race.
template <class Access>
void raceWith(std::vector<unsigned char>& memory, Access access) {
    std::atomic<bool> written{false};
    std::thread writer([&] {
        for (unsigned char& byte : memory) byte = 0x5A;
        written.store(true, std::memory_order_relaxed);
    });
    while (!written.load(std::memory_order_relaxed)) std::this_thread::yield();
    access(memory);
    writer.join();
}

// What the sanitizer still knows of our writing thread when the library's
// access comes.
enum class Writer { Kept, Reused };

// Bumped by our writing thread after its write: more recorded accesses than
// the largest history the sanitizer keeps per thread (history_size=7, about
// four million), so the write's stack cannot be restored.
__attribute__((noinline)) void touch(volatile int* counter) { *counter = *counter + 1; }

// The kernel's number of this thread. awaitEnd waits until the thread that
// stores its number in `id` has wholly ended, without the join or other
// synchronisation that the sanitizer would see.
long threadId() { return syscall(SYS_gettid); }

void awaitEnd(const std::atomic<long>& id) {
    while (id.load(std::memory_order_relaxed) == 0) std::this_thread::yield();
    const std::string task = "/proc/self/task/" + std::to_string(id.load(std::memory_order_relaxed));
    while (::access(task.c_str(), F_OK) == 0) std::this_thread::yield();
}

std::atomic<long> s_writerId{0};
std::atomic<bool> s_written{false};
std::atomic<bool> s_accessed{false};

// Our thread writes `size` bytes at `block`, ordered before `access` on this
// thread only by relaxed flags, which give the sanitizer no order: the two
// race. Kept: the writer outlives the access. Reused: it is detached (a join
// would order it), has ended, and 200 short-lived threads have come after
// it, so its number belongs to another thread.
template <class Access>
void raceFromOurThread(unsigned char* block, size_t size, Writer writer, Access access) {
    std::thread thread([block, size, writer] {
        s_writerId.store(threadId(), std::memory_order_relaxed);
        for (size_t i = 0; i + 1 < size; ++i) block[i] = static_cast<unsigned char>('a' + i % 26);
        if (writer == Writer::Kept) {
            auto counter = std::make_unique<int>(0);
            for (int i = 0; i < (1 << 23); ++i) touch(counter.get());
        }
        s_written.store(true, std::memory_order_relaxed);
        if (writer == Writer::Kept) {
            while (!s_accessed.load(std::memory_order_relaxed)) std::this_thread::yield();
        }
    });
    while (!s_written.load(std::memory_order_relaxed)) std::this_thread::yield();
    if (writer == Writer::Reused) {
        thread.detach();
        awaitEnd(s_writerId);
        static std::atomic<long> followers[200];
        for (std::atomic<long>& id : followers) {
            std::thread([&id] { id.store(threadId(), std::memory_order_relaxed); }).detach();
            awaitEnd(id);
        }
    }
    access();
    s_accessed.store(true, std::memory_order_relaxed);
    if (thread.joinable()) thread.join();
}

int glibBlock(Writer writer) {
    auto* block = static_cast<unsigned char*>(g_malloc0(256));
    raceFromOurThread(block, 256, writer, [block] { g_free(g_strdup(reinterpret_cast<const char*>(block))); });
    g_free(block);
    return 0;
}

// g_free itself leaves no frame (it jumps to free): the block is freed from
// inside GLib by g_string_free.
int glibFree(Writer writer) {
    GString* text = g_string_sized_new(256);
    raceFromOurThread(reinterpret_cast<unsigned char*>(text->str), 256, writer, [text] { g_string_free(text, TRUE); });
    return 0;
}

#if defined(__SANITIZE_THREAD__)
// JavaScriptCore's allocator makes the characters JSStringGetCharactersPtr
// hands out and frees them on JSStringRelease. The one case the race
// pass-over takes when our thread left no record.
int jscString(Writer writer) {
    const std::string ascii(255, 'j');
    JSStringRef text = JSStringCreateWithUTF8CString(ascii.c_str());
    auto* characters = const_cast<JSChar*>(JSStringGetCharactersPtr(text));
    raceFromOurThread(reinterpret_cast<unsigned char*>(characters), JSStringGetLength(text) * sizeof(JSChar), writer,
                      [text] { JSStringRelease(text); });
    return 0;
}
#endif

// AL_SOFT_map_buffer as OpenAL Soft 1.19 has it: exported, but neither in
// its header nor known to alGetProcAddress.
constexpr ALuint kMapWriteBit = 0x2;
using BufferStorage = void(AL_APIENTRY*)(ALuint, ALenum, const ALvoid*, ALsizei, ALsizei, ALuint);
using MapBuffer = void*(AL_APIENTRY*)(ALuint, ALsizei, ALsizei, ALuint);
using UnmapBuffer = void(AL_APIENTRY*)(ALuint);
using BufferSubData = void(AL_APIENTRY*)(ALuint, ALenum, const ALvoid*, ALsizei, ALsizei);

int openalMapped(Writer writer) {
    ALCdevice* device = alcOpenDevice(nullptr);
    ALCcontext* context = device ? alcCreateContext(device, nullptr) : nullptr;
    if (!context || !alcMakeContextCurrent(context)) {
        std::fprintf(stderr, "sanitizer-checks: no OpenAL device\n");
        return 2;
    }
    auto storage = reinterpret_cast<BufferStorage>(dlsym(RTLD_DEFAULT, "alBufferStorageSOFT"));
    auto map = reinterpret_cast<MapBuffer>(dlsym(RTLD_DEFAULT, "alMapBufferSOFT"));
    auto unmap = reinterpret_cast<UnmapBuffer>(dlsym(RTLD_DEFAULT, "alUnmapBufferSOFT"));
    auto subData = reinterpret_cast<BufferSubData>(dlsym(RTLD_DEFAULT, "alBufferSubDataSOFT"));
    if (!storage || !map || !unmap || !subData) {
        std::fprintf(stderr, "sanitizer-checks: OpenAL cannot map buffers\n");
        return 2;
    }
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    const ALsizei size = 4096;
    storage(buffer, AL_FORMAT_MONO8, nullptr, size, 22050, kMapWriteBit);
    auto* mapped = static_cast<unsigned char*>(map(buffer, 0, size, kMapWriteBit));
    if (!mapped) {
        std::fprintf(stderr, "sanitizer-checks: OpenAL did not map the buffer\n");
        return 2;
    }
    raceFromOurThread(mapped, size_t(size), writer, [&] {
        unmap(buffer);
        std::vector<unsigned char> samples(size_t(size), 0x80);
        subData(buffer, AL_FORMAT_MONO8, samples.data(), 0, size);
    });
    alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    return 0;
}

std::unique_ptr<kit::GLSurface> glSurface() {
    kit::GLSurfaceOptions options;
    options.title = "sanitizer-checks";
    options.width = 64;
    options.height = 64;
    options.visible = false;
    std::unique_ptr<kit::GLSurface> surface = kit::GLSurface::create(kit::GLSurfaceAttributes{}, options);
    if (!surface || !surface->makeCurrent()) {
        std::fprintf(stderr, "sanitizer-checks: no GL ES 2 context\n");
        return nullptr;
    }
    return surface;
}

int mesaMapped(Writer writer) {
    std::unique_ptr<kit::GLSurface> surface = glSurface();
    if (!surface) return 2;
    auto map = reinterpret_cast<PFNGLMAPBUFFEROESPROC>(eglGetProcAddress("glMapBufferOES"));
    auto unmap = reinterpret_cast<PFNGLUNMAPBUFFEROESPROC>(eglGetProcAddress("glUnmapBufferOES"));
    if (!map || !unmap) {
        std::fprintf(stderr, "sanitizer-checks: GL cannot map buffers\n");
        return 2;
    }
    const GLsizeiptr size = 4096;
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, size, nullptr, GL_DYNAMIC_DRAW);
    auto* mapped = static_cast<unsigned char*>(map(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES));
    if (!mapped) {
        std::fprintf(stderr, "sanitizer-checks: GL did not map the buffer\n");
        return 2;
    }
    raceFromOurThread(mapped, size_t(size), writer, [&] {
        unmap(GL_ARRAY_BUFFER);
        std::vector<unsigned char> vertices(size_t(size), 0x40);
        glBufferSubData(GL_ARRAY_BUFFER, 0, size, vertices.data());
        glFinish();
    });
    glDeleteBuffers(1, &buffer);
    return 0;
}

int ownThreads() {
    auto counter = std::make_unique<int>(0);
    std::atomic<bool> written{false};
    std::thread writer([&] {
        *counter = 1;
        written.store(true, std::memory_order_relaxed);
    });
    while (!written.load(std::memory_order_relaxed)) std::this_thread::yield();
    *counter = 2;
    writer.join();
    std::printf("%d\n", *counter);
    return 0;
}

int openalBuffer() {
    ALCdevice* device = alcOpenDevice(nullptr);
    ALCcontext* context = device ? alcCreateContext(device, nullptr) : nullptr;
    if (!context || !alcMakeContextCurrent(context)) {
        std::fprintf(stderr, "sanitizer-checks: no OpenAL device\n");
        return 2;
    }
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    std::vector<unsigned char> samples(4096);
    raceWith(samples, [buffer](std::vector<unsigned char>& m) {
        alBufferData(buffer, AL_FORMAT_MONO16, m.data(), ALsizei(m.size()), 22050);
    });
    alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    return 0;
}

int mesaTexture() {
    std::unique_ptr<kit::GLSurface> surface = glSurface();
    if (!surface) return 2;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    std::vector<unsigned char> pixels(64 * 64 * 4);
    raceWith(pixels, [](std::vector<unsigned char>& m) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, m.data());
        glFinish();
    });
    glDeleteTextures(1, &texture);
    return 0;
}

int glibThread() {
    std::vector<unsigned char> text(256, 'a');
    text.back() = '\0';
    GThread* reader = nullptr;
    raceWith(text, [&reader](std::vector<unsigned char>& m) {
        // The copy is made by GLib on the thread GLib starts.
        reader = g_thread_new(
            "reader", [](gpointer data) -> gpointer { return g_strdup(static_cast<const char*>(data)); },
            m.data());
        g_free(g_thread_join(reader));
    });
    return 0;
}

// The blocks are dropped without a pointer left anywhere the leak check
// scans: it runs at exit, after this function's frame is gone.
int leakAfterFontStartUp(const std::string& which) {
    kit::FreeTypeTextRasteriser rasteriser({});
    if (rasteriser.findFont("sans-serif").empty()) {
        std::fprintf(stderr, "sanitizer-checks: no font found\n");
        return 2;
    }
    if (which == "fontconfig-leak") {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        std::printf("%s\n", FcFontMatch(nullptr, pattern, &result) ? "matched" : "no match");
        FcPatternDestroy(pattern);
    } else if (which == "glib-leak") {
        std::printf("%s\n", g_strnfill(4, 'x'));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string which = argc > 1 ? argv[1] : "";
    const std::string thread = argc > 2 ? argv[2] : "";
    if (thread == "kept" || thread == "reused") {
        const Writer writer = thread == "kept" ? Writer::Kept : Writer::Reused;
        if (which == "glib-block") return glibBlock(writer);
        if (which == "glib-free") return glibFree(writer);
        if (which == "openal-mapped") return openalMapped(writer);
        if (which == "mesa-mapped") return mesaMapped(writer);
#if defined(__SANITIZE_THREAD__)
        if (which == "jsc-string") return jscString(writer);
#endif
    }
    if (which == "own-threads") return ownThreads();
    if (which == "openal-buffer") return openalBuffer();
    if (which == "mesa-texture") return mesaTexture();
    if (which == "glib-thread") return glibThread();
    if (which == "fontconfig-leak" || which == "glib-leak" || which == "no-leak") return leakAfterFontStartUp(which);
    std::fprintf(stderr,
                 "usage: %s own-threads|openal-buffer|mesa-texture|glib-thread|fontconfig-leak|glib-leak|no-leak\n"
                 "       %s glib-block|glib-free|openal-mapped|mesa-mapped|jsc-string kept|reused\n",
                 argv[0], argv[0]);
    return 2;
}
