// The process's application loop, as the platform's application main runs
// it: pumps window events (and game controllers' arrivals and removals) on
// the main run loop, calls the launch function,
// makes the application active once it has launched and turns the run loop
// until it is stopped (the last window closed, or the program stopped it).
// Main thread only.
#pragma once

#include <functional>

namespace kit {

// Returns 0 after the run loop stopped, 1 when the launch function failed
// (after one turn of the loop, for what the failed launch posted, and more
// while an alert it asked for is still up).
int runApplication(const std::function<bool()>& didFinishLaunching);

}  // namespace kit
