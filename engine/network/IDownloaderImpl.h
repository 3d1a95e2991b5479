// What a downloader back end offers the downloader: a platform task for each
// download task, and two functions through which it reports progress and the
// end of each task. Engine thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mosaic {
namespace network {

class DownloadTask;

// The back end's state of one task, owned by the task.
class IDownloadTask {
public:
    virtual ~IDownloadTask() = default;
};

class IDownloaderImpl {
public:
    // Copies up to `length` bytes of received data into the buffer; returns
    // how many it copied.
    using TransferDataToBuffer = std::function<int64_t(void* buffer, int64_t length)>;

    virtual ~IDownloaderImpl() = default;

    // Starts the task (or queues it behind the task limit); the caller keeps
    // the result in the task.
    virtual IDownloadTask* createPlatformTask(std::shared_ptr<const DownloadTask>& task) = 0;

    std::function<void(const DownloadTask& task, int64_t bytesReceived, int64_t totalBytesReceived,
                       int64_t totalBytesExpected, TransferDataToBuffer transferDataToBuffer)>
        progressed;
    std::function<void(const DownloadTask& task, int errorCode, int errorCodeInternal, const std::string& errorStr,
                       std::vector<unsigned char>& data)>
        finished;
};

}  // namespace network
}  // namespace mosaic
