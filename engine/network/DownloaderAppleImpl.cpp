// The downloader's URL session delegate: task creation and the task limit,
// session events, moving finished files into place, resume data.
#include "network/DownloaderAppleImpl.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "core/Director.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/StringUtils.h"
#include "kit/AtomicFile.h"
#include "kit/Folders.h"
#include "kit/PathNames.h"
#include "kit/WholeFile.h"
#include "network/DownloadTaskWrapper.h"
#include "network/DownloaderApple.h"

namespace mosaic {
namespace network {

namespace {

// Resume data is a few hundred bytes; anything much larger is not ours.
constexpr std::uint64_t kMaxResumeFileSize = 64 * 1024;

// Reads a resume file whole, up to the size limit. The reader asks the lambda for a buffer once it
// knows the size, and the lambda answers with the vector's own storage.
std::vector<uint8_t> readResumeFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    size_t length = 0;
    const kit::WholeFileRead result = kit::readWholeFile(
        path, kMaxResumeFileSize,
        [&bytes](size_t size) -> void* {
            bytes.resize(size);
            return bytes.data();
        },
        &length);
    // The vector may already have been sized when the read failed. Clearing it gives
    // createFileTask the empty result that means there is nothing to resume.
    if (result != kit::WholeFileRead::Ok) bytes.clear();
    return bytes;
}

// Runs on the session's worker while the downloader is being destroyed.
void writeResumeFile(const std::string& path, const std::vector<uint8_t>& data) {
    // Without new data, a resume file already at this path stays as it is.
    if (data.empty()) return;
    // Keeps the trailing slash: "/a/b/c.zip.tmp" gives "/a/b/". With no slash at all, npos + 1
    // wraps to 0 and the folder is empty, so the folder check is skipped.
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    if (!folder.empty()) {
        struct stat info;
        if (::stat(folder.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) return;
        } else if (!kit::makeFolders(folder)) {
            return;
        }
    }
    if (!kit::writeFileAtomically(path, data.data(), data.size())) {
        mosaic::log("DownloaderAppleImpl::doDestroy: cannot write resume data %s", path.c_str());
    }
}

// A relative storage path is looked up in the documents folder and must stay
// inside it. An absolute one has no folder of its own to stay inside, so it
// must stay inside every folder it passes through: no ".." at all.
bool staysInPlace(const std::string& path) {
    if (path[0] != '/') return kit::staysInsideFolder(path);
    // Tests what follows each slash as a path of its own. For "/a/../b" these are "a/../b", "../b"
    // and "b"; the first stays inside its folder overall, but the second climbs out and rejects
    // the path.
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        if (!kit::staysInsideFolder(path.substr(slash + 1))) return false;
    }
    return true;
}

}  // namespace

DownloaderAppleImpl::~DownloaderAppleImpl() {
    // doDestroy clears both members, so an object already shut down by its owner is not torn down
    // a second time.
    if (_downloadSession || _scheduler) doDestroy();
}

DownloaderAppleImpl* DownloaderAppleImpl::init(DownloaderApple* outer, const DownloaderHints& hints) {
    _outer = outer;
    _hints = hints;
    _scheduler = Director::getInstance()->getScheduler();
    // Held until doDestroy, because the session's queue function below keeps only a bare pointer
    // to the scheduler.
    if (_scheduler) _scheduler->retain();

    kit::URLSessionConfiguration configuration;
    Scheduler* scheduler = _scheduler;
    // Every session event runs on the engine thread, in the order it came.
    configuration.delegateQueue = [scheduler](std::function<void()> event) {
        if (scheduler) scheduler->runOnEngineThread(event);
    };
    _downloadSession = kit::URLSession::create(configuration, this);
    if (!_downloadSession) mosaic::log("DownloaderAppleImpl::init: no URL session, every task will fail");
    return this;
}

// Turns a storage path into the full file path, or "" when it cannot name a file to write.
// createFileTask, didFinishDownloading and doDestroy all use it, so the download and its resume
// data agree on the place.
std::string DownloaderAppleImpl::destinationPath(const std::string& storagePath) {
    // The empty test has to come first, since back() needs at least one character. File URLs,
    // paths that leave their folder and paths ending in a slash are refused.
    if (storagePath.empty() || storagePath.compare(0, 7, "file://") == 0 || !staysInPlace(storagePath) ||
        storagePath.back() == '/') {
        return "";
    }
    if (storagePath[0] == '/') return storagePath;
    // Joined with no separator, so the documents path has to end in a slash.
    return kit::currentFolders()->documents() + storagePath;
}

kit::URLRequest DownloaderAppleImpl::makeRequest(const DownloadTask& task) const {
    kit::URLRequest request;
    request.url = task.url;
    request.timeoutInSeconds = _hints.timeoutInSeconds;  // 0: the session's default
    return request;
}

kit::URLTaskPointer DownloaderAppleImpl::createDataTask(const std::shared_ptr<const DownloadTask>& task) {
    if (!_downloadSession) {
        // The failure goes through the scheduler, and the caller gets a null platform task here.
        reportFailureLater(task, DownloadTask::DownloadInternalError, "Downloader: no URL session");
        return nullptr;
    }
    return addTask(_downloadSession->dataTask(makeRequest(*task)), task);
}

kit::URLTaskPointer DownloaderAppleImpl::createFileTask(const std::shared_ptr<const DownloadTask>& task) {
    const std::string destination = destinationPath(task->storagePath);
    // A slash in the suffix would put the resume file in a different folder from the checked
    // destination, so it fails the task as well.
    if (destination.empty() || _hints.tempFileNameSuffix.find('/') != std::string::npos) {
        reportFailureLater(task, DownloadTask::DownloadFileOperationFailed,
                           StringUtils::format("Downloader: storage path %s is not a file inside its folder",
                                               task->storagePath.c_str()));
        return nullptr;
    }
    if (!_downloadSession) {
        reportFailureLater(task, DownloadTask::DownloadInternalError, "Downloader: no URL session");
        return nullptr;
    }
    kit::URLTaskPointer platformTask;
    // An empty suffix turns resuming off: nothing is read here, and doDestroy writes nothing.
    if (!_hints.tempFileNameSuffix.empty()) {
        const std::string resumePath = StringUtils::format("%s%s", destination.c_str(), _hints.tempFileNameSuffix.c_str());
        const std::vector<uint8_t> resumeData = readResumeFile(resumePath);
        if (!resumeData.empty()) {
            // Data left for another address would fill this file with the wrong bytes.
            kit::URLResumeData decoded;
            if (kit::URLResumeData::decode(resumeData, &decoded) && decoded.url == task->url) {
                platformTask = _downloadSession->downloadTaskWithResumeData(resumeData);
            }
            if (!platformTask) {
                mosaic::log("DownloaderAppleImpl::createFileTask: resume data %s cannot be used, starting over",
                            resumePath.c_str());
            }
        }
    }
    // Reached with no resume data, with data for another address, or when the session refused the
    // data. The download then starts from the first byte.
    if (!platformTask) platformTask = _downloadSession->downloadTask(makeRequest(*task));
    return addTask(platformTask, task);
}

// Registers a new session task and either starts it or queues it. Data and file tasks both pass
// through here, so they share one limit.
kit::URLTaskPointer DownloaderAppleImpl::addTask(const kit::URLTaskPointer& platformTask,
                                                 const std::shared_ptr<const DownloadTask>& task) {
    if (!platformTask) {
        reportFailureLater(task, DownloadTask::DownloadInternalError, "Downloader: the task cannot be made");
        return nullptr;
    }
    auto* wrapper = new DownloadTaskWrapper();
    wrapper->init(task);
    // Stored before resume so that the first event finds its wrapper. Waiting tasks are in the map
    // too, which lets doDestroy cancel them along with the running ones. The map owns the wrapper
    // until didComplete or doDestroy deletes it.
    _taskDict[platformTask] = wrapper;
    // The limit counts running tasks; a task that ends makes room for one
    // waiting task, so no more than the limit ever run together.
    const unsigned int limit = _hints.countOfMaxProcessingTasks > 0 ? _hints.countOfMaxProcessingTasks : 1;
    // A limit of 0 counts as 1, as otherwise no task would ever start. With a limit of 6 and 8 new
    // tasks, six start at once and two wait for didComplete to make room.
    if (_runningTasks < limit) {
        ++_runningTasks;
        platformTask->resume();
    } else {
        _taskQueue.push_back(platformTask);
    }
    return platformTask;
}

// Starts waiting tasks, oldest first, until the limit is reached or the queue is empty.
// didComplete calls it after giving up the ended task's place.
void DownloaderAppleImpl::startWaitingTasks() {
    const unsigned int limit = _hints.countOfMaxProcessingTasks > 0 ? _hints.countOfMaxProcessingTasks : 1;
    while (_runningTasks < limit && !_taskQueue.empty()) {
        kit::URLTaskPointer next = _taskQueue.front();
        _taskQueue.pop_front();
        ++_runningTasks;
        next->resume();
    }
}

DownloadTaskWrapper* DownloaderAppleImpl::wrapperFor(const kit::URLTaskPointer& task) const {
    auto it = _taskDict.find(task);
    return it == _taskDict.end() ? nullptr : it->second;
}

// Reports a failure for a task that never got a running session task. It is posted to the
// scheduler and goes through finish like other results; with no scheduler it is only logged.
void DownloaderAppleImpl::reportFailureLater(const std::shared_ptr<const DownloadTask>& task, int errorCode,
                                             const std::string& message) {
    mosaic::log("DownloaderAppleImpl: %s", message.c_str());
    if (!_scheduler) return;
    // The posted function holds a bare this. doDestroy resets _alive, so a report that runs after
    // that sees the expired pointer and returns before touching the object. The task itself is
    // captured by shared pointer and lives until the report has run.
    std::weak_ptr<bool> alive = _alive;
    _scheduler->runOnEngineThread([this, alive, task, errorCode, message]() {
        if (alive.expired()) return;
        std::vector<unsigned char> none;
        finish(*task, errorCode, 0, message, none);
    });
}

void DownloaderAppleImpl::finish(const DownloadTask& task, int errorCode, int errorCodeInternal,
                                 const std::string& message, std::vector<unsigned char>& data) {
    if (!_outer) return;
    // A copy: the owner may destroy the downloader from inside its callback.
    auto finished = _outer->finished;
    if (finished) finished(task, errorCode, errorCodeInternal, message, data);
}

// --- Session events (engine thread) ---

void DownloaderAppleImpl::didReceiveData(const kit::URLTaskPointer& dataTask, const std::vector<uint8_t>& data) {
    if (!_outer) return;
    DownloadTaskWrapper* wrapper = wrapperFor(dataTask);
    if (!wrapper) return;
    wrapper->addData(data);
    auto progressed = _outer->progressed;
    if (progressed) {
        // The transfer function holds a bare wrapper pointer, so it must not be called once
        // didComplete or doDestroy has deleted the wrapper.
        progressed(*wrapper->get(), wrapper->bytesReceived(), wrapper->totalBytesReceived(),
                   dataTask->countOfBytesExpectedToReceive(),
                   [wrapper](void* buffer, int64_t length) { return wrapper->transferDataToBuffer(buffer, length); });
    }
}

void DownloaderAppleImpl::didWriteData(const kit::URLTaskPointer& downloadTask, int64_t bytesWritten,
                                       int64_t totalBytesWritten, int64_t totalBytesExpectedToWrite) {
    // Downloads of unknown size report no progress.
    if (!_outer || totalBytesExpectedToWrite == kit::kURLTransferSizeUnknown) return;
    DownloadTaskWrapper* wrapper = wrapperFor(downloadTask);
    if (!wrapper) return;
    auto progressed = _outer->progressed;
    if (progressed) {
        // The transfer function is empty because a file task collects no chunks in its wrapper.
        progressed(*wrapper->get(), bytesWritten, totalBytesWritten, totalBytesExpectedToWrite,
                   IDownloaderImpl::TransferDataToBuffer());
    }
}

void DownloaderAppleImpl::didFinishDownloading(const kit::URLTaskPointer& downloadTask, const std::string& location) {
    if (!_outer) return;
    DownloadTaskWrapper* wrapper = wrapperFor(downloadTask);
    // For a status of 400 or more the file is an error page. It is left where it is, and
    // didComplete reports the failure.
    if (!wrapper || downloadTask->statusCode() > 399) return;
    // A shared copy keeps the task alive if the owner destroys the downloader, and the wrapper
    // with it, inside the callback.
    std::shared_ptr<const DownloadTask> task = wrapper->get();
    std::vector<unsigned char> none;

    const std::string destination = destinationPath(task->storagePath);
    if (destination.empty()) {
        finish(*task, DownloadTask::DownloadFileOperationFailed, 0, "", none);
        return;
    }
    // The old file is replaced in one step; a failure keeps it.
    const int error = kit::moveFileIntoPlace(location, destination);
    if (error) {
        mosaic::log("DownloaderAppleImpl::didFinishDownloading: cannot put %s in place: %s", destination.c_str(),
                    std::strerror(error));
        finish(*task, DownloadTask::DownloadFileOperationFailed, error, std::strerror(error), none);
        return;
    }
    // The download is complete, so its resume data must not be picked up by a later request for
    // the same file.
    if (!_hints.tempFileNameSuffix.empty()) std::remove((destination + _hints.tempFileNameSuffix).c_str());
    finish(*task, DownloadTask::DownloadNoError, 0, "", none);
}

// Ends a session task: gathers its data, frees its place and reports what has not been reported
// yet. A failed move in didFinishDownloading already had its report, so a file task with no error
// and a status below 400 stays silent here.
void DownloaderAppleImpl::didComplete(const kit::URLTaskPointer& platformTask, const kit::URLError* error) {
    if (!_outer) return;
    auto it = _taskDict.find(platformTask);
    if (it == _taskDict.end()) return;
    DownloadTaskWrapper* wrapper = it->second;
    std::shared_ptr<const DownloadTask> task = wrapper->get();
    const bool isDataTask = task->storagePath.empty();

    std::vector<unsigned char> data;
    if (!error && isDataTask) {
        data.resize(static_cast<size_t>(wrapper->totalBytesReceived()));
        // Sized for all bytes received, then cut to what was still held. If 4 of 10 bytes were
        // handed out earlier through the transfer function, the vector shrinks from 10 to 6.
        data.resize(static_cast<size_t>(wrapper->transferDataToBuffer(data.data(), wrapper->totalBytesReceived())));
    }
    // Bookkeeping first: the report below may destroy the downloader.
    _taskDict.erase(it);
    // The task outlives its wrapper through the shared copy taken above, which the reports below
    // still use.
    delete wrapper;
    if (_runningTasks > 0) --_runningTasks;
    // The next task starts before the report, since this object may be gone once the callback
    // returns.
    startWaitingTasks();

    const long status = platformTask->statusCode();
    // A session error is tested before the status, so a transfer that broke off is reported with
    // the session's own code and text.
    if (error) {
        finish(*task, DownloadTask::DownloadInternalError, static_cast<int>(error->code), error->description, data);
    } else if (status >= 400) {
        // An error page is not the data that was asked for, for data and file tasks alike.
        data.clear();
        finish(*task, DownloadTask::DownloadInternalError, 0,
               StringUtils::format("Downloader: Failed to download %s with status code (%d)",
                                   platformTask->originalRequest().url.c_str(), static_cast<int>(status)),
               data);
    } else if (isDataTask) {
        finish(*task, DownloadTask::DownloadNoError, 0, "", data);
    }
    // A file task below 400 was reported when its file was put in place.
}

void DownloaderAppleImpl::didResumeAtOffset(const kit::URLTaskPointer& downloadTask, int64_t fileOffset, int64_t) {
    if (!_outer) return;
    mosaic::log("[TODO]DownloaderAppleImpl downloadTask: \"%s\" didResumeAtOffset: %lld",
                downloadTask->originalRequest().url.c_str(), static_cast<long long>(fileOffset));
}

// --- Destruction ---

void DownloaderAppleImpl::doDestroy() {
    for (auto& entry : _taskDict) {
        const kit::URLTaskPointer& platformTask = entry.first;
        const std::shared_ptr<const DownloadTask>& task = entry.second->get();
        // Data tasks have no file to continue, and without a suffix there is no place for resume
        // data, so both are simply cancelled.
        if (task->storagePath.empty() || _hints.tempFileNameSuffix.empty()) {
            platformTask->cancel();
            continue;
        }
        const std::string path = destinationPath(task->storagePath) + _hints.tempFileNameSuffix;
        // The path is captured by value because the writer runs on the session's worker and must
        // not depend on this object or the map entry.
        platformTask->cancelByProducingResumeData([path](std::vector<uint8_t> data) { writeResumeFile(path, data); });
    }
    // From here on, finish and the session event handlers return at their first check.
    _outer = nullptr;
    _taskQueue.clear();
    _runningTasks = 0;
    // Waits for the resume data above to be written; nothing is delivered afterwards.
    if (_downloadSession) {
        _downloadSession->invalidateAndCancel();
        _downloadSession.reset();
    }
    // Deleted only after the session has ended, since its events look wrappers up in this map.
    for (auto& entry : _taskDict) delete entry.second;
    _taskDict.clear();
    // Failure reports still waiting in the scheduler now find their weak pointer expired.
    _alive.reset();
    if (_scheduler) {
        // Comes after the session is gone, because the session's queue function uses this
        // scheduler.
        _scheduler->release();
        _scheduler = nullptr;
    }
}

}  // namespace network
}  // namespace mosaic
