// Background loading of sound buffers for SDSoundEngine: each batch of
// requests loads on a thread of its own, in order, updating the engine's
// progress and posting kSDN_AsynchLoadComplete on that thread at the end.
// start and joinAll are called on the engine thread.
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "core/Ref.h"

namespace mosaic {

class SDSoundEngine;

class SDBufferLoadRequest : public Ref {
public:
    SDBufferLoadRequest(const std::string& filePath, int soundId)
        : _filePath(filePath), _soundId(soundId) {}
    const std::string& filePath() const { return _filePath; }
    int soundId() const { return _soundId; }

private:
    std::string _filePath;
    int _soundId;
};

class SDAsynchBufferLoader {
public:
    // The requests are copied: the caller may release them at once.
    static void start(const std::vector<SDBufferLoadRequest*>& loadRequests,
                      SDSoundEngine* soundEngine);
    // Waits for every batch of the engine; its destructor calls this so no
    // loader outlives it.
    static void joinAll(SDSoundEngine* soundEngine);

private:
    struct Request {
        std::string filePath;
        int soundId;
    };
    static void main(std::vector<Request> requests, SDSoundEngine* soundEngine);
};

}  // namespace mosaic
