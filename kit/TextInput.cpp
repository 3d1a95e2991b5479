// Text input and its keyboard notifications.
#include "kit/TextInput.h"

#include <SDL2/SDL.h>

#include "kit/NotificationCenter.h"
#include "kit/Screen.h"

namespace kit {

namespace {

// Empty until currentTextInput is first called, and again after nullptr is installed.
std::shared_ptr<TextInput> s_textInput;

// A frame as wide as the screen whose top lies on the bottom edge: on a 1280 by 720 screen {0,
// 720, 1280, 0}. Begin and end are equal, so nothing moves.
KeyboardFrames bottomEdgeFrames() {
    int width = 0;
    int height = 0;
    currentScreen()->bounds(&width, &height);
    KeyboardFrames frames;
    frames.begin = Frame{0.0f, float(height), float(width), 0.0f};
    frames.end = frames.begin;
    return frames;
}

}  // namespace

void TextInput::show() {
    if (_active) {
        return;
    }
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Taken once, so both notifications carry the same frames even if the screen changes in
    // between.
    const KeyboardFrames frames = bottomEdgeFrames();
    center.post(Notification{kKeyboardWillShow, frames});
    start();
    // Set between the two posts, after start(); a second show() then returns early and start() and
    // stop() stay paired.
    _active = true;
    center.post(Notification{kKeyboardDidShow, frames});
}

void TextInput::hide() {
    if (!_active) {
        return;
    }
    NotificationCenter& center = NotificationCenter::defaultCenter();
    const KeyboardFrames frames = bottomEdgeFrames();
    center.post(Notification{kKeyboardWillHide, frames});
    stop();
    _active = false;
    center.post(Notification{kKeyboardDidHide, frames});
}

SDLTextInput::SDLTextInput() {
    // Without the video subsystem there is no text input to turn off. The object is made on first
    // use, so this check sees SDL's state at that moment.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_StopTextInput();
    }
}

void SDLTextInput::start() { SDL_StartTextInput(); }

void SDLTextInput::stop() { SDL_StopTextInput(); }

std::shared_ptr<TextInput> currentTextInput() {
    if (!s_textInput) {
        s_textInput = std::make_shared<SDLTextInput>();
    }
    return s_textInput;
}

void installTextInput(std::shared_ptr<TextInput> textInput) { s_textInput = std::move(textInput); }

}  // namespace kit
