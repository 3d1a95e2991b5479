// A count of the allocations that found no memory and failed without
// throwing, each with its own log line: an image's pixels (allocateBuffer),
// libpng's start, a file's bytes, a texture's converted pixels or its GL
// storage, a sprite frame's mesh, a JSON text. Work that failed compares the
// count with the one it saw before it began, to tell a lack of memory from
// bad input (the launch's check of the bundle). Safe from any thread.
#pragma once

namespace kit {

void noteMemoryShortage();

// How many shortages were noted since the process started.
unsigned long memoryShortages();

}  // namespace kit
