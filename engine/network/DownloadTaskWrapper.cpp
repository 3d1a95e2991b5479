// Received-data bookkeeping of one download task.
#include "network/DownloadTaskWrapper.h"

#include <cstring>

namespace mosaic {
namespace network {

// Holds received chunks in arrival order until a reader takes them. init has to come first, as it
// sets the task and empties the state. addData raises both counters, while transferDataToBuffer
// lowers only _bytesReceived, so that one counts the bytes still held and the other the bytes
// received so far.
void DownloadTaskWrapper::init(const std::shared_ptr<const DownloadTask>& task) {
    _task = task;
    _dataArray.clear();
    _dataArray.reserve(8);
    _bytesReceived = 0;
    _totalBytesReceived = 0;
}

void DownloadTaskWrapper::addData(const std::vector<uint8_t>& chunk) {
    _dataArray.push_back(chunk);
    _bytesReceived += static_cast<int64_t>(chunk.size());
    _totalBytesReceived += static_cast<int64_t>(chunk.size());
}

int64_t DownloadTaskWrapper::transferDataToBuffer(void* buffer, int64_t length) {
    auto* out = static_cast<unsigned char*>(buffer);
    int64_t copied = 0;
    size_t used = 0;
    for (; used < _dataArray.size(); ++used) {
        const auto& chunk = _dataArray[used];
        const int64_t size = static_cast<int64_t>(chunk.size());
        // Stops at the first chunk that does not fit, even if a later one would, so the bytes stay
        // in order. With chunks of 4, 5 and 2 bytes and a length of 10, 9 bytes are copied and the
        // last chunk stays.
        if (copied + size > length) break;
        // An empty chunk may have a null data pointer, which memcpy must not be given.
        if (size > 0) std::memcpy(out + copied, chunk.data(), chunk.size());
        copied += size;
    }
    _dataArray.erase(_dataArray.begin(), _dataArray.begin() + static_cast<long>(used));
    _bytesReceived -= copied;
    return copied;
}

}  // namespace network
}  // namespace mosaic
