// The engine's one shared pseudo-random generator (MT19937), seeded once from
// /dev/urandom. The first call is safe from any thread; drawing is not locked,
// so draw on the engine thread.
#pragma once

#include <random>

namespace mosaic {

class RandomEngine {
public:
    static std::mt19937& shared();
};

}  // namespace mosaic
