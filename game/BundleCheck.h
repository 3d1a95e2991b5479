// What the game cannot be played without, checked once at launch before
// anything is stored: the level data and the sprite sheets of the play
// screen and its navigation bar. A bundle that lacks one of them ends the
// program with a message instead of a splash screen that waits for ever or
// a completion scene for a game never played. Main thread only.
#pragma once

#include <string>

// The sheets' images from the bundle's root: the program decodes them while
// the GL context is being made, before the check asks for them.
inline constexpr const char* kBundleCheckImages[] = {"sprite_frames/game.png", "sprite_frames/nav.png"};

// Loads the level data and the "game" and "nav" sheets; empty when all are
// there and sound, else what is missing or damaged, in a few words.
std::string bundleDamage();
