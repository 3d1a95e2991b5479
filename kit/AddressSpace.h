// The room a process has left under an address-space limit (ulimit -v,
// RLIMIT_AS), and the room a program of this engine needs to draw. Such a
// limit counts every mapping, reserved or used, so the memory a library only
// reserves (glibc's per-thread arenas, the stacks of a driver's threads) runs
// it out long before the memory is touched.
#pragma once

#include <cstddef>

namespace kit {

// True when the process runs under an address-space limit.
bool addressSpaceLimited();

// True when `bytes` more of address space can be mapped now: always without
// a limit; under one, a reservation of that size is made and given back.
bool addressSpaceLeft(std::size_t bytes);

// The address space the game maps from the making of its GL context up to
// and through its play screen, with a margin: what must be left when the
// context is made for the launch to end in play. Measured with Mesa's
// software rasteriser, whose threads (LP_NUM_THREADS, else one per processor
// the process may run on) and the stacks of all threads (RLIMIT_STACK) make
// most of the difference; with a hardware driver it asks for more than it
// needs.
std::size_t addressSpaceToPlay();

}  // namespace kit
