// A small HTTP/1.1 server on 127.0.0.1 for the URL-session and downloader
// tests: one thread, plain sockets, one request per connection. Routes are
// set by the test; a response can be held back, or stall part-way through
// its body, until the test releases it. Ranges ("bytes=N-", with If-Range)
// are honoured. Bounded: the thread ends after 60 s or 200 connections.
// Public calls are safe from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class LocalHttpServer {
public:
    struct Route {
        int status = 200;
        std::string body;
        // Without a length the body ends with the connection.
        bool sendLength = true;
        bool acceptRanges = true;
        std::string etag;
        // Body bytes sent before the response stalls until release().
        size_t stallAfter = SIZE_MAX;
        // Nothing of the response is sent until release().
        bool hold = false;
    };

    struct Request {
        std::string path;
        std::string range;
        std::string ifRange;
    };

    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    void setRoute(const std::string& path, const Route& route);
    std::string url(const std::string& path) const;
    // Sends the held and stalled responses of the path, and later ones whole.
    void release(const std::string& path);

    std::vector<Request> requests() const;
    int openConnections() const;
    int maxOpenConnections() const;

    // A local port nothing listens on.
    static int unusedPort();

private:
    struct Connection;
    void run();
    void wake();
    void respond(Connection& connection);

    int _listenFd = -1;
    int _wakePipe[2] = {-1, -1};
    int _port = 0;
    std::thread _thread;
    mutable std::mutex _mutex;
    bool _stopping = false;
    std::map<std::string, Route> _routes;
    std::vector<Request> _requests;
    std::vector<std::string> _released;
    int _open = 0;
    int _maxOpen = 0;
};

// Calls pump and tests the condition until it holds or the time is up.
bool waitUntil(const std::function<bool()>& condition, const std::function<void()>& pump = nullptr,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(15000));

}  // namespace testsupport
