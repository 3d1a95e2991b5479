// The test HTTP server's poll loop.
#include "support/LocalHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace testsupport {

namespace {

// Upper bound on the server thread's life: run() leaves its loop after this even if the server
// object is never destroyed.
constexpr auto kLifetime = std::chrono::seconds(60);
// Counts connections accepted over the whole life of the server, not those open at once.
constexpr int kMaxConnections = 200;

const char* reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 206: return "Partial Content";
        case 404: return "Not Found";
        case 416: return "Range Not Satisfiable";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

// Finds a header's value, ignoring the case of its name, or returns an empty string when it is
// absent. The line break in front of the key ties the match to the start of a line, so looking for
// "Range" does not stop at "If-Range".
std::string headerOf(const std::string& request, const char* name) {
    const std::string key = std::string("\r\n") + name + ":";
    auto it = std::search(request.begin(), request.end(), key.begin(), key.end(),
                          [](char a, char b) { return std::tolower(a) == std::tolower(b); });
    if (it == request.end()) return "";
    size_t begin = static_cast<size_t>(it - request.begin()) + key.size();
    const size_t end = request.find("\r\n", begin);
    while (begin < end && request[begin] == ' ') ++begin;
    return request.substr(begin, end - begin);
}

}  // namespace

// One client and its single response. Only the server thread touches these, so they need no lock.
// While responding, sent <= limit <= output.size() holds; a limit short of the end is what holds
// or stalls a response.
struct LocalHttpServer::Connection {
    int fd = -1;
    std::string input;
    bool responding = false;
    std::string path;
    std::string output;
    size_t sent = 0;
    // Bytes of output that may go out now.
    size_t limit = 0;
};

LocalHttpServer::LocalHttpServer() {
    _listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname reads back below for url().
    address.sin_port = 0;
    ::bind(_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(_listenFd, 64);
    socklen_t length = sizeof(address);
    ::getsockname(_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    _port = ntohs(address.sin_port);
    // Non-blocking matters at both ends: run() drains the pipe until a read fails, and wake() must
    // not hang on a full pipe.
    if (::pipe2(_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) std::abort();
    // Started last, since run() uses the listening socket and the pipe at once.
    _thread = std::thread([this] { run(); });
}

LocalHttpServer::~LocalHttpServer() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
    }
    // Cuts short the poll in progress, so the join need not wait for its timeout. The descriptors
    // are closed after the join because the thread polls them until then.
    wake();
    _thread.join();
    ::close(_listenFd);
    ::close(_wakePipe[0]);
    ::close(_wakePipe[1]);
}

// Makes poll return early. The result of the write can be ignored: if the pipe is full, the bytes
// already in it wake the thread just as well.
void LocalHttpServer::wake() {
    const char byte = 1;
    (void)!::write(_wakePipe[1], &byte, 1);
}

void LocalHttpServer::setRoute(const std::string& path, const Route& route) {
    std::lock_guard<std::mutex> lock(_mutex);
    // A response already built keeps its own copy of the old route's data; the new route applies
    // from the next request.
    _routes[path] = route;
}

std::string LocalHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(_port) + path;
}

void LocalHttpServer::release(const std::string& path) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Both halves are needed: the list frees responses already built and waiting, while the
        // changed route lets later requests through. Doing both under one lock leaves no gap for a
        // request handled in between.
        _released.push_back(path);
        auto it = _routes.find(path);
        if (it != _routes.end()) {
            it->second.hold = false;
            it->second.stallAfter = SIZE_MAX;
        }
    }
    wake();
}

std::vector<LocalHttpServer::Request> LocalHttpServer::requests() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _requests;
}

int LocalHttpServer::openConnections() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _open;
}

int LocalHttpServer::maxOpenConnections() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _maxOpen;
}

int LocalHttpServer::unusedPort() {
    // Bound, never listened on, then closed: connecting is refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Builds the response once the request is complete (under the lock).
void LocalHttpServer::respond(Connection& connection) {
    const std::string& input = connection.input;
    const size_t firstSpace = input.find(' ');
    const size_t secondSpace = input.find(' ', firstSpace + 1);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, giving two characters from 4, "/a". A query
    // string stays part of the path, so a route has to include it to match.
    connection.path = input.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    Request request{connection.path, headerOf(input, "Range"), headerOf(input, "If-Range")};
    // Recorded before the route is looked up, so requests answered with 404 are listed too.
    _requests.push_back(request);

    Route route;
    auto it = _routes.find(connection.path);
    if (it != _routes.end()) {
        route = it->second;
    } else {
        route.status = 404;
        route.body = "not found";
    }

    int status = route.status;
    std::string body = route.body;
    std::string extra;
    // An If-Range that differs from the route's ETag skips this block, and the client gets the
    // whole body with 200.
    if (status == 200 && route.acceptRanges && request.range.compare(0, 6, "bytes=") == 0 &&
        (request.ifRange.empty() || request.ifRange == route.etag)) {
        const size_t start = std::strtoul(request.range.c_str() + 6, nullptr, 10);
        if (start >= route.body.size()) {
            status = 416;
            body.clear();
            extra = "Content-Range: bytes */" + std::to_string(route.body.size()) + "\r\n";
        } else {
            status = 206;
            body = route.body.substr(start);
            extra = "Content-Range: bytes " + std::to_string(start) + "-" + std::to_string(route.body.size() - 1) +
                    "/" + std::to_string(route.body.size()) + "\r\n";
        }
    }
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
    // The length is that of the body being sent, the remaining part for a 206. Without it, the
    // client learns of the end only from the connection closing.
    if (route.sendLength) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    if (!route.etag.empty()) head += "ETag: " + route.etag + "\r\n";
    if (route.acceptRanges) head += "Accept-Ranges: bytes\r\n";
    head += extra + "Connection: close\r\n\r\n";

    connection.output = head + body;
    connection.responding = true;
    // A held route sends nothing, not even the status line. A stalled one sends the headers and
    // stallAfter bytes of the body, counted from the start of the range for a 206.
    if (route.hold) {
        connection.limit = 0;
    } else if (route.stallAfter < body.size()) {
        connection.limit = head.size() + route.stallAfter;
    } else {
        connection.limit = connection.output.size();
    }
}

// Each pass applies releases, polls, serves the existing connections, drops the closed ones and
// then accepts at most one new client. The lock is taken only around shared state, never during
// poll, so tests can call in while the thread waits.
void LocalHttpServer::run() {
    const auto deadline = std::chrono::steady_clock::now() + kLifetime;
    std::vector<std::unique_ptr<Connection>> connections;
    int accepted = 0;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_stopping) break;
            for (const std::string& path : _released) {
                for (auto& connection : connections) {
                    if (connection->responding && connection->path == path) {
                        connection->limit = connection->output.size();
                    }
                }
            }
            _released.clear();
        }
        if (std::chrono::steady_clock::now() > deadline) break;

        std::vector<pollfd> fds;
        fds.push_back({_wakePipe[0], POLLIN, 0});
        // poll ignores a negative descriptor, so past the maximum no client is accepted, yet the
        // entry keeps its place and connection i stays at fds[i + 2].
        fds.push_back({accepted < kMaxConnections ? _listenFd : -1, POLLIN, 0});
        for (auto& connection : connections) {
            // Reading is always watched, so a client that gives up on a held response is noticed.
            // Writing is watched only when bytes may go out; otherwise a stalled but writable
            // socket would make poll return at once, over and over.
            short events = POLLIN;
            if (connection->responding && connection->sent < connection->limit) events |= POLLOUT;
            fds.push_back({connection->fd, events, 0});
        }
        // The timeout also makes the loop look at its deadline when nothing happens.
        if (::poll(fds.data(), fds.size(), 200) < 0 && errno != EINTR) break;

        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (::read(_wakePipe[0], drain, sizeof(drain)) > 0) {
            }
        }
        for (size_t i = 0; i < connections.size(); ++i) {
            Connection& connection = *connections[i];
            const short revents = fds[i + 2].revents;
            bool closeIt = false;
            if (revents & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[4096];
                const ssize_t n = ::recv(connection.fd, buffer, sizeof(buffer), 0);
                if (n <= 0) {
                    closeIt = true;  // the client went away
                } else if (!connection.responding) {
                    connection.input.append(buffer, static_cast<size_t>(n));
                    // The headers may arrive in several pieces, so input gathers them until the
                    // blank line. Whatever comes after the response is built is read and dropped.
                    if (connection.input.find("\r\n\r\n") != std::string::npos) {
                        std::lock_guard<std::mutex> lock(_mutex);
                        respond(connection);
                    }
                }
            }
            if (!closeIt && (revents & POLLOUT) && connection.sent < connection.limit) {
                // MSG_NOSIGNAL turns a write to a departed client into an error; the default
                // SIGPIPE would end the whole test program.
                const ssize_t n = ::send(connection.fd, connection.output.data() + connection.sent,
                                         connection.limit - connection.sent, MSG_NOSIGNAL);
                if (n < 0 && errno != EAGAIN && errno != EINTR) closeIt = true;
                if (n > 0) connection.sent += static_cast<size_t>(n);
                // Compared with the full output, not with limit, so a stalled response keeps its
                // connection open until it is released or the client leaves.
                if (connection.sent == connection.output.size()) closeIt = true;
            }
            if (closeIt) {
                ::close(connection.fd);
                // Only marked here: erasing inside the loop would shift the later connections away
                // from their poll entries.
                connection.fd = -1;
            }
        }
        const size_t before = connections.size();
        connections.erase(std::remove_if(connections.begin(), connections.end(),
                                         [](const std::unique_ptr<Connection>& c) { return c->fd < 0; }),
                          connections.end());
        if (fds[1].revents & POLLIN) {
            const int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0) {
                ++accepted;
                auto connection = std::make_unique<Connection>();
                connection->fd = fd;
                connections.push_back(std::move(connection));
            }
        }
        // The second test covers a pass in which one connection closed and another was accepted,
        // which leaves the size unchanged.
        if (connections.size() != before || (fds[1].revents & POLLIN)) {
            std::lock_guard<std::mutex> lock(_mutex);
            _open = static_cast<int>(connections.size());
            _maxOpen = std::max(_maxOpen, _open);
        }
    }
    for (auto& connection : connections) ::close(connection->fd);
    std::lock_guard<std::mutex> lock(_mutex);
    _open = 0;
}

bool waitUntil(const std::function<bool()>& condition, const std::function<void()>& pump,
               std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The pump runs before each look, so the condition sees its effects, and the condition is
        // checked at least once even with a zero timeout.
        if (pump) pump();
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Gives the worker and server threads the processor between looks.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace testsupport
