#pragma once
// The fake peer of the session tests: plain sockets on 127.0.0.1 (ports of
// the system's choice) that speak the session's frames, and the loopback
// settings a test runs under. The loopback guard is on for every binary
// that includes this: a stray address aborts the run.

#include "Core_MemoryFile.h"
#include "KivoNetTestSupport.h"
#include "Kivo_KivPlayer.h"
#include "Network_Settings.h"
#include "Network_SocketShim.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

namespace KivoSessionTest {

using KivoNetTest::Bytes;

inline const bool g_guardOn = [] {
    Network::Shim::SetLoopbackOnly(true);
    return true;
}();

inline double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A plain socket bound to 127.0.0.1 (port 0: the system's choice).
class Raw {
public:
    explicit Raw(int type, int port = 0) : fd_(socket(AF_INET, type | SOCK_CLOEXEC, 0)) {
        const sockaddr_in local = Loopback(port);
        bound_ = bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
    }
    // Takes over a socket made elsewhere (an accepted connection).
    struct Adopt {};
    Raw(Adopt, int fd) : fd_(fd), bound_(fd >= 0) {}
    ~Raw() { Close(); }
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    int Fd() const { return fd_; }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;
    bool Bound() const { return bound_; }
    int Port() const {
        sockaddr_in local{};
        socklen_t length = sizeof local;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
        return ntohs(local.sin_port);
    }
    bool Connect(int port) {
        const sockaddr_in to = Loopback(port);
        return connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    }
    static std::vector<unsigned char> Frame(std::int32_t type, const std::vector<unsigned char>& payload) {
        Bytes frame;
        frame.I(type).U(static_cast<std::uint32_t>(payload.size() + 8)).Raw(payload.data(), payload.size());
        return frame.bytes;
    }
    bool SendFrame(std::int32_t type, const std::vector<unsigned char>& payload) {
        const auto frame = Frame(type, payload);
        return send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size());
    }
    bool SendDatagram(std::int32_t type, const std::vector<unsigned char>& payload, int port) {
        const auto frame = Frame(type, payload);
        const sockaddr_in to = Loopback(port);
        return sendto(fd_, frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
               static_cast<ssize_t>(frame.size());
    }
    bool Readable(int timeoutMs) { return Network::Shim::WaitReadable(fd_, timeoutMs) > 0; }
    // One whole stream frame (type, payload), or type -1 when none came in
    // time. `pump` runs between waits (the manager's frames).
    template <typename Pump>
    std::pair<std::int32_t, std::vector<unsigned char>> ReadFrame(Pump pump, double timeoutMs = 3000.0) {
        const double end = NowMs() + timeoutMs;
        while (buffer_.size() < 8 || buffer_.size() < FrameLength()) {
            if (NowMs() > end) return {-1, {}};
            pump();
            if (!Readable(1)) continue;
            unsigned char chunk[4096];
            const ssize_t got = recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
            if (got == 0) return {-1, {}};
            if (got > 0) buffer_.insert(buffer_.end(), chunk, chunk + got);
        }
        std::int32_t type = 0;
        std::memcpy(&type, buffer_.data(), 4);
        const std::uint32_t length = FrameLength();
        std::vector<unsigned char> payload(buffer_.begin() + 8, buffer_.begin() + length);
        buffer_.erase(buffer_.begin(), buffer_.begin() + length);
        return {type, payload};
    }
    template <typename Pump>
    std::pair<std::int32_t, std::vector<unsigned char>> ReadDatagram(Pump pump, double timeoutMs = 3000.0) {
        const double end = NowMs() + timeoutMs;
        while (NowMs() < end) {
            pump();
            if (!Readable(1)) continue;
            unsigned char chunk[65536];
            const ssize_t got = recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
            if (got < 8) continue;
            std::int32_t type = 0;
            std::memcpy(&type, chunk, 4);
            return {type, std::vector<unsigned char>(chunk + 8, chunk + got)};
        }
        return {-1, {}};
    }
    int Listen() { return listen(fd_, 8); }

private:
    std::uint32_t FrameLength() const {
        std::uint32_t length = 0;
        std::memcpy(&length, buffer_.data() + 4, 4);
        return length < 8 ? 8 : length;
    }
    int fd_;
    bool bound_ = false;
    std::vector<unsigned char> buffer_;
};

// A UDP port nobody uses at the moment.
inline int FreeUdpPort() {
    Raw probe(SOCK_DGRAM);
    return probe.Port();
}

inline std::int32_t I32(const std::vector<unsigned char>& bytes, std::size_t at = 0) {
    std::int32_t v = -999;
    if (bytes.size() >= at + 4) std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// A join request's payload: the password, then the record of a player
// with that name, id and flags.
inline std::vector<unsigned char> JoinRequest(const char* password, const Kivo::KivPlayer& player) {
    Core::MemoryFile file;
    Kivo::WriteTerminatedText(file, password);
    player.WriteRecord(file);
    return file.GetBuffer().bytes;
}
inline std::vector<unsigned char> JoinRequest(const char* password, const char* name) {
    return JoinRequest(password, Kivo::KivPlayer(name, false, false, Network::Kiv_Address("127.0.0.1", 1)));
}

// Loopback addresses and short waits for the life of a test.
class LoopbackSettings {
public:
    explicit LoopbackSettings(int timeoutMs = 2000) : saved_(Network::GetSettings()) {
        Network::Settings settings = saved_;
        settings.bindAddress = "127.0.0.1";
        settings.hostAddress = "127.0.0.1";
        settings.broadcastDestination = "127.0.0.1";
        settings.receiveTimeoutMs = timeoutMs;
        settings.sendTimeoutMs = timeoutMs;
        settings.connectTimeoutMs = timeoutMs;
        Network::SetSettings(settings);
    }
    ~LoopbackSettings() { Network::SetSettings(saved_); }
    LoopbackSettings(const LoopbackSettings&) = delete;
    LoopbackSettings& operator=(const LoopbackSettings&) = delete;

private:
    Network::Settings saved_;
};

}  // namespace KivoSessionTest
