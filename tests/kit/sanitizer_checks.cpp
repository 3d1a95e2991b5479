// Races and leaks of our own made on purpose through the libraries whose
// inner races (ThreadSanitizer build) and start-up blocks (AddressSanitizer
// build) the sanitizer builds pass over, so that a test can show each is
// still reported: the pass-overs cover the libraries' own doings and nothing
// we do through them. Built in the sanitizer builds only and run by
// tests/kit/SanitizerPassOverTest.cpp.
//
//   mosaic-sanitizer-checks CASE
//
// Cases, each a race on our memory:
//   own-threads        two of our threads write one variable
//   openal-buffer      our thread writes a buffer while OpenAL copies it
//   mesa-texture       our thread writes pixels while Mesa uploads them
//   glib-thread        a GLib thread copies our string while we write it
//
// Leaks, after our text rasteriser has started fontconfig and found a font:
//   fontconfig-leak    a font match made through fontconfig, never destroyed
//   glib-leak          a string made by GLib, never freed
//   no-leak            nothing lost: the rasteriser alone leaks nothing
#include <AL/al.h>
#include <AL/alc.h>
#include <GLES2/gl2.h>
#include <fontconfig/fontconfig.h>
#include <glib.h>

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
    kit::GLSurfaceOptions options;
    options.title = "sanitizer-checks";
    options.width = 64;
    options.height = 64;
    options.visible = false;
    std::unique_ptr<kit::GLSurface> surface = kit::GLSurface::create(kit::GLSurfaceAttributes{}, options);
    if (!surface || !surface->makeCurrent()) {
        std::fprintf(stderr, "sanitizer-checks: no GL ES 2 context\n");
        return 2;
    }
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
    if (which == "own-threads") return ownThreads();
    if (which == "openal-buffer") return openalBuffer();
    if (which == "mesa-texture") return mesaTexture();
    if (which == "glib-thread") return glibThread();
    if (which == "fontconfig-leak" || which == "glib-leak" || which == "no-leak") return leakAfterFontStartUp(which);
    std::fprintf(stderr,
                 "usage: %s own-threads|openal-buffer|mesa-texture|glib-thread|fontconfig-leak|glib-leak|no-leak\n",
                 argv[0]);
    return 2;
}
