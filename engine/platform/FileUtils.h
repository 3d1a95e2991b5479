// The engine's single door to files: turns short resource names into full
// paths (search paths, resolution directories, a filename lookup dictionary,
// two caches), and reads, writes, lists and removes files, synchronously or on
// the background task pool with the result delivered on the engine thread.
// Threading: name resolution holds one recursive lock and is safe from any
// thread; the file operations themselves are unlocked, so two threads must
// not work on the same file at once. Asynchronous callbacks run on the engine
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Data.h"
#include "core/Value.h"

namespace mosaic {

// Lets the file reader fill a std::string the way it fills a Data.
template <>
class ResizableBufferAdapter<std::string> : public ResizableBuffer {
public:
    explicit ResizableBufferAdapter(std::string* string) : _string(string) {}
    void resize(size_t size) override { _string->resize(size); }
    void* buffer() const override { return _string->empty() ? nullptr : &_string->front(); }

private:
    std::string* _string;
};

class FileUtils {
public:
    enum class FileReadStatus {
        Ok = 0,
        NoSuchFile = 1,
        OpenFailed = 2,
        ReadFailed = 3,
        NotRegularFile = 7,
    };

    // The process-wide instance of the platform back end, made on first use;
    // null when it cannot be made.
    static FileUtils* getInstance();
    // Deletes the instance; the next getInstance builds a fresh one.
    static void destroyInstance();

    virtual ~FileUtils();

    // --- Caches ---
    virtual void clearPathCache();
    // A copy of the full-path cache (file name to full path), for reports.
    std::unordered_map<std::string, std::string> getFullPathCache() const;

    // --- Reading ---
    virtual std::string getStringFromFile(const std::string& filename) const;
    virtual void getStringFromFile(const std::string& filename,
                                   std::function<void(std::string)> callback) const;
    virtual Data getDataFromFile(const std::string& filename) const;
    virtual void getDataFromFile(const std::string& filename,
                                 std::function<void(Data)> callback) const;
    virtual FileReadStatus readFileContents(const std::string& filename,
                                            ResizableBuffer* buffer) const;
    // Buffers below are malloc'd and owned by the caller (free them with free);
    // null with size 0 on failure.
    virtual unsigned char* getFileDataBuffer(const std::string& filename, const char* mode,
                                             int64_t* size) const;
    virtual unsigned char* readZipEntry(const std::string& zipFilePath,
                                        const std::string& filename, int64_t* size) const;

    // --- Name resolution ---
    virtual std::string resolveFullPath(const std::string& filename) const;
    virtual void loadFilenameLookup(const std::string& filename);
    virtual void setFilenameLookupDictionary(const ValueMap& filenameLookupDict);
    // A path for a name found inside another file (a font's page image): the
    // reference file's folder plus the name, as it is ("../img/p.png" next to
    // "fonts/x.fnt" is "fonts/../img/p.png"). Not tested for existence; the
    // resolution of the result still keeps it inside the search paths.
    virtual std::string resolveRelativeToFile(const std::string& filename,
                                              const std::string& relativeFile) const;
    virtual void setResolutionDirectories(const std::vector<std::string>& directories);
    virtual void addResolutionDirectory(const std::string& directory, bool front = false);
    virtual std::vector<std::string> getResolutionDirectories() const;
    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    virtual std::vector<std::string> getSearchPaths() const;
    virtual std::vector<std::string> getOriginalSearchPaths() const;
    virtual std::string getWritablePath() const = 0;
    virtual void setWritablePath(const std::string& writablePath);
    virtual void setReportMissingFiles(bool report);
    virtual bool isReportMissingFiles() const;

    // --- Property lists ---
    virtual ValueMap getValueMapFromFile(const std::string& filename) const;
    virtual ValueMap getValueMapFromData(const char* filedata, int filesize) const;
    virtual bool writeValueMapToFileAlias(const ValueMap& dict, const std::string& fullPath) const;

    // --- Writing ---
    // Writes take full paths as they are. A write that cannot put every byte
    // on disk returns false.
    virtual bool writeStringToFile(const std::string& dataStr, const std::string& fullPath) const;
    virtual void writeStringToFile(std::string dataStr, const std::string& fullPath,
                                   std::function<void(bool)> callback) const;
    virtual bool writeDataToFile(const Data& data, const std::string& fullPath) const;
    virtual void writeDataToFile(Data data, const std::string& fullPath,
                                 std::function<void(bool)> callback) const;
    // Drops entries of type none from the caller's map (in place) before writing.
    virtual bool writeValueMapToFile(const ValueMap& dict, const std::string& fullPath) const;
    virtual void writeValueMapToFile(ValueMap dict, const std::string& fullPath,
                                     std::function<void(bool)> callback) const;
    virtual bool writeValueVectorToFile(const ValueVector& vecData,
                                        const std::string& fullPath) const;
    virtual void writeValueVectorToFile(ValueVector vecData, const std::string& fullPath,
                                        std::function<void(bool)> callback) const;

    virtual std::string toNativePath(const std::string& path) const;
    virtual ValueVector getValueVectorFromFile(const std::string& filename) const;

    // --- Files and directories ---
    virtual bool isFileExist(const std::string& filename) const;
    virtual void isFileExist(const std::string& filename,
                             std::function<void(bool)> callback) const;
    virtual std::string getFileExtension(const std::string& filePath) const;
    virtual bool isAbsolutePath(const std::string& path) const;
    virtual bool isDirectoryExist(const std::string& dirPath) const;
    virtual void isDirectoryExist(const std::string& dirPath,
                                  std::function<void(bool)> callback) const;
    virtual bool createDirectory(const std::string& dirPath) const;
    virtual void createDirectory(const std::string& dirPath,
                                 std::function<void(bool)> callback) const;
    virtual bool removeDirectory(const std::string& dirPath) const;
    virtual void removeDirectory(const std::string& dirPath,
                                 std::function<void(bool)> callback) const;
    virtual bool removeFile(const std::string& filepath) const;
    virtual void removeFile(const std::string& filepath,
                            std::function<void(bool)> callback) const;
    // path must end in "/": the names are appended to it as they are.
    virtual bool renameFile(const std::string& path, const std::string& oldname,
                            const std::string& name) const;
    virtual void renameFile(const std::string& path, const std::string& oldname,
                            const std::string& name, std::function<void(bool)> callback) const;
    virtual bool renameFile(const std::string& oldfullpath, const std::string& newfullpath) const;
    virtual void renameFile(const std::string& oldfullpath, const std::string& newfullpath,
                            std::function<void(bool)> callback) const;
    // 0 when a relative name does not resolve, -1 when stat fails.
    virtual int64_t getFileSize(const std::string& filepath) const;
    virtual void getFileSize(const std::string& filepath,
                             std::function<void(int64_t)> callback) const;
    // Entries are the directory path, "/", the name, and "/" for directories.
    virtual std::vector<std::string> listFiles(const std::string& dirPath) const;
    virtual void listFilesAsync(const std::string& dirPath,
                                std::function<void(std::vector<std::string>)> callback) const;
    virtual void listFilesRecursively(const std::string& dirPath,
                                      std::vector<std::string>* files) const;
    virtual void listFilesRecursivelyAsync(
        const std::string& dirPath, std::function<void(std::vector<std::string>)> callback) const;

    // --- Hooks of the platform back end ---
    virtual std::string applyFilenameLookup(const std::string& filename) const;
    virtual bool init();
    virtual bool isFileExistInternal(const std::string& filePath) const = 0;
    virtual bool isDirectoryExistInternal(const std::string& dirPath) const;

protected:
    FileUtils();

    virtual std::string getPathForFilename(const std::string& filename,
                                           const std::string& resolutionDirectory,
                                           const std::string& searchPath) const;
    virtual std::string getPathForDirectory(const std::string& dir,
                                            const std::string& resolutionDirectory,
                                            const std::string& searchPath) const;
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                           const std::string& filename) const;
    virtual std::string resolveDirectoryPath(const std::string& dirPath) const;
    virtual void processValueMap(ValueMap& map) const;
    virtual void processValueVector(ValueVector& vec) const;

    // True when a relative name stays inside the folder it is looked up in:
    // not absolute, and no ".." climbs above its start. Names resolved
    // against the search paths (a lookup dictionary's among them) must pass
    // it, so no name reaches outside the bundle or a search path.
    static bool staysInsideFolder(const std::string& name);

    // Guards every member below; recursive because the hooks that run under
    // it call back into resolution.
    mutable std::recursive_mutex _mutex;
    ValueMap _filenameLookupDict;
    std::vector<std::string> _searchResolutionsOrderArray;
    std::vector<std::string> _searchPathArray;
    std::vector<std::string> _originalSearchPaths;
    std::string _defaultResRootPath;
    mutable std::unordered_map<std::string, std::string> _fullPathCache;
    mutable std::unordered_map<std::string, std::string> _fullPathCacheDir;
    std::string _writablePath;

    static FileUtils* s_sharedFileUtils;
};

}  // namespace mosaic
