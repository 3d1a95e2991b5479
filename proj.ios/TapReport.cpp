#include "proj.ios/TapReport.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cmath>

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerCustom.h"
#include "core/Log.h"
#include "game/CoinsScene.h"
#include "game/GameCompletedScene.h"
#include "game/GameScene.h"
#include "game/KGame.h"
#include "game/Key.h"
#include "game/Overlay.h"
#include "game/PrivacyScene.h"
#include "game/StartScene.h"
#include "kit/AlertBox.h"
#include "kit/AtomicFile.h"
#include "kit/GLSurface.h"
#include "kit/SDLEventSource.h"
#include "kit/X11Window.h"
#include "nodes/LayerColor.h"
#include "nodes/TransitionScene.h"
#include "platform/GLView.h"
#include "platform/ios/MoEAGLView.h"
#include "renderer/Sprite.h"
#include "ui/WebView.h"
#include "ui/Widget.h"

using mosaic::Node;
using mosaic::Vec2;
using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

namespace {

struct WindowRect {
    int x, y, width, height;
};

// A point of the scene in window points (origin top left), as the mouse
// reports it: the GL view's pixels divided by the view's content scale.
Vec2 windowPoint(const Vec2& world, float contentScale) {
    mosaic::Director* director = mosaic::Director::getInstance();
    const Vec2 pixels = director->getGLView()->convertUIToFrame(director->convertToUI(world));
    return Vec2(pixels.x / contentScale, pixels.y / contentScale);
}

// The node's box on the window; empty when it is folded to nothing.
WindowRect windowRect(Node* node, float contentScale) {
    const mosaic::Size size = node->getContentSize();
    const Vec2 a = windowPoint(node->convertToWorldSpace(Vec2(0.0f, 0.0f)), contentScale);
    const Vec2 b = windowPoint(node->convertToWorldSpace(Vec2(size.width, size.height)), contentScale);
    const float left = std::min(a.x, b.x);
    const float top = std::min(a.y, b.y);
    return {int(std::lround(left)), int(std::lround(top)), int(std::lround(std::fabs(b.x - a.x))),
            int(std::lround(std::fabs(b.y - a.y)))};
}

bool shownOnScreen(const Node* node) {
    for (; node; node = node->getParentConst()) {
        if (!node->isVisible()) return false;
    }
    return true;
}

void writeRect(Writer& out, const WindowRect& r) {
    // The centre is where a click lands; the size tells a folded node.
    out.Key("x");
    out.Int(r.x + r.width / 2);
    out.Key("y");
    out.Int(r.y + r.height / 2);
    out.Key("w");
    out.Int(r.width);
    out.Key("h");
    out.Int(r.height);
}

// Every widget that takes touches and shows, by name, in drawing order. The
// letter keys are left to their own list.
void collectTaps(Node* node, float contentScale, Writer& out) {
    for (Node* child : node->getChildrenConst()) {
        if (!child->isVisible()) continue;
        auto* widget = dynamic_cast<mosaic::ui::Widget*>(child);
        if (widget && widget->isTouchEnabled() && widget->isEnabled() && !dynamic_cast<Key*>(child)) {
            const WindowRect r = windowRect(child, contentScale);
            if (r.width > 0 && r.height > 0) {
                out.StartObject();
                out.Key("name");
                out.String(child->getName().c_str());
                writeRect(out, r);
                out.EndObject();
            }
        }
        collectTaps(child, contentScale, out);
    }
}

// The web pages shown over the window (each a window of its own).
void collectPages(Node* node, float contentScale, Writer& out) {
    for (Node* child : node->getChildrenConst()) {
        if (!child->isVisible()) continue;
        if (dynamic_cast<mosaic::experimental::ui::WebView*>(child)) {
            out.StartObject();
            writeRect(out, windowRect(child, contentScale));
            out.EndObject();
        }
        collectPages(child, contentScale, out);
    }
}

std::string screenName(Node* running, KScene** scene) {
    *scene = nullptr;
    if (!running) return "none";
    if (dynamic_cast<mosaic::TransitionScene*>(running)) return "transition";
    if (auto* start = dynamic_cast<StartScene*>(running)) {
        *scene = start;
        return start->getWelcomePanel() ? "welcome" : "splash";
    }
    if (auto* play = dynamic_cast<GameScene*>(running)) {
        *scene = play;
        return "play";
    }
    if (auto* bank = dynamic_cast<CoinsScene*>(running)) {
        *scene = bank;
        return "coins";
    }
    if (auto* done = dynamic_cast<GameCompletedScene*>(running)) {
        *scene = done;
        return "completed";
    }
    // The terms scene is a plain scene holding the privacy scene.
    for (Node* child : running->getChildrenConst()) {
        if (auto* privacy = dynamic_cast<PrivacyScene*>(child)) {
            *scene = privacy;
            return privacy->getChildByName("terms_accept") ? "terms" : "consent";
        }
    }
    return "other";
}

bool dialogOpen(KScene* scene) {
    if (!scene) return false;
    for (Node* child : scene->getOverlayLayer()->getChildrenConst()) {
        if (dynamic_cast<Overlay*>(child)) return true;
    }
    return false;
}

// The banner's strip along the window's bottom, kept out of the design
// (nothing of the game may lie under it): none is 0 high, and so is one the
// view cannot keep out, as high as the window.
void writeStrip(const mosaic::GLView* view, float contentScale, Writer& out) {
    const mosaic::Size frame = view ? view->getFrameSize() : mosaic::Size::ZERO;
    const float inset = view ? view->getAppliedFrameBottomInset() : 0.0f;
    const float top = frame.height - inset;
    out.StartObject();
    writeRect(out, {0, int(std::lround(top / contentScale)), int(std::lround(frame.width / contentScale)),
                    int(std::lround(inset / contentScale))});
    out.EndObject();
}

void writePlay(GameScene* play, float contentScale, Writer& out) {
    out.Key("question");
    out.Int(play->getQuestionIndex());
    out.Key("tutorialStep");
    out.Int(play->isTutorialActive() ? play->getTutorialStep() : 0);
    out.Key("reward");
    out.Bool(play->isRewardActive());
    out.Key("keys");
    out.StartArray();
    for (Key* key : play->getKeys()) {
        if (!shownOnScreen(key)) continue;
        const WindowRect r = windowRect(key, contentScale);
        if (r.width <= 0 || r.height <= 0) continue;
        out.StartObject();
        out.Key("letter");
        out.String(key->getLetter().c_str());
        out.Key("home");
        out.Bool(!key->isMoved());
        writeRect(out, r);
        out.EndObject();
    }
    out.EndArray();
    out.Key("slots");
    out.StartArray();
    for (mosaic::Sprite* slot : play->getAnswerSlots()) {
        out.StartObject();
        out.Key("letter");
        out.String(slot->getName().c_str());
        writeRect(out, windowRect(slot, contentScale));
        out.EndObject();
    }
    out.EndArray();
}

}  // namespace

TapReport::TapReport(std::string path, mosaic::MoEAGLView* view) : _path(std::move(path)), _view(view) {}

void TapReport::start() {
    if (_listener) return;
    _listener = mosaic::Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        mosaic::Director::EVENT_AFTER_DRAW, [this](mosaic::EventCustom*) { afterDraw(); });
}

std::string TapReport::describe() const {
    mosaic::Director* director = mosaic::Director::getInstance();
    const float contentScale = _view && _view->contentScaleFactor() > 0.0f ? _view->contentScaleFactor() : 1.0f;
    KScene* scene = nullptr;
    Node* running = director->getRunningScene();
    const std::string screen = screenName(running, &scene);

    rapidjson::StringBuffer buffer;
    Writer out(buffer);
    out.StartObject();
    out.Key("screen");
    out.String(screen.c_str());
    out.Key("window");
    // So that a driver can find the window on the X server; 0 elsewhere.
    out.Uint64(_view && _view->context() ? kit::x11WindowId(_view->context()->window()) : 0);
    out.Key("enabled");
    out.Bool(scene && scene->isEnabled());
    out.Key("dialog");
    out.Bool(dialogOpen(scene));
    // A message box over the game (the desktop's window, not a scene's):
    // the game takes no touch while it is up.
    out.Key("alert");
    out.Bool(kit::currentAlertBox()->isShowing());
    out.Key("held");
    out.Int64(kit::SDLEventSource::shared().heldPresses());
    out.Key("coins");
    out.Int(KGame::s_KGame ? KGame::s_KGame->getCoins() : 0);
    out.Key("strip");
    writeStrip(director->getGLView(), contentScale, out);
    out.Key("taps");
    out.StartArray();
    // Mid-transition nothing is where it will stay.
    if (running && screen != "transition") collectTaps(running, contentScale, out);
    out.EndArray();
    out.Key("pages");
    out.StartArray();
    if (running && screen != "transition") collectPages(running, contentScale, out);
    out.EndArray();
    if (auto* play = dynamic_cast<GameScene*>(scene)) writePlay(play, contentScale, out);
    out.EndObject();
    return buffer.GetString();
}

void TapReport::afterDraw() {
    std::string now = describe();
    if (now != _candidate) {
        _candidate = std::move(now);
        _sameFrames = 0;
        return;
    }
    if (++_sameFrames < kSettleFrames || _candidate == _written) return;
    // A new settled screen: its serial number tells a reader it is new.
    const std::string text = "{\"serial\":" + std::to_string(_serial + 1) + "," + _candidate.substr(1) + "\n";
    // Tried once per screen, so a full disk does not log every frame.
    _written = _candidate;
    if (!kit::writeFileAtomically(_path, text.data(), text.size())) {
        mosaic::log("TapReport::afterDraw error: %s could not be written", _path.c_str());
        return;
    }
    ++_serial;
}
