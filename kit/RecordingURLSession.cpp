// The recording URL session back end.
#include "kit/RecordingURLSession.h"

#include <mutex>

namespace kit {

namespace {

std::mutex s_sessionsMutex;
std::vector<std::shared_ptr<RecordingURLSession>> s_sessions;

}  // namespace

// Forgets the sessions of an earlier install, then registers a factory that lists each session it
// makes and hands the same object to the creator. The lock is released before installFactory
// because the factory takes this mutex itself, and it is not recursive.
void RecordingURLSession::install() {
    {
        std::lock_guard<std::mutex> lock(s_sessionsMutex);
        s_sessions.clear();
    }
    URLSession::installFactory([](const URLSessionConfiguration& configuration, URLSessionDelegate* delegate) {
        auto session = std::make_shared<RecordingURLSession>(configuration, delegate);
        std::lock_guard<std::mutex> lock(s_sessionsMutex);
        s_sessions.push_back(session);
        return std::shared_ptr<URLSession>(session);
    });
}

void RecordingURLSession::uninstall() {
    // The factory goes first: if the list were cleared first, a session made in between would stay
    // in it.
    URLSession::installFactory(nullptr);
    std::lock_guard<std::mutex> lock(s_sessionsMutex);
    s_sessions.clear();
}

std::vector<std::shared_ptr<RecordingURLSession>> RecordingURLSession::sessions() {
    std::lock_guard<std::mutex> lock(s_sessionsMutex);
    // Returns a copy made under the lock, so the caller can walk it while new sessions are added.
    return s_sessions;
}

RecordingURLSession::RecordingURLSession(const URLSessionConfiguration& configuration, URLSessionDelegate* delegate)
    : URLSession(configuration, delegate) {}

void RecordingURLSession::startTask(const URLTaskPointer& task) { _started.push_back(task); }

void RecordingURLSession::cancelTask(const URLTaskPointer& task, std::function<void(std::vector<uint8_t>)> handler,
                                     bool wantResumeData) {
    _cancelled.push_back(task);
    // The handler may be empty. It runs directly in this call, before the completion is handed
    // over, and gets an empty vector when resume data is not wanted or was never set.
    if (handler) handler(wantResumeData ? _resumeData : std::vector<uint8_t>());
    URLError error{kURLErrorCancelled, "cancelled"};
    deliverCompletion(task, task->statusCode(), task->countOfBytesExpectedToReceive(), &error);
}

void RecordingURLSession::respond(const URLTaskPointer& task, long status, int64_t expected) {
    // The task takes its status and length when the delivery runs, not at the call; no delegate
    // method is called.
    deliver([task, status, expected](URLSessionDelegate*) { task->setResponse(status, expected); });
}

void RecordingURLSession::receiveData(const URLTaskPointer& task, const std::vector<uint8_t>& data) {
    deliver([task, data](URLSessionDelegate* delegate) { delegate->didReceiveData(task, data); });
}

void RecordingURLSession::writeData(const URLTaskPointer& task, int64_t written, int64_t total, int64_t expected) {
    deliver([task, written, total, expected](URLSessionDelegate* delegate) {
        delegate->didWriteData(task, written, total, expected);
    });
}

void RecordingURLSession::finishDownloading(const URLTaskPointer& task, const std::string& file) {
    deliver([task, file](URLSessionDelegate* delegate) { delegate->didFinishDownloading(task, file); });
}

void RecordingURLSession::complete(const URLTaskPointer& task, const URLError* error) {
    // Status and expected length are read at the call, so values from respond count only if its
    // delivery has already run.
    deliverCompletion(task, task->statusCode(), task->countOfBytesExpectedToReceive(), error);
}

}  // namespace kit
