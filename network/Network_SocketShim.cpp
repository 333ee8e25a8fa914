/*
 * Wraps POSIX IPv4 socket calls so that sends and receives never block or raise SIGPIPE, and the
 * send, receive and connect calls restart when a signal interrupts them. Bind, connect and sendto
 * pass the loopback guard first. The guard has two parts: an atomic flag, set once from the build
 * define or the environment, and an atomic handler pointer that GuardAllows calls when it refuses
 * an address. SendAll joins the one-shot Send with WaitWritable against a monotonic deadline, and
 * WaitFor lies under both wait functions.
 */
#include "Network_SocketShim.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <time.h>

namespace Network::Shim {

namespace {

// A build with ENGINE_NETWORK_LOOPBACK_ONLY defined turns the guard on whatever the environment
// says. Otherwise an unset or empty variable, or exactly "0", leaves it off, so values such as
// "00" or "false" turn it on.
bool GuardFromEnvironment() {
#if defined(ENGINE_NETWORK_LOOPBACK_ONLY)
    return true;
#else
    const char* value = std::getenv("ENGINE_NETWORK_LOOPBACK_ONLY");
    return value && *value && std::strcmp(value, "0") != 0;
#endif
}

std::atomic<bool>& GuardFlag() {
    // The function-local static reads the environment only once, on first use, and later
    // SetLoopbackOnly stores override that value.
    static std::atomic<bool> flag{GuardFromEnvironment()};
    return flag;
}

void DefaultViolation(const char* call, const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    std::fprintf(stderr,
                 "network loopback guard: %s to %s:%u refused (only 127.0.0.0/8 is allowed here)\n",
                 call, text, static_cast<unsigned>(ntohs(address.sin_port)));
    std::fflush(stderr);
    std::abort();
}

// Atomic so a handler can be swapped while other threads are inside GuardAllows. It never holds
// null, because SetGuardViolationHandler puts the default in its place.
std::atomic<GuardViolationHandler> g_violationHandler{&DefaultViolation};

// Uses CLOCK_MONOTONIC, so changes to the wall clock cannot stretch or cut SendAll's deadline.
double MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

// Restarts on EINTR with the full timeout again. A negative timeout becomes 0, an immediate check,
// rather than poll's wait-forever. The result is poll's -1 or 0, and 1 for any ready event,
// including errors and hang-ups, which poll reports even when not asked for.
int WaitFor(Handle handle, short events, int timeoutMs) {
    pollfd entry{handle, events, 0};
    for (;;) {
        const int result = poll(&entry, 1, timeoutMs < 0 ? 0 : timeoutMs);
        if (result < 0 && errno == EINTR) continue;
        if (result <= 0) return result;
        return 1;
    }
}

}  // namespace

bool IsLoopbackOnly() { return GuardFlag().load(); }
void SetLoopbackOnly(bool on) { GuardFlag().store(on); }

GuardViolationHandler SetGuardViolationHandler(GuardViolationHandler handler) {
    return g_violationHandler.exchange(handler ? handler : &DefaultViolation);
}

bool IsLoopbackAddress(const sockaddr_in& address) {
    return address.sin_family == AF_INET && (ntohl(address.sin_addr.s_addr) >> 24) == 127;
}

bool GuardAllows(const char* call, const sockaddr_in& address) {
    // With the guard off every address passes. If the handler returns instead of aborting, the
    // call is still refused with EACCES.
    if (!IsLoopbackOnly() || IsLoopbackAddress(address)) return true;
    g_violationHandler.load()(call, address);
    errno = EACCES;
    return false;
}

Handle Open(int type) {
    // Setting close-on-exec at creation leaves no moment in which a concurrent exec could inherit
    // the descriptor.
    const Handle handle = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    return handle < 0 ? kInvalidHandle : handle;
}

bool Close(Handle handle) {
    if (handle < 0) return false;
    // A close interrupted by a signal has still released the descriptor on
    // Linux; retrying could close a descriptor another thread just received.
    return close(handle) == 0 || errno == EINTR;
}

void ShutdownBoth(Handle handle) {
    if (handle >= 0) shutdown(handle, SHUT_RDWR);
}

bool SetNonBlocking(Handle handle, bool on) {
    const int flags = fcntl(handle, F_GETFL, 0);
    if (flags < 0) return false;
    // Reads the flags first so the other status flags are kept.
    return fcntl(handle, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)) == 0;
}

bool IsNonBlocking(Handle handle) {
    const int flags = fcntl(handle, F_GETFL, 0);
    return flags >= 0 && (flags & O_NONBLOCK) != 0;
}

bool SetOption(Handle handle, int level, int name, int value) {
    return setsockopt(handle, level, name, &value, sizeof value) == 0;
}

bool GetOption(Handle handle, int level, int name, int* value) {
    socklen_t length = sizeof *value;
    return getsockopt(handle, level, name, value, &length) == 0;
}

bool Bind(Handle handle, const sockaddr_in& address) {
    if (!GuardAllows("bind", address)) return false;
    return bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool Listen(Handle handle, int backlog) { return listen(handle, backlog) == 0; }

bool IsListening(Handle handle) {
    int value = 0;
    return GetOption(handle, SOL_SOCKET, SO_ACCEPTCONN, &value) && value != 0;
}

int Connect(Handle handle, const sockaddr_in& address) {
    // Returns an error number rather than a bool, so callers can tell EINPROGRESS from failure. A
    // refusal returns EACCES without calling connect.
    if (!GuardAllows("connect", address)) return EACCES;
    for (;;) {
        if (connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return 0;
        if (errno == EINTR) continue;
        return errno;
    }
}

int PendingError(Handle handle) {
    int value = 0;
    // If getsockopt itself fails, its errno is returned in place of the socket's error.
    if (!GetOption(handle, SOL_SOCKET, SO_ERROR, &value)) return errno;
    return value;
}

Handle Accept(Handle handle, sockaddr_in* peer, int* error) {
    sockaddr_in from{};
    socklen_t length = sizeof from;
    // EINTR is not retried here and reaches the caller through *error; *peer is left untouched on
    // failure.
    const Handle accepted = accept4(handle, reinterpret_cast<sockaddr*>(&from), &length, SOCK_CLOEXEC);
    if (accepted < 0) {
        if (error) *error = errno;
        return kInvalidHandle;
    }
    if (peer) *peer = from;
    return accepted;
}

bool LocalAddress(Handle handle, sockaddr_in* address) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (getsockname(handle, reinterpret_cast<sockaddr*>(&local), &length) != 0) return false;
    *address = local;
    return true;
}

long BytesWaiting(Handle handle) {
    int count = 0;
    // -1 means the ioctl failed, which is distinct from 0 bytes waiting.
    if (ioctl(handle, FIONREAD, &count) != 0) return -1;
    return count;
}

long Send(Handle handle, const void* data, std::size_t length, int* error) {
    for (;;) {
        // MSG_DONTWAIT makes this one call non-blocking even on a blocking socket, and
        // MSG_NOSIGNAL turns a broken connection into EPIPE instead of SIGPIPE. A partial count is
        // returned as it is.
        const ssize_t result = send(handle, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (result >= 0) return static_cast<long>(result);
        if (errno == EINTR) continue;
        if (error) *error = errno;
        return -1;
    }
}

long SendTo(Handle handle, const void* data, std::size_t length, const sockaddr_in& to, int* error) {
    // A refusal reports EACCES through *error as well as errno, and sends nothing.
    if (!GuardAllows("sendto", to)) {
        if (error) *error = EACCES;
        return -1;
    }
    for (;;) {
        const ssize_t result = sendto(handle, data, length, MSG_NOSIGNAL | MSG_DONTWAIT,
                                      reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (result >= 0) return static_cast<long>(result);
        if (errno == EINTR) continue;
        if (error) *error = errno;
        return -1;
    }
}

long Receive(Handle handle, void* data, std::size_t length, int* error) {
    for (;;) {
        const ssize_t result = recv(handle, data, length, MSG_DONTWAIT);
        // On a stream socket, 0 means the peer has closed its side.
        if (result >= 0) return static_cast<long>(result);
        if (errno == EINTR) continue;
        if (error) *error = errno;
        return -1;
    }
}

long ReceiveFrom(Handle handle, void* data, std::size_t length, sockaddr_in* from, std::size_t* fullLength,
                 int* error) {
    for (;;) {
        sockaddr_in sender{};
        socklen_t senderLength = sizeof sender;
        // MSG_TRUNC makes recvfrom return the datagram's full size even when the buffer is
        // smaller, and the return is then clamped to length. For example, a 1500-byte datagram
        // read into 512 bytes returns 512, with *fullLength set to 1500.
        const ssize_t result = recvfrom(handle, data, length, MSG_DONTWAIT | MSG_TRUNC,
                                        reinterpret_cast<sockaddr*>(&sender), &senderLength);
        if (result >= 0) {
            if (from) *from = sender;
            if (fullLength) *fullLength = static_cast<std::size_t>(result);
            return static_cast<long>(static_cast<std::size_t>(result) < length ? static_cast<std::size_t>(result)
                                                                                 : length);
        }
        if (errno == EINTR) continue;
        if (error) *error = errno;
        return -1;
    }
}

bool SendAll(Handle handle, const void* data, std::size_t length, int timeoutMs, std::size_t* sent,
             bool* timedOut) {
    if (timedOut) *timedOut = false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    // One deadline covers the whole send, not each wait.
    const double deadline = MonotonicMs() + timeoutMs;
    bool ok = true;
    while (done < length) {
        int error = 0;
        const long result = Send(handle, bytes + done, length - done, &error);
        if (result > 0) {
            done += static_cast<std::size_t>(result);
            continue;
        }
        // A zero return or EAGAIN/EWOULDBLOCK means the buffer is full and falls through to
        // waiting; any other error ends the send.
        if (result < 0 && error != EAGAIN && error != EWOULDBLOCK) {
            ok = false;
            break;
        }
        const double left = deadline - MonotonicMs();
        // Adding 1 rounds the remaining fraction up, so 0.4 ms left waits 1 ms rather than doing a
        // zero-timeout check. Once the deadline has passed no wait happens and ready is 0, which
        // counts as a timeout. A poll error (-1) fails without marking a timeout.
        const int ready = left <= 0.0 ? 0 : WaitWritable(handle, static_cast<int>(left) + 1);
        if (ready <= 0) {
            if (timedOut) *timedOut = ready == 0;
            ok = false;
            break;
        }
    }
    // *sent is filled on failure too, so callers know how many bytes had already left.
    if (sent) *sent = done;
    return ok;
}

int WaitReadable(Handle handle, int timeoutMs) { return WaitFor(handle, POLLIN, timeoutMs); }
int WaitWritable(Handle handle, int timeoutMs) { return WaitFor(handle, POLLOUT, timeoutMs); }

}  // namespace Network::Shim
