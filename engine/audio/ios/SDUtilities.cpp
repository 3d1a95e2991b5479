// Resolving the older sound stack's file names through the file utilities.
#include "audio/ios/SDUtilities.h"

#include "platform/FileUtils.h"

namespace mosaic {

std::string SDUtilities::fullPathFromRelativePath(const std::string& relativePath) {
    if (!relativePath.empty() && relativePath[0] == '/') return relativePath;
    FileUtils* fileUtils = FileUtils::getInstance();
    std::string full = fileUtils ? fileUtils->resolveFullPath(relativePath) : std::string();
    return full.empty() ? relativePath : full;
}

}  // namespace mosaic
