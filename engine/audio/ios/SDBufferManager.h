// Maps sound files to sound ids of an SDSoundEngine, reusing the ids of
// released files. Engine thread only.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "core/Ref.h"

namespace mosaic {

class SDSoundEngine;

class SDBufferManager : public Ref {
public:
    // The engine is not retained.
    explicit SDBufferManager(SDSoundEngine* engine);

    // The file's sound id; with create, loads it into a new id first.
    // -1 when absent (without create) or when loading failed.
    int bufferForFile(const std::string& filePath, bool create);
    void releaseBufferForFile(const std::string& filePath);

private:
    std::unordered_map<std::string, int> _loadedBuffers;
    std::vector<int> _freedBuffers;
    SDSoundEngine* _soundEngine;
    int _nextBufferId = 0;
};

}  // namespace mosaic
