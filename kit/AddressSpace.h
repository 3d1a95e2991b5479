// The room a process has left under an address-space limit (ulimit -v,
// RLIMIT_AS). Such a limit counts every mapping, reserved or used, so the
// memory a library only reserves (glibc's per-thread arenas, the stacks of a
// driver's threads) runs it out long before the memory is touched.
#pragma once

#include <cstddef>

namespace kit {

// True when the process runs under an address-space limit.
bool addressSpaceLimited();

// True when `bytes` more of address space can be mapped now: always without
// a limit; under one, a reservation of that size is made and given back.
bool addressSpaceLeft(std::size_t bytes);

}  // namespace kit
