// FileUtilsApple: bundle lookups in the resource folder, the writable
// Documents folder, property-list reading and directory removal.
#include "platform/FileUtilsApple.h"

#include <ftw.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <new>

#include "core/Log.h"
#include "kit/Folders.h"
#include "platform/PropertyList.h"

namespace mosaic {

namespace {

bool exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// nftw passes no user pointer, so the removal step is a plain function.
int removeEntryReportingWithLog(const char* path, const struct stat*, int, struct FTW*) {
    const int result = std::remove(path);
    if (result != 0) {
        log("Fail to remove: %s ", path);
    }
    return result;
}

// Reads a property list whose root must be of the given kind.
bool readRoot(const char* bytes, size_t size, PropertyList::Type type, const char* operation,
              PropertyList& root) {
    if (!bytes || size == 0 || !PropertyList::parse(bytes, size, root)) {
        return false;
    }
    if (root.getType() != type) {
        log("FileUtilsApple::%s: the property list's root is of the wrong kind", operation);
        return false;
    }
    return true;
}

}  // namespace

FileUtils* FileUtils::getInstance() {
    if (!s_sharedFileUtils) {
        s_sharedFileUtils = new (std::nothrow) FileUtilsApple();
        if (s_sharedFileUtils && !s_sharedFileUtils->init()) {
            delete s_sharedFileUtils;
            s_sharedFileUtils = nullptr;
        }
    }
    return s_sharedFileUtils;
}

FileUtilsApple::FileUtilsApple() : _bundle(kit::currentFolders()) {}

FileUtilsApple::~FileUtilsApple() = default;

std::string FileUtilsApple::pathForResource(const std::string& name,
                                            const std::string& directory) const {
    if (name.empty()) {
        return "";
    }
    std::string relative = directory;
    if (!relative.empty() && relative.back() != '/') {
        relative += '/';
    }
    relative += name;
    // A name from a file (a lookup dictionary, a sprite sheet) must not
    // reach outside the bundle.
    if (!staysInsideFolder(relative)) {
        return "";
    }
    const std::string path = _bundle->resourceRoot() + relative;
    return exists(path) ? path : "";
}

std::string FileUtilsApple::getWritablePath() const {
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
    const size_t slash = filePath.rfind('/');
    if (slash == std::string::npos) {
        return !pathForResource(filePath, "").empty();
    }
    return !pathForResource(filePath.substr(slash + 1), filePath.substr(0, slash + 1)).empty();
}

std::string FileUtilsApple::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                               const std::string& filename) const {
    if (!directory.empty() && directory[0] == '/') {
        const std::string path = directory + filename;
        return exists(path) ? path : "";
    }
    return pathForResource(filename, directory);
}

std::string FileUtilsApple::getPathForDirectory(const std::string& dir,
                                                const std::string& resolutionDirectory,
                                                const std::string& searchPath) const {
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
    return ::nftw(dirPath.c_str(), removeEntryReportingWithLog, 64, FTW_DEPTH | FTW_PHYS) == 0;
}

ValueMap FileUtilsApple::getValueMapFromFile(const std::string& filename) const {
    const Data data = getInstance()->getDataFromFile(filename);
    if (data.isNull() || data.getSize() > INT_MAX) {
        return ValueMap();
    }
    return getValueMapFromData(reinterpret_cast<const char*>(data.getBytes()),
                               static_cast<int>(data.getSize()));
}

ValueMap FileUtilsApple::getValueMapFromData(const char* filedata, int filesize) const {
    PropertyList root;
    if (filesize <= 0 || !readRoot(filedata, static_cast<size_t>(filesize),
                                   PropertyList::Type::Dictionary, "getValueMapFromData", root)) {
        return ValueMap();
    }
    Value value = root.toValue();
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

void FileUtilsApple::processValueMap(ValueMap& map) const {
    for (auto it = map.begin(); it != map.end();) {
        switch (it->second.getType()) {
            case Value::Type::NONE:
                it = map.erase(it);
                continue;
            case Value::Type::MAP:
                processValueMap(it->second.asValueMap());
                break;
            case Value::Type::VECTOR:
                processValueVector(it->second.asValueVector());
                break;
            default:
                break;
        }
        ++it;
    }
}

void FileUtilsApple::processValueVector(ValueVector& vec) const {
    for (auto it = vec.begin(); it != vec.end();) {
        switch (it->getType()) {
            case Value::Type::NONE:
                it = vec.erase(it);
                continue;
            case Value::Type::MAP:
                processValueMap(it->asValueMap());
                break;
            case Value::Type::VECTOR:
                processValueVector(it->asValueVector());
                break;
            default:
                break;
        }
        ++it;
    }
}

}  // namespace mosaic
