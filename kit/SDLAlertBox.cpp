// SDL back end of the alert box.
#include "kit/SDLAlertBox.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "kit/ProcessGuards.h"
#include "kit/RunLoop.h"
#include "kit/SDLEventSource.h"

namespace kit {

bool SDLAlertBox::hasDisplay() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

bool SDLAlertBox::hasVisibleWindow() {
    if (!hasDisplay()) {
        return false;
    }
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if (!window) {
        return false;
    }
    const Uint32 flags = SDL_GetWindowFlags(window);
    return (flags & SDL_WINDOW_SHOWN) != 0 && (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}

std::string SDLAlertBox::wrapText(const std::string& message, size_t columns) {
    std::string out;
    size_t start = 0;
    while (start <= message.size()) {
        size_t end = message.find('\n', start);
        if (end == std::string::npos) end = message.size();
        // One line of the message, broken at its spaces.
        size_t lineLength = 0;
        size_t at = start;
        while (at < end) {
            const size_t space = message.find(' ', at);
            const size_t wordEnd = space == std::string::npos || space > end ? end : space;
            const size_t wordLength = wordEnd - at;
            if (lineLength > 0 && lineLength + 1 + wordLength > columns) {
                out += '\n';
                lineLength = 0;
            } else if (lineLength > 0) {
                out += ' ';
                ++lineLength;
            }
            out.append(message, at, wordLength);
            lineLength += wordLength;
            at = wordEnd + 1;
        }
        if (end == message.size()) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

bool SDLAlertBox::show(const char* title, const char* message) {
    if (!hasVisibleWindow()) {
        return false;
    }
    // Titled as the game window is, as the game's other boxes are.
    post(true, std::string(), wrapText(dialogText(title, message), kColumns));
    return true;
}

bool SDLAlertBox::showWithoutWindow(const char* title, const char* message) {
    if (hasVisibleWindow() || !hasDisplay()) {
        return false;
    }
    post(false, title ? title : "", wrapText(message ? message : "", kColumns));
    return true;
}

void SDLAlertBox::post(bool parented, std::string title, std::string text) {
    RunLoop::main().post([parented, title = std::move(title), text = std::move(text)] {
        SDL_Window* parent = parented && hasVisibleWindow() ? SDL_GL_GetCurrentWindow() : nullptr;
        const char* windowTitle = parent ? SDL_GetWindowTitle(parent) : title.c_str();
        int result = 0;
        // The box draws in a process of its own that SDL waits for: a
        // request to end the game ends it, and the game then ends as it
        // would without a box.
        const bool held = waitEndingWithTheGame([&] {
            result = SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, windowTitle, text.c_str(), parent);
        });
        if (held && result != 0) {
            // The box could not be drawn (an X server without its fonts):
            // what it should have said is not lost.
            std::fprintf(stderr, "kit::SDLAlertBox::show: %s; the alert was: %s\n", SDL_GetError(), text.c_str());
        }
        // The box held the loop; what the player did to the game window
        // meanwhile waits in the queue and must not land once it is gone.
        SDLEventSource::shared().dropInputHeldByBox();
    });
}

}  // namespace kit
