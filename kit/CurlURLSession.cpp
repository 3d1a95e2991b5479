// The libcurl back end of the URL session: one worker thread per session
// runs curl's multi interface and turns its callbacks into delegate events.
#include "kit/CurlURLSession.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "kit/Folders.h"

namespace kit {

// State of one running task, owned by _transfers and touched by the worker thread alone once run()
// starts. begin() fills it, the curl callbacks update it, and finish() or cancelTransfer()
// releases its handles through endTransfer() and erases it. curl keeps its raw address
// (CURLOPT_PRIVATE, the callback data, the error buffer), so it lives on the heap and must outlast
// its easy handle.
struct CurlURLSession::Transfer {
    CurlURLSession* session = nullptr;
    URLTaskPointer task;
    CURL* easy = nullptr;
    // Belongs to this transfer, since curl does not copy the list: it may be freed only after the
    // easy handle is gone.
    curl_slist* headers = nullptr;
    // Downloads only.
    FILE* file = nullptr;
    // Empty for data tasks, which is how the cleanup code knows there is no file to remove.
    std::string filePath;
    // Bytes already in the file before this response's body.
    int64_t offset = 0;
    // Body bytes of this response.
    int64_t written = 0;
    // Set by onResponse() at the first body byte, or at the end when the body is empty. Headers
    // alone do not set it, because they may belong to a redirect or an interim reply.
    bool responded = false;
    // Once set it stays set: onBody() refuses more data, finish() reports an error even if curl
    // succeeded, and a cancel hands out no resume data.
    bool writeFailed = false;
    long status = 0;
    // Size of the whole file, not of this response: a resumed download counts the bytes it already
    // had.
    int64_t expected = kURLTransferSizeUnknown;
    std::string etag;
    std::string lastModified;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // The request times out when nothing arrives for this long.
    std::chrono::steady_clock::duration idleTimeout{};
    std::chrono::steady_clock::time_point lastActivity;
};

namespace {

// curl_global_init runs once per process, whichever thread creates the first session. A failure is
// remembered in s_curlReady, so later calls to create() return null as well.
std::once_flag s_curlInit;
bool s_curlReady = false;

// Header names are case-insensitive, and HTTP/2 servers send them in lower case. A text shorter
// than the prefix simply does not match.
bool startsWithNoCase(const std::string& text, const char* prefix) {
    return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

// Trims the blanks before the value and the line ending after it. For `ETag: "abc"` plus CR LF and
// a nameLength of 5, begin moves from 5 to 6 and end from 13 to 11, which leaves `"abc"` with its
// quotes, as If-Range needs them. A blank value gives an empty string.
std::string headerValue(const std::string& line, size_t nameLength) {
    size_t begin = nameLength;
    size_t end = line.size();
    while (begin < end && (line[begin] == ' ' || line[begin] == '\t')) ++begin;
    while (end > begin && (line[end - 1] == '\r' || line[end - 1] == '\n' || line[end - 1] == ' ')) --end;
    return line.substr(begin, end - begin);
}

// Must be called before the transfer is erased, since it reads its flag and error text. A result
// not listed here becomes kURLErrorUnknown.
URLError errorFor(CURLcode result, const CurlURLSession::Transfer& transfer) {
    long code = kURLErrorUnknown;
    switch (result) {
        case CURLE_UNSUPPORTED_PROTOCOL: code = kURLErrorUnsupportedURL; break;
        case CURLE_URL_MALFORMAT: code = kURLErrorBadURL; break;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: code = kURLErrorCannotFindHost; break;
        case CURLE_COULDNT_CONNECT: code = kURLErrorCannotConnectToHost; break;
        case CURLE_OPERATION_TIMEDOUT: code = kURLErrorTimedOut; break;
        case CURLE_WRITE_ERROR: code = kURLErrorCannotWriteToFile; break;
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING: code = kURLErrorNetworkConnectionLost; break;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_TOO_MANY_REDIRECTS: code = kURLErrorBadServerResponse; break;
        default: break;
    }
    // The flag outranks curl's result: a failed flush at close is noticed only after curl has
    // reported CURLE_OK.
    if (transfer.writeFailed) code = kURLErrorCannotWriteToFile;
    // The buffer holds curl's detailed message, or the one finishIdleTransfers() wrote. curl does
    // not fill it for every error, hence the general text as a fallback.
    std::string description = transfer.errorBuffer[0] ? transfer.errorBuffer : curl_easy_strerror(result);
    return URLError{code, description};
}

}  // namespace

std::shared_ptr<CurlURLSession> CurlURLSession::create(const URLSessionConfiguration& configuration,
                                                       URLSessionDelegate* delegate) {
    std::call_once(s_curlInit, [] { s_curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    if (!s_curlReady) {
        std::fputs("CurlURLSession::create: curl cannot start\n", stderr);
        return nullptr;
    }
    // Partial downloads are private to this user.
    if (!makeFolders(configuration.temporaryDirectory, 0700)) {
        std::fprintf(stderr, "CurlURLSession::create: cannot make %s\n", configuration.temporaryDirectory.c_str());
        return nullptr;
    }
    std::shared_ptr<CurlURLSession> session(new CurlURLSession(configuration, delegate));
    if (!session->_multi) {
        std::fputs("CurlURLSession::create: no multi handle\n", stderr);
        return nullptr;
    }
    // Started last, so run() finds a complete session with a valid multi handle. The thread holds
    // a raw pointer and does not keep the session alive; the destructor has to stop it before the
    // members go away.
    session->_worker = std::thread([raw = session.get()] { raw->run(); });
    return session;
}

CurlURLSession::CurlURLSession(const URLSessionConfiguration& configuration, URLSessionDelegate* delegate)
    : URLSession(configuration, delegate), _multi(curl_multi_init()) {}

// The multi handle is cleaned up last, after the worker has been joined, because run() uses it
// until it returns and removes its easy handles from it on the way out.
CurlURLSession::~CurlURLSession() {
    invalidateAndCancel();
    if (_worker.joinable()) stop();
    if (_multi) curl_multi_cleanup(static_cast<CURLM*>(_multi));
}

// --- Commands from the front ---

void CurlURLSession::post(Command command) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // run() reads the flag and takes the queue under the same lock, so the batch it takes with
        // the flag set is the last one. A later command would never be run and is dropped here.
        if (_stopping) return;
        _commands.push_back(std::move(command));
    }
    // curl_multi_wakeup is the one multi call allowed from another thread. If the worker is not
    // polling yet, its next poll returns at once, so a command posted just before the poll does
    // not wait for the timeout.
    curl_multi_wakeup(static_cast<CURLM*>(_multi));
}

void CurlURLSession::startTask(const URLTaskPointer& task) { post(Command{true, task, nullptr, false}); }

void CurlURLSession::cancelTask(const URLTaskPointer& task, std::function<void(std::vector<uint8_t>)> handler,
                                bool wantResumeData) {
    post(Command{false, task, std::move(handler), wantResumeData});
}

void CurlURLSession::stop() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
    }
    curl_multi_wakeup(static_cast<CURLM*>(_multi));
    // The worker may get here itself, and a thread that joins itself would deadlock; it then
    // leaves run() on its next turn.
    if (_worker.joinable() && _worker.get_id() != std::this_thread::get_id()) _worker.join();
}

// --- Worker ---

void CurlURLSession::run() {
    CURLM* multi = static_cast<CURLM*>(_multi);
    for (;;) {
        std::vector<Command> commands;
        bool stopping;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            // Taken in one swap so that the lock is not held while commands run: their handlers
            // may call back into the session and post again.
            commands.swap(_commands);
            stopping = _stopping;
        }
        // Cancels queued before the stop still run, so their resume data is
        // handed out before invalidateAndCancel returns.
        for (const Command& command : commands) {
            if (command.start) {
                if (!stopping) begin(command.task);
            } else {
                cancelTransfer(command);
            }
        }
        if (stopping) break;

        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            // Copied out before finish(), which removes the easy handle; the message is not valid
            // after that.
            const CURLcode result = message->data.result;
            if (transfer) finish(transfer, result);
        }
        // finishIdleTransfers() runs before the poll and gives its longest sleep in milliseconds.
        // Socket activity or a wakeup ends the sleep sooner.
        curl_multi_poll(multi, nullptr, 0, finishIdleTransfers(), nullptr);
    }
    // Transfers still running at the stop are dropped with their files, and no completion is
    // delivered from here. The file is closed before it is removed.
    for (auto& transfer : _transfers) {
        endTransfer(transfer.get());
        if (!transfer->filePath.empty()) std::remove(transfer->filePath.c_str());
    }
    _transfers.clear();
}

// Ends the transfers whose idle time is over and returns how long the worker may sleep before the
// next deadline, at most 1000 ms. With a deadline 250.3 ms away it returns 251; rounding down
// would wake the worker early and make it spin.
int CurlURLSession::finishIdleTransfers() {
    // curl's own low-speed limit averages over several seconds, so a server
    // that sends a few bytes and stalls would outlive the timeout by as much
    // again: the idle time is kept here instead, from the last byte received.
    const auto now = std::chrono::steady_clock::now();
    auto wait = std::chrono::steady_clock::duration(std::chrono::seconds(1));
    // Collected first and finished afterwards, because finish() erases from _transfers and would
    // invalidate the loop above.
    std::vector<Transfer*> idle;
    for (const auto& transfer : _transfers) {
        if (transfer->idleTimeout.count() <= 0) continue;
        const auto deadline = transfer->lastActivity + transfer->idleTimeout;
        if (deadline <= now) {
            idle.push_back(transfer.get());
        } else {
            wait = std::min(wait, deadline - now);
        }
    }
    for (Transfer* t : idle) {
        std::snprintf(t->errorBuffer, sizeof t->errorBuffer, "no data for %lld seconds",
                      static_cast<long long>(
                          std::chrono::duration_cast<std::chrono::seconds>(t->idleTimeout).count()));
        finish(t, CURLE_OPERATION_TIMEDOUT);
    }
    // Rounded up, so the next turn finds the deadline passed.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
}

// Prepares the file and the easy handle, then hands both to curl. Nothing is sent until run()
// calls curl_multi_perform later in the same turn. Each failure ends in one completion with an
// error and leaves nothing in _transfers.
void CurlURLSession::begin(const URLTaskPointer& task) {
    auto transfer = std::make_unique<Transfer>();
    Transfer* t = transfer.get();
    t->session = this;
    t->task = task;

    // For use only before the transfer enters _transfers, when endTransfer() will not see it. It
    // closes the file but leaves it on disk, so a caller that created one removes it itself.
    auto fail = [&](long code, const std::string& description) {
        URLError error{code, description};
        if (t->file) std::fclose(t->file);
        if (t->easy) curl_easy_cleanup(t->easy);
        if (t->headers) curl_slist_free_all(t->headers);
        deliverCompletion(task, 0, kURLTransferSizeUnknown, &error);
    };

    t->easy = curl_easy_init();
    if (!t->easy) return fail(kURLErrorUnknown, "cannot make a transfer");

    if (task->kind() == URLSessionTask::Kind::Download) {
        if (const URLResumeData* resume = task->resumeFrom()) {
            t->filePath = resume->partialFile;
            // "r+b" keeps the bytes already downloaded, where "wb" would empty the file, and it
            // fails when the file is missing.
            t->file = std::fopen(t->filePath.c_str(), "r+b");
            // Bytes past the recorded offset may be half-written: drop them.
            if (!t->file || ::ftruncate(fileno(t->file), resume->offset) != 0 || std::fseek(t->file, 0, SEEK_END) != 0) {
                return fail(kURLErrorCannotWriteToFile, "cannot reopen the partial download");
            }
            t->offset = resume->offset;
            // With an offset of 1000 this asks for "bytes=1000-", the rest of the file. If-Range
            // makes the server send the whole file with status 200 when it has changed, so that
            // old and new bytes are not mixed; onResponse() handles both answers.
            t->headers = curl_slist_append(t->headers, ("Range: bytes=" + std::to_string(t->offset) + "-").c_str());
            if (!resume->validator.empty()) {
                t->headers = curl_slist_append(t->headers, ("If-Range: " + resume->validator).c_str());
            }
        } else {
            // The directory is joined without a separator, so its path must end in a slash.
            // mkstemp replaces the X's in place, and pattern then holds the real name.
            std::string pattern = _configuration.temporaryDirectory + "download-XXXXXX";
            const int fd = ::mkstemp(&pattern[0]);
            if (fd < 0) return fail(kURLErrorCannotCreateFile, "cannot create the download file");
            t->filePath = pattern;
            t->file = ::fdopen(fd, "wb");
            if (!t->file) {
                ::close(fd);
                std::remove(t->filePath.c_str());
                return fail(kURLErrorCannotCreateFile, "cannot open the download file");
            }
        }
    }

    // A timeout of 0 in the request means the session's own. If that is 0 too,
    // finishIdleTransfers() skips the transfer.
    const long timeout = task->originalRequest().timeoutInSeconds ? task->originalRequest().timeoutInSeconds
                                                                   : _configuration.timeoutInSeconds;
    CURL* easy = t->easy;
    curl_easy_setopt(easy, CURLOPT_URL, task->originalRequest().url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, t);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
    // Without this curl may use signals for its timeouts, which does not work in a program with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, timeout);
    // A stall, not a slow transfer, is what times out (finishIdleTransfers).
    t->idleTimeout = std::chrono::seconds(timeout);
    // The idle clock starts now, so waiting for a connection or a first header counts as idle
    // time.
    t->lastActivity = std::chrono::steady_clock::now();
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "mosaic");
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlURLSession::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, t);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlURLSession::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t);
    if (t->headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);

    if (curl_multi_add_handle(static_cast<CURLM*>(_multi), easy) != CURLM_OK) {
        // Only a file created above is removed; a partial download from an earlier run of the task
        // stays for another attempt.
        if (!t->filePath.empty() && !task->resumeFrom()) std::remove(t->filePath.c_str());
        return fail(kURLErrorUnknown, "cannot start the transfer");
    }
    _transfers.push_back(std::move(transfer));
}

// Releases what curl and stdio hold but keeps the Transfer, whose status, path and flags the
// callers still read. Each pointer is cleared, so a second call does nothing. The handle leaves
// the multi before its cleanup, and the headers go after it.
void CurlURLSession::endTransfer(Transfer* t) {
    if (t->easy) {
        curl_multi_remove_handle(static_cast<CURLM*>(_multi), t->easy);
        curl_easy_cleanup(t->easy);
        t->easy = nullptr;
    }
    if (t->headers) {
        curl_slist_free_all(t->headers);
        t->headers = nullptr;
    }
    if (t->file) {
        // fclose writes out what is still buffered, so a full disk may show only here. Callers
        // must therefore check writeFailed after this call.
        if (std::fclose(t->file) != 0) t->writeFailed = true;
        t->file = nullptr;
    }
}

void CurlURLSession::cancelTransfer(const Command& command) {
    Transfer* t = nullptr;
    size_t index = 0;
    for (; index < _transfers.size(); ++index) {
        if (_transfers[index]->task == command.task) {
            t = _transfers[index].get();
            break;
        }
    }
    if (!t) {
        // It ended before the cancel arrived; its completion is on its way.
        if (command.handler) command.handler({});
        return;
    }
    if (t->file && std::fflush(t->file) != 0) t->writeFailed = true;
    endTransfer(t);

    std::vector<uint8_t> resumeData;
    // The body of an error page is not part of the file and must not be resumed from.
    const bool resumable = t->responded && (t->status == 200 || t->status == 206);
    if (command.wantResumeData && resumable && !t->writeFailed && t->offset + t->written > 0) {
        URLResumeData data;
        data.url = t->task->originalRequest().url;
        data.partialFile = t->filePath;
        // The offset counts from the start of the file: a download resumed at 1000 that received
        // 500 more bytes records 1500. The file was flushed and closed above, so those bytes are
        // in it.
        data.offset = t->offset + t->written;
        data.validator = t->etag.empty() ? t->lastModified : t->etag;
        resumeData = data.encode();
    } else if (!t->filePath.empty()) {
        std::remove(t->filePath.c_str());
    }
    // The handler is called on the worker thread, before the completion is delivered.
    if (command.handler) command.handler(resumeData);

    URLError error{kURLErrorCancelled, "cancelled"};
    deliverCompletion(t->task, t->status, t->expected, &error);
    _transfers.erase(_transfers.begin() + static_cast<long>(index));
}

// Ends a transfer that curl or the idle check is done with; t is freed by the time it returns. An
// HTTP error such as 404 comes as CURLE_OK and counts as a success with that status.
void CurlURLSession::finish(Transfer* t, int resultCode) {
    const CURLcode result = static_cast<CURLcode>(resultCode);
    // An empty body never reaches onBody(), so the response is recorded here. It has to precede
    // endTransfer(), since it needs the easy handle and, for a resumed download, the open file.
    if (result == CURLE_OK && !t->responded) onResponse(t);
    endTransfer(t);

    if (result == CURLE_OK && !t->writeFailed) {
        if (t->task->kind() == URLSessionTask::Kind::Download) {
            URLTaskPointer task = t->task;
            const std::string path = t->filePath;
            const long status = t->status;
            const int64_t expected = t->expected;
            // The functions capture copies because t is erased below. This goes ahead of the
            // completion, so the delegate gets the file first.
            deliver(
                [task, path, status, expected](URLSessionDelegate* delegate) {
                    task->setResponse(status, expected);
                    delegate->didFinishDownloading(task, path);
                },
                [path] { std::remove(path.c_str()); });
        }
        deliverCompletion(t->task, t->status, t->expected, nullptr);
    } else {
        const URLError error = errorFor(result, *t);
        if (!t->filePath.empty()) std::remove(t->filePath.c_str());
        deliverCompletion(t->task, t->status, t->expected, &error);
    }

    for (auto it = _transfers.begin(); it != _transfers.end(); ++it) {
        if (it->get() == t) {
            _transfers.erase(it);
            break;
        }
    }
}

// --- curl callbacks ---

size_t CurlURLSession::onHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    t->lastActivity = std::chrono::steady_clock::now();
    const std::string line(data, size * count);
    if (startsWithNoCase(line, "HTTP/")) {
        // A new response (after a redirect or an interim reply).
        t->etag.clear();
        t->lastModified.clear();
    } else if (startsWithNoCase(line, "ETag:")) {
        t->etag = headerValue(line, 5);
    } else if (startsWithNoCase(line, "Last-Modified:")) {
        t->lastModified = headerValue(line, 14);
    }
    return size * count;
}

// Runs once per transfer, before the first body byte is written, and settles where in the file the
// body goes and how large the whole will be.
void CurlURLSession::onResponse(Transfer* t) {
    t->responded = true;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &t->status);
    curl_off_t length = -1;
    curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (t->task->kind() == URLSessionTask::Kind::Download && t->task->resumeFrom()) {
        if (t->status == 206) {
            // For a 206 curl's length covers only the remaining part: an offset of 1000 and a
            // length of 4000 give 5000.
            t->expected = length >= 0 ? t->offset + length : kURLTransferSizeUnknown;
            URLTaskPointer task = t->task;
            const int64_t offset = t->offset;
            const int64_t expected = t->expected;
            const long status = t->status;
            deliver([task, offset, expected, status](URLSessionDelegate* delegate) {
                task->setResponse(status, expected);
                delegate->didResumeAtOffset(task, offset, expected);
            });
            return;
        }
        // The server sent the whole body (the file changed, or no ranges).
        t->offset = 0;
        // Both steps are needed: begin() left the position at the end of the old bytes, and
        // writing there after the cut would leave a gap of zeros at the start.
        if (::ftruncate(fileno(t->file), 0) != 0 || std::fseek(t->file, 0, SEEK_SET) != 0) t->writeFailed = true;
    }
    t->expected = length >= 0 ? length : kURLTransferSizeUnknown;
}

size_t CurlURLSession::onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    t->lastActivity = std::chrono::steady_clock::now();
    CurlURLSession* session = t->session;
    const size_t length = size * count;
    if (!t->responded) session->onResponse(t);
    if (t->writeFailed) return 0;

    URLTaskPointer task = t->task;
    const long status = t->status;
    const int64_t expected = t->expected;
    if (task->kind() == URLSessionTask::Kind::Data) {
        // curl's buffer is valid only during this call, so the delegate event carries its own
        // copy.
        std::vector<uint8_t> piece(data, data + length);
        session->deliver([task, piece = std::move(piece), status, expected](URLSessionDelegate* delegate) {
            task->setResponse(status, expected);
            delegate->didReceiveData(task, piece);
        });
        return length;
    }
    if (std::fwrite(data, 1, length, t->file) != length) {
        t->writeFailed = true;
        return 0;  // curl ends the transfer with a write error
    }
    // Counted only after a complete write, so offset + written does not include bytes of a failed
    // one.
    t->written += static_cast<int64_t>(length);
    const int64_t total = t->offset + t->written;
    session->deliver([task, length, total, expected, status](URLSessionDelegate* delegate) {
        task->setResponse(status, expected);
        delegate->didWriteData(task, static_cast<int64_t>(length), total, expected);
    });
    return length;
}

}  // namespace kit
