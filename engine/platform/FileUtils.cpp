// FileUtils: resolution, synchronous file operations and their asynchronous
// forms on the background task pool.
#include "platform/FileUtils.h"

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>

#include <minizip/unzip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "core/BackgroundTaskPool.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "kit/AtomicFile.h"
#include "kit/MemoryShortage.h"
#include "kit/PathNames.h"
#include "kit/WholeFile.h"
#include "platform/PropertyList.h"

namespace mosaic {

// Turns resource names into full paths and reads, writes, lists and removes files, either at once
// or on a worker. A relative name to be read goes through the filename lookup, then is tried under
// each search path with each resolution directory, and the first hit is cached; absolute paths
// skip all this, and writers take their path as given. The lists, the lookup and the caches share
// one mutex, which has to be recursive because locked methods call one another. The asynchronous
// forms wrap the synchronous ones and deliver the result on the engine thread.
FileUtils* FileUtils::s_sharedFileUtils = nullptr;

namespace {

// Read and written without a lock: callers only read it where they decide
// what a missing file means.
bool s_reportMissingFiles = true;

// --- Directory walk ---

constexpr size_t kMaxPathLength = 4096;
constexpr size_t kMaxNameLength = 256;

// What walkFolder tells about one entry. isDirectory describes what a link points to, isLink the
// entry itself, so a link to a folder has both set; listRecursively relies on that to list such a
// folder without entering it.
struct WalkEntry {
    std::string path;  // the walked folder (trailing slashes dropped) + "/" + name
    std::string name;
    bool isDirectory = false;
    bool isLink = false;
};

// Calls visit for every entry of a folder in the order readdir gives them;
// stops at the first entry that cannot be described. visit returns false to
// stop early.
template <typename Visit>
void walkFolder(const std::string& folder, Visit visit) {
    if (folder.empty() || folder.size() >= kMaxPathLength) {
        errno = folder.empty() ? EINVAL : ENAMETOOLONG;
        return;
    }
    std::string base = folder;
    // The separator is added again for each entry, so "/data/logs//" is cut to "/data/logs" and
    // gives "/data/logs/a.txt". The size test keeps the root "/" from becoming an empty string.
    while (base.size() > 1 && (base.back() == '/' || base.back() == '\\')) {
        base.pop_back();
    }
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        return;
    }
    while (const dirent* item = ::readdir(dir)) {
        const size_t nameLength = std::strlen(item->d_name);
        // Counts the separator and leaves room for a terminator: with a base of 4000 characters a
        // name of 94 makes 4095 and passes, one of 95 makes 4096 and ends the walk.
        if (nameLength >= kMaxNameLength || base.size() + 1 + nameLength >= kMaxPathLength) {
            errno = ENAMETOOLONG;
            break;
        }
        WalkEntry entry;
        entry.name = item->d_name;
        entry.path = base + "/" + entry.name;
        struct stat info;
        if (::stat(entry.path.c_str(), &info) != 0) {
            break;
        }
        entry.isDirectory = S_ISDIR(info.st_mode);
        // lstat overwrites info, so isDirectory has to be taken from the stat result first.
        entry.isLink = ::lstat(entry.path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
        if (!visit(entry)) {
            break;
        }
    }
    ::closedir(dir);
}

// Appends the tree below folder to files, a folder before its own contents and marked by a
// trailing slash. For "/d/" holding a.txt and sub/b.txt this gives "/d/a.txt", "/d/sub/" and
// "/d/sub/b.txt", with siblings in readdir order.
void listRecursively(const std::string& folder, std::vector<std::string>* files) {
    walkFolder(folder, [files](const WalkEntry& entry) {
        // Entering these would walk the same folder again or climb to its parent, without end.
        if (entry.name == "." || entry.name == "..") {
            return true;
        }
        if (!entry.isDirectory) {
            files->push_back(entry.path);
            return true;
        }
        files->push_back(entry.path + "/");
        // A linked folder is listed but not entered: a link back up the
        // tree would otherwise recurse without end.
        if (!entry.isLink) {
            listRecursively(entry.path + "/", files);
        }
        return true;
    });
}

// nftw passes no user pointer, so the removal step is a plain function.

int removeEntryReportingWithPerror(const char* path, const struct stat*, int, struct FTW*) {
    const int result = std::remove(path);
    if (result != 0) {
        std::perror(path);
    }
    // A result other than 0 stops nftw at once and becomes its return value, so after a failure
    // removeDirectory leaves whatever had not been visited yet.
    return result;
}

// Shared by the string and the data writer. Opening with "wb" empties an existing file before the
// first byte is written, so a write that fails after that has already given up the old contents;
// the property-list writers go through kit::writeFileAtomically instead. The folder has to exist.
// A size of 0 leaves an empty file and counts as success.
bool writeBytesToFile(const FileUtils* files, const void* bytes, size_t size,
                      const std::string& fullPath) {
    const std::string native = files->toNativePath(fullPath);
    FILE* file = std::fopen(native.c_str(), "wb");
    if (!file) {
        return false;
    }
    // Every byte must reach the file: a full disk or a quota shows up as a
    // short fwrite or as a failing fclose, and both are failures.
    bool ok = size == 0 || std::fwrite(bytes, 1, size, file) == size;
    // fclose stands on the left so that it runs even after a short fwrite; with the operands
    // swapped the stream would stay open.
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        log("FileUtils::writeDataToFile: could not write all %zu bytes to %s", size,
            fullPath.c_str());
    }
    return ok;
}

// --- Asynchronous operations ---

// Runs operation on the file-operation worker of the task pool and hands its
// result to callback on the engine thread, at the end of a scheduler tick.
// The operation holds copies of its arguments and runs on the singleton.
template <typename Result, typename Operation>
void performOperationOffthread(Operation operation, std::function<void(Result)> callback) {
    auto task = [operation = std::move(operation), callback = std::move(callback)]() mutable {
        Scheduler* scheduler = Director::getInstance()->getScheduler();
        // The result is shared, not copied, when the queue copies the delivery.
        auto result = std::make_shared<Result>(operation(FileUtils::getInstance()));
        if (!callback) {
            return;  // nothing to deliver to; the operation itself still ran
        }
        // The callback moves the value out of the shared result, so a delivery may run only once,
        // however often it is copied on the way.
        scheduler->runOnEngineThread([callback = std::move(callback), result]() {
            callback(std::move(*result));
        });
    };
    BackgroundTaskPool::getInstance()->pushTask(BackgroundTaskPool::FILE_OPERATIONS,
                                                [](void*) {}, nullptr, std::move(task));
}

}  // namespace

// --- Life cycle ---

FileUtils::FileUtils() = default;

FileUtils::~FileUtils() = default;

// A second call does nothing, as the pointer is null by then and deleting null is harmless. Queued
// asynchronous work asks getInstance for its object when it runs, not when it was queued.
void FileUtils::destroyInstance() {
    delete s_sharedFileUtils;
    s_sharedFileUtils = nullptr;
}

// Copies the default root as it is at this moment, so the root has to be set before. The empty
// resolution directory matters as much: resolveFullPath loops over both lists, and with either one
// empty it would try no candidate at all.
bool FileUtils::init() {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    _searchPathArray.push_back(_defaultResRootPath);
    _searchResolutionsOrderArray.push_back("");
    return true;
}

// --- Caches and lists ---

void FileUtils::clearPathCache() {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    // A cached path is returned without asking the disk again, so a file that has since appeared
    // in an earlier search path is picked up only once the caches are emptied.
    _fullPathCache.clear();
    _fullPathCacheDir.clear();
}

std::unordered_map<std::string, std::string> FileUtils::getFullPathCache() const {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    return _fullPathCache;
}

// Rebuilds the searched list from the caller's: a relative path is put under the default root,
// each entry gets a trailing slash, and the default root goes last unless the caller placed it.
// With the root "/res/", the paths "hd" and "/dl" become "/res/hd/", "/dl/" and "/res/". The list
// as given is kept apart for getOriginalSearchPaths.
void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths) {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (&searchPaths != &_originalSearchPaths) {
        _originalSearchPaths = searchPaths;
    }
    _fullPathCache.clear();
    _fullPathCacheDir.clear();
    _searchPathArray.clear();
    bool hasRoot = false;
    for (const std::string& path : _originalSearchPaths) {
        if (path == _defaultResRootPath) {
            hasRoot = true;
        }
        const std::string prefix = isAbsolutePath(path) ? "" : _defaultResRootPath;
        _searchPathArray.push_back(kit::withTrailingSlash(prefix + path));
    }
    if (!hasRoot) {
        _searchPathArray.push_back(_defaultResRootPath);
    }
}

std::vector<std::string> FileUtils::getSearchPaths() const {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    return _searchPathArray;
}

std::vector<std::string> FileUtils::getOriginalSearchPaths() const {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    return _originalSearchPaths;
}

void FileUtils::setResolutionDirectories(const std::vector<std::string>& directories) {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    // The comparison is with the stored form, so {"hd/", ""} returns here while {"hd"} rebuilds
    // the same list. It also covers a caller that passes the stored list itself, which the clear
    // below would otherwise empty before it is read.
    if (directories == _searchResolutionsOrderArray) {
        return;
    }
    _fullPathCache.clear();
    _fullPathCacheDir.clear();
    _searchResolutionsOrderArray.clear();
    bool hasEmpty = false;
    for (const std::string& directory : directories) {
        hasEmpty = hasEmpty || directory.empty();
        _searchResolutionsOrderArray.push_back(kit::withTrailingSlash(directory));
    }
    // The empty entry makes the plain folder a candidate when no resolution folder has the file.
    // It goes last so that the named directories win, unless the caller placed it earlier.
    if (!hasEmpty) {
        _searchResolutionsOrderArray.push_back("");
    }
}

void FileUtils::addResolutionDirectory(const std::string& directory, bool front) {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    const std::string entry = kit::withTrailingSlash(directory);
    if (front) {
        _searchResolutionsOrderArray.insert(_searchResolutionsOrderArray.begin(), entry);
    } else {
        _searchResolutionsOrderArray.push_back(entry);
    }
}

std::vector<std::string> FileUtils::getResolutionDirectories() const {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    return _searchResolutionsOrderArray;
}

void FileUtils::setWritablePath(const std::string& writablePath) {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    _writablePath = writablePath;
}

void FileUtils::setReportMissingFiles(bool report) {
    s_reportMissingFiles = report;
}

bool FileUtils::isReportMissingFiles() const {
    return s_reportMissingFiles;
}

// --- Name resolution ---

bool FileUtils::staysInsideFolder(const std::string& name) {
    return kit::staysInsideFolder(name);
}

// A name without an entry comes back unchanged. The match is on the whole string, so "ui/a.png"
// and "a.png" are separate keys.
std::string FileUtils::applyFilenameLookup(const std::string& filename) const {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    const auto found = _filenameLookupDict.find(filename);
    return found == _filenameLookupDict.end() ? filename : found->second.asString();
}

void FileUtils::setFilenameLookupDictionary(const ValueMap& filenameLookupDict) {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    _fullPathCache.clear();
    _fullPathCacheDir.clear();
    if (&filenameLookupDict != &_filenameLookupDict) {
        _filenameLookupDict = filenameLookupDict;
    }
}

// Replaces the lookup with the "filenames" map of a property list whose "metadata" holds version
// 1. In all other cases, such as a name that is not found, an empty list or another version, the
// present dictionary stays as it was.
void FileUtils::loadFilenameLookup(const std::string& filename) {
    const std::string fullPath = resolveFullPath(filename);
    if (fullPath.empty()) {
        return;
    }
    ValueMap dict = getInstance()->getValueMapFromFile(fullPath);
    if (dict.empty()) {
        return;
    }
    // A file without a dictionary where one belongs is ignored like a file
    // of another version.
    const Value& metadata = dict["metadata"];
    const Value& filenames = dict["filenames"];
    if (metadata.getType() != Value::Type::MAP || filenames.getType() != Value::Type::MAP) {
        return;
    }
    const auto version = metadata.asValueMapConst().find("version");
    if (version != metadata.asValueMapConst().end() && version->second.asInt() == 1) {
        setFilenameLookupDictionary(filenames.asValueMapConst());
    }
}

// Gives the first existing candidate. Search paths form the outer loop, so an earlier one wins
// even with a less preferred resolution. With search paths "/dl/", "/res/" and resolutions "hd/",
// "", the name "ui/a.png" is tried as "/dl/ui/hd/a.png", "/dl/ui/a.png", "/res/ui/hd/a.png" and
// "/res/ui/a.png". An empty result means not found or refused.
std::string FileUtils::resolveFullPath(const std::string& filename) const {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (filename.empty()) {
        return "";
    }
    // An absolute path is returned without a check that it exists, so a result that is not empty
    // is no proof of a file.
    if (isAbsolutePath(filename)) {
        return filename;
    }
    const auto cached = _fullPathCache.find(filename);
    if (cached != _fullPathCache.end()) {
        return cached->second;
    }
    const std::string mapped = applyFilenameLookup(filename);
    // Tested after the lookup, so that a mapped name has to obey the rule as well as one passed
    // in.
    if (!staysInsideFolder(mapped)) {
        log("FileUtils::resolveFullPath: \"%s\" leaves the search paths; refused", mapped.c_str());
        return "";
    }
    for (const std::string& searchPath : _searchPathArray) {
        for (const std::string& resolution : _searchResolutionsOrderArray) {
            std::string candidate = getPathForFilename(mapped, resolution, searchPath);
            if (!candidate.empty()) {
                // The key is the name as asked for, before the lookup, to match the cache search
                // above. Misses are not stored, so a file that appears later is found by the next
                // call.
                _fullPathCache.emplace(filename, candidate);
                return candidate;
            }
        }
    }
    isReportMissingFiles();
    return "";
}

std::string FileUtils::resolveDirectoryPath(const std::string& dirPath) const {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (dirPath.empty()) {
        return "";
    }
    if (isAbsolutePath(dirPath)) {
        return dirPath;
    }
    const auto cached = _fullPathCacheDir.find(dirPath);
    if (cached != _fullPathCacheDir.end()) {
        return cached->second;
    }
    // The lookup sees the name with its trailing slash, so a dictionary entry for a folder needs
    // the slash in its key; the cache is keyed by dirPath as passed.
    const std::string mapped = applyFilenameLookup(kit::withTrailingSlash(dirPath));
    if (!staysInsideFolder(mapped)) {
        log("FileUtils::resolveDirectoryPath: \"%s\" leaves the search paths; refused",
            mapped.c_str());
        return "";
    }
    for (const std::string& searchPath : _searchPathArray) {
        for (const std::string& resolution : _searchResolutionsOrderArray) {
            std::string candidate = getPathForDirectory(mapped, resolution, searchPath);
            // getPathForDirectory only joins strings, so existence is tested here; for files
            // getPathForFilename has done it already.
            if (!candidate.empty() && isDirectoryExistInternal(candidate)) {
                _fullPathCacheDir.emplace(dirPath, candidate);
                return candidate;
            }
        }
    }
    isReportMissingFiles();
    return "";
}

std::string FileUtils::resolveRelativeToFile(const std::string& filename,
                                             const std::string& relativeFile) const {
    // The folder part keeps its slash: "a.png" relative to "fonts/x.fnt" gives "fonts/a.png".
    // Without a slash in relativeFile the folder is empty. The lookup is applied to filename
    // alone, before the two are joined.
    const size_t slash = relativeFile.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : relativeFile.substr(0, slash + 1);
    // A page may sit in a sibling folder; where the result may lead is
    // decided when it is resolved.
    return folder + applyFilenameLookup(filename);
}

std::string FileUtils::getPathForFilename(const std::string& filename,
                                          const std::string& resolutionDirectory,
                                          const std::string& searchPath) const {
    const size_t slash = filename.rfind('/');
    const std::string directoryPart = slash == std::string::npos ? "" : filename.substr(0, slash + 1);
    const std::string filePart = slash == std::string::npos ? filename : filename.substr(slash + 1);
    return getFullPathForDirectoryAndFilename(searchPath + directoryPart + resolutionDirectory,
                                              filePart);
}

std::string FileUtils::getPathForDirectory(const std::string& dir,
                                           const std::string& resolutionDirectory,
                                           const std::string& searchPath) const {
    // Here the resolution directory comes before the folder, not between folder and name as in
    // getPathForFilename: "ui/" with "hd/" under "/res/" gives "/res/hd/ui/".
    return searchPath + resolutionDirectory + dir;
}

std::string FileUtils::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                          const std::string& filename) const {
    const std::string path = kit::withTrailingSlash(directory) + filename;
    // The empty result sends resolveFullPath on to its next candidate.
    return isFileExistInternal(path) ? path : "";
}

// --- Reading ---

FileUtils::FileReadStatus FileUtils::readFileContents(const std::string& filename,
                                                      ResizableBuffer* buffer) const {
    if (filename.empty()) {
        return FileReadStatus::NoSuchFile;
    }
    FileUtils* files = getInstance();
    const std::string fullPath = files->resolveFullPath(filename);
    if (fullPath.empty()) {
        return FileReadStatus::NoSuchFile;
    }
    const std::string native = files->toNativePath(fullPath);
    // Set by the allocation callback, this tells a failed allocation from a failed read, as both
    // end in the default branch below.
    bool noMemory = false;
    size_t read = 0;
    const kit::WholeFileRead result = kit::readWholeFile(
        native, UINT64_MAX,
        [&](size_t size) -> void* {
            buffer->resize(size);
            // A null buffer means a shortage only when bytes were asked for; for an empty file it
            // is no error.
            noMemory = size > 0 && !buffer->buffer();
            return buffer->buffer();
        },
        &read);
    switch (result) {
        case kit::WholeFileRead::Ok:
            return FileReadStatus::Ok;
        case kit::WholeFileRead::NotRegularFile:
            return FileReadStatus::NotRegularFile;
        case kit::WholeFileRead::OpenFailed:
            // A name that resolved but is gone now is a failed read.
            return errno == ENOENT ? FileReadStatus::ReadFailed : FileReadStatus::OpenFailed;
        default:
            if (noMemory) {
                kit::noteMemoryShortage();
                log("FileUtils::readFileContents: no memory for the bytes of %s", fullPath.c_str());
            } else {
                // Cuts the buffer from the requested size down to the bytes that were read, so
                // that the unread rest is not taken for contents.
                buffer->resize(read);
            }
            return FileReadStatus::ReadFailed;
    }
}

// The status is dropped, so a missing file and an empty one both give an empty string, and a read
// that breaks off can give the part read so far. A caller that must tell these apart needs
// readFileContents.
std::string FileUtils::getStringFromFile(const std::string& filename) const {
    std::string text;
    ResizableBufferAdapter<std::string> buffer(&text);
    readFileContents(filename, &buffer);
    return text;
}

Data FileUtils::getDataFromFile(const std::string& filename) const {
    Data data;
    ResizableBufferAdapter<Data> buffer(&data);
    readFileContents(filename, &buffer);
    return data;
}

unsigned char* FileUtils::getFileDataBuffer(const std::string& filename, const char* /*mode*/,
                                            int64_t* size) const {
    Data data;
    ResizableBufferAdapter<Data> buffer(&data);
    ssize_t length = 0;
    unsigned char* bytes = nullptr;
    // Unlike getDataFromFile, this hands out bytes only after a complete read; otherwise the
    // result is null and the size 0.
    if (readFileContents(filename, &buffer) == FileReadStatus::Ok) {
        bytes = data.takeBuffer(&length);
    }
    if (size) {
        *size = bytes ? length : 0;
    }
    return bytes;
}

unsigned char* FileUtils::readZipEntry(const std::string& zipFilePath, const std::string& filename,
                                       int64_t* size) const {
    if (size) {
        *size = 0;
    }
    if (zipFilePath.empty()) {
        return nullptr;
    }
    unzFile zip = unzOpen64(getInstance()->toNativePath(zipFilePath).c_str());
    if (!zip) {
        return nullptr;
    }
    unz_file_info64 info;
    char name[260];
    if (unzLocateFile(zip, filename.c_str(), 0) != UNZ_OK ||
        unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(zip) != UNZ_OK) {
        unzClose(zip);
        return nullptr;
    }
    unsigned char* bytes = nullptr;
    const uint64_t length = info.uncompressed_size;
    // The extra byte must not make the request wrap round to 0 where size_t is narrower than the
    // 64-bit length. It also keeps the request above 0 for an empty entry, so a null pointer means
    // failure there too.
    if (length <= SIZE_MAX - 1) {
        bytes = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(length) + 1));
    }
    // The whole entry must inflate to exactly the size its header claims and
    // match its checksum; anything else is a damaged archive, and the caller
    // gets nothing rather than a buffer with unwritten bytes in it.
    uint64_t done = 0;
    bool ok = bytes != nullptr;
    while (ok && done < length) {
        // The library returns the number of bytes as an int, so each request is limited to
        // INT_MAX: of an entry of 3221225472 bytes at most 2147483647 are asked for first, and the
        // rest in later rounds.
        const unsigned chunk = static_cast<unsigned>(std::min<uint64_t>(length - done, INT_MAX));
        const int got = unzReadCurrentFile(zip, bytes + done, chunk);
        // 0 means that the data ended before the size in the header was reached, which counts as
        // damage just like a negative error code.
        if (got <= 0) {
            ok = false;
        } else {
            done += static_cast<uint64_t>(got);
        }
    }
    // minizip reports a checksum mismatch when an entry that was read to its end is closed, so the
    // result of the close is part of the verdict. Both closes run before the test, so a damaged
    // entry does not leave the archive open.
    const bool checksumOk = unzCloseCurrentFile(zip) == UNZ_OK;
    unzClose(zip);
    if (!ok || !checksumOk) {
        log("FileUtils::readZipEntry: entry %s of %s is damaged or unreadable", filename.c_str(),
            zipFilePath.c_str());
        std::free(bytes);
        return nullptr;
    }
    if (size) {
        *size = static_cast<int64_t>(length);
    }
    // The buffer comes from malloc, so the caller has to release it with free.
    return bytes;
}

// --- Property lists (the platform back end reads them) ---

ValueMap FileUtils::getValueMapFromFile(const std::string& /*filename*/) const {
    // The readers in this class give empty results, and loadFilenameLookup takes an empty map as
    // nothing to load.
    return ValueMap();
}

ValueMap FileUtils::getValueMapFromData(const char* /*filedata*/, int /*filesize*/) const {
    return ValueMap();
}

ValueVector FileUtils::getValueVectorFromFile(const std::string& /*filename*/) const {
    return ValueVector();
}

bool FileUtils::writeValueMapToFileAlias(const ValueMap& /*dict*/,
                                         const std::string& /*fullPath*/) const {
    return false;
}

void FileUtils::processValueMap(ValueMap& /*map*/) const {}

void FileUtils::processValueVector(ValueVector& /*vec*/) const {}

bool FileUtils::writeValueMapToFile(const ValueMap& dict, const std::string& fullPath) const {
    // The caller's map loses its none entries, as the platform writer does;
    // callers pass maps they own.
    processValueMap(const_cast<ValueMap&>(dict));
    // The whole XML is built in memory first, so a map that cannot be expressed fails before the
    // file is touched.
    PropertyList root;
    std::string xml;
    if (!PropertyList::fromValueMap(dict, root) || !root.toXml(xml)) {
        log("FileUtils::writeValueMapToFile: the map cannot be written as a property list");
        return false;
    }
    return kit::writeFileAtomically(getInstance()->toNativePath(fullPath), xml.data(), xml.size());
}

bool FileUtils::writeValueVectorToFile(const ValueVector& vecData,
                                       const std::string& fullPath) const {
    PropertyList root;
    std::string xml;
    if (!PropertyList::fromValueVector(vecData, root) || !root.toXml(xml)) {
        log("FileUtils::writeValueVectorToFile: the vector cannot be written as a property list");
        return false;
    }
    return kit::writeFileAtomically(getInstance()->toNativePath(fullPath), xml.data(), xml.size());
}

// --- Writing ---

bool FileUtils::writeStringToFile(const std::string& dataStr, const std::string& fullPath) const {
    return writeBytesToFile(this, dataStr.data(), dataStr.size(), fullPath);
}

bool FileUtils::writeDataToFile(const Data& data, const std::string& fullPath) const {
    // Data without bytes counts as size 0, whatever its own size says, and is written as an empty
    // file.
    const size_t size = data.getBytes() ? static_cast<size_t>(data.getSize()) : 0;
    return writeBytesToFile(this, data.getBytes(), size, fullPath);
}

// Changes nothing here. The readers and writers pass their paths through it before opening, while
// the stat, remove and rename calls use theirs directly.
std::string FileUtils::toNativePath(const std::string& path) const {
    return path;
}

// --- Files and directories ---

bool FileUtils::isFileExist(const std::string& filename) const {
    if (isAbsolutePath(filename)) {
        return isFileExistInternal(filename);
    }
    return !resolveFullPath(filename).empty();
}

std::string FileUtils::getFileExtension(const std::string& filePath) const {
    const size_t dot = filePath.rfind('.');
    if (dot == std::string::npos) {
        return "";
    }
    std::string extension = filePath.substr(dot);
    for (char& c : extension) {
        // tolower is undefined for negative values other than EOF, which the bytes of a UTF-8 name
        // can be where char is signed; hence the cast. "Icon.PNG" gives ".png", dot included.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension;
}

bool FileUtils::isAbsolutePath(const std::string& path) const {
    return !path.empty() && path[0] == '/';
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) const {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (isAbsolutePath(dirPath)) {
        return isDirectoryExistInternal(dirPath);
    }
    return !resolveDirectoryPath(dirPath).empty();
}

bool FileUtils::isDirectoryExistInternal(const std::string& dirPath) const {
    struct stat info;
    return ::stat(dirPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FileUtils::createDirectory(const std::string& dirPath) const {
    if (isDirectoryExist(dirPath)) {
        return true;
    }
    // Each piece runs up to and including the next separator; the joined
    // prefixes are made one by one.
    std::string joined;
    // For "/a/b" the pieces are "/", "a/" and "b", so "/", "/a/" and "/a/b" are opened or made in
    // turn.
    size_t start = 0;
    while (start < dirPath.size()) {
        size_t end = dirPath.find_first_of("/\\", start);
        end = end == std::string::npos ? dirPath.size() : end + 1;
        joined += dirPath.substr(start, end - start);
        start = end;
        // Only a prefix that cannot be opened is made. EEXIST is no failure, as another thread may
        // have made the folder in between. When a later piece fails, the folders made so far stay.
        if (DIR* dir = ::opendir(joined.c_str())) {
            ::closedir(dir);
        } else if (::mkdir(joined.c_str(), 0777) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return true;
}

bool FileUtils::removeDirectory(const std::string& dirPath) const {
    // FTW_DEPTH reports a folder after its contents, since remove takes only empty folders.
    // FTW_PHYS keeps links from being followed, so a link is removed and its target stays. nftw
    // holds at most 64 folders open at a time.
    return ::nftw(dirPath.c_str(), removeEntryReportingWithPerror, 64, FTW_DEPTH | FTW_PHYS) != -1;
}

bool FileUtils::removeFile(const std::string& filepath) const {
    return std::remove(filepath.c_str()) == 0;
}

bool FileUtils::renameFile(const std::string& path, const std::string& oldname,
                           const std::string& name) const {
    // The parts are joined as they are, so path has to end with a separator: "/d/" and "a.txt"
    // give "/d/a.txt".
    return renameFile(path + oldname, path + name);
}

bool FileUtils::renameFile(const std::string& oldfullpath, const std::string& newfullpath) const {
    return std::rename(oldfullpath.c_str(), newfullpath.c_str()) == 0;
}

// Failure has two values: 0 for a relative name that cannot be resolved, -1 for a path that stat
// cannot describe. An empty file gives 0 as well.
int64_t FileUtils::getFileSize(const std::string& filepath) const {
    std::string path = filepath;
    if (!isAbsolutePath(path)) {
        path = resolveFullPath(path);
        if (path.empty()) {
            return 0;
        }
    }
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        return -1;
    }
    return static_cast<int64_t>(info.st_size);
}

std::vector<std::string> FileUtils::listFiles(const std::string& dirPath) const {
    std::vector<std::string> files;
    const std::string fullPath = resolveDirectoryPath(dirPath);
    // resolveDirectoryPath passes absolute paths on untested, so the folder is checked here.
    if (fullPath.empty() || !isDirectoryExist(fullPath)) {
        return files;
    }
    // Lists one level, with a slash after each folder. Nothing is filtered, so the "." and ".."
    // that readdir reports are in the list, unlike in listFilesRecursively.
    walkFolder(fullPath, [&files](const WalkEntry& entry) {
        files.push_back(entry.isDirectory ? entry.path + "/" : entry.path);
        return true;
    });
    return files;
}

void FileUtils::listFilesRecursively(const std::string& dirPath,
                                     std::vector<std::string>* files) const {
    const std::string fullPath = resolveDirectoryPath(dirPath);
    // Entries are appended, and what files already holds stays.
    if (!files || fullPath.empty() || !isDirectoryExist(fullPath)) {
        return;
    }
    listRecursively(fullPath, files);
}

// --- Asynchronous forms ---

void FileUtils::getStringFromFile(const std::string& filename,
                                  std::function<void(std::string)> callback) const {
    // The name is resolved here, on the calling thread, so the search paths in force at the call
    // decide which file is read, even if they change before the worker gets to it. A name that is
    // not found is captured as an empty path, and the callback receives an empty string.
    performOperationOffthread<std::string>(
        [path = resolveFullPath(filename)](FileUtils* files) { return files->getStringFromFile(path); },
        std::move(callback));
}

void FileUtils::getDataFromFile(const std::string& filename,
                                std::function<void(Data)> callback) const {
    performOperationOffthread<Data>(
        [path = resolveFullPath(filename)](FileUtils* files) { return files->getDataFromFile(path); },
        std::move(callback));
}

void FileUtils::writeStringToFile(std::string dataStr, const std::string& fullPath,
                                  std::function<void(bool)> callback) const {
    performOperationOffthread<bool>(
        [text = std::move(dataStr), fullPath](FileUtils* files) {
            return files->writeStringToFile(text, fullPath);
        },
        std::move(callback));
}

void FileUtils::writeDataToFile(Data data, const std::string& fullPath,
                                std::function<void(bool)> callback) const {
    performOperationOffthread<bool>(
        [data = std::move(data), fullPath](FileUtils* files) {
            return files->writeDataToFile(data, fullPath);
        },
        std::move(callback));
}

void FileUtils::writeValueMapToFile(ValueMap dict, const std::string& fullPath,
                                    std::function<void(bool)> callback) const {
    // The worker prunes and writes its own copy of the map, so here the caller's map keeps its
    // none entries.
    performOperationOffthread<bool>(
        [dict = std::move(dict), fullPath](FileUtils* files) {
            return files->writeValueMapToFile(dict, fullPath);
        },
        std::move(callback));
}

void FileUtils::writeValueVectorToFile(ValueVector vecData, const std::string& fullPath,
                                       std::function<void(bool)> callback) const {
    performOperationOffthread<bool>(
        [vecData = std::move(vecData), fullPath](FileUtils* files) {
            return files->writeValueVectorToFile(vecData, fullPath);
        },
        std::move(callback));
}

void FileUtils::isFileExist(const std::string& filename, std::function<void(bool)> callback) const {
    // A name that is not found reaches the worker as an empty path, which isFileExist answers with
    // false.
    performOperationOffthread<bool>(
        [path = resolveFullPath(filename)](FileUtils* files) { return files->isFileExist(path); },
        std::move(callback));
}

void FileUtils::isDirectoryExist(const std::string& dirPath,
                                 std::function<void(bool)> callback) const {
    // Unlike a file name above, the path travels as given and is resolved on the worker, with the
    // search paths in force at that time.
    performOperationOffthread<bool>(
        [dirPath](FileUtils* files) { return files->isDirectoryExist(dirPath); },
        std::move(callback));
}

void FileUtils::createDirectory(const std::string& dirPath,
                                std::function<void(bool)> callback) const {
    performOperationOffthread<bool>(
        [dirPath](FileUtils* files) { return files->createDirectory(dirPath); },
        std::move(callback));
}

void FileUtils::removeDirectory(const std::string& dirPath,
                                std::function<void(bool)> callback) const {
    performOperationOffthread<bool>(
        [dirPath](FileUtils* files) { return files->removeDirectory(dirPath); },
        std::move(callback));
}

void FileUtils::removeFile(const std::string& filepath, std::function<void(bool)> callback) const {
    // This form resolves the name through the search paths, while the synchronous removeFile takes
    // its path as given. A name that is not found becomes an empty path, and the removal reports
    // false.
    performOperationOffthread<bool>(
        [path = resolveFullPath(filepath)](FileUtils* files) { return files->removeFile(path); },
        std::move(callback));
}

void FileUtils::renameFile(const std::string& path, const std::string& oldname,
                           const std::string& name, std::function<void(bool)> callback) const {
    performOperationOffthread<bool>(
        [path, oldname, name](FileUtils* files) { return files->renameFile(path, oldname, name); },
        std::move(callback));
}

void FileUtils::renameFile(const std::string& oldfullpath, const std::string& newfullpath,
                           std::function<void(bool)> callback) const {
    performOperationOffthread<bool>(
        [oldfullpath, newfullpath](FileUtils* files) {
            return files->renameFile(oldfullpath, newfullpath);
        },
        std::move(callback));
}

void FileUtils::getFileSize(const std::string& filepath,
                            std::function<void(int64_t)> callback) const {
    // A name that is not found arrives as an empty path, for which the synchronous form gives 0.
    performOperationOffthread<int64_t>(
        [path = resolveFullPath(filepath)](FileUtils* files) { return files->getFileSize(path); },
        std::move(callback));
}

void FileUtils::listFilesAsync(const std::string& dirPath,
                               std::function<void(std::vector<std::string>)> callback) const {
    // An absolute result passes the second resolveDirectoryPath on the worker unchanged; an empty
    // one leads to an empty list.
    performOperationOffthread<std::vector<std::string>>(
        [path = resolveDirectoryPath(dirPath)](FileUtils* files) { return files->listFiles(path); },
        std::move(callback));
}

void FileUtils::listFilesRecursivelyAsync(
    const std::string& dirPath, std::function<void(std::vector<std::string>)> callback) const {
    performOperationOffthread<std::vector<std::string>>(
        [path = resolveDirectoryPath(dirPath)](FileUtils* files) {
            // The list is local to the worker and handed back by value, so no other thread sees it
            // while it is being filled.
            std::vector<std::string> found;
            files->listFilesRecursively(path, &found);
            return found;
        },
        std::move(callback));
}

}  // namespace mosaic
