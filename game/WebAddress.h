// The game's one test of whether a link is a web address that may leave for
// the browser (the message popup's button, the terms pages' links, the
// more-apps page's requests). Any thread.
#pragma once

#include <string>

// True when the link starts with the scheme "http" or "https" (letters in
// any case) followed by "://"; anything else (other schemes, the game's
// deep links, a scheme merely starting with "http") stays in the game.
bool isWebAddress(const std::string& link);
