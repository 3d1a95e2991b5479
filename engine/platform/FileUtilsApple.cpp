// FileUtilsApple: bundle lookups in the resource folder, the writable
// Documents folder, property-list reading and directory removal.
#include "platform/FileUtilsApple.h"

#include <ftw.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <new>
#include <vector>

#include "core/Log.h"
#include "kit/Folders.h"
#include "kit/PathNames.h"
#include "platform/PropertyList.h"

namespace mosaic {

namespace {

// stat follows symbolic links, so a link whose target is gone counts as missing. Directories count
// as existing too, not just regular files.
bool exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// nftw passes no user pointer, so the removal step is a plain function.
int removeEntryReportingWithLog(const char* path, const struct stat*, int, struct FTW*) {
    // With the depth-first walk, a directory arrives here only after its contents, so std::remove
    // finds it empty.
    const int result = std::remove(path);
    if (result != 0) {
        log("Fail to remove: %s ", path);
    }
    // A nonzero result makes nftw stop at once and return it, which is how one failed removal ends
    // the whole walk in removeDirectory.
    return result;
}

// Reads a property list whose root must be of the given kind.
bool readRoot(const char* bytes, size_t size, PropertyList::Type type, const char* operation,
              PropertyList& root) {
    // The null and zero-size tests run first, so the parser gets only real input.
    if (!bytes || size == 0 || !PropertyList::parse(bytes, size, root)) {
        return false;
    }
    // By this point root is already filled, so a caller may use it only when the function returns
    // true.
    if (root.getType() != type) {
        log("FileUtilsApple::%s: the property list's root is of the wrong kind", operation);
        return false;
    }
    return true;
}

// Removes the none values of one container and queues its nested containers
// for the same. The pointers stay valid: a container is changed only before
// its own elements are queued.
void dropNoneValues(ValueMap& map, std::vector<Value*>& pending) {
    for (auto it = map.begin(); it != map.end();) {
        if (it->second.isNull()) {
            // Erasing invalidates the iterator, so the loop goes on from the one erase returns and
            // skips the increment below.
            it = map.erase(it);
            continue;
        }
        if (it->second.getType() == Value::Type::MAP || it->second.getType() == Value::Type::VECTOR) {
            pending.push_back(&it->second);
        }
        ++it;
    }
}

void dropNoneValues(ValueVector& vec, std::vector<Value*>& pending) {
    // The erase must finish before the loop takes addresses, because it shifts the remaining
    // elements and would leave earlier pointers on the wrong values.
    vec.erase(std::remove_if(vec.begin(), vec.end(), [](const Value& v) { return v.isNull(); }),
              vec.end());
    for (Value& v : vec) {
        if (v.getType() == Value::Type::MAP || v.getType() == Value::Type::VECTOR) {
            pending.push_back(&v);
        }
    }
}

// Works through the queue last in, first out, until no nested container is left. For {a: none, b:
// [none, {c: none}]}, the first pass erases a and queues b; b then loses its none and queues the
// inner map, which loses c. The result is {b: [{}]}: emptied containers stay.
void dropNoneValuesBelow(std::vector<Value*>& pending) {
    while (!pending.empty()) {
        Value* container = pending.back();
        pending.pop_back();
        if (container->getType() == Value::Type::MAP) {
            dropNoneValues(container->asValueMap(), pending);
        } else {
            // Only maps and vectors are ever queued, so anything that is not a map is a vector
            // here.
            dropNoneValues(container->asValueVector(), pending);
        }
    }
}

}  // namespace

FileUtils* FileUtils::getInstance() {
    if (!s_sharedFileUtils) {
        s_sharedFileUtils = new (std::nothrow) FileUtilsApple();
        // An instance that fails init is deleted and the pointer reset, so callers get null and
        // the next call tries again from the start.
        if (s_sharedFileUtils && !s_sharedFileUtils->init()) {
            delete s_sharedFileUtils;
            s_sharedFileUtils = nullptr;
        }
    }
    return s_sharedFileUtils;
}

FileUtilsApple::FileUtilsApple() : _bundle(kit::currentFolders()) {}

FileUtilsApple::~FileUtilsApple() = default;

// Returns the full path of an existing bundle entry, or an empty string when the name is empty,
// climbs out of the bundle or is not there.
std::string FileUtilsApple::pathForResource(const std::string& name,
                                            const std::string& directory) const {
    if (name.empty()) {
        return "";
    }
    // The check below covers the joined path, not the name alone, so "../img/p.png" in "fonts/"
    // passes: it climbs one level from a start one level deep. With "../../p.png" it fails.
    const std::string relative = kit::withTrailingSlash(directory) + name;
    // A name from a file (a lookup dictionary, a sprite sheet) must not
    // reach outside the bundle.
    if (!staysInsideFolder(relative)) {
        return "";
    }
    const std::string path = _bundle->resourceRoot() + relative;
    return exists(path) ? path : "";
}

std::string FileUtilsApple::getWritablePath() const {
    // The lock keeps the string from changing between the empty test and the copy that is
    // returned.
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    return _writablePath.empty() ? _bundle->documents() : _writablePath;
}

bool FileUtilsApple::isFileExistInternal(const std::string& filePath) const {
    if (filePath.empty()) {
        return false;
    }
    if (filePath[0] == '/') {
        return exists(filePath);
    }
    // Splits at the last slash: "img/a.png" is looked up as "a.png" in "img/". A relative path
    // ending in a slash leaves an empty name and so counts as missing.
    const size_t slash = filePath.rfind('/');
    if (slash == std::string::npos) {
        return !pathForResource(filePath, "").empty();
    }
    return !pathForResource(filePath.substr(slash + 1), filePath.substr(0, slash + 1)).empty();
}

std::string FileUtilsApple::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                               const std::string& filename) const {
    if (!directory.empty() && directory[0] == '/') {
        // The parts are joined as they are, so an absolute directory must already end in "/".
        const std::string path = directory + filename;
        return exists(path) ? path : "";
    }
    return pathForResource(filename, directory);
}

std::string FileUtilsApple::getPathForDirectory(const std::string& dir,
                                                const std::string& resolutionDirectory,
                                                const std::string& searchPath) const {
    // The parts are joined without separators, so "assets/", "hd/" and "ui/" give "assets/hd/ui/",
    // and the final slash is then dropped.
    std::string path = searchPath + resolutionDirectory + dir;
    if (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    if (!path.empty() && path[0] == '/') {
        return isDirectoryExistInternal(path) ? path : "";
    }
    std::string found = pathForResource(path, "");
    if (!found.empty() && found.back() == '/') {
        found.pop_back();
    }
    return found;
}

bool FileUtilsApple::createDirectory(const std::string& dirPath) const {
    if (isDirectoryExist(dirPath)) {
        return true;
    }
    return kit::makeFolders(dirPath, 0777);
}

bool FileUtilsApple::removeDirectory(const std::string& dirPath) const {
    if (dirPath.empty()) {
        return false;
    }
    // FTW_DEPTH visits contents before their directory, and FTW_PHYS removes a symbolic link
    // itself without following it. The walk stops at the first failure, and what was already
    // removed stays removed.
    return ::nftw(dirPath.c_str(), removeEntryReportingWithLog, 64, FTW_DEPTH | FTW_PHYS) == 0;
}

ValueMap FileUtilsApple::getValueMapFromFile(const std::string& filename) const {
    const Data data = getInstance()->getDataFromFile(filename);
    // The size is passed on as an int, so a larger file is refused before the cast could truncate
    // it.
    if (data.isNull() || data.getSize() > INT_MAX) {
        return ValueMap();
    }
    return getValueMapFromData(reinterpret_cast<const char*>(data.getBytes()),
                               static_cast<int>(data.getSize()));
}

// An empty map stands both for a failure and for a property list with no entries; callers cannot
// tell them apart.
ValueMap FileUtilsApple::getValueMapFromData(const char* filedata, int filesize) const {
    PropertyList root;
    if (filesize <= 0 || !readRoot(filedata, static_cast<size_t>(filesize),
                                   PropertyList::Type::Dictionary, "getValueMapFromData", root)) {
        return ValueMap();
    }
    Value value = root.toValue();
    // value is a local about to be destroyed, so its map is moved out instead of copied.
    return std::move(value.asValueMap());
}

ValueVector FileUtilsApple::getValueVectorFromFile(const std::string& filename) const {
    const std::string fullPath = resolveFullPath(filename);
    if (fullPath.empty()) {
        return ValueVector();
    }
    const Data data = getInstance()->getDataFromFile(fullPath);
    PropertyList root;
    if (data.isNull() ||
        !readRoot(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()),
                  PropertyList::Type::Array, "getValueVectorFromFile", root)) {
        return ValueVector();
    }
    Value value = root.toValue();
    return std::move(value.asValueVector());
}

bool FileUtilsApple::writeValueMapToFileAlias(const ValueMap& dict,
                                              const std::string& fullPath) const {
    return writeValueMapToFile(dict, fullPath);
}

// Both walks keep their own work list instead of recursing: a tree nested
// without limit must reach the property-list writer, which refuses it with a
// log line, rather than exhaust the stack here.
void FileUtilsApple::processValueMap(ValueMap& map) const {
    std::vector<Value*> pending;
    dropNoneValues(map, pending);
    dropNoneValuesBelow(pending);
}

void FileUtilsApple::processValueVector(ValueVector& vec) const {
    std::vector<Value*> pending;
    dropNoneValues(vec, pending);
    dropNoneValuesBelow(pending);
}

}  // namespace mosaic
