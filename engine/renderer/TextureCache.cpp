// The texture cache: synchronous loads, the loading thread and the per-frame
// delivery of what it decoded.
#include "renderer/TextureCache.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <vector>

#include "core/Director.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "platform/FileUtils.h"
#include "renderer/Image.h"
#include "renderer/NinePatchImageParser.h"
#include "renderer/Texture2D.h"

namespace mosaic {

// Maps file paths or caller-chosen keys to retained textures and fills that map by two routes.
// addImage decodes on the calling thread, or takes an image that prefetchImage started earlier,
// and builds the texture at once. queueAsyncLoad puts a request on _requestQueue; loadImages
// decodes it and moves it to _responseQueue, from which addImageAsyncCallBack makes the texture
// and calls back. _asyncStructQueue lists the same requests in the same order and is what owns
// them, so both queues must stay first in, first out. The loading thread must be joined before
// requests are deleted.
const char* const TextureCache::alphaFileSuffix = "@alpha";

// Owned by the cache from queueing to delivery. The loading thread writes the
// images and loadSuccess; the engine thread reads them only after taking the
// request from the response queue. The callback is the engine thread's alone.
struct TextureCache::AsyncLoadRequest {
    std::string filename;  // full path
    std::function<void(Texture2D*)> callback;
    // Compared by dropAsyncCallback; several requests may share one key.
    std::string callbackKey;
    Image image;
    Image imageAlpha;
    // Stored at queueing time, so a change of the default before delivery does not affect this
    // load.
    PixelFormat pixelFormat = PixelFormat::AUTO;  // the default when queued
    bool loadSuccess = false;
};

namespace {

// Gives texture the alpha channel decoded into alphaImage, when a texture
// can be made of it.
void attachAlphaTexture(Texture2D* texture, Image* alphaImage, PixelFormat format) {
    auto* alphaTexture = new Texture2D();
    if (alphaTexture->initWithImage(alphaImage, format)) {
        texture->setAlphaTexture(alphaTexture);
    }
    // Gives up the creation reference whether or not the init worked; a failed alpha texture ends
    // here and the main texture stays usable without it.
    alphaTexture->release();
}

// --- Prefetched images ---

struct Prefetch {
    std::string canonicalPath;
    std::future<Image*> image;  // null when the decode failed
};

// A function-local static exists from its first use, so prefetching needs no TextureCache object.
// The list has no lock and belongs to the engine thread; workers see only their own image.
std::vector<Prefetch>& prefetches() {
    static std::vector<Prefetch> list;
    return list;
}

// The same file however its path is spelt (search paths, "..", links).
std::string canonicalPath(const std::string& path) {
    char resolved[PATH_MAX];
    // realpath fails for a file it cannot find, and the path is then compared as it was spelt.
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// Whether the file was prefetched; if so *image is its decoded image,
// waited for (null when the decode failed), which the caller releases.
bool takePrefetched(const std::string& fullPath, Image** image) {
    std::vector<Prefetch>& list = prefetches();
    if (list.empty()) {
        return false;
    }
    // Resolved only when the list has entries, which spares ordinary loads a file system call.
    const std::string wanted = canonicalPath(fullPath);
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->canonicalPath == wanted) {
            *image = it->image.get();
            // A future gives its value once, so the entry goes with it. Only the first match is
            // taken: a file prefetched twice leaves its second image for a later call or for
            // dropPrefetches.
            list.erase(it);
            return true;
        }
    }
    return false;
}

}  // namespace

void TextureCache::prefetchImage(const std::string& fullPath) {
    // The file utilities are made here, on the engine thread; the worker only
    // reads through them, as the loading thread does.
    if (fullPath.empty() || !FileUtils::getInstance()) {
        return;
    }
    // launch::async makes the decode start on another thread now instead of being deferred until
    // get. The lambda copies the path because the caller's string may be gone before the worker
    // reads it.
    prefetches().push_back(Prefetch{canonicalPath(fullPath), std::async(std::launch::async, [fullPath]() -> Image* {
                                        auto* image = new Image();
                                        if (!image->loadFromFullPath(fullPath)) {
                                            image->release();
                                            return nullptr;
                                        }
                                        return image;
                                    })});
}

size_t TextureCache::pendingPrefetchCount() { return prefetches().size(); }

void TextureCache::dropPrefetches() {
    for (Prefetch& prefetch : prefetches()) {
        // get blocks until that worker has finished and gives null after a failed decode.
        if (Image* image = prefetch.image.get()) image->release();
    }
    prefetches().clear();
}

TextureCache::TextureCache() = default;

TextureCache::~TextureCache() {
    // A joinable thread destroyed unjoined would end the process.
    if (_loadingThread && _loadingThread->joinable()) {
        stopLoadingThread();
    }
    // The thread has been joined, so nothing writes to the requests any more. The request and
    // response queues hold pointers to these same objects and must not be deleted from as well.
    for (AsyncLoadRequest* request : _asyncStructQueue) {
        delete request;
    }
    // Otherwise the scheduler would go on calling a destroyed object.
    unscheduleDelivery();
    for (auto& entry : _textures) {
        entry.second->release();
    }
}

std::string TextureCache::describe() const {
    char text[64];
    std::snprintf(text, sizeof text, "<TextureCache | Number of textures = %d>", int(_textures.size()));
    return text;
}

// --- Synchronous loading ---

Texture2D* TextureCache::addImage(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files ? files->resolveFullPath(path) : std::string();
    if (fullPath.empty()) {
        log("TextureCache::addImage error: no file \"%s\"", path.c_str());
        return nullptr;
    }
    // The key is the resolved path, so different spellings that resolve alike share one texture.
    auto cached = _textures.find(fullPath);
    if (cached != _textures.end()) {
        return cached->second;
    }

    Image* taken = nullptr;
    const bool wasPrefetched = takePrefetched(fullPath, &taken);
    // Image is reference counted, so the holder calls release instead of delete, on each way out
    // of the function.
    std::unique_ptr<Image, void (*)(Image*)> prefetched(taken, [](Image* i) {
        if (i) i->release();
    });
    // The entry existed but its decode failed. Returning here avoids decoding the same file again;
    // since the entry is now gone, a further addImage does try again.
    if (wasPrefetched && !prefetched) {
        return nullptr;  // the image said why, on the worker
    }
    Image decoded;
    if (!prefetched && !decoded.loadFromFullPath(fullPath)) {
        return nullptr;  // the image said why
    }
    Image& image = prefetched ? *prefetched : decoded;
    auto* texture = new Texture2D();
    if (!texture->initWithImage(&image)) {
        texture->release();
        return nullptr;  // the texture said why
    }
    // The creation reference becomes the cache's own, so there is no retain here. The removal
    // methods and the destructor give it back.
    _textures.emplace(fullPath, texture);

    if (image.getFileType() == Image::Format::ETC) {
        // The suffix follows the whole name, extension included: "a.pkm" looks for "a.pkm@alpha".
        // Without such a file the texture is still returned, only without alpha.
        const std::string alphaPath = path + alphaFileSuffix;
        Image alphaImage;
        if (files->isFileExist(alphaPath) && alphaImage.loadFromFile(alphaPath)) {
            attachAlphaTexture(texture, &alphaImage, Texture2D::getDefaultPixelFormat());
        }
    }
    recordNinePatchInsets(texture, &image, path);
    return texture;
}

Texture2D* TextureCache::addImageWithKey(Image* image, const std::string& key) {
    // The lookup comes before the null check, so a null image still finds a texture already cached
    // under the key.
    auto cached = _textures.find(key);
    if (cached != _textures.end()) {
        return cached->second;
    }
    if (!image) {
        log("TextureCache::addImageWithKey error: no image for \"%s\"", key.c_str());
        return nullptr;
    }
    auto* texture = new Texture2D();
    if (!texture->initWithImage(image)) {
        texture->release();
        return nullptr;
    }
    _textures.emplace(key, texture);
    return texture;
}

void TextureCache::recordNinePatchInsets(Texture2D* texture, Image* image, const std::string& path) {
    if (!NinePatchImageParser::isNinePatchImage(path)) {
        return;
    }
    // The insets are parsed from the decoded image over its full size, so this must run while the
    // image is still alive.
    const Rect whole(0.0f, 0.0f, float(image->getWidth()), float(image->getHeight()));
    texture->addSpriteFrameCapInset(nullptr, NinePatchImageParser(image, whole, false).parseCapInset());
}

// --- Asynchronous loading ---

void TextureCache::loadImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback) {
    // The path as given serves as the callback key, so dropAsyncCallback needs the same spelling,
    // not the resolved path.
    queueAsyncLoad(path, callback, path);
}

void TextureCache::queueAsyncLoad(const std::string& path, const std::function<void(Texture2D*)>& callback,
                                  const std::string& callbackKey) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files ? files->resolveFullPath(path) : std::string();
    if (!fullPath.empty()) {
        auto cached = _textures.find(fullPath);
        if (cached != _textures.end()) {
            // The callback runs before this function returns, so callers must be ready for it
            // during the call itself.
            if (callback) callback(cached->second);
            return;
        }
    }
    // An empty path also covers missing file utilities; testing it first keeps files from being
    // dereferenced when null.
    if (fullPath.empty() || !files->isFileExist(fullPath)) {
        log("TextureCache::queueAsyncLoad error: no file \"%s\"", path.c_str());
        if (callback) callback(nullptr);
        return;
    }

    // The thread starts with the first load that needs it. stopLoadingThread leaves the pointer
    // set, so a load queued after the stop does not start another one.
    if (!_loadingThread) {
        _needQuit = false;
        _loadingThread = std::make_unique<std::thread>(&TextureCache::loadImages, this);
    }
    scheduleDelivery();
    ++_asyncRefCount;

    auto* request = new AsyncLoadRequest();
    request->filename = fullPath;
    request->callback = callback;
    request->callbackKey = callbackKey;
    request->pixelFormat = Texture2D::getDefaultPixelFormat();
    // Appended here and to _requestQueue in the same order, which lets delivery pair a response
    // with the front of this queue. The fields are filled in before the request is handed over
    // under the mutex.
    _asyncStructQueue.push_back(request);
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        _requestQueue.push_back(request);
    }
    // Notified after the lock is released, so the woken thread does not at once block on the
    // mutex.
    _sleepCondition.notify_one();
}

void TextureCache::dropAsyncCallback(const std::string& callbackKey) {
    // No lock is needed: the loading thread uses neither this queue nor the callbacks. The request
    // stays queued, because removing it would break the pairing with the response order.
    for (AsyncLoadRequest* request : _asyncStructQueue) {
        if (request->callbackKey == callbackKey) {
            request->callback = nullptr;
        }
    }
}

void TextureCache::dropAllAsyncCallbacks() {
    for (AsyncLoadRequest* request : _asyncStructQueue) {
        request->callback = nullptr;
    }
}

void TextureCache::loadImages() {
    for (;;) {
        AsyncLoadRequest* request = nullptr;
        {
            std::unique_lock<std::mutex> lock(_requestMutex);
            // Requests queued before the stop are still decoded.
            while (_requestQueue.empty()) {
                // Tested only when the queue is empty, so a stop takes effect after the remaining
                // requests are decoded.
                if (_needQuit) {
                    return;
                }
                // wait releases the mutex while asleep and may wake without a notification, which
                // is why the surrounding loop tests the queue again.
                _sleepCondition.wait(lock);
            }
            request = _requestQueue.front();
            _requestQueue.pop_front();
        }

        // Decoding holds neither mutex, so the engine thread can queue and deliver meanwhile.
        request->loadSuccess = request->image.loadFromFullPath(request->filename);
        if (request->loadSuccess && request->image.getFileType() == Image::Format::ETC) {
            const std::string alphaPath = request->filename + alphaFileSuffix;
            if (FileUtils::getInstance()->isFileExist(alphaPath)) {
                // The result is not kept; delivery looks at the file type of imageAlpha to tell
                // whether there is an alpha image.
                request->imageAlpha.loadFromFullPath(alphaPath);
            }
        }

        {
            std::lock_guard<std::mutex> lock(_responseMutex);
            // This hands the request back. The engine thread may delete it as soon as the lock is
            // released, so it must not be touched after this.
            _responseQueue.push_back(request);
        }
        _responseCondition.notify_all();
    }
}

// Delivers all responses waiting, which can be several in one frame. The mutex is held just to pop
// one, so texture creation and callbacks do not hold up the loading thread.
void TextureCache::addImageAsyncCallBack(float) {
    for (;;) {
        AsyncLoadRequest* request = nullptr;
        {
            std::lock_guard<std::mutex> lock(_responseMutex);
            if (_responseQueue.empty()) {
                break;
            }
            // One loading thread answers in queueing order, so the oldest
            // outstanding request is the one answered.
            request = _responseQueue.front();
            _responseQueue.pop_front();
            // Removed before the callback runs, so a callback that drops callbacks cannot clear
            // the function being executed.
            _asyncStructQueue.pop_front();
        }

        Texture2D* texture = nullptr;
        auto cached = _textures.find(request->filename);
        // The file may have been cached since it was queued, by addImage or by an earlier request.
        // If one file is queued twice before delivery, both are decoded, but the second gets the
        // first's texture and its own image is discarded.
        if (cached != _textures.end()) {
            texture = cached->second;
        } else if (request->loadSuccess) {
            auto* created = new Texture2D();
            if (created->initWithImage(&request->image, request->pixelFormat)) {
                recordNinePatchInsets(created, &request->image, request->filename);
                _textures.emplace(request->filename, created);
                // Alive to the end of the frame even if a callback removes it.
                created->retain();
                created->autorelease();
                if (request->imageAlpha.getFileType() == Image::Format::ETC) {
                    attachAlphaTexture(created, &request->imageAlpha, request->pixelFormat);
                }
                texture = created;
            } else {
                created->release();
            }
        }

        if (request->callback) {
            // The texture is null when decoding or texture creation failed, so a callback still
            // set at delivery hears of failures too.
            request->callback(texture);
        }
        delete request;
        --_asyncRefCount;
    }
    // A callback may have queued another load, which keeps the count above zero and the delivery
    // scheduled.
    if (_asyncRefCount == 0) {
        unscheduleDelivery();
    }
}

void TextureCache::scheduleDelivery() {
    if (!_deliveryScheduler) {
        _deliveryScheduler = Director::getInstance()->getScheduler();
        // The caller queues the request regardless. With the pointer still null, the next queued
        // load asks the director again.
        if (!_deliveryScheduler) {
            log("TextureCache::queueAsyncLoad error: the director has no scheduler to deliver on");
            return;
        }
        _deliveryScheduler->retain();
    }
    const ScheduleSelector delivery = MOSAIC_SCHEDULE_SELECTOR(TextureCache::addImageAsyncCallBack);
    // Prevents a second registration when several loads are queued, yet restores one that was
    // removed from outside.
    if (!_deliveryScheduler->isScheduled(delivery, this)) {
        _deliveryScheduler->scheduleSelector(delivery, this, 0.0f, Scheduler::kRepeatForever, 0.0f, false);
    }
}

void TextureCache::unscheduleDelivery() {
    if (!_deliveryScheduler) {
        return;
    }
    // Unscheduled before the release, which may drop the last reference to the scheduler. The
    // pointer is then cleared so that the next load takes the director's current scheduler.
    _deliveryScheduler->unscheduleSelector(MOSAIC_SCHEDULE_SELECTOR(TextureCache::addImageAsyncCallBack), this);
    _deliveryScheduler->release();
    _deliveryScheduler = nullptr;
}

bool TextureCache::waitForDecodedImage(std::chrono::milliseconds timeout) {
    // With nothing outstanding no response could arrive, and the wait would last the full timeout.
    if (_asyncRefCount == 0) {
        return true;
    }
    std::unique_lock<std::mutex> lock(_responseMutex);
    // The condition is tested before sleeping, so a response already waiting returns at once. True
    // means decoded, not delivered: the texture is made when the scheduler next runs the delivery.
    return _responseCondition.wait_for(lock, timeout, [this] { return !_responseQueue.empty(); });
}

void TextureCache::stopLoadingThread() {
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        // Set under the mutex because the thread tests the flag and goes to sleep under it;
        // otherwise the notification could fall between the two and be lost, and join would wait
        // forever.
        _needQuit = true;
    }
    _sleepCondition.notify_one();
    // After a join the thread is no longer joinable, so a second call does nothing here. The join
    // lasts until the requests still queued are decoded.
    if (_loadingThread && _loadingThread->joinable()) {
        _loadingThread->join();
    }
}

// --- Looking up and removing ---

std::unordered_map<std::string, Texture2D*>::const_iterator TextureCache::findEntry(const std::string& key) const {
    // The literal key goes first, so keys from addImageWithKey that name no file are found without
    // path resolution.
    auto found = _textures.find(key);
    if (found != _textures.end()) {
        return found;
    }
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files ? files->resolveFullPath(key) : std::string();
    return fullPath.empty() ? _textures.end() : _textures.find(fullPath);
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto found = findEntry(key);
    return found != _textures.end() ? found->second : nullptr;
}

void TextureCache::removeTextureForKey(const std::string& key) {
    auto found = findEntry(key);
    if (found != _textures.end()) {
        // Drops the cache's reference only; a texture still retained elsewhere lives on, but the
        // next load of the file makes a new one.
        found->second->release();
        _textures.erase(found);
    }
}

void TextureCache::removeTexture(Texture2D* texture) {
    for (auto it = _textures.begin(); it != _textures.end(); ++it) {
        if (it->second == texture) {
            texture->release();
            _textures.erase(it);
            return;
        }
    }
}

void TextureCache::removeUnusedTextures() {
    for (auto it = _textures.begin(); it != _textures.end();) {
        // A count of 1 is the cache's own reference. A texture delivered this frame also has a
        // pending autorelease, so it is kept until that is done.
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            // Erasing invalidates the iterator; erase returns the next entry, so the loop advances
            // only in the other branch.
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::removeAllTextures() {
    for (auto& entry : _textures) {
        entry.second->release();
    }
    _textures.clear();
}

// Searches linearly. For textures loaded from files the result is the full path, not the spelling
// the caller used.
std::string TextureCache::findKeyOfTexture(Texture2D* texture) const {
    for (const auto& entry : _textures) {
        if (entry.second == texture) {
            return entry.first;
        }
    }
    return "";
}

// --- Debugging ---

std::string TextureCache::dumpDebugInfo() const {
    std::string text;
    char line[4096];
    std::uint32_t totalBytes = 0;
    for (const auto& entry : _textures) {
        const Texture2D* texture = entry.second;
        const unsigned bpp = texture->getBitsPerPixel();
        // Multiplied in 64 bits because the bit count can exceed 32: 16384 x 16384 at 32 bpp is
        // 2^33 bits, while the result, 2^30 bytes, fits again.
        const auto bytes = std::uint32_t(std::uint64_t(texture->getPixelsWide()) * std::uint64_t(texture->getPixelsHigh()) *
                                         bpp / 8);
        totalBytes += bytes;
        std::snprintf(line, sizeof line, "\"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB\n", entry.first.c_str(),
                      static_cast<unsigned long>(texture->getReferenceCount()),
                      static_cast<unsigned long>(texture->getName()),
                      static_cast<unsigned long>(texture->getPixelsWide()),
                      static_cast<unsigned long>(texture->getPixelsHigh()), static_cast<long>(bpp),
                      static_cast<unsigned long>(bytes / 1024));
        text += line;
    }
    // KB are whole numbers rounded down and MB have two decimals: one 512 x 512 texture at 16 bpp
    // is 524,288 bytes, shown as 512 KB and 0.50 MB.
    std::snprintf(line, sizeof line, "TextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)\n",
                  static_cast<long>(_textures.size()), static_cast<unsigned long>(totalBytes / 1024),
                  double(float(totalBytes) / (1024.0f * 1024.0f)));
    text += line;
    return text;
}

}  // namespace mosaic
