// The real URL session back end: libcurl's multi interface driven by one
// worker thread per session. Only http and https are fetched (redirects
// included). Downloads write into files of the session's temporary folder;
// resuming sends a Range request (with If-Range when the first response gave
// a validator) and starts over when the server sends the whole body instead.
// Threading: the front's calls queue commands; everything curl does happens
// on the worker.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "kit/URLSession.h"

namespace kit {

class CurlURLSession : public URLSession {
public:
    // Null (after one line on standard error) when the temporary folder
    // cannot be made or curl cannot start.
    static std::shared_ptr<CurlURLSession> create(const URLSessionConfiguration& configuration,
                                                  URLSessionDelegate* delegate);
    ~CurlURLSession() override;

    struct Transfer;

protected:
    void startTask(const URLTaskPointer& task) override;
    void cancelTask(const URLTaskPointer& task, std::function<void(std::vector<uint8_t>)> handler,
                    bool wantResumeData) override;
    void stop() override;

private:
    CurlURLSession(const URLSessionConfiguration& configuration, URLSessionDelegate* delegate);

    struct Command {
        bool start = true;
        URLTaskPointer task;
        std::function<void(std::vector<uint8_t>)> handler;
        bool wantResumeData = false;
    };

    void post(Command command);
    void run();
    void begin(const URLTaskPointer& task);
    void cancelTransfer(const Command& command);
    void finish(Transfer* transfer, int result);
    // Fails the transfers that received nothing for their timeout; returns
    // the milliseconds until the next one is due (at most a second).
    int finishIdleTransfers();
    // Removes the transfer from curl and closes its file; the file stays.
    void endTransfer(Transfer* transfer);

    // Callbacks of curl, on the worker.
    static size_t onHeader(char* data, size_t size, size_t count, void* user);
    static size_t onBody(char* data, size_t size, size_t count, void* user);
    void onResponse(Transfer* transfer);

    void* _multi = nullptr;
    std::thread _worker;
    std::mutex _mutex;
    std::vector<Command> _commands;
    bool _stopping = false;
    // Worker only.
    std::vector<std::unique_ptr<Transfer>> _transfers;
};

}  // namespace kit
