// An image message shown over the game, as the analytics service shows it:
// a white card in the middle of a dimmed screen with the message's picture,
// its text, its buttons one under the other and a close button in its top
// right corner. The game under it takes no touch and no back key while it is
// up. A button closes the card, then its action runs; the close button and
// the back key close it and run nothing. One message at a time: it lives in
// the director's overlay node, above every scene. Main thread only.
#pragma once

#include <functional>
#include <vector>

#include "core/Node.h"
#include "proj.ios/ImageMessage.h"

namespace mosaic {
class EventListener;
}

class ImageMessageView : public mosaic::Node {
public:
    using ActionCallback = ImageMessage::ActionCallback;

    // Shows the message, whose resources are fetched; `onAction` gets the
    // button the player taps. False (and a log line) when a message is
    // already up or the picture cannot become a texture.
    static bool show(const ImageMessage& message, ActionCallback onAction);
    // The message on the screen, or null.
    static ImageMessageView* current();

    mosaic::Node* getCard() const { return _card; }
    mosaic::Node* getPicture() const { return _picture; }
    mosaic::Node* getText() const { return _text; }
    mosaic::Node* getCloseButton() const { return _close; }
    // In the message's order (its own action last).
    const std::vector<mosaic::Node*>& getButtons() const { return _buttons; }

    // Closes the card: nothing runs.
    void close();

private:
    ImageMessageView() = default;
    bool init(const ImageMessage& message, ActionCallback onAction);
    void listen();
    // The control (a button or the close button) under a point of the
    // screen, or null.
    mosaic::Node* controlAt(const mosaic::Vec2& location) const;
    void activate(mosaic::Node* control);

    std::vector<ImageMessage::Button> _actions;  // one for each of _buttons
    ActionCallback _onAction;
    mosaic::Node* _card = nullptr;
    mosaic::Node* _picture = nullptr;
    mosaic::Node* _text = nullptr;
    mosaic::Node* _close = nullptr;
    std::vector<mosaic::Node*> _buttons;
    // The control the finger went down on: a tap is down and up on it.
    mosaic::Node* _pressed = nullptr;
    std::vector<mosaic::EventListener*> _listeners;
};
