// How a desktop program meets what its parent hands it: standard descriptors
// that may be closed or may close under it, and the signals that end a
// program from outside. The program calls guardProcess first thing in main;
// the window event source reads a request to end on its next pump and ends
// the application as closing the window does. Main thread, except that the
// signal handler only sets a flag and ends the process a wait is held on.
#pragma once

#include <functional>

namespace kit {

// - Writing to a pipe or socket whose reader has gone fails with EPIPE
//   instead of killing the process (SIGPIPE ignored); a write past the file
//   size limit fails with EFBIG instead (SIGXFSZ ignored). Programs the game
//   starts get both back at their defaults (UrlOpener).
// - A standard descriptor (0, 1, 2) that is closed gets /dev/null, so that no
//   file or socket opened later takes its number and receives log lines.
// - SIGHUP, SIGTERM and SIGINT ask the application to end (see
//   takeEndRequest); SDL, initialised later, then leaves SIGTERM and SIGINT
//   to this handler instead of its own.
// - Under an address-space limit (ulimit -v), malloc keeps one arena.
void guardProcess();

// True once for the requests to end (SIGHUP, SIGTERM, SIGINT) that arrived
// since the last call.
bool takeEndRequest();

// Runs wait, in which this thread starts a process and waits for it to end
// (SDL's message box, which draws in a process of its own). That process
// dies with the game, however the game ends (kill -9 too), meets SIGTERM,
// SIGINT and SIGHUP as any program does, and is ended at once when the game
// is asked to end, so that the wait returns and the game can end as it
// would otherwise. False when a request to end came before or during the
// wait (wait is not run when one is already there).
bool waitEndingWithTheGame(const std::function<void()>& wait);

}  // namespace kit
