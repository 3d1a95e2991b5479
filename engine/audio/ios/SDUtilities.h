// Path resolution of the older sound stack. Any thread.
#pragma once

#include <string>

namespace mosaic {

class SDUtilities {
public:
    // An absolute path as it is; a relative one as the resource folder's
    // file of that name, or unchanged when the resources do not hold it.
    static std::string fullPathFromRelativePath(const std::string& relativePath);
};

}  // namespace mosaic
