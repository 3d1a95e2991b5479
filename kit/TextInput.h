// Text input for the keyboard view: turning it on shows "the keyboard" and
// off hides it. A desktop keyboard takes no room on the screen, so the
// keyboard notifications are posted with a frame of zero height at the
// bottom of the screen and no animation; observers that move content out of
// the keyboard's way therefore move nothing. The real back end switches SDL's
// text input events on and off; the recording one counts the switches.
// Engine thread only.
#pragma once

#include <memory>

namespace kit {

class TextInput {
public:
    virtual ~TextInput() = default;

    // Posts "keyboard will show" and "did show" around switching on; nothing
    // when already on.
    void show();
    // Posts "keyboard will hide" and "did hide" around switching off; nothing
    // when already off.
    void hide();
    bool isActive() const { return _active; }

protected:
    virtual void start() = 0;
    virtual void stop() = 0;

private:
    bool _active = false;
};

class SDLTextInput : public TextInput {
public:
    // SDL starts with text input on; it stays off until the keyboard is shown.
    SDLTextInput();

protected:
    void start() override;
    void stop() override;
};

class RecordingTextInput : public TextInput {
public:
    int starts = 0;
    int stops = 0;

protected:
    void start() override { ++starts; }
    void stop() override { ++stops; }
};

// The installed text input; an SDLTextInput until something else is installed.
std::shared_ptr<TextInput> currentTextInput();
// nullptr puts the SDL one back.
void installTextInput(std::shared_ptr<TextInput> textInput);

}  // namespace kit
