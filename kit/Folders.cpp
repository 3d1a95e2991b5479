// The installed folders service and the folder-making and -checking helpers.
#include "kit/Folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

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

int folderWriteError(const std::string& path) {
    errno = 0;
    if (!makeFolders(path, 0700)) {
        const int error = errno;
        struct stat info;
        if (::stat(path.c_str(), &info) == 0) return ENOTDIR;
        return error != 0 && error != EEXIST ? error : ENOENT;
    }
    // The effective user's rights, as opening a file there would meet them.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return errno;
    // Where the C library answers the check above from the modes alone (a
    // kernel without faccessat2), a read-only mount still shows here.
    struct statvfs system;
    if (::statvfs(path.c_str(), &system) == 0 && (system.f_flag & ST_RDONLY)) return EROFS;
    return 0;
}

}  // namespace kit
