#pragma once
// Shared pieces of the network tests. Every socket here binds, connects and
// sends on 127.0.0.1 only; the loopback guard is switched on for the whole
// test binary (LoopbackGuard.cpp), so a stray address aborts the run.

#include "Core_Clock.h"
#include "Network_Frame.h"
#include "Network_Session.h"
#include "Network_Settings.h"
#include "Network_SocketShim.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace NetTest {

inline double Now() { return Core::GetTimeHighResolution(); }

// Ends the process when a test has not finished within its time: a hang in a
// network test fails loudly instead of stalling the run.
class Watchdog {
public:
    Watchdog(const char* what, int seconds) : what_(what) {
        thread_ = std::thread([this, seconds] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!done_cv_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) {
                std::fprintf(stderr, "watchdog: %s did not finish within %d s\n", what_, seconds);
                std::fflush(stderr);
                std::_Exit(3);
            }
        });
    }
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        done_cv_.notify_all();
        thread_.join();
    }

private:
    const char* what_;
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    std::thread thread_;
};

// Points every setting at loopback for the life of a test.
class LoopbackSettings {
public:
    LoopbackSettings() : saved_(Network::GetSettings()) {
        Network::Settings settings = saved_;
        settings.bindAddress = "127.0.0.1";
        settings.hostAddress = "127.0.0.1";
        settings.broadcastDestination = "127.0.0.1";
        settings.receiveTimeoutMs = 2000;
        settings.sendTimeoutMs = 2000;
        settings.connectTimeoutMs = 2000;
        Network::SetSettings(settings);
    }
    ~LoopbackSettings() { Network::SetSettings(saved_); }

    static void Change(void (*edit)(Network::Settings&)) {
        Network::Settings settings = Network::GetSettings();
        edit(settings);
        Network::SetSettings(settings);
    }

private:
    Network::Settings saved_;
};

// What the session callback saw, copied out of each event.
struct SeenEvent {
    int kind;
    int id;
    bool failed;
    std::uint16_t port;
    std::uint32_t address;
    int messageType;
    std::vector<std::uint8_t> payload;
    Network::Kiv_Session* session;
    Network::Kiv_Socket* socket;
};

class Recorder {
public:
    Recorder() { Current() = this; }
    ~Recorder() { Current() = nullptr; }

    static bool Callback(Network::Kiv_Event* event) {
        Recorder* recorder = Current();
        if (!recorder) return true;
        SeenEvent seen{event->kind, event->socketId, event->failed, event->address.GetPort(),
                       event->address.GetAddress(), event->messageType, {}, event->session, event->socket};
        if (event->payload) seen.payload.assign(event->payload, event->payload + event->payloadLength);
        if (auto hook = recorder->hook.load()) hook(event);
        std::lock_guard<std::mutex> lock(recorder->mutex_);
        recorder->events_.push_back(std::move(seen));
        return true;
    }

    std::vector<SeenEvent> Events() {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    std::vector<SeenEvent> OfKind(int kind) {
        std::vector<SeenEvent> result;
        for (const SeenEvent& e : Events())
            if (e.kind == kind) result.push_back(e);
        return result;
    }
    std::size_t Count(int kind) { return OfKind(kind).size(); }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.clear();
    }

    // Runs in the callback before the event is recorded.
    // (Set while dispatcher threads may be running, hence atomic.)
    std::atomic<void (*)(Network::Kiv_Event* event)> hook{nullptr};

    static std::atomic<Recorder*>& Current() {
        static std::atomic<Recorder*> current{nullptr};
        return current;
    }

private:
    std::mutex mutex_;
    std::vector<SeenEvent> events_;
};

// Drains the session's events (mode 0) until the predicate holds or the time
// runs out.
template <typename Predicate>
bool DrainUntil(Network::Kiv_Session& session, Predicate predicate, double timeoutMs = 3000.0) {
    const double start = Now();
    for (;;) {
        session.DrainEvents(5.0, 3.0, nullptr, nullptr);
        if (predicate()) return true;
        if (Now() - start > timeoutMs) return false;
    }
}

template <typename Predicate>
bool WaitFor(Predicate predicate, double timeoutMs = 3000.0) {
    const double start = Now();
    while (!predicate()) {
        if (Now() - start > timeoutMs) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline Network::Kiv_Address Loopback(int port) { return Network::Kiv_Address("127.0.0.1", port); }

inline sockaddr_in LoopbackSocketAddress(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A plain socket for the other end of a test, bound to 127.0.0.1.
class RawSocket {
public:
    explicit RawSocket(int type) : handle_(socket(AF_INET, type | SOCK_CLOEXEC, 0)) {
        const sockaddr_in local = LoopbackSocketAddress(0);
        EXPECT_EQ(bind(handle_, reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
    }
    explicit RawSocket(int handle, bool) : handle_(handle) {}
    ~RawSocket() { Close(); }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    int Handle() const { return handle_; }
    int Port() const {
        sockaddr_in local{};
        socklen_t length = sizeof local;
        getsockname(handle_, reinterpret_cast<sockaddr*>(&local), &length);
        return ntohs(local.sin_port);
    }
    bool Listen() { return listen(handle_, 8) == 0; }
    bool ConnectTo(int port) {
        const sockaddr_in to = LoopbackSocketAddress(port);
        return connect(handle_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    }
    int AcceptOne(int timeoutMs = 2000) {
        if (Network::Shim::WaitReadable(handle_, timeoutMs) <= 0) return -1;
        return accept4(handle_, nullptr, nullptr, SOCK_CLOEXEC);
    }
    bool SendBytes(const std::vector<std::uint8_t>& bytes) {
        std::size_t sent = 0;
        return Network::Shim::SendAll(handle_, bytes.data(), bytes.size(), 2000, &sent);
    }
    bool SendDatagram(const std::vector<std::uint8_t>& bytes, int port) {
        const sockaddr_in to = LoopbackSocketAddress(port);
        return sendto(handle_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
               static_cast<ssize_t>(bytes.size());
    }
    // Reads exactly `count` bytes (or fewer when the peer closes or time runs out).
    std::vector<std::uint8_t> ReadBytes(std::size_t count, int timeoutMs = 2000) {
        std::vector<std::uint8_t> bytes;
        const double start = Now();
        while (bytes.size() < count) {
            const int left = timeoutMs - static_cast<int>(Now() - start);
            if (left <= 0 || Network::Shim::WaitReadable(handle_, left) <= 0) break;
            std::uint8_t chunk[65536];
            const ssize_t got = recv(handle_, chunk, std::min(sizeof chunk, count - bytes.size()), MSG_DONTWAIT);
            if (got <= 0) break;
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        return bytes;
    }
    // True when the peer has closed (a read gives 0 or a reset) within the time.
    bool PeerClosed(int timeoutMs = 2000) {
        const double start = Now();
        for (;;) {
            const int left = timeoutMs - static_cast<int>(Now() - start);
            if (left <= 0 || Network::Shim::WaitReadable(handle_, left) <= 0) return false;
            std::uint8_t chunk[4096];
            const ssize_t got = recv(handle_, chunk, sizeof chunk, MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EAGAIN)) return true;
        }
    }
    void Close() {
        if (handle_ >= 0) close(handle_);
        handle_ = -1;
    }

private:
    int handle_;
};

// A frame whose header claims `total`, whatever the bytes that follow.
inline std::vector<std::uint8_t> RawFrame(std::int32_t type, std::uint32_t total, std::size_t payloadBytes,
                                          std::uint8_t fill = 0x5a) {
    std::vector<std::uint8_t> bytes(8 + payloadBytes, fill);
    std::memcpy(bytes.data(), &type, 4);
    std::memcpy(bytes.data() + 4, &total, 4);
    return bytes;
}

inline std::vector<std::uint8_t> Frame(std::int32_t type, std::size_t payloadBytes, std::uint8_t fill = 0x5a) {
    return RawFrame(type, static_cast<std::uint32_t>(payloadBytes + 8), payloadBytes, fill);
}

inline std::vector<std::uint8_t> Patterned(std::size_t count, unsigned seed) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>((i * 131u + seed * 17u) >> 3);
    return bytes;
}

// A session started in mode 0 (the caller drains) with the recorder's callback.
inline bool StartSession(Network::Kiv_Session& session, int selectTimeoutMs = 1) {
    return session.Start("test", "", false, &Recorder::Callback, 0, false, 0, 0, selectTimeoutMs);
}

inline std::vector<SeenEvent> Of(Recorder& recorder, const Network::Kiv_Session& session, int kind) {
    std::vector<SeenEvent> result;
    for (const SeenEvent& e : recorder.Events())
        if (e.kind == kind && e.session == &session) result.push_back(e);
    return result;
}

// A hosting session listening on 127.0.0.1 at a port the system chose.
struct Host {
    Network::Kiv_Session session;
    int port = 0;
    explicit Host(int backlog = 8) {
        EXPECT_TRUE(StartSession(session));
        EXPECT_TRUE(session.StartListening(Loopback(0), backlog));
        Network::Kiv_Address bound;
        EXPECT_TRUE(session.GetSocketAddress(2, bound));
        port = bound.GetPort();
    }
};

}  // namespace NetTest
