// Runs the native-view demonstration without a screen: the generated test
// video (moving pattern and a tone) plays in a video player widget through
// the FFmpeg back end on a clock stepped by hand, one picture per frame; the
// frames at 0.5, 1.5 and 2.5 s are saved and the colour of the picture's
// upper half is checked (red, green, blue). Then an edit box's one-line
// field is opened, typed into and saved, and its text read back. Says what
// is wrong.
//
//   mosaic-native-views-demo [OUTPUT-FOLDER]     (default: the current folder)
#include <cstdio>
#include <memory>
#include <string>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "kit/Clock.h"
#include "kit/GLSurface.h"
#include "kit/PngWriter.h"
#include "kit/ffmpeg/FFmpegVideoPlayback.h"
#include "nodes/Scene.h"
#include "renderer/Renderer.h"
#include "tools/SpriteDemoScene.h"
#include "tools/TestVideo.h"
#include "ui/EditBox.h"
#include "ui/EditBoxImplIOS.h"
#include "ui/MoUITextInput.h"
#include "ui/UIEditBoxImplIOS_objc.h"
#include "ui/UIVideoViewWrapperIos.h"
#include "ui/VideoPlayer.h"

using namespace mosaic;

namespace {

constexpr int kSize = 256;

bool near(const std::uint8_t* p, int r, int g, int b) {
    return std::abs(p[0] - r) <= 16 && std::abs(p[1] - g) <= 16 && std::abs(p[2] - b) <= 16;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder = argc > 1 ? argv[1] : ".";
    if (folder.back() != '/') folder += '/';

    kit::GLSurfaceOptions options;
    options.title = "mosaic-native-views-demo";
    options.width = kSize;
    options.height = kSize;
    options.visible = false;
    options.forceOffscreen = true;
    std::unique_ptr<kit::GLSurface> surface = kit::GLSurface::create(kit::GLSurfaceAttributes{}, options);
    if (!surface || !surface->makeCurrent()) {
        std::fprintf(stderr, "no GL ES 2 context\n");
        return 1;
    }
    const std::string video = folder + "native-views-pattern.mkv";
    if (!testvideo::writeTestVideo(video)) {
        std::fprintf(stderr, "could not write the test video %s\n", video.c_str());
        return 1;
    }
    auto clock = std::make_shared<kit::ManualClock>(0.0);
    kit::installVideoBackend(std::make_shared<kit::FFmpegVideoBackend>(clock));

    Director* director = Director::getInstance();
    director->setProjection(Director::Projection::TWO_D);
    director->setGLView(spritedemo::SurfaceView::create(kSize, kSize));
    director->getRenderer()->setClearColor(Color4F::BLACK);
    Scene* scene = Scene::create();
    director->startWithScene(scene);

    auto* player = experimental::ui::VideoPlayer::create();
    player->setAnchorPoint(Vec2::ZERO);
    player->setPosition(Vec2(28.0f, 80.0f));
    player->setContentSize(Size(200.0f, 150.0f));
    player->setKeepAspectRatioEnabled(true);
    player->addEventListener([](Ref*, experimental::ui::VideoPlayer::EventType type) {
        static const char* names[] = {"playing", "paused", "stopped", "completed", "failed"};
        std::printf("video event: %s\n", names[static_cast<int>(type)]);
    });
    scene->addChild(player);
    player->setFileName(video);
    player->play();

    int failures = 0;
    // The worker decodes while frames are drawn; the clock moves only once
    // the picture due is there, so each saved frame is the same every run.
    const struct {
        double at;
        int r, g, b;
        const char* name;
    } shots[] = {{0.5, 255, 0, 0, "video-0.5s.png"}, {1.5, 0, 255, 0, "video-1.5s.png"}, {2.5, 0, 0, 255, "video-2.5s.png"}};
    double now = 0.0;
    for (const auto& shot : shots) {
        while (now < shot.at - 1e-9) {
            const double step = std::min(0.04, shot.at - now);
            for (int spins = 0; spins < 100000; ++spins) {
                director->runFrameWithDelta(1.0f / 60.0f);
                kit::VideoPlayback* playback = player->getWrapper()->player();
                const kit::VideoImage* image = playback ? playback->image() : nullptr;
                if (image && image->time > now - 0.05) break;
            }
            clock->advance(step);
            now += step;
        }
        for (int i = 0; i < 3; ++i) director->runFrameWithDelta(1.0f / 60.0f);
        const std::vector<std::uint8_t> frame = surface->readFrame();
        const std::string path = folder + shot.name;
        kit::writePng(path, frame.data(), kSize, kSize);
        // readFrame gives rows top first: the picture's upper half is at y = 256 - 200.
        const std::uint8_t* p = &frame[(static_cast<size_t>(kSize - 200) * kSize + 128) * 4];
        const bool right = near(p, shot.r, shot.g, shot.b);
        failures += right ? 0 : 1;
        std::printf("%s: picture at %.1f s is rgb(%d, %d, %d): %s\n", path.c_str(), shot.at, p[0], p[1], p[2],
                    right ? "as expected" : "WRONG");
    }
    player->stop();
    player->removeFromParent();

    auto* box = ui::EditBox::create(Size(200.0f, 40.0f));
    box->setAnchorPoint(Vec2::ZERO);
    box->setPosition(Vec2(28.0f, 100.0f));
    box->setInputMode(ui::EditBox::InputMode::SINGLE_LINE);
    box->setFontColor(Color4B::WHITE);
    box->setPlaceHolder("Your name");
    scene->addChild(box);
    director->runFrameWithDelta(1.0f / 60.0f);
    box->openKeyboard();
    ui::MoUITextInput* field = box->getImpl()->getSystemControl()->textInput();
    field->insertText("Mosaic");
    director->runFrameWithDelta(1.0f / 60.0f);
    const std::vector<std::uint8_t> frame = surface->readFrame();
    const std::string path = folder + "edit-box.png";
    kit::writePng(path, frame.data(), kSize, kSize);
    int lit = 0;
    for (int y = kSize - 140; y < kSize - 100; ++y) {
        for (int x = 28; x < 228; ++x) lit += frame[(static_cast<size_t>(y) * kSize + x) * 4] > 128 ? 1 : 0;
    }
    const bool typed = box->getText() == "Mosaic" && lit > 50;
    failures += typed ? 0 : 1;
    std::printf("%s: edit box text \"%s\", %d lit pixels in the field: %s\n", path.c_str(), box->getText().c_str(),
                lit, typed ? "as expected" : "WRONG");
    box->closeKeyboard();

    director->shutdownNow();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    kit::installVideoBackend(nullptr);
    return failures == 0 ? 0 : 1;
}
