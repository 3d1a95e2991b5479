// The downloader's platform back end: a URL session delegate object
// (DownloaderAppleImpl) made at construction and destroyed with it, and the
// platform task kept in each download task. Engine thread only.
#pragma once

#include <memory>

#include "kit/URLSession.h"
#include "network/Downloader.h"
#include "network/IDownloaderImpl.h"

namespace mosaic {
namespace network {

class DownloaderAppleImpl;

class DownloadTaskApple : public IDownloadTask {
public:
    // One of the two is set (neither when the task could not be made).
    kit::URLTaskPointer dataTask;
    kit::URLTaskPointer downloadTask;
};

class DownloaderApple : public IDownloaderImpl {
public:
    explicit DownloaderApple(const DownloaderHints& hints);
    // Destroys the delegate object first, so no report follows.
    ~DownloaderApple() override;

    IDownloadTask* createPlatformTask(std::shared_ptr<const DownloadTask>& task) override;

    DownloaderAppleImpl* getImpl() const { return _impl.get(); }

private:
    std::unique_ptr<DownloaderAppleImpl> _impl;
};

}  // namespace network
}  // namespace mosaic
