// The downloader: connects its back end's two reports to the owner's four
// callbacks and makes tasks.
#include "network/Downloader.h"

#include "network/DownloaderApple.h"

namespace mosaic {
namespace network {

// Makes download tasks and turns the back end's reports into calls on the owner's callbacks. Both
// public create methods go through createTask, which fills in the task and then has the back end
// make its platform half. A finished report reaches at most one callback, chosen first by the
// error code and then by whether the task has a storage path.
Downloader::Downloader() : Downloader(DownloaderHints()) {}

Downloader::Downloader(const DownloaderHints& hints) : _impl(new DownloaderApple(hints)) {
    // The transfer function is left unnamed and uncalled, so a data task's chunks stay with the
    // back end and arrive in one piece through dataTaskSucceeded.
    _impl->progressed = [this](const DownloadTask& task, int64_t bytesReceived, int64_t totalBytesReceived,
                               int64_t totalBytesExpected, IDownloaderImpl::TransferDataToBuffer) {
        auto callback = taskProgressed;  // the owner may destroy us from inside it
        if (callback) callback(task, bytesReceived, totalBytesReceived, totalBytesExpected);
    };
    _impl->finished = [this](const DownloadTask& task, int errorCode, int errorCodeInternal,
                             const std::string& errorStr, std::vector<unsigned char>& data) {
        // Copies: the owner may destroy the downloader from inside a callback.
        if (errorCode != DownloadTask::DownloadNoError) {
            // The error code is tested before the storage path, so failed data and file tasks both
            // end here.
            auto callback = taskFailed;
            if (callback) callback(task, errorCode, errorCodeInternal, errorStr);
        } else if (!task.storagePath.empty()) {
            auto callback = fileTaskSucceeded;
            if (callback) callback(task);
        } else {
            auto callback = dataTaskSucceeded;
            if (callback) callback(task, data);
        }
    };
}

// The back end goes while the callback members still exist, because its two report functions reach
// them through this object.
Downloader::~Downloader() { _impl.reset(); }

std::shared_ptr<const DownloadTask> Downloader::createDownloadDataTask(const std::string& srcUrl,
                                                                       const std::string& identifier) {
    // The empty storage path is what marks a data task, both here and in the back end.
    return createTask(srcUrl, "", identifier);
}

std::shared_ptr<const DownloadTask> Downloader::createDownloadFileTask(const std::string& srcUrl,
                                                                       const std::string& storagePath,
                                                                       const std::string& identifier) {
    return createTask(srcUrl, storagePath, identifier);
}

std::shared_ptr<const DownloadTask> Downloader::createTask(const std::string& srcUrl, const std::string& storagePath,
                                                           const std::string& identifier) {
    auto task = std::make_shared<DownloadTask>();
    task->identifier = identifier;
    task->url = srcUrl;
    task->storagePath = storagePath;
    // The caller and the back end share a read-only view, while the writable pointer stays here to
    // store the platform half.
    std::shared_ptr<const DownloadTask> shared = task;
    // The fields must be filled in by now, since the back end reads the address and storage path
    // during this call. The task takes ownership of the returned object.
    task->_coTask.reset(_impl->createPlatformTask(shared));
    return shared;
}

}  // namespace network
}  // namespace mosaic
