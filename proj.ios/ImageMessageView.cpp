// The image message's card over the game.
#include "proj.ios/ImageMessageView.h"

#include <algorithm>

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventKeyboard.h"
#include "core/EventListenerKeyboard.h"
#include "core/EventListenerTouchOneByOne.h"
#include "core/Log.h"
#include "core/Touch.h"
#include "nodes/Label.h"
#include "nodes/LayerColor.h"
#include "proj.ios/DirectorOverlay.h"
#include "renderer/Image.h"
#include "renderer/Sprite.h"
#include "renderer/Texture2D.h"

using namespace mosaic;

namespace {

// init gives the view this name and current() looks it up by it, which is how a second message is
// noticed.
constexpr const char* kName = "imageMessage";
// Above the ad overlay (order 1) in the director's overlay node, and its
// touches before the ad's blocker (-1000).
constexpr int kOverlayOrder = 2;
constexpr int kTouchPriority = -1100;

// The card in design points: a column of content under the close button's
// row, with a margin all round.
constexpr float kCardWidth = 640.0f;
// Leaves (640 - 560) / 2 = 40 points at each side of the column, the same as kMargin.
constexpr float kContentWidth = 560.0f;
constexpr float kPictureHeight = 480.0f;
// Holds the close button with its inset above and below: 12 + 72 + 12 = 96.
constexpr float kTopRow = 96.0f;
constexpr float kMargin = 40.0f;
constexpr float kGap = 24.0f;
constexpr float kButtonHeight = 84.0f;
constexpr float kCloseSize = 72.0f;
constexpr float kCloseInset = 12.0f;
constexpr float kFontSize = 34.0f;
constexpr const char* kFont = "sans-serif";

const Color4B kShade(0, 0, 0, 170);
const Color4B kCardColour(250, 250, 250, 255);
const Color4B kTextColour(40, 40, 40, 255);
const Color4B kButtonColour(37, 143, 217, 255);
const Color4B kCloseColour(225, 225, 225, 255);

// The result may be null: init then leaves the text out, and button returns a layer without a
// caption.
Label* caption(const std::string& text, const Color4B& colour, float size, float width) {
    Label* label = Label::createWithSystemFont(text, kFont, size, Size(width, 0.0f), TextHAlignment::CENTER);
    if (label) label->setTextColor(colour);
    return label;
}

// A flat button of the size with its caption in the middle.
LayerColor* button(const std::string& text, const Color4B& colour, const Color4B& textColour, float width,
                   float height, float textSize) {
    // The layer is returned even when no caption could be made; controlAt tests the layer's own
    // size, so the button still takes taps.
    LayerColor* layer = LayerColor::createFilledSized(colour, width, height);
    if (Label* label = caption(text, textColour, textSize, width)) {
        label->setPosition(Vec2(width / 2.0f, height / 2.0f));
        layer->addChild(label);
    }
    return layer;
}

}  // namespace

bool ImageMessageView::show(const ImageMessage& message, ActionCallback onAction) {
    if (current()) {
        log("ImageMessageView::show error: another image message is up; this one is not shown");
        return false;
    }
    auto* view = new ImageMessageView();
    // init fails before anything is attached or listening, so the view can be deleted outright.
    // After success it belongs to the autorelease pool, and then to the overlay as its parent.
    if (!view->init(message, std::move(onAction))) {
        delete view;
        return false;
    }
    view->autorelease();
    directorOverlay()->addChildWithZOrder(view, kOverlayOrder);
    view->listen();
    return true;
}

// Asks the director itself, not directorOverlay(), so that a mere question does not create the
// overlay. The cast turns another kind of node with the same name into null.
ImageMessageView* ImageMessageView::current() {
    Node* overlay = Director::getInstance()->getOverlayNode();
    return overlay ? dynamic_cast<ImageMessageView*>(overlay->getChildByName(kName)) : nullptr;
}

bool ImageMessageView::init(const ImageMessage& message, ActionCallback onAction) {
    if (!Node::init()) return false;
    setName(kName);
    _onAction = std::move(onAction);
    // Runs index for index with _buttons, which the loop below fills in the same order; activate
    // relies on that to find the action of a tapped button.
    _actions = message.buttons;

    // The column, top down: picture, text, buttons.
    std::vector<Node*> column;
    if (message.picture) {
        auto* texture = new Texture2D();
        if (!texture->initWithImage(message.picture.get())) {
            texture->release();
            log("ImageMessageView::show error: the picture %s cannot be a texture; the message is not shown",
                message.picturePath.c_str());
            return false;
        }
        texture->autorelease();
        Sprite* picture = Sprite::createWithTexture(texture);
        const Size size = picture->getContentSize();
        // The smaller ratio keeps the whole picture inside 560 x 480 with its proportions. A 1120
        // x 480 picture gets min(0.5, 1) = 0.5 and is shown 560 x 240; a 280 x 120 one is enlarged
        // by min(2, 4) = 2 to the same size.
        picture->setScale(std::min(kContentWidth / size.width, kPictureHeight / size.height));
        _picture = picture;
        column.push_back(picture);
    }
    if (!message.text.empty()) {
        _text = caption(message.text, kTextColour, kFontSize, kContentWidth);
        if (_text) column.push_back(_text);
    }
    for (const ImageMessage::Button& action : message.buttons) {
        _buttons.push_back(button(action.name, kButtonColour, Color4B::WHITE, kContentWidth, kButtonHeight, kFontSize));
        column.push_back(_buttons.back());
    }

    float height = kTopRow + kMargin;
    for (Node* node : column) height += node->getBoundingBox().size.height + kGap;
    // The loop adds a gap after every node, so the one after the last is taken off again. A lone
    // button gives 96 + 40 + 84 + 24 - 24 = 220.
    height -= column.empty() ? 0.0f : kGap;

    Director* director = Director::getInstance();
    const Size visible = director->getVisibleSize();
    const Vec2 origin = director->getVisibleOrigin();
    LayerColor* shade = LayerColor::createFilledSized(kShade, visible.width, visible.height);
    shade->setPosition(origin);
    addChild(shade);

    // The card turns about its centre, the visible area's; a card taller
    // than the window is made smaller to fit.
    Node* centre = Node::create();
    centre->setPosition(origin + Vec2(visible.width / 2.0f, visible.height / 2.0f));
    const float room = visible.height - 2.0f * kMargin;
    // Only ever shrinks. With 640 points visible, room is 560 and a card 700 high is scaled by
    // 0.8. The test for positive room keeps a very low window from giving a zero or negative
    // scale.
    if (room > 0.0f && room < height) centre->setScale(room / height);
    addChild(centre);
    LayerColor* card = LayerColor::createFilledSized(kCardColour, kCardWidth, height);
    // The card is placed by its corner, so half its size back puts its middle on the centre node's
    // origin, the point that scaling leaves in place.
    card->setPosition(Vec2(-kCardWidth / 2.0f, -height / 2.0f));
    centre->addChild(card);
    _card = card;

    // y grows upwards: top starts just under the close button's row and moves down past each node
    // and its gap.
    float top = height - kTopRow;
    for (Node* node : column) {
        // Every node of the column is centred across the card; a layer is
        // placed by its corner, a sprite or label by its middle.
        const Size size = node->getBoundingBox().size;
        // For a lone button on a card 220 high, top is 124 and middle 82, so its corner lands at
        // (40, 40), which leaves exactly kMargin below it.
        const float middle = top - size.height / 2.0f;
        node->setPosition(node->isOriginPositioning()
                              ? Vec2((kCardWidth - size.width) / 2.0f, middle - size.height / 2.0f)
                              : Vec2(kCardWidth / 2.0f, middle));
        card->addChild(node);
        top -= size.height + kGap;
    }
    _close = button("\xC3\x97", kCloseColour, kTextColour, kCloseSize, kCloseSize, 56.0f);
    // On a card 220 high the button spans 556 to 628 across and 136 to 208 up, clear of the
    // column, which starts at 124.
    _close->setPosition(Vec2(kCardWidth - kCloseInset - kCloseSize, height - kCloseInset - kCloseSize));
    card->addChild(_close);
    return true;
}

void ImageMessageView::listen() {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // The message covers the game: no touch reaches the scene under it.
    auto* touches = EventListenerTouchOneByOne::create();
    touches->setSwallowTouches(true);
    // Claims every touch, also one on the shade or the bare card, where _pressed becomes null and
    // lifting the finger does nothing.
    touches->onTouchBegan = [this](Touch* touch, Event*) {
        _pressed = controlAt(touch->getLocation());
        return true;
    };
    touches->onTouchEnded = [this](Touch* touch, Event*) {
        Node* pressed = _pressed;
        // Cleared before activate, which closes the card and may free this view; no member may be
        // touched after that.
        _pressed = nullptr;
        if (pressed && controlAt(touch->getLocation()) == pressed) activate(pressed);
    };
    touches->onTouchCancelled = [this](Touch*, Event*) { _pressed = nullptr; };
    dispatcher->addEventListenerWithFixedPriority(touches, kTouchPriority);
    _listeners.push_back(touches);

    // The back key closes the message and goes no further.
    auto* keys = EventListenerKeyboard::create();
    // The press is only held back; closing waits for the release. If the press closed the card,
    // the listeners would be gone by the release, which would then reach the game.
    keys->onKeyPressed = [](EventKeyboard::KeyCode code, Event* event) {
        if (code == EventKeyboard::KeyCode::KEY_BACK) event->stopPropagation();
    };
    keys->onKeyReleased = [this](EventKeyboard::KeyCode code, Event* event) {
        if (code != EventKeyboard::KeyCode::KEY_BACK) return;
        event->stopPropagation();
        close();
    };
    dispatcher->addEventListenerWithFixedPriority(keys, kTouchPriority);
    _listeners.push_back(keys);
}

Node* ImageMessageView::controlAt(const Vec2& location) const {
    std::vector<Node*> controls = _buttons;
    controls.push_back(_close);
    for (Node* control : controls) {
        const Size size = control->getContentSize();
        // The point is converted into the control's own space, so the scale of a shrunken card is
        // already accounted for and the plain content size is the right one to test against.
        if (Rect(0.0f, 0.0f, size.width, size.height).containsPoint(control->convertToNodeSpace(location))) {
            return control;
        }
    }
    return nullptr;
}

void ImageMessageView::activate(Node* control) {
    auto found = std::find(_buttons.begin(), _buttons.end(), control);
    // A control that is not in _buttons can only be the close button, since controlAt returns
    // nothing else.
    if (found == _buttons.end()) {
        close();
        return;
    }
    // Closing may free this view: what the action needs is taken first.
    const ImageMessage::Button action = _actions[size_t(found - _buttons.begin())];
    const ActionCallback onAction = _onAction;
    // The card goes before the action runs, so an action that shows another message finds
    // current() null and is not turned away.
    close();
    if (onAction) onAction(action);
}

void ImageMessageView::close() {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // These listeners have a fixed priority and are not bound to the node, so removing the node
    // would not end them, and their callbacks hold this view's pointer. They go first, because the
    // view may be freed by the removal below.
    for (EventListener* listener : _listeners) dispatcher->removeEventListener(listener);
    _listeners.clear();
    removeFromParentAndCleanup(true);
}
