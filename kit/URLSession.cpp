// The URL session front: tasks, resume data, delivery through the delegate
// queue and the choice of back end.
#include "kit/URLSession.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "kit/CurlURLSession.h"
#include "kit/Folders.h"
#include "kit/PathNames.h"

namespace kit {

namespace {

// First line of the encoded text, compared whole by decode; changing it makes resume data saved
// earlier unreadable.
constexpr const char* kResumeMagic = "mosaic-url-resume 1";
// Resume data is read back from files anyone could have changed.
constexpr size_t kMaxResumeDataSize = 64 * 1024;

std::mutex s_factoryMutex;
URLSession::Factory s_factory;

// Reads one "key, tab, value" line and moves the position past it, so calls must follow the order
// encode writes. A last line without its line feed is refused; an empty value is accepted.
bool readLineField(const std::string& text, size_t* position, const char* key, std::string* value) {
    const size_t end = text.find('\n', *position);
    if (end == std::string::npos) return false;
    const std::string line = text.substr(*position, end - *position);
    *position = end + 1;
    const std::string prefix = std::string(key) + '\t';
    if (line.compare(0, prefix.size(), prefix) != 0) return false;
    *value = line.substr(prefix.size());
    return true;
}

}  // namespace

// --- Resume data ---

std::vector<uint8_t> URLResumeData::encode() const {
    // Nothing is escaped, so a field holding a line feed or another control character gives a text
    // that decode refuses.
    std::string text = std::string(kResumeMagic) + '\n';
    text += "url\t" + url + '\n';
    text += "file\t" + partialFile + '\n';
    text += "offset\t" + std::to_string(offset) + '\n';
    text += "validator\t" + validator + '\n';
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Writes to out only after every check has passed; on false the caller's object is untouched.
bool URLResumeData::decode(const std::vector<uint8_t>& bytes, URLResumeData* out) {
    if (bytes.empty() || bytes.size() > kMaxResumeDataSize) return false;
    const std::string text(bytes.begin(), bytes.end());
    if (text.find('\0') != std::string::npos) return false;
    const std::string magic = std::string(kResumeMagic) + '\n';
    if (text.compare(0, magic.size(), magic) != 0) return false;
    size_t position = magic.size();
    URLResumeData data;
    std::string offset;
    // The final comparison refuses anything left over after the validator line.
    if (!readLineField(text, &position, "url", &data.url) || !readLineField(text, &position, "file", &data.partialFile) ||
        !readLineField(text, &position, "offset", &offset) ||
        !readLineField(text, &position, "validator", &data.validator) || position != text.size()) {
        return false;
    }
    // The fields go back into request headers and paths.
    for (const std::string* field : {&data.url, &data.partialFile, &data.validator}) {
        for (char c : *field) {
            // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 paths, would
            // be negative and look like control characters.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
        }
    }
    // Digits alone rule out a sign, and 18 of them stay below the int64_t limit of about 9.2e18,
    // so strtoll can't overflow. The validator may be empty.
    if (data.url.empty() || data.partialFile.empty() || offset.empty() || offset.size() > 18 ||
        offset.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    data.offset = std::strtoll(offset.c_str(), nullptr, 10);
    *out = std::move(data);
    return true;
}

// --- Tasks ---

void URLSessionTask::resume() {
    if (_state != State::Suspended) return;
    auto session = _session.lock();
    // The task holds its session weakly; once that is gone or invalidated, the task stays
    // suspended and no event follows.
    if (!session || session->isInvalidated()) return;
    _state = State::Running;
    session->startTask(shared_from_this());
}

void URLSessionTask::cancel() { cancelTask(nullptr, false); }

void URLSessionTask::cancelByProducingResumeData(std::function<void(std::vector<uint8_t>)> handler) {
    cancelTask(std::move(handler), true);
}

// Shared by both ways to cancel. A running task is handed to the back end, a suspended one is
// finished here, and one already ending gets only its handler called.
void URLSessionTask::cancelTask(std::function<void(std::vector<uint8_t>)> handler, bool wantResumeData) {
    auto session = _session.lock();
    const State state = _state;
    if (state == State::Canceling || state == State::Completed || !session || session->isInvalidated()) {
        // The handler still runs, at once and with empty data, so a caller waiting for it is not
        // left hanging.
        if (handler) handler({});
        return;
    }
    _state = State::Canceling;
    wantResumeData = wantResumeData && _kind == Kind::Download;
    // Tests the state saved on entry, because _state already says Canceling.
    if (state == State::Running) {
        session->cancelTask(shared_from_this(), std::move(handler), wantResumeData);
        return;
    }
    // Never started: nothing ran, so resume data it was made from still holds.
    if (handler) handler(wantResumeData && _hasResume ? _resume.encode() : std::vector<uint8_t>());
    URLError error{kURLErrorCancelled, "cancelled"};
    // Status 0 makes deliverCompletion leave the response fields as they were.
    session->deliverCompletion(shared_from_this(), 0, kURLTransferSizeUnknown, &error);
}

// --- Session ---

std::shared_ptr<URLSession> URLSession::create(const URLSessionConfiguration& configuration,
                                               URLSessionDelegate* delegate) {
    URLSessionConfiguration settled = configuration;
    if (settled.temporaryDirectory.empty()) settled.temporaryDirectory = currentFolders()->caches() + "url-session/";
    // downloadTaskWithResumeData compares paths against this prefix; without the slash a sibling
    // such as "url-session-old/part" would match "url-session".
    settled.temporaryDirectory = withTrailingSlash(settled.temporaryDirectory);
    if (settled.timeoutInSeconds == 0) settled.timeoutInSeconds = 60;
    Factory factory;
    {
        std::lock_guard<std::mutex> lock(s_factoryMutex);
        // Copied under the lock and called outside it, so a factory may itself call installFactory
        // without a deadlock.
        factory = s_factory;
    }
    if (factory) return factory(settled, delegate);
    return CurlURLSession::create(settled, delegate);
}

void URLSession::installFactory(Factory factory) {
    std::lock_guard<std::mutex> lock(s_factoryMutex);
    s_factory = std::move(factory);
}

URLSession::URLSession(const URLSessionConfiguration& configuration, URLSessionDelegate* delegate)
    : _configuration(configuration), _delegate(delegate), _invalidated(std::make_shared<std::atomic<bool>>(false)) {}

URLTaskPointer URLSession::makeTask(URLSessionTask::Kind kind, const URLRequest& request) {
    if (isInvalidated()) return nullptr;
    // The constructor is private, out of make_shared's reach. weak_from_this needs the session to
    // be owned by a shared_ptr; otherwise the task finds no session and never starts.
    return URLTaskPointer(new URLSessionTask(weak_from_this(), _nextIdentifier++, kind, request));
}

URLTaskPointer URLSession::dataTask(const URLRequest& request) {
    return makeTask(URLSessionTask::Kind::Data, request);
}

URLTaskPointer URLSession::downloadTask(const URLRequest& request) {
    return makeTask(URLSessionTask::Kind::Download, request);
}

URLTaskPointer URLSession::downloadTaskWithResumeData(const std::vector<uint8_t>& resumeData) {
    URLResumeData resume;
    if (!URLResumeData::decode(resumeData, &resume)) return nullptr;
    // The data names a file we will append to: it must be one of our own,
    // directly inside the temporary folder, and hold the bytes it claims.
    const std::string& folder = _configuration.temporaryDirectory;
    if (resume.partialFile.compare(0, folder.size(), folder) != 0) return nullptr;
    const std::string name = resume.partialFile.substr(folder.size());
    // What follows the folder must be a plain file name: "sub/part" and "../part" are refused for
    // their slash.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return nullptr;
    struct stat info;
    // lstat looks at the link itself, so a symbolic link fails the regular-file test. A file
    // longer than the offset is accepted, a shorter one is not.
    if (::lstat(resume.partialFile.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < resume.offset) {
        return nullptr;
    }
    // The timeout stays 0, which stands for the session's default; resume data does not carry one.
    URLRequest request;
    request.url = resume.url;
    URLTaskPointer task = makeTask(URLSessionTask::Kind::Download, request);
    if (!task) return nullptr;
    // Set before the task is handed out, so resumeFrom() is already filled in when startTask sees
    // it.
    task->_hasResume = true;
    task->_resume = resume;
    return task;
}

void URLSession::invalidateAndCancel() {
    // Keeps stop() to a single call. The flag is raised before stop(), so events that come up
    // while the worker ends are dropped as well.
    if (isInvalidated()) return;
    *_invalidated = true;
    stop();
}

// The closure takes copies of the flag pointer and the delegate pointer instead of this, which
// lets it run after the session is destroyed.
void URLSession::deliver(std::function<void(URLSessionDelegate*)> event, std::function<void()> always) {
    auto invalidated = _invalidated;
    URLSessionDelegate* delegate = _delegate;
    auto run = [invalidated, delegate, event = std::move(event), always = std::move(always)]() {
        // Checked when the closure runs, not when it is queued, so an invalidation in between
        // still drops the event.
        if (!*invalidated && delegate) event(delegate);
        if (always) always();
    };
    if (_configuration.delegateQueue) {
        _configuration.delegateQueue(std::move(run));
    } else {
        run();
    }
}

void URLSession::deliverCompletion(const URLTaskPointer& task, long status, int64_t expected, const URLError* error,
                                   std::function<void()> always) {
    // The caller's error may be a local, as in URLSessionTask::cancelTask, and be gone before a
    // queued event runs; the shared copy lives as long as the closure.
    std::shared_ptr<URLError> copy = error ? std::make_shared<URLError>(*error) : nullptr;
    deliver(
        [task, status, expected, copy](URLSessionDelegate* delegate) {
            if (status != 0) task->setResponse(status, expected);
            // Set before didComplete, so the delegate sees a completed task. When the event is
            // dropped this is skipped too, and the task keeps its earlier state.
            task->setState(URLSessionTask::State::Completed);
            delegate->didComplete(task, copy.get());
        },
        std::move(always));
}

}  // namespace kit
