// The registry of widget classes by name. This first form holds only its
// destruction, which the director runs as it is destroyed; the registry
// itself is still to be written. Engine thread only.
#pragma once

namespace mosaic {

class ObjectFactory {
public:
    static void destroyInstance() {}
};

}  // namespace mosaic
