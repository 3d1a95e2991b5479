// The installed folders service and the folder-making helper.
#include "kit/Folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <mutex>

#include "kit/SystemFolders.h"

namespace kit {

namespace {

std::mutex s_foldersMutex;
std::shared_ptr<const Folders> s_folders;

}  // namespace

std::shared_ptr<const Folders> currentFolders() {
    std::lock_guard<std::mutex> lock(s_foldersMutex);
    if (!s_folders) {
        s_folders = std::make_shared<SystemFolders>(SystemFolders::Settings{});
    }
    return s_folders;
}

void installFolders(std::shared_ptr<const Folders> folders) {
    std::lock_guard<std::mutex> lock(s_foldersMutex);
    s_folders = std::move(folders);
}

bool makeFolders(const std::string& path, unsigned mode) {
    if (path.empty()) {
        return false;
    }
    // Each prefix ending before a "/" in turn, then the whole path.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (!prefix.empty() && ::mkdir(prefix.c_str(), static_cast<mode_t>(mode)) != 0 &&
            errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace kit
