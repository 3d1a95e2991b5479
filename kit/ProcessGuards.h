// How a desktop program meets what its parent hands it: standard descriptors
// that may be closed or may close under it, and the signals that end a
// program from outside. The program calls guardProcess first thing in main;
// the window event source reads a hang-up on its next pump and ends the
// application as closing the window does. Main thread, except that the
// signal handler only sets a flag.
#pragma once

namespace kit {

// - Writing to a pipe or socket whose reader has gone fails with EPIPE
//   instead of killing the process (SIGPIPE ignored); a write past the file
//   size limit fails with EFBIG instead (SIGXFSZ ignored). Programs the game
//   starts get both back at their defaults (UrlOpener).
// - A standard descriptor (0, 1, 2) that is closed gets /dev/null, so that no
//   file or socket opened later takes its number and receives log lines.
// - SIGHUP asks the application to end (see takeHangupRequest).
// - Under an address-space limit (ulimit -v), malloc keeps one arena.
void guardProcess();

// True once for each hang-up that arrived since the last call.
bool takeHangupRequest();

}  // namespace kit
