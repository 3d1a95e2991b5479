// Threads that load sound buffers in the background.
#include "audio/ios/SDAsynchBufferLoader.h"

#include <map>
#include <mutex>
#include <system_error>

#include "audio/ios/SDNotificationCenter.h"
#include "audio/ios/SDSoundEngine.h"
#include "core/Log.h"

namespace mosaic {

namespace {

std::mutex s_loadersMutex;
std::multimap<SDSoundEngine*, std::thread> s_loaders;

}  // namespace

void SDAsynchBufferLoader::start(const std::vector<SDBufferLoadRequest*>& loadRequests,
                                 SDSoundEngine* soundEngine) {
    std::vector<Request> requests;
    for (SDBufferLoadRequest* request : loadRequests) {
        if (request) requests.push_back({request->filePath(), request->soundId()});
    }
    std::lock_guard<std::mutex> lock(s_loadersMutex);
    try {
        s_loaders.emplace(soundEngine, std::thread(&SDAsynchBufferLoader::main,
                                                   std::move(requests), soundEngine));
    } catch (const std::system_error& error) {
        mosaic::log("SDAsynchBufferLoader::start: cannot start a loader thread: %s",
                    error.what());
    }
}

void SDAsynchBufferLoader::joinAll(SDSoundEngine* soundEngine) {
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(s_loadersMutex);
        auto range = s_loaders.equal_range(soundEngine);
        for (auto it = range.first; it != range.second; ++it) threads.push_back(std::move(it->second));
        s_loaders.erase(range.first, range.second);
    }
    for (std::thread& thread : threads) thread.join();
}

void SDAsynchBufferLoader::main(std::vector<Request> requests, SDSoundEngine* soundEngine) {
    soundEngine->setAsynchLoadProgress(0.0f);
    if (!requests.empty()) {
        float increment = 1.0f / static_cast<float>(requests.size());
        for (const Request& request : requests) {
            soundEngine->loadBuffer(request.soundId, request.filePath);
            soundEngine->setAsynchLoadProgress(soundEngine->asynchLoadProgress() + increment);
        }
    }
    soundEngine->setAsynchLoadProgress(1.0f);
    SDNotificationCenter::defaultCenter().postNotification(kSDN_AsynchLoadComplete);
}

}  // namespace mosaic
