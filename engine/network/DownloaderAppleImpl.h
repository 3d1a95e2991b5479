// The URL session delegate behind the downloader: makes the session (its
// events delivered on the engine thread through the scheduler), the platform
// task of each download task, keeps the task limit, turns session events
// into the back end's progress and finish reports, moves finished files into
// place and, when destroyed, leaves resume data for unfinished file tasks.
// Engine thread only, except the resume-data writes at destruction (on the
// session's worker, before doDestroy returns).
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

#include "kit/URLSession.h"
#include "network/Downloader.h"

namespace mosaic {

class Scheduler;

namespace network {

class DownloaderApple;
class DownloadTaskWrapper;

class DownloaderAppleImpl : public kit::URLSessionDelegate {
public:
    DownloaderAppleImpl() = default;
    ~DownloaderAppleImpl() override;

    DownloaderAppleImpl* init(DownloaderApple* outer, const DownloaderHints& hints);
    const DownloaderHints& getHints() const { return _hints; }

    // Null when the task cannot be made; its failure is then reported on
    // the engine thread.
    kit::URLTaskPointer createDataTask(const std::shared_ptr<const DownloadTask>& task);
    kit::URLTaskPointer createFileTask(const std::shared_ptr<const DownloadTask>& task);
    // Cancels every task (file tasks leave resume data), stops all reports
    // and ends the session.
    void doDestroy();

    // The session's events.
    void didReceiveData(const kit::URLTaskPointer& dataTask, const std::vector<uint8_t>& data) override;
    void didWriteData(const kit::URLTaskPointer& downloadTask, int64_t bytesWritten, int64_t totalBytesWritten,
                      int64_t totalBytesExpectedToWrite) override;
    void didFinishDownloading(const kit::URLTaskPointer& downloadTask, const std::string& location) override;
    void didComplete(const kit::URLTaskPointer& task, const kit::URLError* error) override;
    void didResumeAtOffset(const kit::URLTaskPointer& downloadTask, int64_t fileOffset,
                           int64_t expectedTotalBytes) override;

    kit::URLSession* downloadSession() const { return _downloadSession.get(); }
    const std::unordered_map<kit::URLTaskPointer, DownloadTaskWrapper*>& taskDict() const { return _taskDict; }
    // Tasks made but held back by the task limit, oldest first.
    size_t waitingTaskCount() const { return _taskQueue.size(); }
    unsigned int runningTaskCount() const { return _runningTasks; }

    // Where a file task's file goes: an absolute storage path as it is, a
    // relative one inside Documents. Empty for a path that would leave that
    // folder ("..") or is a URL.
    static std::string destinationPath(const std::string& storagePath);

private:
    kit::URLRequest makeRequest(const DownloadTask& task) const;
    kit::URLTaskPointer addTask(const kit::URLTaskPointer& platformTask, const std::shared_ptr<const DownloadTask>& task);
    DownloadTaskWrapper* wrapperFor(const kit::URLTaskPointer& task) const;
    // Reports the failure later on the engine thread, unless destroyed by then.
    void reportFailureLater(const std::shared_ptr<const DownloadTask>& task, int errorCode, const std::string& message);
    void finish(const DownloadTask& task, int errorCode, int errorCodeInternal, const std::string& message,
                std::vector<unsigned char>& data);
    void startWaitingTasks();

    DownloaderApple* _outer = nullptr;
    DownloaderHints _hints;
    // Held back by the limit; started in order as running tasks end.
    std::deque<kit::URLTaskPointer> _taskQueue;
    unsigned int _runningTasks = 0;
    std::shared_ptr<kit::URLSession> _downloadSession;
    std::unordered_map<kit::URLTaskPointer, DownloadTaskWrapper*> _taskDict;
    Scheduler* _scheduler = nullptr;
    // Expires when this object goes; reports queued earlier check it.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace network
}  // namespace mosaic
