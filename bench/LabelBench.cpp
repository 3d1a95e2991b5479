// A TrueType label laid out and drawn every frame by the engine and, side by
// side in the same run, by SDL2_ttf (TTF_RenderUTF8_Blended into a texture
// drawn with SDL's renderer on an SDL window of the same offscreen GL ES
// size) at the same font and size. Three scenes: a paragraph of 2,000 glyphs
// whose text never changes, a score counter whose text changes every frame,
// and the paragraph with the counter in it changing every frame. Per frame
// it measures the main thread's CPU time (the GPU's finishing, done with
// glFinish afterwards, is not counted) and, for the engine, how many layouts
// ran. One table with both and their ratio.
//
//   LabelBench [FRAMES [SCENE]]   (default 200 frames per scene; SCENE, a word
//                                  of a scene's name, runs only that one)
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "kit/GLSurface.h"
#include "nodes/Label.h"
#include "nodes/Scene.h"
#include "platform/FileUtils.h"
#include "renderer/GL.h"
#include "renderer/Renderer.h"
#include "tools/SpriteDemoScene.h"

namespace {

using mosaic::Director;
using mosaic::Label;

constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;
constexpr float DT = 1.0f / 60.0f;
constexpr float FONT_SIZE = 16.0f;
constexpr float WRAP_WIDTH = 760.0f;
const char* const FONT = "fonts/GameSansHeavy.ttf";

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Words of a song quiz, repeated up to 2,000 glyphs (spaces included).
std::string paragraph() {
    static const char* const words[] = {"which", "song", "is", "this", "guess", "the", "title", "from", "four",
                                        "pictures", "and", "spell", "it", "with", "letter", "keys", "coins",
                                        "hints", "level", "melody"};
    std::string text;
    for (int i = 0; text.size() < 2000; ++i) {
        if (!text.empty()) text += ' ';
        text += words[(i * 7) % 20];
    }
    text.resize(2000);
    return text;
}

enum class Case { EMPTY, STILL_PARAGRAPH, COUNTER, CHANGING_PARAGRAPH };

std::string textFor(Case c, int frame) {
    static const std::string base = paragraph();
    switch (c) {
        case Case::EMPTY: return "";
        case Case::STILL_PARAGRAPH: return base;
        case Case::COUNTER: return "Score: " + std::to_string(100000 + frame * 7);
        case Case::CHANGING_PARAGRAPH: {
            const std::string counter = "Score: " + std::to_string(100000 + frame * 7) + " ";
            return counter + base.substr(counter.size());
        }
    }
    return base;
}

// --- The engine ---

kit::GLSurface* engineSurface() {
    static std::unique_ptr<kit::GLSurface> surface = [] {
        kit::GLSurfaceOptions options;
        options.title = "LabelBench engine";
        options.width = WIDTH;
        options.height = HEIGHT;
        options.visible = false;
        options.forceOffscreen = true;
        return kit::GLSurface::create(kit::GLSurfaceAttributes{}, options);
    }();
    return surface.get();
}

Director* engineDirector() {
    static Director* director = [] {
        kit::GLSurface* surface = engineSurface();
        if (!surface || !surface->makeCurrent()) return static_cast<Director*>(nullptr);
        Director* made = Director::getInstance();
        made->setProjection(Director::Projection::TWO_D);
        made->setGLView(spritedemo::SurfaceView::create(WIDTH, HEIGHT));
        return made;
    }();
    return director;
}

// Counts its layouts.
class CountingLabel : public Label {
public:
    static CountingLabel* create(const std::string& text) {
        auto* label = new CountingLabel();
        if (!label->initWithTrueTypeFont(text, FONT, FONT_SIZE, mosaic::Size::ZERO)) {
            delete label;
            return nullptr;
        }
        label->autorelease();
        return label;
    }
    bool alignText() override {
        ++layouts;
        return Label::alignText();
    }
    int layouts = 0;
};

class EngineScene {
public:
    explicit EngineScene(Case c) : _case(c), _director(engineDirector()) {
        if (!_director) return;
        engineSurface()->makeCurrent();
        mosaic::Scene* scene = mosaic::Scene::create();
        _label = CountingLabel::create(textFor(c, 0));
        if (!_label) return;
        _label->setMaxLineWidth(WRAP_WIDTH);
        _label->setAnchorPoint(mosaic::Vec2(0.0f, 1.0f));
        _label->setPosition(mosaic::Vec2(20.0f, HEIGHT - 20.0f));
        scene->addChild(_label);
        if (_director->getRunningScene()) {
            _director->replaceScene(scene);
        } else {
            _director->startWithScene(scene);
        }
        frame();  // switches to the scene and renders the glyphs once
        frame();
        mosaic::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        _label->layouts = 0;
    }
    bool ready() const { return _label != nullptr; }
    void frame() {
        if (_case != Case::STILL_PARAGRAPH && _case != Case::EMPTY) _label->setString(textFor(_case, ++_frame));
        _director->runFrameWithDelta(DT);
    }
    void finish() { glFinish(); }
    int layouts() const { return _label->layouts; }
    int glyphs() const { return _label->getStringLength(); }

private:
    Case _case;
    Director* _director;
    CountingLabel* _label = nullptr;  // held by the scene
    int _frame = 0;
};

// --- The peer: SDL2_ttf and SDL's renderer ---

class TtfPeer {
public:
    explicit TtfPeer(Case c) : _case(c) {
        if (!engineDirector()) return;  // the video subsystem
        const std::string path = mosaic::FileUtils::getInstance()->resolveFullPath(FONT);
        if (TTF_WasInit() == 0 && TTF_Init() != 0) return;
        _font = TTF_OpenFont(path.c_str(), static_cast<int>(FONT_SIZE));
        if (!_font) return;
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
        _window = SDL_CreateWindow("LabelBench peer", 0, 0, WIDTH, HEIGHT, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!_window) return;
        _renderer = SDL_CreateRenderer(_window, -1, SDL_RENDERER_ACCELERATED);
        if (!_renderer) return;
        if (_case == Case::STILL_PARAGRAPH) render(textFor(_case, 0));
        _ready = true;
    }
    ~TtfPeer() {
        if (_texture) SDL_DestroyTexture(_texture);
        if (_renderer) SDL_DestroyRenderer(_renderer);
        if (_window) SDL_DestroyWindow(_window);
        if (_font) TTF_CloseFont(_font);
    }
    bool ready() const { return _ready; }

    void frame() {
        if (_case != Case::STILL_PARAGRAPH && _case != Case::EMPTY) render(textFor(_case, ++_frame));
        SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
        SDL_RenderClear(_renderer);
        if (_texture) {
            const SDL_Rect dst{20, 20, _width, _height};
            SDL_RenderCopy(_renderer, _texture, nullptr, &dst);
        }
        SDL_RenderFlush(_renderer);
    }
    void finish() {
        glFinish();
        SDL_RenderPresent(_renderer);
        engineSurface()->makeCurrent();
    }

private:
    // The text into a new texture, as a label that changes must be.
    void render(const std::string& text) {
        if (_texture) SDL_DestroyTexture(_texture);
        _texture = nullptr;
        const SDL_Color white{255, 255, 255, 255};
        SDL_Surface* surface = _case == Case::COUNTER
                                   ? TTF_RenderUTF8_Blended(_font, text.c_str(), white)
                                   : TTF_RenderUTF8_Blended_Wrapped(_font, text.c_str(), white,
                                                                    static_cast<Uint32>(WRAP_WIDTH));
        if (!surface) return;
        _texture = SDL_CreateTextureFromSurface(_renderer, surface);
        _width = surface->w;
        _height = surface->h;
        SDL_FreeSurface(surface);
    }

    Case _case;
    TTF_Font* _font = nullptr;
    SDL_Window* _window = nullptr;
    SDL_Renderer* _renderer = nullptr;
    SDL_Texture* _texture = nullptr;
    int _width = 0, _height = 0;
    int _frame = 0;
    bool _ready = false;
};

// CPU ms per frame on the main thread, over frames frames after two warm ones.
template <class Scene>
double msPerFrame(Scene& scene, int frames) {
    for (int i = 0; i < 2; ++i) {
        scene.frame();
        scene.finish();
    }
    double total = 0.0;
    for (int i = 0; i < frames; ++i) {
        const double start = threadSeconds();
        scene.frame();
        total += threadSeconds() - start;
        scene.finish();
    }
    return total * 1000.0 / frames;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const std::string only = argc > 2 ? argv[2] : "";
    struct Row {
        Case c;
        const char* what;
    };
    const Row rows[] = {
        {Case::EMPTY, "no text (the frame alone)"},
        {Case::STILL_PARAGRAPH, "paragraph, unchanged"},
        {Case::COUNTER, "score counter, changing"},
        {Case::CHANGING_PARAGRAPH, "paragraph, changing"},
    };
    std::printf("CPU ms per frame on the main thread (layout, visit, batching, submission; the GPU's finishing\n"
                "not counted), %d frames each, %s at size %.0f, wrapped at %.0f points.\n",
                frames, FONT, FONT_SIZE, WRAP_WIDTH);
    std::printf("%-26s %7s | %10s %9s | %10s | %11s\n", "scene", "glyphs", "engine", "layouts", "SDL2_ttf",
                "ttf/engine");
    // The process's first frames pay for shaders, the glyph pages and the
    // driver's start-up: a scene of each kind runs once unreported.
    {
        EngineScene warm(Case::CHANGING_PARAGRAPH);
        if (warm.ready()) msPerFrame(warm, 20);
        TtfPeer warmPeer(Case::CHANGING_PARAGRAPH);
        if (warmPeer.ready()) msPerFrame(warmPeer, 5);
    }
    int status = 0;
    for (const Row& row : rows) {
        if (std::string(row.what).find(only) == std::string::npos) continue;
        double engine = 0.0, peer = 0.0;
        int layouts = 0, glyphs = 0;
        {
            EngineScene scene(row.c);
            if (!scene.ready()) {
                std::fprintf(stderr, "no GL ES 2 context or no font %s\n", FONT);
                return 1;
            }
            engine = msPerFrame(scene, frames);
            layouts = scene.layouts();
            glyphs = scene.glyphs();
        }
        {
            TtfPeer ttf(row.c);
            if (!ttf.ready()) {
                std::fprintf(stderr, "SDL2_ttf peer could not start: %s\n", SDL_GetError());
                status = 1;
            } else {
                peer = msPerFrame(ttf, frames);
            }
        }
        std::printf("%-26s %7d | %10.3f %9.2f | %10.3f | %11.2f\n", row.what, glyphs, engine,
                    double(layouts) / (frames + 2), peer, engine > 0.0 ? peer / engine : 0.0);
    }

    Director* director = engineDirector();
    if (director) {
        director->shutdownNow();
        mosaic::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        director->release();
    }
    if (TTF_WasInit()) TTF_Quit();
    return status;
}
