// What the game cannot be played without, checked once at launch before
// anything is stored: the level data and the sprite sheets of the play
// screen and its navigation bar. A bundle that lacks one of them ends the
// program with a message instead of a splash screen that waits for ever or
// a completion scene for a game never played. A piece that could not be
// loaded because memory ran out is told apart from a damaged one. Main
// thread only.
#pragma once

#include <string>

// The sheets' images from the bundle's root: the program decodes them while
// the GL context is being made, before the check asks for them.
inline constexpr const char* kBundleCheckImages[] = {"sprite_frames/game.png", "sprite_frames/nav.png"};

// What the check found wanting.
struct BundleProblem {
    std::string what;       // in a few words; empty when all is there and sound
    bool noMemory = false;  // memory ran out meanwhile: the files may be sound
};

// Loads the level data and the "game" and "nav" sheets. `shortagesBefore` is
// kit::memoryShortages() from before anything of them was loaded (the
// sheets' images are decoded early in the launch): a piece that fails after
// memory ran out since then is told as a lack of memory, not as damage.
BundleProblem checkBundle(unsigned long shortagesBefore);
