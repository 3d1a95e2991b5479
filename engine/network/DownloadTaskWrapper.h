// The downloader's bookkeeping for one running task: the task, the data
// received and not yet handed out (in the order it came), and byte counts.
// Engine thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "network/Downloader.h"

namespace mosaic {
namespace network {

class DownloadTaskWrapper {
public:
    void init(const std::shared_ptr<const DownloadTask>& task);
    const std::shared_ptr<const DownloadTask>& get() const { return _task; }

    // Keeps a copy; both byte counts grow by its length.
    void addData(const std::vector<uint8_t>& chunk);
    // Copies whole chunks from the oldest while they fit in `length` (a
    // chunk is never split), forgets them and returns the bytes copied.
    int64_t transferDataToBuffer(void* buffer, int64_t length);

    int64_t bytesReceived() const { return _bytesReceived; }
    void setBytesReceived(int64_t value) { _bytesReceived = value; }
    int64_t totalBytesReceived() const { return _totalBytesReceived; }
    void setTotalBytesReceived(int64_t value) { _totalBytesReceived = value; }

private:
    std::shared_ptr<const DownloadTask> _task;
    std::vector<std::vector<uint8_t>> _dataArray;
    int64_t _bytesReceived = 0;
    int64_t _totalBytesReceived = 0;
};

}  // namespace network
}  // namespace mosaic
