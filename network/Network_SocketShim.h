#pragma once
// The engine's thin layer over POSIX sockets: every socket call of the network
// engine goes through here. Sockets are created close-on-exec, sends never
// raise SIGPIPE, waits use poll (no descriptor limit), and a connect in
// progress is reported as such.
//
// Loopback guard: when it is on, every bind, connect and sendto whose address
// lies outside 127.0.0.0/8 is refused before it reaches the system, and the
// violation handler runs (by default it prints the refused call to stderr and
// aborts, so a test that strays fails loudly). The guard is on when the library
// is built with ENGINE_NETWORK_LOOPBACK_ONLY, when the environment variable of
// that name is set (to anything but "0"), or after SetLoopbackOnly(true).

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

namespace Network::Shim {

using Handle = int;
constexpr Handle kInvalidHandle = -1;

// --- the loopback guard ---
using GuardViolationHandler = void (*)(const char* call, const sockaddr_in& address);
bool IsLoopbackOnly();
void SetLoopbackOnly(bool on);
// Installs a handler (null restores the default) and returns the previous one.
GuardViolationHandler SetGuardViolationHandler(GuardViolationHandler handler);
// True when the address is inside 127.0.0.0/8.
bool IsLoopbackAddress(const sockaddr_in& address);
// The guard's decision for one call: true when it may go ahead. A refusal runs
// the violation handler and sets errno to EACCES.
bool GuardAllows(const char* call, const sockaddr_in& address);

// --- sockets ---
// A new IPv4 socket of SOCK_STREAM or SOCK_DGRAM, or kInvalidHandle.
Handle Open(int type);
bool Close(Handle handle);
// Ends both directions at once, waking any call blocked on the handle; the
// descriptor stays open (and its number taken) until Close.
void ShutdownBoth(Handle handle);
bool SetNonBlocking(Handle handle, bool on);
bool IsNonBlocking(Handle handle);
bool SetOption(Handle handle, int level, int name, int value);
bool GetOption(Handle handle, int level, int name, int* value);

bool Bind(Handle handle, const sockaddr_in& address);
bool Listen(Handle handle, int backlog);
bool IsListening(Handle handle);
// 0 when connected, EINPROGRESS when a non-blocking connect is under way,
// otherwise the error number.
int Connect(Handle handle, const sockaddr_in& address);
// The pending error of the socket (SO_ERROR), which also clears it.
int PendingError(Handle handle);
// An accepted connection (close-on-exec) with the peer's address, or
// kInvalidHandle with *error set.
Handle Accept(Handle handle, sockaddr_in* peer, int* error);
bool LocalAddress(Handle handle, sockaddr_in* address);

// Bytes waiting to be read (FIONREAD); for a datagram socket the size of the
// next datagram. -1 on error.
long BytesWaiting(Handle handle);

// One call each, never blocking and never raising SIGPIPE: the bytes moved, or
// -1 with *error set (EAGAIN when the call would block).
long Send(Handle handle, const void* data, std::size_t length, int* error);
long SendTo(Handle handle, const void* data, std::size_t length, const sockaddr_in& to, int* error);
long Receive(Handle handle, void* data, std::size_t length, int* error);
// *fullLength receives the datagram's real length even when it was cut.
long ReceiveFrom(Handle handle, void* data, std::size_t length, sockaddr_in* from, std::size_t* fullLength,
                 int* error);

// Sends all the bytes on a stream socket, waiting for room (poll) while the
// socket buffer is full, up to timeoutMs in all. *sent receives the bytes
// that left. False on an error or when the time ran out (*timedOut tells
// which).
bool SendAll(Handle handle, const void* data, std::size_t length, int timeoutMs, std::size_t* sent,
             bool* timedOut = nullptr);

// Waits until the handle is readable (or has an error or hang-up pending).
// 1 readable, 0 timed out, -1 error.
int WaitReadable(Handle handle, int timeoutMs);
// The same for writable.
int WaitWritable(Handle handle, int timeoutMs);

}  // namespace Network::Shim
