// Fetches URLs into memory (data tasks) or into files (file tasks), with a
// limit on how many run at once, progress reports, resumable file downloads
// (resume data kept beside the file under a suffix) and an error report per
// failed task. The game owns one. Engine thread only: every callback runs
// on the engine thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "network/IDownloaderImpl.h"

namespace mosaic {
namespace network {

struct DownloaderHints {
    uint32_t countOfMaxProcessingTasks = 6;
    // 0: the platform's default request timeout.
    uint32_t timeoutInSeconds = 45;
    // A file task's resume data lives at its storage path plus this suffix.
    std::string tempFileNameSuffix = ".tmp";
};

class DownloadTask {
public:
    static constexpr int DownloadNoError = 0;
    static constexpr int DownloadFileOperationFailed = -2;
    static constexpr int DownloadInternalError = -3;

    std::string identifier;
    std::string url;
    // Empty for a data task. A relative path is taken inside Documents.
    std::string storagePath;

    DownloadTask() = default;
    DownloadTask(const DownloadTask&) = delete;
    DownloadTask& operator=(const DownloadTask&) = delete;

private:
    friend class Downloader;
    std::unique_ptr<IDownloadTask> _coTask;
};

class Downloader {
public:
    Downloader();
    explicit Downloader(const DownloaderHints& hints);
    // Cancels every task (file tasks leave their resume data); no callback
    // runs afterwards.
    ~Downloader();

    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    // Unset callbacks are skipped.
    std::function<void(const DownloadTask& task, std::vector<unsigned char>& data)> dataTaskSucceeded;
    std::function<void(const DownloadTask& task)> fileTaskSucceeded;
    std::function<void(const DownloadTask& task, int64_t bytesReceived, int64_t totalBytesReceived,
                       int64_t totalBytesExpected)>
        taskProgressed;
    std::function<void(const DownloadTask& task, int errorCode, int errorCodeInternal, const std::string& errorStr)>
        taskFailed;

    // Make a task and start it (or queue it behind the task limit). A task
    // whose storage path cannot be used fails through taskFailed.
    std::shared_ptr<const DownloadTask> createDownloadDataTask(const std::string& srcUrl,
                                                               const std::string& identifier = "");
    std::shared_ptr<const DownloadTask> createDownloadFileTask(const std::string& srcUrl,
                                                               const std::string& storagePath,
                                                               const std::string& identifier = "");

    IDownloaderImpl* getImpl() const { return _impl.get(); }

private:
    std::shared_ptr<const DownloadTask> createTask(const std::string& srcUrl, const std::string& storagePath,
                                                   const std::string& identifier);

    std::unique_ptr<IDownloaderImpl> _impl;
};

}  // namespace network
}  // namespace mosaic
