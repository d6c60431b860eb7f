#include "platform/win32_window_lookup.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>

namespace win32_window_lookup {

namespace {

using Clock = std::chrono::steady_clock;

// How long AskOwner waits for the other process's answer, and how long the owner keeps a
// connection that has not finished its request.
constexpr auto kReplyWait = std::chrono::milliseconds(300);
constexpr auto kRequestLife = std::chrono::milliseconds(1000);
// A request longer than this is not one of ours: the connection is closed.
constexpr std::size_t kMaxRequest = 1024;

struct Listener {
    int fd = -1;  // -1 when another process already listens under the name
    int windows = 0;
};

struct Request {
    int fd = -1;
    std::string classKey;
    std::string data;
    Clock::time_point deadline;
};

// A request whose line has arrived, taken out of the list to be answered.
struct CompleteRequest {
    int fd = -1;
    std::string classKey;
    std::string line;
};

struct State {
    std::mutex lock;
    std::map<std::string, Listener> listeners;  // by class key
    std::vector<Request> requests;
};

State& S() {
    static State* state = new State;  // never destroyed: windows may be destroyed at exit
    return *state;
}

sockaddr_un WindowAddress(const std::string& classKey, socklen_t* length) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string key = "velmora-window:" + std::to_string(getuid()) + ":" + classKey;
    const std::size_t room = sizeof(address.sun_path) - 1;
    const std::size_t used = std::min(key.size(), room);
    std::memcpy(address.sun_path + 1, key.data(), used);  // abstract name: leading NUL
    *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + used);
    return address;
}

int ConnectToOwner(const std::string& classKey) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    socklen_t length = 0;
    const sockaddr_un address = WindowAddress(classKey, &length);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const std::string& data) {
    return send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(data.size());
}

// Reads what the request's connection holds; true when the request is finished (its line has
// arrived, or the connection ended, failed or sent too much).
bool ReadRequest(Request& request) {
    char buffer[256];
    for (;;) {
        const ssize_t got = recv(request.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) {
            request.data.append(buffer, static_cast<std::size_t>(got));
            if (request.data.size() > kMaxRequest) return true;
            continue;
        }
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return true;
        return request.data.find('\n') != std::string::npos;
    }
}

}  // namespace

void Listen(const std::string& classKey) {
    std::lock_guard<std::mutex> guard(S().lock);
    Listener& listener = S().listeners[classKey];
    if (listener.windows++ > 0) return;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    socklen_t length = 0;
    const sockaddr_un address = WindowAddress(classKey, &length);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || listen(fd, 8) != 0) {
        close(fd);
        return;
    }
    listener.fd = fd;
}

void Unlisten(const std::string& classKey) {
    std::lock_guard<std::mutex> guard(S().lock);
    const auto found = S().listeners.find(classKey);
    if (found == S().listeners.end() || --found->second.windows > 0) return;
    if (found->second.fd >= 0) close(found->second.fd);
    S().listeners.erase(found);
}

bool IsListening(const std::string& classKey) {
    std::lock_guard<std::mutex> guard(S().lock);
    const auto found = S().listeners.find(classKey);
    return found != S().listeners.end() && found->second.fd >= 0;
}

bool AskOwner(const std::string& classKey, const char* windowName) {
    const int fd = ConnectToOwner(classKey);
    if (fd < 0) return false;
    if (windowName == nullptr) {
        close(fd);
        return true;
    }
    // The owner answers from its message loop; a busy or stuck owner counts as no match.
    const std::string title = windowName;
    bool found = title.find('\n') == std::string::npos && SendAll(fd, "find\t" + title + "\n");
    std::string reply;
    const Clock::time_point deadline = Clock::now() + kReplyWait;
    while (found && reply.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd poller{fd, POLLIN, 0};
        if (left <= 0 || poll(&poller, 1, static_cast<int>(left)) <= 0) break;
        char buffer[16];
        const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got <= 0 && !(got < 0 && (errno == EAGAIN || errno == EINTR))) break;
        if (got > 0) reply.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return found && reply == "1\n";
}

bool AskOwnerToRaise(const std::string& classKey) {
    const int fd = ConnectToOwner(classKey);
    if (fd < 0) return false;
    const bool sent = SendAll(fd, "raise\n");
    close(fd);
    return sent;
}

std::vector<std::string> ServeRequests(
    const std::function<bool(const std::string& classKey, const std::string& title)>& hasWindow) {
    std::vector<CompleteRequest> complete;
    {
        std::lock_guard<std::mutex> guard(S().lock);
        State& s = S();
        const Clock::time_point now = Clock::now();
        for (const auto& [classKey, listener] : s.listeners) {
            if (listener.fd < 0) continue;
            for (int fd; (fd = accept4(listener.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;)
                s.requests.push_back(Request{fd, classKey, std::string(), now + kRequestLife});
        }
        for (auto request = s.requests.begin(); request != s.requests.end();) {
            const bool done = ReadRequest(*request);
            if (!done && now < request->deadline) {
                ++request;
                continue;
            }
            const std::size_t end = request->data.find('\n');
            complete.push_back(CompleteRequest{
                request->fd, request->classKey,
                end != std::string::npos ? request->data.substr(0, end) : std::string()});
            request = s.requests.erase(request);
        }
    }
    // Answered outside the lock: hasWindow takes the window layer's lock, which may be held
    // around Listen and Unlisten.
    std::vector<std::string> raise;
    for (const CompleteRequest& request : complete) {
        if (request.line == "raise") {
            raise.push_back(request.classKey);
        } else if (request.line.rfind("find\t", 0) == 0) {
            SendAll(request.fd, hasWindow(request.classKey, request.line.substr(5)) ? "1\n" : "0\n");
        }
        close(request.fd);
    }
    return raise;
}

}  // namespace win32_window_lookup
