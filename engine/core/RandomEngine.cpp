// The shared generator and its seed source, both made on first use.
#include "core/RandomEngine.h"

namespace mosaic {

std::mt19937& RandomEngine::shared() {
    // Function-local statics: their construction is guarded, so two threads
    // calling first at once still seed only once.
    static std::random_device device("/dev/urandom");
    static std::mt19937 generator(device());
    return generator;
}

}  // namespace mosaic
