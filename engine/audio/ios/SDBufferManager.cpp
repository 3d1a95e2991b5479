// File-to-sound-id bookkeeping of the older sound stack.
#include "audio/ios/SDBufferManager.h"

#include "audio/ios/SDSoundEngine.h"

namespace mosaic {

SDBufferManager::SDBufferManager(SDSoundEngine* engine) : _soundEngine(engine) {
    _loadedBuffers.reserve(64);
}

int SDBufferManager::bufferForFile(const std::string& filePath, bool create) {
    auto found = _loadedBuffers.find(filePath);
    if (found != _loadedBuffers.end()) return found->second;
    if (!create) return -1;
    int soundId;
    if (!_freedBuffers.empty()) {
        soundId = _freedBuffers.back();
        _freedBuffers.pop_back();
    } else {
        soundId = _nextBufferId++;
    }
    if (!_soundEngine || !_soundEngine->loadBuffer(soundId, filePath)) {
        _freedBuffers.push_back(soundId);
        return -1;
    }
    _loadedBuffers[filePath] = soundId;
    return soundId;
}

void SDBufferManager::releaseBufferForFile(const std::string& filePath) {
    auto found = _loadedBuffers.find(filePath);
    if (found == _loadedBuffers.end()) return;
    int soundId = found->second;
    if (_soundEngine) _soundEngine->unloadBuffer(soundId);
    _loadedBuffers.erase(found);
    _freedBuffers.push_back(soundId);
}

}  // namespace mosaic
