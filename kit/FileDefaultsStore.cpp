// The file-backed defaults store.
#include "kit/FileDefaultsStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kit/AtomicFile.h"
#include "kit/Folders.h"
#include "kit/WholeFile.h"

namespace kit {

namespace {

// Large enough for any real set of preferences; a bigger file is not ours.
constexpr off_t kMaxStoreSize = 64 * 1024 * 1024;
// The untold file holds one file name.
constexpr off_t kMaxUntoldSize = 4096;

bool isDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

FileDefaultsStore::FileDefaultsStore(std::string path) : _path(std::move(path)) {
    const size_t slash = _path.find_last_of('/');
    _folder = slash == std::string::npos ? "./" : _path.substr(0, slash + 1);
    _fileName = slash == std::string::npos ? _path : _path.substr(slash + 1);
}

DefaultsStore::LoadResult FileDefaultsStore::load(std::string& bytes) {
    bytes.clear();
    removeStaleTemporaries();
    switch (readWholeFile(_path, kMaxStoreSize, bytes)) {
        case WholeFileRead::Ok:
            return LoadResult::Loaded;
        case WholeFileRead::OpenFailed:
            if (errno == ENOENT) {
                return LoadResult::Missing;
            }
            if (errno == EACCES || errno == EPERM) {
                return LoadResult::Denied;
            }
            std::fprintf(stderr, "kit::FileDefaultsStore::load: cannot open %s: %s\n", _path.c_str(),
                         std::strerror(errno));
            return LoadResult::Failed;
        case WholeFileRead::ReadFailed:
            std::fprintf(stderr, "kit::FileDefaultsStore::load: read of %s failed\n", _path.c_str());
            return LoadResult::Failed;
        default:
            std::fprintf(stderr, "kit::FileDefaultsStore::load: %s is not a readable store file\n",
                         _path.c_str());
            return LoadResult::Failed;
    }
}

bool FileDefaultsStore::save(const std::string& bytes) {
    if (!makeFolders(_folder, 0700)) {
        const int error = errno;
        std::fprintf(stderr, "kit::FileDefaultsStore::save: cannot make %s: %s\n", _folder.c_str(),
                     std::strerror(error));
        errno = error;
        return false;
    }
    return writeFileAtomically(_path, bytes.data(), bytes.size(), 0600);
}

std::string FileDefaultsStore::setAside() {
    // The first free name: earlier damaged files are never overwritten.
    for (int n = 1; n < 1000; ++n) {
        const std::string aside = _path + ".corrupt-" + std::to_string(n);
        struct stat info;
        if (::lstat(aside.c_str(), &info) == 0) {
            continue;
        }
        // Owed before the copy exists: a process ended in between leaves the
        // store where it was, and the next run keeps it under this same name.
        const std::string name = aside.substr(_folder.size());
        if (!writeFileAtomically(untoldPath(), name.data(), name.size(), 0600)) {
            std::fprintf(stderr, "kit::FileDefaultsStore::setAside: cannot note %s as untold; only this run "
                                 "can tell the player of it\n", aside.c_str());
        }
        if (::rename(_path.c_str(), aside.c_str()) != 0) {
            std::fprintf(stderr, "kit::FileDefaultsStore::setAside: cannot rename %s: %s\n",
                         _path.c_str(), std::strerror(errno));
            return "";
        }
        syncFolder(_folder);
        std::fprintf(stderr, "kit::FileDefaultsStore::setAside: kept %s as %s\n", _path.c_str(),
                     aside.c_str());
        return aside;
    }
    std::fprintf(stderr, "kit::FileDefaultsStore::setAside: no free name beside %s\n",
                 _path.c_str());
    return "";
}

std::string FileDefaultsStore::untoldSetAside() {
    std::string name;
    const WholeFileRead read = readWholeFile(untoldPath(), kMaxUntoldSize, name);
    if (read == WholeFileRead::OpenFailed) {
        // None, or one this process may not read (a folder it may not
        // read): not damage, and not for it to remove.
        if (errno != ENOENT) {
            std::fprintf(stderr, "kit::FileDefaultsStore::untoldSetAside: cannot open %s: %s\n",
                         untoldPath().c_str(), std::strerror(errno));
        }
        return "";
    }
    // Only a copy of this store that is still there is told of; anything
    // else (a damaged note, a copy the player removed) is dropped.
    const std::string prefix = _fileName + ".corrupt-";
    struct stat info;
    if (read != WholeFileRead::Ok || name.compare(0, prefix.size(), prefix) != 0 ||
        !isDigits(name.substr(prefix.size())) || ::lstat((_folder + name).c_str(), &info) != 0 ||
        !S_ISREG(info.st_mode)) {
        std::fprintf(stderr, "kit::FileDefaultsStore::untoldSetAside: %s names no kept copy; removed\n",
                     untoldPath().c_str());
        setAsideTold();
        return "";
    }
    return _folder + name;
}

void FileDefaultsStore::setAsideTold() {
    if (::unlink(untoldPath().c_str()) == 0) {
        syncFolder(_folder);
    } else if (errno != ENOENT) {
        std::fprintf(stderr, "kit::FileDefaultsStore::setAsideTold: cannot remove %s: %s\n", untoldPath().c_str(),
                     std::strerror(errno));
    }
}

void FileDefaultsStore::removeStaleTemporaries() const {
    DIR* folder = ::opendir(_folder.c_str());
    if (!folder) {
        return;
    }
    // The store's and the untold note's.
    const std::string prefixes[] = {_fileName + ".tmp-", _fileName + ".untold.tmp-"};
    while (const dirent* entry = ::readdir(folder)) {
        for (const std::string& prefix : prefixes) {
            if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0) {
                removeIfAbandoned(_folder + entry->d_name);
            }
        }
    }
    ::closedir(folder);
}

void FileDefaultsStore::removeIfAbandoned(const std::string& temporary) {
    // A save under way holds its temporary's lock (AtomicFile): only one
    // nobody holds was left by a writer that died. It is unlinked with the
    // lock held, so a writer that had only just made it sees it gone and
    // makes another. One that cannot be locked (a file system without
    // locks) may be live: a stray file costs less than a lost save.
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        // Nothing a save writes (a link, say): not a save's.
        ::unlink(temporary.c_str());
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        ::unlink(temporary.c_str());
    }
    ::close(fd);
}

}  // namespace kit
