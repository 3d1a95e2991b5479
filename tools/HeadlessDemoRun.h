// The headless run shared by the demonstration programs: an invisible
// offscreen GL ES 2 surface, the director drawing an empty scene into it
// through a view over the whole surface, and frames saved as PNGs and
// checked at chosen pixels, printing each. Engine thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "kit/GLSurface.h"
#include "kit/PngWriter.h"
#include "nodes/Scene.h"
#include "renderer/Renderer.h"
#include "tools/OffscreenSurface.h"
#include "tools/SpriteDemoScene.h"

namespace demorun {

// The folder of an output path with its closing slash ("./" for a bare
// name): where a demonstration writes the images it shows.
inline std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

class HeadlessDemoRun {
public:
    // Opens the surface and starts the director on an empty scene of
    // size x size points, cleared to clear; false (after saying so) when
    // there is no GL ES 2.
    bool start(const char* title, int size, const mosaic::Color4F& clear = mosaic::Color4F::BLACK) {
        size_ = size;
        surface_ = tools::makeOffscreenSurface(title, size, size);
        if (!surface_) {
            std::fprintf(stderr, "no GL ES 2 context\n");
            return false;
        }
        director_ = mosaic::Director::getInstance();
        director_->setProjection(mosaic::Director::Projection::TWO_D);
        view_ = spritedemo::SurfaceView::create(size, size);
        director_->setGLView(view_);
        director_->getRenderer()->setClearColor(clear);
        scene_ = mosaic::Scene::create();
        director_->startWithScene(scene_);
        return true;
    }

    mosaic::Scene* scene() const { return scene_; }
    mosaic::GLView* view() const { return view_; }

    void drawFrame() { director_->runFrameWithDelta(1.0f / 60.0f); }

    // Reads the last frame back and saves it to path; empty (after saying
    // so) when it could not be read or saved.
    std::vector<std::uint8_t> saveFrame(const std::string& path) {
        std::vector<std::uint8_t> frame = surface_->readFrame();
        if (frame.empty() || !kit::writePng(path, frame.data(), size_, size_)) {
            std::fprintf(stderr, "could not save %s\n", path.c_str());
            return {};
        }
        return frame;
    }

    // Checks the probes in a frame read back (rows top to bottom), naming
    // each in a column nameWidth wide; the number of wrong pixels.
    int check(const std::vector<std::uint8_t>& frame, const std::vector<spritedemo::Probe>& probes,
              int nameWidth) const {
        int wrong = 0;
        for (const spritedemo::Probe& p : probes) {
            // Rows of the saved frame run top to bottom.
            const std::uint8_t* px = &frame[(std::size_t(size_ - 1 - p.y) * size_ + p.x) * 4];
            const bool ok = std::abs(px[0] - p.colour.r) <= p.tolerance &&
                            std::abs(px[1] - p.colour.g) <= p.tolerance &&
                            std::abs(px[2] - p.colour.b) <= p.tolerance && std::abs(px[3] - p.colour.a) <= p.tolerance;
            wrong += !ok;
            std::printf("  %-*s (%3d, %3d) %3d %3d %3d %3d %s\n", nameWidth, p.what, p.x, p.y, px[0], px[1], px[2],
                        px[3], ok ? "ok" : "WRONG");
        }
        return wrong;
    }

    // Saves the last frame to path, says so and checks the probes; the
    // number of wrong pixels, or -1 when the frame could not be read or saved.
    int saveAndCheck(const std::string& path, const std::vector<spritedemo::Probe>& probes, int nameWidth) {
        const std::vector<std::uint8_t> frame = saveFrame(path);
        if (frame.empty()) return -1;
        std::printf("saved %s\n", path.c_str());
        return check(frame, probes, nameWidth);
    }

    // Stops the director and lets go of what the run made; the surface goes
    // with this object.
    void finish() {
        director_->shutdownNow();
        mosaic::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        director_->release();
    }

private:
    int size_ = 0;
    std::unique_ptr<kit::GLSurface> surface_;
    mosaic::Director* director_ = nullptr;
    mosaic::GLView* view_ = nullptr;
    mosaic::Scene* scene_ = nullptr;
};

}  // namespace demorun
