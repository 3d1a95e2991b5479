// The game's one test of whether a link is a web address that may leave for
// the browser (the message popup's button, the terms pages' links, the
// more-apps page's requests), and the one way such an address leaves.
// isWebAddress, isSameAddress: any thread; openInBrowser: main thread only.
#pragma once

#include <string>

// True when the link starts with the scheme "http" or "https" (letters in
// any case) followed by "://"; anything else (other schemes, the game's
// deep links, a scheme merely starting with "http") stays in the game.
bool isWebAddress(const std::string& link);

// True when both name the same place: equal once percent escapes are read
// and any fragment ("#...") is dropped. WebKit reports a page's own load
// with the characters of its path escaped, however the address was given.
bool isSameAddress(const std::string& a, const std::string& b);

// Opens the address outside the game through the application object (the
// URL opener directly before one exists); a failure is logged, and the
// opener tells the player when no browser could be started.
void openInBrowser(const std::string& url);
