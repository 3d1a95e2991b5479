// URL sessions: data tasks (the body in memory, piece by piece) and download
// tasks (the body into a temporary file, with progress, and resumable from
// resume data). A session's events reach its delegate through the delegate
// queue it was made with (the engine posts them to its engine thread);
// without one they arrive on the back end's worker thread.
// Back ends: CurlURLSession (libcurl, one worker thread per session, HTTP
// Range for resuming) and RecordingURLSession (records what was asked; a test
// fires the events by hand).
// Threading: make, resume and cancel tasks and invalidate the session from
// one thread, the delegate queue's; a task's response fields are written and
// read there too.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kit {

struct URLRequest {
    std::string url;
    // Seconds a connection may take to open, or a transfer may stall,
    // before the task fails; 0 takes the session's default.
    unsigned int timeoutInSeconds = 0;
};

// A failed task's error. Codes follow the URL loading system's: negative,
// kURLErrorCancelled for a cancelled task.
struct URLError {
    long code = 0;
    std::string description;
};

constexpr long kURLErrorUnknown = -1;
constexpr long kURLErrorCancelled = -999;
constexpr long kURLErrorBadURL = -1000;
constexpr long kURLErrorTimedOut = -1001;
constexpr long kURLErrorUnsupportedURL = -1002;
constexpr long kURLErrorCannotFindHost = -1003;
constexpr long kURLErrorCannotConnectToHost = -1004;
constexpr long kURLErrorNetworkConnectionLost = -1005;
constexpr long kURLErrorBadServerResponse = -1011;
constexpr long kURLErrorCannotCreateFile = -3000;
constexpr long kURLErrorCannotWriteToFile = -3003;

// countOfBytesExpectedToReceive while the length is not known.
constexpr int64_t kURLTransferSizeUnknown = -1;

// Where an interrupted download goes on from: the bytes so far are in a file
// of the session's temporary folder. Encoded as a short text; decoding
// refuses anything malformed.
struct URLResumeData {
    std::string url;
    std::string partialFile;
    int64_t offset = 0;
    // The first response's ETag or Last-Modified: a changed file is sent whole.
    std::string validator;

    std::vector<uint8_t> encode() const;
    static bool decode(const std::vector<uint8_t>& bytes, URLResumeData* out);
};

class URLSession;

class URLSessionTask : public std::enable_shared_from_this<URLSessionTask> {
public:
    enum class Kind { Data, Download };
    enum class State { Suspended, Running, Canceling, Completed };

    unsigned long taskIdentifier() const { return _identifier; }
    Kind kind() const { return _kind; }
    const URLRequest& originalRequest() const { return _request; }
    State state() const { return _state; }
    // Set before the first event that follows the response: its HTTP status
    // (0 before a response) and the body's whole length (for a resumed
    // download, the whole file's).
    long statusCode() const { return _statusCode; }
    int64_t countOfBytesExpectedToReceive() const { return _expectedBytes; }
    // Set for downloads made from resume data.
    const URLResumeData* resumeFrom() const { return _hasResume ? &_resume : nullptr; }

    // Starts a suspended task; anything else is left alone.
    void resume();
    // Ends a task that has not completed; didComplete follows with
    // kURLErrorCancelled.
    void cancel();
    // As cancel, and hands the handler the resume data a later download
    // goes on from (empty when there is none). The handler runs on the
    // worker thread (before invalidateAndCancel returns), or at once for a
    // back end without a worker.
    void cancelByProducingResumeData(std::function<void(std::vector<uint8_t>)> handler);

    // For back ends, on the delegate queue.
    void setResponse(long statusCode, int64_t expectedBytes) {
        _statusCode = statusCode;
        _expectedBytes = expectedBytes;
    }
    void setState(State state) { _state = state; }

private:
    friend class URLSession;
    URLSessionTask(std::weak_ptr<URLSession> session, unsigned long identifier, Kind kind,
                   const URLRequest& request)
        : _session(std::move(session)), _identifier(identifier), _kind(kind), _request(request) {}
    void cancelTask(std::function<void(std::vector<uint8_t>)> handler, bool wantResumeData);

    std::weak_ptr<URLSession> _session;
    unsigned long _identifier;
    Kind _kind;
    URLRequest _request;
    State _state = State::Suspended;
    long _statusCode = 0;
    int64_t _expectedBytes = kURLTransferSizeUnknown;
    bool _hasResume = false;
    URLResumeData _resume;
};

using URLTaskPointer = std::shared_ptr<URLSessionTask>;

// A task's events come in the order its transfer produced them, and
// didComplete is always its last.
class URLSessionDelegate {
public:
    virtual ~URLSessionDelegate() = default;
    // Data tasks: the next piece of the body.
    virtual void didReceiveData(const URLTaskPointer&, const std::vector<uint8_t>&) {}
    // Download tasks: bytes written now, in all, and the whole length
    // (kURLTransferSizeUnknown when the server did not say).
    virtual void didWriteData(const URLTaskPointer&, int64_t, int64_t, int64_t) {}
    // Download tasks whose transfer ended without an error, whatever the
    // HTTP status: the temporary file with the body, removed when this returns.
    virtual void didFinishDownloading(const URLTaskPointer&, const std::string&) {}
    // The task's end; the error is null on success.
    virtual void didComplete(const URLTaskPointer&, const URLError*) {}
    // A download from resume data picked up at this offset.
    virtual void didResumeAtOffset(const URLTaskPointer&, int64_t, int64_t) {}
};

struct URLSessionConfiguration {
    // For requests whose own timeout is 0.
    unsigned int timeoutInSeconds = 60;
    // Where downloads keep their bytes while they run; empty: "url-session/"
    // in the installed Caches folder.
    std::string temporaryDirectory;
    // Runs a function on the delegate's thread. Empty: on the worker.
    std::function<void(std::function<void()>)> delegateQueue;
};

class URLSession : public std::enable_shared_from_this<URLSession> {
public:
    using Factory = std::function<std::shared_ptr<URLSession>(const URLSessionConfiguration&, URLSessionDelegate*)>;

    // A session of the installed factory's back end (CurlURLSession until
    // something else is installed); null when it cannot run. The delegate
    // must outlive the session or its invalidateAndCancel.
    static std::shared_ptr<URLSession> create(const URLSessionConfiguration& configuration,
                                              URLSessionDelegate* delegate);
    // An empty factory puts the real one back. Any thread.
    static void installFactory(Factory factory);

    virtual ~URLSession() = default;

    // New tasks are suspended; null once the session is invalidated.
    URLTaskPointer dataTask(const URLRequest& request);
    URLTaskPointer downloadTask(const URLRequest& request);
    // Null when the data is malformed or its bytes are not (or no longer)
    // in this session's temporary folder.
    URLTaskPointer downloadTaskWithResumeData(const std::vector<uint8_t>& resumeData);

    // Ends every task without further events (pending resume-data handlers
    // still run first), stops the worker and drops events already queued.
    void invalidateAndCancel();
    bool isInvalidated() const { return *_invalidated; }

    const URLSessionConfiguration& configuration() const { return _configuration; }
    const std::string& temporaryDirectory() const { return _configuration.temporaryDirectory; }

protected:
    URLSession(const URLSessionConfiguration& configuration, URLSessionDelegate* delegate);

    // The task's state is already changed when these are called; cancelTask
    // only for tasks that were started.
    virtual void startTask(const URLTaskPointer& task) = 0;
    virtual void cancelTask(const URLTaskPointer& task, std::function<void(std::vector<uint8_t>)> handler,
                            bool wantResumeData) = 0;
    // Ends all work; called once, by invalidateAndCancel.
    virtual void stop() = 0;

    // Runs the event on the delegate queue, where it is dropped when the
    // session has been invalidated by then; `always` runs there in any case
    // (clean-up). Any thread; the closures do not hold the session.
    void deliver(std::function<void(URLSessionDelegate*)> event, std::function<void()> always = {});
    // Delivers the task's completion and marks it completed.
    void deliverCompletion(const URLTaskPointer& task, long status, int64_t expected, const URLError* error,
                           std::function<void()> always = {});

    URLSessionConfiguration _configuration;

private:
    friend class URLSessionTask;
    URLTaskPointer makeTask(URLSessionTask::Kind kind, const URLRequest& request);

    URLSessionDelegate* _delegate;
    // Shared with queued deliveries, which may run after the session is gone.
    std::shared_ptr<std::atomic<bool>> _invalidated;
    std::atomic<unsigned long> _nextIdentifier{1};
};

}  // namespace kit
