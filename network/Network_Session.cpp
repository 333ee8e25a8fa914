/*
 * Runs one session. Its sockets and accepted peers live in two lists guarded by one read-write
 * lock, alongside an I/O thread and an event dispatcher. A public call looks an entry up under
 * that lock, raises the entry's use count, and lets the lock go before it blocks on I/O. Closes
 * and queued or unfinished sends become requests for the I/O thread. Start must succeed before any
 * other call. Stop ends the I/O thread and then the dispatcher, closes every entry and posts its
 * closed event. The user callback runs either at once through DeliverNow or through the
 * dispatcher.
 */
#include "Network_Session.h"

#include "Core_Clock.h"
#include "Network_Broadcast.h"

#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Network {

namespace {

// How long a waiting close, or Stop, waits for users of an entry to let go.
constexpr double kCloseWaitMs = 10000.0;

// A read or write hold of a lock, let go at the end of the scope unless
// released before.
template <bool (*Lock)(PAL::RWLock*)>
struct RWGuard {
    // held_ records whether the lock was taken, so a failed lock is never unlocked and a second
    // Release does nothing.
    explicit RWGuard(PAL::RWLock* lock) : lock_(lock), held_(Lock(lock)) {}
    ~RWGuard() { Release(); }
    void Release() {
        if (held_) PAL::ThreadManager::UnlockRWLock(lock_);
        held_ = false;
    }
    bool Held() const { return held_; }
    PAL::RWLock* lock_;
    bool held_;
};
using ReadGuard = RWGuard<&PAL::ThreadManager::ReadLock>;
using WriteGuard = RWGuard<&PAL::ThreadManager::WriteLock>;

struct MutexGuard {
    // Same pattern as RWGuard: the mutex is unlocked only if LockMutex succeeded.
    explicit MutexGuard(PAL::Mutex* mutex) : mutex_(mutex), held_(PAL::ThreadManager::LockMutex(mutex)) {}
    ~MutexGuard() { Release(); }
    void Release() {
        if (held_) PAL::ThreadManager::UnlockMutex(mutex_);
        held_ = false;
    }
    PAL::Mutex* mutex_;
    bool held_;
};

struct UseGuard {
    // The count tells Stop that a thread outside the table lock still uses the entry. A null entry
    // counts nothing, which Send uses to count a target only when it differs from the entry.
    explicit UseGuard(Kiv_Socket* entry) : entry_(entry) {
        if (entry_) entry_->useCount.fetch_add(1);
    }
    ~UseGuard() {
        if (entry_) entry_->useCount.fetch_sub(1);
    }
    Kiv_Socket* entry_;
};

bool ApplyOptions(Shim::Handle handle, int type, std::uint32_t options) {
    bool ok = true;
    // The && chain stops at the first option that fails; later options are not applied and the
    // result is false.
    if (options & kOptionBroadcast) ok = ok && Shim::SetOption(handle, SOL_SOCKET, SO_BROADCAST, 1);
    if (options & kOptionDebug) ok = ok && Shim::SetOption(handle, SOL_SOCKET, SO_DEBUG, 1);
    if (options & kOptionDontRoute) ok = ok && Shim::SetOption(handle, SOL_SOCKET, SO_DONTROUTE, 1);
    if (options & kOptionKeepAlive) ok = ok && Shim::SetOption(handle, SOL_SOCKET, SO_KEEPALIVE, 1);
    if (options & kOptionReuseAddress) ok = ok && Shim::SetOption(handle, SOL_SOCKET, SO_REUSEADDR, 1);
    if (options & kOptionNoDelay) ok = ok && Shim::SetOption(handle, IPPROTO_TCP, TCP_NODELAY, 1);
    if (options & kOptionNonBlocking) ok = ok && Shim::SetNonBlocking(handle, true);
    // SO_LINGER is set only on TCP sockets.
    if ((options & kOptionDontLinger) && type == kSocketTCP) {
        // "Don't linger" off: a close is graceful, the system sends what is left.
        linger value{0, 0};
        ok = ok && setsockopt(handle, SOL_SOCKET, SO_LINGER, &value, sizeof value) == 0;
    }
    return ok;
}

double Now() { return Core::GetTimeHighResolution(); }

}  // namespace

// The session's locks, mutexes and I/O thread are all created through the dispatcher's thread
// manager.
Kiv_Session::Kiv_Session() : threads_(dispatcher_.GetThreadManager()) {}

Kiv_Session::~Kiv_Session() {
    if (running_.load()) Stop();
    // The password bytes are overwritten before the string's storage is released.
    std::fill(password_.begin(), password_.end(), '\0');
}

Kiv_Event Kiv_Session::MakeEvent(int kind, int id, Kiv_Socket* entry, const Kiv_Address& address) {
    Kiv_Event event;
    event.callback = callback_;
    event.kind = kind;
    event.session = this;
    event.socketId = id;
    event.socket = entry;
    event.address = address;
    if (kind == kEventData && entry) event.usage = entry->usage;
    return event;
}

void Kiv_Session::DeliverNow(Kiv_Event event) { DispatchEvent(&event); }

bool Kiv_Session::LookUpHost() {
    char name[256] = "";
    // One byte is kept back and the last byte is forced to zero, because gethostname need not
    // terminate a truncated name. On failure the name becomes empty.
    if (gethostname(name, sizeof name - 1) != 0) name[0] = '\0';
    name[sizeof name - 1] = '\0';
    hostName_ = name;

    hostAddress_ = Kiv_Address();
    if (!settings_.hostAddress.empty()) {
        std::uint32_t parsed = 0;
        // A configured host address that does not parse fails the lookup, and with it Start.
        if (!ParseDottedAddress(settings_.hostAddress.c_str(), &parsed)) return false;
        hostAddress_.SetAddress(parsed);
    } else {
        // A stock install maps its own name to a loopback address, which no
        // other machine can reach: announce a real interface's instead.
        Kiv_Address resolved;
        // An empty name or a failed resolution hands 0 to ChooseHostAddress as the resolved
        // address.
        if (!*name || !ResolveAddress(resolved, name, 0)) resolved.SetAddress(0);
        const std::uint32_t chosen = ChooseHostAddress(resolved.GetAddress(), ListInterfaceAddresses());
        if (chosen == 0) return false;
        hostAddress_.SetAddress(chosen);
    }
    hostAddress_.UpdateText();
    hostAddressText_ = hostAddress_.GetText();
    return true;
}

bool Kiv_Session::Start(const char* name, const char* password, bool passwordRequired, Kiv_Callback callback,
                        int threadPriority, bool threaded, unsigned threadLimit, int idleMs, int selectTimeoutMs) {
    // A leftover tablesLock_ also refuses the start, since it means the sync objects of an earlier
    // run still exist.
    if (running_.load() || tablesLock_) return false;
    settings_ = GetSettings();
    if (!LookUpHost()) return false;
    if (!dispatcher_.Start(&DispatchEvent, threaded, threadLimit, idleMs)) return false;

    // Each object is created only if the one before it exists, so any failure leaves
    // sendListMutex_ null, no thread is started, and the cleanup below destroys all four.
    tablesLock_ = threads_.CreateRWLock();
    stopMutex_ = tablesLock_ ? threads_.CreateMutex(PTHREAD_MUTEX_NORMAL) : nullptr;
    stopCondition_ = stopMutex_ ? threads_.CreateCondition() : nullptr;
    sendListMutex_ = stopCondition_ ? threads_.CreateMutex(PTHREAD_MUTEX_NORMAL) : nullptr;
    // The thread reads these once it runs.
    callback_ = callback;
    selectTimeoutMs_ = selectTimeoutMs < 0 ? 0 : selectTimeoutMs;
    threadPriority_ = threadPriority;
    if (sendListMutex_) {
        // ioThreadDone_ is false before the thread exists, so Stop waits for it to finish.
        ioThreadDone_.store(false);
        ioThread_ = threads_.CreateThread(&IOThread, nullptr, this, PAL::ThreadPriority::Normal, true);
    }
    if (!ioThread_) {
        // Marked done so that WaitDone and any later wait never wait on a thread that was never
        // made.
        ioThreadDone_.store(true);
        threads_.DestroyMutex(sendListMutex_);
        threads_.DestroyCondition(stopCondition_);
        threads_.DestroyMutex(stopMutex_);
        threads_.DestroyRWLock(tablesLock_);
        sendListMutex_ = nullptr;
        stopCondition_ = nullptr;
        stopMutex_ = nullptr;
        tablesLock_ = nullptr;
        dispatcher_.Finish();
        return false;
    }

    name_ = name ? name : "";
    password_ = password ? password : "";
    passwordRequired_ = passwordRequired;
    listening_ = false;
    // running_ is set only after everything above succeeded; every public call checks it first.
    running_.store(true);
    // The started event runs on the caller's thread before Start returns.
    DeliverNow(MakeEvent(kEventStarted, -1, nullptr, Kiv_Address()));
    return true;
}

void Kiv_Session::FreeEntry(Kiv_Socket* entry) {
    if (entry->handle != Shim::kInvalidHandle) {
        Shim::ShutdownBoth(entry->handle);
        Shim::Close(entry->handle);
        entry->handle = Shim::kInvalidHandle;
    }
    entry->type = kSocketNone;
    // Queued send requests still own their frame blocks, which are freed here.
    for (Kiv_Event& request : entry->pending) request.FreeData();
    entry->pending.clear();
    threads_.DestroyMutex(entry->receiveMutex);
    threads_.DestroyMutex(entry->sendMutex);
    delete entry;
}

bool Kiv_Session::Stop() {
    // The exchange lets only one caller proceed; a second Stop, or a Stop before Start, returns
    // false.
    if (!running_.exchange(false)) return false;

    StopBroadcastThread();

    PAL::ThreadManager::LockMutex(stopMutex_);
    threads_.RequestStop(ioThread_, false);
    while (!ioThreadDone_.load()) PAL::ThreadManager::WaitCondition(stopCondition_, stopMutex_);
    PAL::ThreadManager::UnlockMutex(stopMutex_);
    ioThread_ = nullptr;

    // Worker threads of the dispatcher end before the sockets go, so no
    // callback is still using an entry.
    dispatcher_.Stop();

    {
        // Everything below runs after both the I/O thread and the dispatcher have ended, under the
        // write lock.
        WriteGuard lock(tablesLock_);
        auto closeAll = [&](std::list<Kiv_Socket*>& list, int kind) {
            for (Kiv_Socket* entry : list) {
                if (entry->handle != Shim::kInvalidHandle) Shim::ShutdownBoth(entry->handle);
                // Another thread inside Send or ReceiveMessages lets go once the
                // shutdown has woken it.
                const double start = Now();
                while (entry->useCount.load() > 0 && Now() - start < kCloseWaitMs) Core::SleepMilliseconds(1);
                // Built before FreeEntry because it copies the id and peer address out of the
                // entry; it carries no entry pointer, since the entry may be gone.
                Kiv_Event event = MakeEvent(kind, entry->id, nullptr, entry->peerAddress);
                if (entry->useCount.load() > 0) {
                    // Still in use: better a lost entry than a freed one in use.
                    Shim::Close(entry->handle);
                    entry->handle = Shim::kInvalidHandle;
                } else {
                    FreeEntry(entry);
                }
                dispatcher_.Post(event, true);
            }
            list.clear();
        };
        closeAll(sockets_, kEventClosed);
        closeAll(peers_, kEventPeerClosed);
        // Any caller waiting in WaitDone sees its close as done, because its entry was handled
        // just above.
        for (Kiv_Event& request : closeRequests_)
            if (request.done) request.done->store(true);
        sendList_.clear();
        closeRequests_.clear();
        connectRequests_.clear();
    }

    dispatcher_.DeliverQueued();
    dispatcher_.Finish();

    // Nulling the lock lets a later Start pass its tablesLock_ check.
    threads_.DestroyRWLock(tablesLock_);
    threads_.DestroyMutex(stopMutex_);
    threads_.DestroyCondition(stopCondition_);
    threads_.DestroyMutex(sendListMutex_);
    sendListMutex_ = nullptr;
    tablesLock_ = nullptr;
    stopMutex_ = nullptr;
    stopCondition_ = nullptr;
    listening_ = false;

    DeliverNow(MakeEvent(kEventStopped, -1, nullptr, Kiv_Address()));
    return true;
}

Kiv_Socket* Kiv_Session::FindSocket(int id) {
    for (Kiv_Socket* entry : sockets_)
        if (entry->id == id && !entry->closing.load()) return entry;
    return nullptr;
}

Kiv_Socket* Kiv_Session::FindPeer(int listenerId, const Kiv_Address& peer) {
    Kiv_Socket* found = nullptr;
    for (Kiv_Socket* entry : peers_)
        if (entry->id == listenerId && !entry->closing.load() && entry->peerAddress == peer) found = entry;
    return found;
}

Kiv_Socket* Kiv_Session::CreateSocket(int id, int type, const Kiv_Address& address, std::uint32_t flags,
                                      std::uint32_t options) {
    if (!running_.load() || (type != kSocketTCP && type != kSocketUDP)) return nullptr;
    WriteGuard lock(tablesLock_);
    // An id is refused while a live, non-closing entry holds it.
    if (!lock.Held() || FindSocket(id)) return nullptr;

    auto* entry = new Kiv_Socket;
    entry->id = id;
    entry->flags.store(flags);
    entry->options = options;
    entry->localAddress = address;

    Kiv_Address bindTo = address;
    // An unspecified bind address is replaced by the configured bind address when that parses;
    // localAddress keeps what the caller gave.
    if (bindTo.IsAny() && !settings_.bindAddress.empty()) {
        std::uint32_t parsed = 0;
        if (ParseDottedAddress(settings_.bindAddress.c_str(), &parsed)) bindTo.SetAddress(parsed);
    }

    bool ok = false;
    const Shim::Handle handle = Shim::Open(type == kSocketTCP ? SOCK_STREAM : SOCK_DGRAM);
    if (handle != Shim::kInvalidHandle) {
        // Options go on before the bind, so that reusing an address applies
        // to this bind.
        ok = ApplyOptions(handle, type, options) && Shim::Bind(handle, bindTo.GetSocketAddress());
        if (ok) {
            entry->handle = handle;
            entry->type = type;
        } else {
            Shim::Close(handle);
        }
    }
    if (ok) {
        // The per-entry mutexes are made only once the socket is bound.
        entry->receiveMutex = threads_.CreateMutex(PTHREAD_MUTEX_NORMAL);
        entry->sendMutex = threads_.CreateMutex(PTHREAD_MUTEX_NORMAL);
        ok = entry->receiveMutex && entry->sendMutex;
    }
    if (!ok) {
        // Nobody has seen the entry yet: it goes at once and the id stays free.
        FreeEntry(entry);
        return nullptr;
    }
    sockets_.push_back(entry);
    // Built under the lock: once it is released another thread may already
    // close the new socket.
    Kiv_Event created = MakeEvent(kEventSocketCreated, id, entry, entry->localAddress);
    lock.Release();
    // The callback runs after the write lock is dropped, so it does not run while the tables are
    // locked.
    DeliverNow(std::move(created));
    return entry;
}

// The caller holds the write lock. Marking the entry closing hides it from FindSocket and
// FindPeer. failed carries whether it is an accepted peer, and the flag is shared so both waiter
// and I/O thread hold it. Always returns true.
bool Kiv_Session::QueueClose(Kiv_Socket* entry, bool peer, std::shared_ptr<std::atomic<bool>> done) {
    Kiv_Event request = MakeEvent(kRequestClose, entry->id, entry, entry->peerAddress);
    request.callback = nullptr;
    request.failed = peer;
    request.done = std::move(done);
    entry->closing.store(true);
    closeRequests_.push_back(std::move(request));
    return true;
}

bool Kiv_Session::WaitDone(const std::shared_ptr<std::atomic<bool>>& done) {
    const double start = Now();
    // Polls every millisecond.
    while (!done->load()) {
        // The I/O thread is gone (Stop frees what is left), or it has not got
        // to the close in a long while: stop waiting rather than hang.
        if (ioThreadDone_.load() || Now() - start > kCloseWaitMs) return false;
        Core::SleepMilliseconds(1);
    }
    return true;
}

bool Kiv_Session::CloseSocket(int id, bool wait) {
    if (!running_.load()) return false;
    auto done = wait ? std::make_shared<std::atomic<bool>>(false) : nullptr;
    {
        WriteGuard lock(tablesLock_);
        if (!lock.Held()) return false;
        Kiv_Socket* entry = FindSocket(id);
        if (!entry) return false;
        QueueClose(entry, false, done);
    }
    // WaitDone's result is ignored: the call returns true once the close is queued, even if the
    // wait gave up.
    if (done) WaitDone(done);
    return true;
}

bool Kiv_Session::ClosePeer(int listenerId, const Kiv_Address& peer, bool wait) {
    if (!running_.load()) return false;
    auto done = wait ? std::make_shared<std::atomic<bool>>(false) : nullptr;
    {
        WriteGuard lock(tablesLock_);
        if (!lock.Held()) return false;
        Kiv_Socket* entry = FindPeer(listenerId, peer);
        if (!entry) return false;
        QueueClose(entry, true, done);
    }
    if (done) WaitDone(done);
    return true;
}

bool Kiv_Session::Connect(int id, const Kiv_Address& address) {
    if (!running_.load()) return false;
    ReadGuard lock(tablesLock_);
    Kiv_Socket* entry = lock.Held() ? FindSocket(id) : nullptr;
    if (!entry) return false;
    UseGuard use(entry);
    // The options are read while the lock is still held.
    const bool nonBlocking = (entry->options & kOptionNonBlocking) != 0;
    lock.Release();

    if (nonBlocking) {
        WriteGuard write(tablesLock_);
        // A socket that already has a connect queued refuses a second one.
        if (!write.Held() || ConnectQueued(entry)) return false;
        connectRequests_.push_back(MakeEvent(kRequestConnect, id, entry, address));
        return true;
    }

    // A blocking socket connects now, but never for longer than the connect
    // timeout: an unanswered connect would otherwise hold the caller for
    // minutes.
    int result = EACCES;
    if (Shim::SetNonBlocking(entry->handle, true)) {
        result = Shim::Connect(entry->handle, address.GetSocketAddress());
        if (result == EINPROGRESS) {
            // If the socket turns writable within connectTimeoutMs, the socket's pending error
            // gives the result; otherwise the result is ETIMEDOUT.
            result = Shim::WaitWritable(entry->handle, settings_.connectTimeoutMs) > 0
                         ? Shim::PendingError(entry->handle)
                         : ETIMEDOUT;
        }
        // The socket goes back to blocking whatever the outcome.
        Shim::SetNonBlocking(entry->handle, false);
    }
    if (result != 0) return false;
    // Written under the write lock because GetPeerAddress reads it under the read lock.
    WriteGuard write(tablesLock_);
    entry->peerAddress = address;
    entry->peerAddress.UpdateText();
    entry->connected.store(true);
    return true;
}

bool Kiv_Session::Listen(int id, int backlog) {
    ReadGuard lock(tablesLock_);
    Kiv_Socket* entry = lock.Held() ? FindSocket(id) : nullptr;
    if (!entry) return false;
    UseGuard use(entry);
    lock.Release();
    // Runs without the table lock; the use count keeps Stop from freeing the entry meanwhile.
    if (!Shim::Listen(entry->handle, backlog)) return false;
    entry->listening.store(true);
    return true;
}

bool Kiv_Session::StartListening(const Kiv_Address& address, int backlog) {
    if (!running_.load() || listening_) return false;
    // The listener always takes id 2, non-blocking and watched, so ReceiveMessages refuses to read
    // it.
    if (!CreateSocket(2, kSocketTCP, address, kFlagWatched, kOptionNonBlocking)) return false;
    listenBacklog_ = backlog;
    if (!Listen(2, backlog)) {
        CloseSocket(2, false);
        return false;
    }
    listening_ = true;
    return true;
}

bool Kiv_Session::StopListening(bool wait) {
    const bool closed = CloseSocket(2, wait);
    if (closed) listening_ = false;
    return closed;
}

bool Kiv_Session::ConnectQueued(const Kiv_Socket* entry) const {
    for (const Kiv_Event& request : connectRequests_)
        if (request.socket == entry) return true;
    return false;
}

bool Kiv_Session::QueueSend(Kiv_Socket* target, Kiv_Event&& request, bool force) {
    // Only the unsent rest counts: a 1008-byte frame with 300 bytes out adds 708.
    const std::uint64_t bytes = request.dataLength - request.sent;
    // force skips both limits; SendDirect uses it for a frame already partly on the wire.
    if (!force && (target->pending.size() >= settings_.maxPendingSends ||
                   target->pendingBytes + bytes > settings_.maxPendingSendBytes))
        return false;
    // The progress clock starts when the queue turns non-empty.
    if (target->pending.empty()) target->lastSendProgress = Now();
    target->pending.push_back(std::move(request));
    target->pendingBytes += bytes;
    MutexGuard list(sendListMutex_);
    // sendListed keeps a target on sendList_ once, however many requests it has. Callers hold the
    // target's sendMutex.
    if (!target->sendListed) {
        sendList_.push_back(target);
        target->sendListed = true;
    }
    return true;
}

void Kiv_Session::FailPending(Kiv_Socket* target, std::vector<Kiv_Event>& events) {
    for (Kiv_Event& request : target->pending) {
        // Quiet requests are freed without a result event.
        if (!request.quiet) {
            Kiv_Event event = MakeEvent(kEventSendResult, request.socketId, request.socket, request.address);
            event.failed = true;
            events.push_back(std::move(event));
        }
        request.FreeData();
    }
    target->pending.clear();
    target->pendingBytes = 0;
}

bool Kiv_Session::SendDirect(Kiv_Socket* entry, Kiv_Socket* target, std::int32_t type, const void* data,
                             std::uint32_t length, const Kiv_Address& to) {
    const std::uint32_t total = length + kFrameHeaderSize;
    // One writer at a time per target, so frames never interleave on a stream.
    MutexGuard area(target->sendMutex);
    if (!area.held_) return false;
    // The frame is copied into its own block, since sendArea is reused by the next send.
    const auto queueFrom = [&](const std::uint8_t* frame, std::uint32_t sent, bool force) {
        std::uint8_t* block = AllocateBlock(total);
        if (!block) return false;
        std::memcpy(block, frame, total);
        Kiv_Event request = MakeEvent(kRequestSend, entry->id, entry, to);
        request.SetBlock(block, total);
        request.sent = sent;
        // quiet: no send-result event for this request.
        request.quiet = true;
        if (QueueSend(target, std::move(request), force)) return true;
        FreeBlock(block);
        return false;
    };
    if (target->type == kSocketTCP && !target->pending.empty()) {
        // Earlier frames still wait for room: this one goes after them.
        std::uint8_t* frame = BuildFrame(type, data, length);
        if (!frame) return false;
        const bool queued = queueFrom(frame, 0, false);
        FreeBlock(frame);
        return queued;
    }
    // sendArea only grows and is reused for every direct send to this target.
    if (target->sendArea.size() < total) target->sendArea.resize(total);
    std::uint8_t* frame = target->sendArea.data();
    WriteFrameHeader(frame, type, total);
    if (length) std::memcpy(frame + kFrameHeaderSize, data, length);

    if (target->type == kSocketUDP) {
        int error = 0;
        // A datagram counts as sent only when all of it went out in one call; nothing is queued
        // for UDP.
        return Shim::SendTo(target->handle, frame, total, to.GetSocketAddress(), &error) == static_cast<long>(total);
    }
    // The caller's thread waits only briefly for room; the rest of the frame
    // follows from the I/O thread.
    std::size_t sent = 0;
    bool timedOut = false;
    if (Shim::SendAll(target->handle, frame, total, settings_.sendWaitMs, &sent, &timedOut)) return true;
    // Once part of a frame is out, the rest must follow, whatever the limit.
    if (timedOut) return queueFrom(frame, static_cast<std::uint32_t>(sent), sent > 0);
    // A broken connection: half a frame on the wire would put the peer's
    // framing out of step for good.
    area.Release();
    WriteGuard lock(tablesLock_);
    if (lock.Held() && !target->closing.load()) {
        Shim::ShutdownBoth(target->handle);
        // The close is queued as a peer close when the target is an accepted peer.
        QueueClose(target, target->acceptedPeer, nullptr);
    }
    return false;
}

bool Kiv_Session::Send(int id, std::int32_t type, const void* data, std::uint32_t length, const Kiv_Address& to,
                       std::uint32_t* sentBytes) {
    if (!running_.load() || (length > 0 && !data)) return false;
    ReadGuard lock(tablesLock_);
    Kiv_Socket* entry = lock.Held() ? FindSocket(id) : nullptr;
    if (!entry) return false;
    // The limit covers the header: a UDP payload may be at most 65499 bytes.
    const std::uint32_t limit = entry->type == kSocketUDP ? kMaxDatagram : settings_.maxStreamFrame;
    if (length > limit - kFrameHeaderSize) return false;
    UseGuard use(entry);
    const bool queued = (entry->flags.load() & kFlagQueued) != 0;

    // The socket the bytes go out on: an accepted peer for a listener; a
    // connection under way keeps queued frames until it is made.
    Kiv_Socket* target = entry;
    // A connected socket sends only to its peer address, a listener to the accepted peer at to,
    // and an unconnected socket only with kFlagQueued while a connect is under way or queued.
    if (entry->type == kSocketTCP) {
        if (entry->connected.load()) {
            if (!(to == entry->peerAddress)) target = nullptr;
        } else if (entry->listening.load()) {
            target = FindPeer(id, to);
        } else if (!queued || !(entry->connecting.load() || ConnectQueued(entry))) {
            target = nullptr;
        }
    }
    if (!target) {
        if (!queued) return false;
        // Queued sends always answer with event 4.
        Kiv_Event event = MakeEvent(kEventSendResult, id, entry, to);
        event.failed = true;
        dispatcher_.Post(event);
        return true;
    }
    // A distinct target gets its own use count, so it outlives the lock release.
    UseGuard targetUse(target != entry ? target : nullptr);
    lock.Release();

    bool ok = false;
    if (queued) {
        std::uint8_t* block = BuildFrame(type, data, length);
        if (!block) return false;
        Kiv_Event request = MakeEvent(kRequestSend, id, entry, to);
        request.SetBlock(block, length + kFrameHeaderSize);
        MutexGuard area(target->sendMutex);
        // The target's sendMutex is held while queuing, as in SendDirect.
        ok = area.held_ && QueueSend(target, std::move(request), false);
        if (!ok) FreeBlock(block);
    } else {
        ok = SendDirect(entry, target, type, data, length, to);
    }
    // Reports the whole frame with its header, also when the frame was only queued.
    if (ok && sentBytes) *sentBytes = length + kFrameHeaderSize;
    return ok;
}

bool Kiv_Session::ReceiveStream(Kiv_Socket* entry, std::vector<Kiv_Event>& out, bool wait) {
    MutexGuard area(entry->receiveMutex);
    if (!area.held_) return false;
    // Without wait, the deadline is now, so only data already waiting is read.
    const double deadline = Now() + (wait ? settings_.receiveTimeoutMs : 0);
    std::vector<FrameBlock> blocks;
    Kiv_Receive_Buffer::Status status = Kiv_Receive_Buffer::Status::Open;
    for (;;) {
        const double left = deadline - Now();
        // The +1 rounds a fraction up: 0.4 ms left waits 1 ms rather than 0.
        if (Shim::WaitReadable(entry->handle, left > 0 ? static_cast<int>(left) + 1 : 0) <= 0) break;
        status = entry->stream.ReceiveFrom(entry->handle, settings_.maxStreamFrame, blocks);
        // Without wait the loop makes one read; with wait it reads on until a frame, a status
        // change or the deadline.
        if (status != Kiv_Receive_Buffer::Status::Open || !blocks.empty() || !wait) break;
    }
    for (const FrameBlock& frame : blocks) {
        Kiv_Event event = MakeEvent(kEventData, entry->id, entry, entry->peerAddress);
        // Each block's ownership passes to its event.
        event.SetBlock(frame.block, frame.length);
        out.push_back(std::move(event));
    }
    if (status == Kiv_Receive_Buffer::Status::Malformed) {
        // Nothing after a false length can be framed: end the connection.
        Shim::ShutdownBoth(entry->handle);
    }
    // True only when frames were cut; a Closed status alone returns false.
    return !blocks.empty();
}

bool Kiv_Session::ReceiveDatagrams(Kiv_Socket* entry, std::vector<Kiv_Event>& out) {
    MutexGuard area(entry->receiveMutex);
    if (!area.held_) return false;
    // One byte beyond the largest datagram; a datagram is kept only when its full length equals
    // what was received.
    if (entry->receiveArea.size() < kMaxDatagram + 1) entry->receiveArea.resize(kMaxDatagram + 1);
    for (;;) {
        sockaddr_in from{};
        std::size_t full = 0;
        int error = 0;
        const long received = Shim::ReceiveFrom(entry->handle, entry->receiveArea.data(), entry->receiveArea.size(),
                                                &from, &full, &error);
        // The loop drains the socket. It returns true when the socket would block and false on any
        // other error; frames already added stay in out.
        if (received < 0) return error == EAGAIN || error == EWOULDBLOCK;
        const std::uint32_t total =
            full == static_cast<std::size_t>(received)
                ? DatagramFrameLength(entry->receiveArea.data(), static_cast<std::size_t>(received))
                : 0;
        if (total == 0) continue;  // empty, cut or lying about its length: dropped
        std::uint8_t* block = AllocateBlock(total);
        // Without memory the datagram is dropped.
        if (!block) continue;
        std::memcpy(block, entry->receiveArea.data(), total);
        Kiv_Event event = MakeEvent(kEventData, entry->id, entry, Kiv_Address(from));
        event.SetBlock(block, total);
        out.push_back(std::move(event));
    }
}

bool Kiv_Session::ReceiveMessages(int id, std::vector<Kiv_Event>& out) {
    if (!running_.load()) return false;
    ReadGuard lock(tablesLock_);
    Kiv_Socket* entry = lock.Held() ? FindSocket(id) : nullptr;
    // A watched socket is refused here.
    if (!entry || (entry->flags.load() & kFlagWatched)) return false;
    UseGuard use(entry);

    if (entry->type == kSocketTCP && entry->connected.load()) {
        lock.Release();
        return ReceiveStream(entry, out, true);
    }
    if (entry->type == kSocketUDP) {
        lock.Release();
        // UDP waits once for readability, then takes every datagram waiting.
        if (Shim::WaitReadable(entry->handle, settings_.receiveTimeoutMs) <= 0) return false;
        const std::size_t before = out.size();
        return ReceiveDatagrams(entry, out) && out.size() > before;
    }
    if (!entry->listening.load()) return false;

    // A listener: the first pass in which any of its peers has data.
    std::vector<Kiv_Socket*> peers;
    for (Kiv_Socket* peer : peers_)
        if (peer->id == id && !peer->closing.load()) {
            // Use counts are raised under the read lock so the peers outlive its release; they are
            // dropped at the end.
            peer->useCount.fetch_add(1);
            peers.push_back(peer);
        }
    lock.Release();
    const double deadline = Now() + settings_.receiveTimeoutMs;
    bool any = false;
    // Each pass polls every peer without waiting and sleeps 1 ms between passes, until a pass
    // yields frames or the deadline passes; with no peers it returns false at once.
    while (!any && !peers.empty()) {
        for (Kiv_Socket* peer : peers)
            if (Shim::WaitReadable(peer->handle, 0) > 0) any = ReceiveStream(peer, out, false) || any;
        if (any || Now() >= deadline) break;
        Core::SleepMilliseconds(1);
    }
    for (Kiv_Socket* peer : peers) peer->useCount.fetch_sub(1);
    return any;
}

void Kiv_Session::DispatchMessages(std::vector<Kiv_Event>& events) {
    // Callbacks run on the caller's thread; the data stays owned by the events until FreeMessages.
    for (Kiv_Event& event : events) DispatchEvent(&event);
}

void Kiv_Session::FreeMessages(std::vector<Kiv_Event>& events) {
    for (Kiv_Event& event : events) event.FreeData();
    events.clear();
}

void Kiv_Session::DrainEvents(double budgetMs, double emptyWaitMs, unsigned* handled, unsigned* remaining) {
    dispatcher_.Drain(budgetMs, emptyWaitMs, handled, remaining);
}

bool Kiv_Session::GetSocketAddress(int id, Kiv_Address& out) {
    if (!running_.load()) return false;
    // The write lock is needed because localAddress is refreshed from the bound handle, so a bind
    // to port 0 reports the port the system chose.
    WriteGuard lock(tablesLock_);
    Kiv_Socket* entry = lock.Held() ? FindSocket(id) : nullptr;
    if (!entry) return false;
    sockaddr_in bound{};
    if (entry->handle != Shim::kInvalidHandle && Shim::LocalAddress(entry->handle, &bound))
        entry->localAddress = Kiv_Address(bound);
    out = entry->localAddress;
    return true;
}

bool Kiv_Session::GetPeerAddress(int id, Kiv_Address& out) {
    if (!running_.load()) return false;
    ReadGuard lock(tablesLock_);
    Kiv_Socket* entry = lock.Held() ? FindSocket(id) : nullptr;
    if (!entry) return false;
    out = entry->peerAddress;
    return true;
}

bool Kiv_Session::SetSocketFlags(int id, std::uint32_t flags) {
    if (!running_.load()) return false;
    ReadGuard lock(tablesLock_);
    Kiv_Socket* entry = lock.Held() ? FindSocket(id) : nullptr;
    if (!entry) return false;
    // flags is atomic, so a read lock is enough to replace it.
    entry->flags.store(flags);
    return true;
}

bool Kiv_Session::CheckPassword(const char* candidate) const {
    const std::size_t length = candidate ? std::strlen(candidate) : 0;
    // A length mismatch starts the difference nonzero, and the loop never stops early. "abd"
    // against "abc" fails on the last byte, "ab" on the length; a null candidate matches only an
    // empty password.
    unsigned char difference = static_cast<unsigned char>(length != password_.size());
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char stored = i < password_.size() ? static_cast<unsigned char>(password_[i]) : 0;
        difference |= static_cast<unsigned char>(stored ^ static_cast<unsigned char>(candidate[i]));
    }
    return difference == 0;
}

std::size_t Kiv_Session::GetSocketCount() {
    ReadGuard lock(tablesLock_);
    // Returns 0 when the read lock is not taken.
    return lock.Held() ? sockets_.size() : 0;
}

std::size_t Kiv_Session::GetPeerCount() {
    ReadGuard lock(tablesLock_);
    return lock.Held() ? peers_.size() : 0;
}

}  // namespace Network
