// The downloader's platform back end.
#include "network/DownloaderApple.h"

#include "network/DownloaderAppleImpl.h"

namespace mosaic {
namespace network {

// Connects the downloader to the URL session delegate object that does the work. The delegate
// receives this object at init and reports through its progressed and finished functions.
// createPlatformTask asks it for a data or a file task, depending on whether the storage path is
// empty, and destruction shuts it down before those functions are cleared.
DownloaderApple::DownloaderApple(const DownloaderHints& hints) : _impl(new DownloaderAppleImpl()) {
    _impl->init(this, hints);
}

DownloaderApple::~DownloaderApple() {
    _impl->doDestroy();
    _impl.reset();
    progressed = nullptr;
    finished = nullptr;
}

IDownloadTask* DownloaderApple::createPlatformTask(std::shared_ptr<const DownloadTask>& task) {
    auto* platformTask = new DownloadTaskApple();
    if (task->storagePath.empty()) {
        platformTask->dataTask = _impl->createDataTask(task);
    } else {
        platformTask->downloadTask = _impl->createFileTask(task);
    }
    // Never null, even when the session task could not be made. The caller owns it.
    return platformTask;
}

}  // namespace network
}  // namespace mosaic
