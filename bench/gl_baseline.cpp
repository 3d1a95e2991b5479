// The floor under the game's start-up and frames: the least an SDL2 program
// with a GL ES 2 context on Mesa (llvmpipe, offscreen) can do. It makes the
// window and context, compiles one textured-quad program, uploads a 256 x 256
// texture, draws and presents one frame, and prints when that frame was
// presented ("gl-baseline: first frame after N ms", from its static start).
// With --frames N it then draws N frames of 60 quads and prints the main
// thread's and the process's CPU time per frame. Used by VantorelStartBench
// and PlayScreenBench; links SDL2 and GL ES 2 only.
#include <SDL2/SDL.h>
#include <GLES2/gl2.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

const auto s_started = std::chrono::steady_clock::now();

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double processCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

GLuint compile(GLenum type, const char* text) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return shader;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 0;
    if (argc == 3 && std::strcmp(argv[1], "--frames") == 0) frames = std::atoi(argv[2]);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "gl-baseline: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_Window* window = SDL_CreateWindow("gl-baseline", 0, 0, 400, 640, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "gl-baseline: %s\n", SDL_GetError());
        return 1;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER,
                                    "attribute vec4 a_position; attribute vec2 a_texCoord; varying vec2 v;\n"
                                    "void main() { gl_Position = a_position; v = a_texCoord; }\n"));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER,
                                    "precision mediump float; uniform sampler2D t; varying vec2 v;\n"
                                    "void main() { gl_FragColor = texture2D(t, v); }\n"));
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_texCoord");
    glLinkProgram(program);
    glUseProgram(program);
    std::vector<unsigned char> pixels(256 * 256 * 4, 200);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);

    // 60 quads of 40 x 40 pixels, about what the play screen draws.
    std::vector<float> vertices;
    auto draw = [&](int frame) {
        vertices.clear();
        for (int q = 0; q < 60; ++q) {
            const float x = -1.0f + 0.2f * float(q % 10) + 0.001f * float(frame % 10);
            const float y = -1.0f + 0.3f * float(q / 10);
            const float quad[] = {x, y, 0, 0, x + 0.2f, y, 1, 0, x, y + 0.125f, 0, 1,
                                  x + 0.2f, y, 1, 0, x + 0.2f, y + 0.125f, 1, 1, x, y + 0.125f, 0, 1};
            vertices.insert(vertices.end(), quad, quad + 24);
        }
        glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, vertices.data());
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, vertices.data() + 2);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size() / 4));
        // A pbuffer's swap does not flush; a window's does.
        glFlush();
        SDL_GL_SwapWindow(window);
    };
    draw(0);
    glFinish();
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - s_started;
    std::printf("gl-baseline: first frame after %.1f ms\n", elapsed.count());
    std::fflush(stdout);

    if (frames > 0) {
        const double thread0 = threadCpuMs();
        const double process0 = processCpuMs();
        for (int frame = 1; frame <= frames; ++frame) draw(frame);
        glFinish();
        std::printf("gl-baseline: %.3f ms main-thread CPU, %.3f ms process CPU per frame\n",
                    (threadCpuMs() - thread0) / frames, (processCpuMs() - process0) / frames);
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
