// The platform back end of FileUtils and the only one ever made. The
// application bundle is the resource folder of the kit folders service:
// relative names are looked up inside it and never outside. Documents is the
// default writable folder. Property lists are read in XML or binary form and
// written as XML, atomically. Threading as FileUtils.
#pragma once

#include <memory>

#include "platform/FileUtils.h"

namespace kit {
class Folders;
}

namespace mosaic {

class FileUtilsApple : public FileUtils {
public:
    FileUtilsApple();
    ~FileUtilsApple() override;

    // The asynchronous overloads stay visible next to the overrides.
    using FileUtils::createDirectory;
    using FileUtils::removeDirectory;

    std::string getWritablePath() const override;
    ValueMap getValueMapFromFile(const std::string& filename) const override;
    ValueMap getValueMapFromData(const char* filedata, int filesize) const override;
    bool writeValueMapToFileAlias(const ValueMap& dict, const std::string& fullPath) const override;
    ValueVector getValueVectorFromFile(const std::string& filename) const override;
    bool createDirectory(const std::string& dirPath) const override;
    bool removeDirectory(const std::string& dirPath) const override;
    bool isFileExistInternal(const std::string& filePath) const override;

protected:
    std::string getPathForDirectory(const std::string& dir, const std::string& resolutionDirectory,
                                    const std::string& searchPath) const override;
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) const override;
    void processValueMap(ValueMap& map) const override;
    void processValueVector(ValueVector& vec) const override;

private:
    // The bundle's path for a resource in one of its folders (empty for the
    // top), or the empty string when it has none.
    std::string pathForResource(const std::string& name, const std::string& directory) const;

    // The folders in use when this object was made; their resource root is
    // the bundle.
    std::shared_ptr<const kit::Folders> _bundle;
};

}  // namespace mosaic
