// Every texture loaded from an image file, keyed by the file's full path, so
// that a file is decoded and uploaded once however many sprites use it. Loads
// synchronously, or asynchronously: one loading thread decodes images and the
// engine thread turns them into textures once per frame (a per-frame
// callback on the director's scheduler). Also adds the alpha companion of ETC
// images ("@alpha" files) and the cap insets of ".9.png" images.
// Engine thread only; the loading thread touches only the requests handed to
// it and the two queues, each under its own mutex, and a prefetch worker only
// the image it decodes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "core/Ref.h"

namespace mosaic {

class Image;
class Scheduler;
class Texture2D;

class TextureCache : public Ref {
public:
    // The alpha channel of an ETC image lives in the file named after the
    // image file followed by this.
    static const char* const alphaFileSuffix;  // "@alpha"

    TextureCache();
    // Stops the loading thread when the owner has not, and drops requests
    // still outstanding without calling them back.
    ~TextureCache() override;

    virtual std::string describe() const;

    // --- Loading ---
    // The cached texture of the file, or a new one; null when it cannot be
    // loaded. The cache holds the texture (it is not autoreleased).
    Texture2D* addImage(const std::string& path);
    // The texture cached under key, else one made from the decoded image and
    // cached under key as it is (no path resolution).
    Texture2D* addImageWithKey(Image* image, const std::string& key);
    // The callback (which may be empty) gets the texture, or null, on the
    // engine thread: at once when the file is cached or missing, else in a
    // later frame.
    virtual void loadImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback);
    void queueAsyncLoad(const std::string& path, const std::function<void(Texture2D*)>& callback,
                        const std::string& callbackKey);
    // The loads still complete and are cached; only the callbacks are dropped.
    virtual void dropAsyncCallback(const std::string& callbackKey);
    virtual void dropAllAsyncCallbacks();
    // Starts decoding the image file (a full path) on a worker thread of its
    // own, before any texture cache exists: a program does it at launch for
    // the first scene's images while the GL context is being made. The next
    // addImage of that file takes the decoded image (waiting for it if need
    // be) instead of decoding the file again; after a failed decode (logged
    // by the worker) that addImage gives null. Engine thread only.
    static void prefetchImage(const std::string& fullPath);
    // Prefetched images no addImage has taken yet.
    static size_t pendingPrefetchCount();
    // Waits for the prefetches nobody asked for and frees their images; the
    // director's reset calls it while the file utilities still exist.
    static void dropPrefetches();
    // Blocks the engine thread until a decoded image waits for the next frame
    // (or nothing is outstanding), at most for timeout. For programs and
    // tests that must finish loading before going on; false on time-out.
    bool waitForDecodedImage(std::chrono::milliseconds timeout);

    // --- Looking up and removing ---
    // The key as given, then as the full path it resolves to.
    Texture2D* getTextureForKey(const std::string& key) const;
    void removeTextureForKey(const std::string& key);
    void removeTexture(Texture2D* texture);
    // Releases every texture nothing but the cache holds.
    void removeUnusedTextures();
    void removeAllTextures();
    // The key the texture is cached under, or "".
    std::string findKeyOfTexture(Texture2D* texture) const;

    // Ends and joins the loading thread; must come before the cache is
    // released (the director does it). Afterwards nothing is decoded.
    void stopLoadingThread();

    // One line per texture and a total, for the console.
    std::string dumpDebugInfo() const;

private:
    struct AsyncLoadRequest;

    // The loading thread's body.
    void loadImages();
    // The per-frame delivery of decoded images.
    void addImageAsyncCallBack(float dt);
    // Records the insets of a ".9.png" image as the texture-wide insets.
    static void recordNinePatchInsets(Texture2D* texture, Image* image, const std::string& path);
    // Runs the delivery every frame on the director's scheduler (again, if
    // something unscheduled everything meanwhile).
    void scheduleDelivery();
    void unscheduleDelivery();
    // The entry under the key as given, else under the full path it
    // resolves to; end() when neither exists.
    std::unordered_map<std::string, Texture2D*>::const_iterator findEntry(const std::string& key) const;

    std::unique_ptr<std::thread> _loadingThread;
    std::deque<AsyncLoadRequest*> _asyncStructQueue;  // engine thread; owns the requests
    std::deque<AsyncLoadRequest*> _requestQueue;      // guarded by _requestMutex
    std::deque<AsyncLoadRequest*> _responseQueue;     // guarded by _responseMutex
    std::mutex _requestMutex;
    std::mutex _responseMutex;
    std::condition_variable _sleepCondition;     // with _requestMutex: wakes the loading thread
    std::condition_variable _responseCondition;  // with _responseMutex: a response is waiting
    bool _needQuit = false;                      // guarded by _requestMutex
    int _asyncRefCount = 0;
    // The scheduler the delivery runs on while requests are outstanding
    // (retained then, so the cache can always unschedule itself).
    Scheduler* _deliveryScheduler = nullptr;
    std::unordered_map<std::string, Texture2D*> _textures;  // retained
};

}  // namespace mosaic
