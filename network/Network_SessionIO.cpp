// The session's I/O thread: one pass after another, it serves the queued
// close, connect and send requests and collects the sockets to watch under the
// tables lock, waits on them with poll without the lock, then accepts, reads,
// finishes connects and sends. Everything a pass changes in the tables is
// applied in one short locked step at its end; its events are posted only
// after the lock is released.

#include "Network_Session.h"

#include "Core_Clock.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Network {

struct SessionIO {
    struct Watch {
        Kiv_Socket* entry = nullptr;
        bool read = false;
        bool held = false;             // whole frames wait in its buffer: read without waiting
        Kiv_Event* connect = nullptr;  // a connect request under way on the entry
        std::size_t sendFirst = 0;     // its pending frames served this pass: pass.sends
        std::size_t sendCount = 0;     // [sendFirst, sendFirst + sendCount)
    };

    // The most pending frames of one socket a pass sends: enough to keep a
    // busy connection full, few enough that every other socket has its turn.
    static constexpr std::size_t kSendBatch = 64;

    struct Pass {
        std::vector<Watch> watches;
        std::vector<pollfd> fds;
        std::vector<Kiv_Event> events;
        // Applied under the lock at the end of the pass.
        std::vector<Kiv_Socket*> accepted;
        std::vector<Kiv_Socket*> toClose;
        std::vector<Kiv_Event*> sends;
        std::vector<Kiv_Socket*> sendTargets;
        std::vector<Kiv_Event*> connected;
        std::vector<Kiv_Event*> failedConnects;
        std::vector<FrameBlock> blocks;

        void Clear() {
            watches.clear();
            fds.clear();
            events.clear();
            accepted.clear();
            toClose.clear();
            sends.clear();
            connected.clear();
            failedConnects.clear();
        }
    };

    static Watch& WatchOf(Pass& pass, Kiv_Socket* entry) {
        for (Watch& watch : pass.watches)
            if (watch.entry == entry) return watch;
        pass.watches.push_back(Watch{entry});
        return pass.watches.back();
    }

    static void Erase(std::list<Kiv_Event>& list, Kiv_Event* request) {
        for (auto it = list.begin(); it != list.end(); ++it)
            if (&*it == request) {
                list.erase(it);
                return;
            }
    }

    static void Unlist(Kiv_Session& s, Kiv_Socket* target) {
        PAL::ThreadManager::LockMutex(s.sendListMutex_);
        if (target->sendListed) {
            s.sendList_.erase(std::find(s.sendList_.begin(), s.sendList_.end(), target));
            target->sendListed = false;
        }
        PAL::ThreadManager::UnlockMutex(s.sendListMutex_);
    }

    // Step 1 of a pass, under the lock: closes whose entries nobody uses any
    // more. The descriptor is shut down at once (waking any call blocked on
    // it) but closed only when the entry is freed, so its number cannot pass
    // to a new socket while another thread may still send on it.
    static void ServeCloses(Kiv_Session& s, Pass& pass) {
        for (auto it = s.closeRequests_.begin(); it != s.closeRequests_.end();) {
            Kiv_Event& request = *it;
            Kiv_Socket* entry = request.socket;
            std::list<Kiv_Socket*>& list = request.failed ? s.peers_ : s.sockets_;
            auto position = std::find(list.begin(), list.end(), entry);
            if (position == list.end()) {
                if (request.done) request.done->store(true);
                it = s.closeRequests_.erase(it);
                continue;
            }
            if (!entry->shutDown && entry->handle != Shim::kInvalidHandle) {
                Shim::ShutdownBoth(entry->handle);
                entry->shutDown = true;
            }
            if (entry->useCount.load() > 0) {
                ++it;
                continue;
            }
            PAL::ThreadManager::LockMutex(entry->sendMutex);
            s.FailPending(entry, pass.events);
            PAL::ThreadManager::UnlockMutex(entry->sendMutex);
            Unlist(s, entry);
            for (auto connect = s.connectRequests_.begin(); connect != s.connectRequests_.end();) {
                if (connect->socket != entry) {
                    ++connect;
                    continue;
                }
                Kiv_Event event = s.MakeEvent(kEventConnectResult, entry->id, nullptr, connect->address);
                event.failed = true;
                pass.events.push_back(std::move(event));
                connect = s.connectRequests_.erase(connect);
            }
            pass.events.push_back(s.MakeEvent(request.failed ? kEventPeerClosed : kEventClosed, entry->id, nullptr,
                                              entry->peerAddress));
            list.erase(position);
            s.FreeEntry(entry);
            if (request.done) request.done->store(true);
            it = s.closeRequests_.erase(it);
        }
    }

    static void ServeConnects(Kiv_Session& s, Pass& pass) {
        for (auto it = s.connectRequests_.begin(); it != s.connectRequests_.end();) {
            Kiv_Event& request = *it;
            Kiv_Socket* entry = request.socket;
            bool failed = entry->closing.load() || entry->handle == Shim::kInvalidHandle;
            if (!failed && !entry->connecting.load()) {
                entry->connecting.store(true);
                const int result = Shim::Connect(entry->handle, request.address.GetSocketAddress());
                failed = result != 0 && result != EINPROGRESS && result != EAGAIN;
                if (failed) entry->connecting.store(false);
            }
            if (failed) {
                Kiv_Event event = s.MakeEvent(kEventConnectResult, request.socketId, nullptr, request.address);
                event.failed = true;
                pass.events.push_back(std::move(event));
                it = s.connectRequests_.erase(it);
                continue;
            }
            Watch& watch = WatchOf(pass, entry);
            if (!watch.connect) watch.connect = &request;
            ++it;
        }
    }

    // Under the tables lock: the sockets with pending frames, and at most a
    // batch of each one's oldest. Nothing else is looked at, however many
    // frames wait.
    static void ServeSends(Kiv_Session& s, Pass& pass) {
        PAL::ThreadManager::LockMutex(s.sendListMutex_);
        pass.sendTargets.assign(s.sendList_.begin(), s.sendList_.end());
        PAL::ThreadManager::UnlockMutex(s.sendListMutex_);
        const double now = Core::GetTimeHighResolution();
        for (Kiv_Socket* target : pass.sendTargets) {
            if (target->closing.load()) continue;  // failed when it is freed
            PAL::ThreadManager::LockMutex(target->sendMutex);
            const bool empty = target->pending.empty();
            bool fail = target->handle == Shim::kInvalidHandle;
            bool wait = false;
            if (!fail && !empty && target->type == kSocketTCP && !target->connected.load()) {
                wait = target->connecting.load();  // sent once the connect has been reported
                fail = !wait;
                if (wait) target->lastSendProgress = now;
            }
            if (!fail && !empty && target->type == kSocketTCP && !wait &&
                now - target->lastSendProgress > s.settings_.sendTimeoutMs) {
                // A peer that has taken nothing for so long is gone or
                // hostile: it is closed rather than kept with its backlog.
                s.QueueClose(target, target->acceptedPeer, nullptr);
                Shim::ShutdownBoth(target->handle);
                PAL::ThreadManager::UnlockMutex(target->sendMutex);
                continue;
            }
            if (fail) s.FailPending(target, pass.events);
            if (target->pending.empty()) Unlist(s, target);  // listed again by the next send
            if (wait || target->pending.empty()) {
                PAL::ThreadManager::UnlockMutex(target->sendMutex);
                continue;
            }
            Watch& watch = WatchOf(pass, target);
            watch.sendFirst = pass.sends.size();
            for (std::size_t i = 0; i < target->pending.size() && i < kSendBatch; ++i)
                pass.sends.push_back(&target->pending[i]);
            watch.sendCount = pass.sends.size() - watch.sendFirst;
            PAL::ThreadManager::UnlockMutex(target->sendMutex);
        }
    }

    // How many more frames, and bytes, the socket may put into the session's
    // event queue now (the smaller of its own and the session's room).
    struct Room {
        std::uint64_t events;
        std::uint64_t bytes;
        bool Full() const { return events == 0 || bytes == 0; }
    };
    static Room RoomFor(Kiv_Session& s, const Kiv_Socket* entry) {
        const Settings& limits = s.settings_;
        const auto left = [](std::uint64_t limit, std::uint64_t used) { return used < limit ? limit - used : 0; };
        const Kiv_Queue_Usage& usage = *entry->usage;
        return Room{std::min(left(limits.maxQueuedEvents, usage.events.load(std::memory_order_relaxed)),
                             left(limits.maxSessionQueuedEvents, s.dispatcher_.GetQueuedEvents())),
                    std::min(left(limits.maxQueuedBytes, usage.bytes.load(std::memory_order_relaxed)),
                             left(limits.maxSessionQueuedBytes, s.dispatcher_.GetQueuedBytes()))};
    }

    static void CollectReads(Kiv_Session& s, Pass& pass) {
        const double now = Core::GetTimeHighResolution();
        auto collect = [&](std::list<Kiv_Socket*>& list) {
            for (Kiv_Socket* entry : list) {
                if (!(entry->flags.load() & kFlagWatched) || entry->closing.load() ||
                    entry->handle == Shim::kInvalidHandle)
                    continue;
                if (entry->listening.load()) {
                    // A listener short of descriptors rests instead of failing
                    // every pass.
                    if (now >= entry->acceptRestUntil) WatchOf(pass, entry).read = true;
                    continue;
                }
                // A stream socket that is neither listening nor connected has
                // nothing to read (poll reports it hung up).
                if (entry->type == kSocketTCP && !entry->connected.load()) continue;
                if (RoomFor(s, entry).Full()) {
                    // Back-pressure: the socket is not read until the game
                    // has taken some of its events, and a frame in progress
                    // is not the peer's delay meanwhile.
                    entry->lastByteAt = now;
                    continue;
                }
                if (entry->partialFrame && now - entry->lastByteAt > s.settings_.frameIdleTimeoutMs) {
                    // Half a frame and then silence: the connection is ended
                    // rather than held (with its buffer) for ever.
                    s.QueueClose(entry, entry->acceptedPeer, nullptr);
                    continue;
                }
                Watch& watch = WatchOf(pass, entry);
                watch.read = true;
                watch.held = entry->framesHeld;
            }
        };
        collect(s.sockets_);
        collect(s.peers_);
    }

    // Peers of the listener now: those in the table (the I/O thread is the
    // only one that changes it, so it reads it without the lock) and those
    // accepted in this pass.
    static std::size_t PeersOf(Kiv_Session& s, Pass& pass, const Kiv_Socket* listener) {
        std::size_t count = 0;
        for (const Kiv_Socket* peer : s.peers_)
            if (peer->id == listener->id && !peer->closing.load()) ++count;
        for (const Kiv_Socket* peer : pass.accepted)
            if (peer->id == listener->id) ++count;
        return count;
    }

    static void ReportAcceptFailure(Kiv_Session& s, Pass& pass, Kiv_Socket* listener, bool& reported,
                                    const Kiv_Address& address) {
        if (reported) return;
        reported = true;
        Kiv_Event event = s.MakeEvent(kEventAccepted, listener->id, nullptr, address);
        event.failed = true;
        pass.events.push_back(std::move(event));
    }

    static void Accept(Kiv_Session& s, Pass& pass, Kiv_Socket* listener) {
        sockaddr_in from{};
        int error = 0;
        const Shim::Handle handle = Shim::Accept(listener->handle, &from, &error);
        if (handle == Shim::kInvalidHandle) {
            if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == ECONNABORTED) return;
            // Out of descriptors or memory: the connection stays queued while
            // the listener rests, and the condition is reported once until an
            // accept succeeds again.
            listener->acceptRestUntil = Core::GetTimeHighResolution() + s.settings_.acceptBackoffMs;
            ReportAcceptFailure(s, pass, listener, listener->acceptFailureReported, Kiv_Address(from));
            return;
        }
        listener->acceptFailureReported = false;
        if (PeersOf(s, pass, listener) >= s.settings_.maxPeersPerListener) {
            // Full: the caller is told at once by the close rather than left
            // waiting in the backlog; reported once until there is room.
            Shim::ShutdownBoth(handle);
            Shim::Close(handle);
            ReportAcceptFailure(s, pass, listener, listener->peerLimitReported, Kiv_Address(from));
            return;
        }
        listener->peerLimitReported = false;
        auto* peer = new Kiv_Socket;
        peer->handle = handle;
        peer->type = kSocketTCP;
        peer->id = listener->id;
        peer->flags.store(listener->flags.load());
        peer->options = listener->options;
        peer->localAddress = listener->localAddress;
        peer->peerAddress = Kiv_Address(from);
        peer->acceptedPeer = true;
        peer->connected.store(true);
        peer->receiveMutex = s.threads_.CreateMutex(PTHREAD_MUTEX_NORMAL);
        peer->sendMutex = s.threads_.CreateMutex(PTHREAD_MUTEX_NORMAL);
        // An accepted connection takes the listener's blocking mode, as the
        // listener's other settings.
        const bool ok = peer->receiveMutex && peer->sendMutex &&
                        Shim::SetNonBlocking(handle, (listener->options & kOptionNonBlocking) != 0);
        if (!ok) {
            Kiv_Event event = s.MakeEvent(kEventAccepted, listener->id, nullptr, peer->peerAddress);
            event.failed = true;
            pass.events.push_back(std::move(event));
            s.FreeEntry(peer);
            return;
        }
        pass.accepted.push_back(peer);
        pass.events.push_back(s.MakeEvent(kEventAccepted, listener->id, peer, peer->peerAddress));
    }

    static void ReadStream(Kiv_Session& s, Pass& pass, Kiv_Socket* entry) {
        const Room room = RoomFor(s, entry);
        if (room.Full()) return;
        Kiv_Receive_Buffer::Status status;
        std::size_t received = 0;
        {
            PAL::ThreadManager::LockMutex(entry->receiveMutex);
            status = entry->stream.ReceiveFrom(entry->handle, s.settings_.maxStreamFrame, pass.blocks,
                                               static_cast<std::size_t>(room.bytes),
                                               static_cast<std::size_t>(room.events), &received);
            entry->framesHeld = entry->stream.HasFrameReady();
            entry->partialFrame = !entry->framesHeld && entry->stream.GetBufferedBytes() > 0;
            PAL::ThreadManager::UnlockMutex(entry->receiveMutex);
        }
        if (received > 0) entry->lastByteAt = Core::GetTimeHighResolution();
        for (const FrameBlock& frame : pass.blocks) {
            Kiv_Event event = s.MakeEvent(kEventData, entry->id, entry, entry->peerAddress);
            event.SetBlock(frame.block, frame.length);
            pass.events.push_back(std::move(event));
        }
        pass.blocks.clear();
        if (status == Kiv_Receive_Buffer::Status::Closed || status == Kiv_Receive_Buffer::Status::Malformed)
            pass.toClose.push_back(entry);
    }

    static void ReadDatagrams(Kiv_Session& s, Pass& pass, Kiv_Socket* entry) {
        PAL::ThreadManager::LockMutex(entry->receiveMutex);
        if (entry->receiveArea.size() < kMaxDatagram + 1) entry->receiveArea.resize(kMaxDatagram + 1);
        // A bounded batch per pass, so one busy socket cannot starve the rest,
        // and never more than the event queue has room for.
        const std::uint64_t room = std::min<std::uint64_t>(32, RoomFor(s, entry).events);
        for (std::uint64_t batch = 0; batch < room; ++batch) {
            sockaddr_in from{};
            std::size_t full = 0;
            int error = 0;
            const long received = Shim::ReceiveFrom(entry->handle, entry->receiveArea.data(),
                                                    entry->receiveArea.size(), &from, &full, &error);
            if (received < 0) {
                // A port-unreachable answer to an earlier send; the game
                // channel of id 4 shrugs it off, others close.
                if (error == ECONNREFUSED && entry->id != 4) pass.toClose.push_back(entry);
                break;
            }
            // An empty datagram is a datagram: ignored, never a close.
            const std::uint32_t total =
                full == static_cast<std::size_t>(received)
                    ? DatagramFrameLength(entry->receiveArea.data(), static_cast<std::size_t>(received))
                    : 0;
            if (total == 0) continue;
            std::uint8_t* block = AllocateBlock(total);
            if (!block) continue;
            std::memcpy(block, entry->receiveArea.data(), total);
            Kiv_Event event = s.MakeEvent(kEventData, entry->id, entry, Kiv_Address(from));
            event.SetBlock(block, total);
            pass.events.push_back(std::move(event));
        }
        PAL::ThreadManager::UnlockMutex(entry->receiveMutex);
    }

    static void FinishConnect(Kiv_Session& s, Pass& pass, Watch& watch, short revents) {
        Kiv_Socket* entry = watch.entry;
        const int error = Shim::PendingError(entry->handle);
        // Linux reports a refused connect as writable: only the pending error
        // tells success from failure.
        if (error == 0 && (revents & POLLOUT) && !(revents & POLLERR)) {
            pass.connected.push_back(watch.connect);
            pass.events.push_back(s.MakeEvent(kEventConnectResult, entry->id, entry, watch.connect->address));
        } else {
            pass.failedConnects.push_back(watch.connect);
            Kiv_Event event = s.MakeEvent(kEventConnectResult, entry->id, entry, watch.connect->address);
            event.failed = true;
            pass.events.push_back(std::move(event));
        }
    }

    // The frames of the batch in order, until the socket is full. Done ones
    // leave the front of the pending queue here (only this thread removes
    // any), so later sends may append meanwhile.
    static void SendQueued(Kiv_Session& s, Pass& pass, Watch& watch) {
        Kiv_Socket* target = watch.entry;
        PAL::ThreadManager::LockMutex(target->sendMutex);
        bool broken = false;
        std::size_t done = 0;
        for (; done < watch.sendCount; ++done) {
            Kiv_Event& request = *pass.sends[watch.sendFirst + done];
            bool failed = false;
            int error = 0;
            if (target->type == kSocketUDP) {
                const long result = Shim::SendTo(target->handle, request.data, request.dataLength,
                                                 request.address.GetSocketAddress(), &error);
                failed = result != static_cast<long>(request.dataLength);
                target->pendingBytes -= request.dataLength;
            } else {
                const long result =
                    Shim::Send(target->handle, request.data + request.sent, request.dataLength - request.sent, &error);
                if (result > 0) {
                    request.sent += static_cast<std::uint32_t>(result);
                    target->pendingBytes -= static_cast<std::uint64_t>(result);
                    target->lastSendProgress = Core::GetTimeHighResolution();
                }
                if (result < 0 && error != EAGAIN && error != EWOULDBLOCK) {
                    // The connection is broken: nothing more goes out on it.
                    broken = true;
                    break;
                }
                if (request.sent < request.dataLength) break;  // the rest when there is room
            }
            if (!request.quiet || failed) {
                Kiv_Event event = s.MakeEvent(kEventSendResult, request.socketId, request.socket, request.address);
                event.failed = failed;
                pass.events.push_back(std::move(event));
            }
            request.FreeData();
        }
        for (std::size_t i = 0; i < done; ++i) target->pending.pop_front();
        if (broken) {
            s.FailPending(target, pass.events);
            pass.toClose.push_back(target);
        }
        PAL::ThreadManager::UnlockMutex(target->sendMutex);
    }

    static void Apply(Kiv_Session& s, Pass& pass) {
        if (pass.accepted.empty() && pass.toClose.empty() && pass.connected.empty() && pass.failedConnects.empty())
            return;
        PAL::ThreadManager::WriteLock(s.tablesLock_);
        for (Kiv_Socket* peer : pass.accepted) s.peers_.push_back(peer);
        for (Kiv_Event* request : pass.connected) {
            Kiv_Socket* entry = request->socket;
            entry->peerAddress = request->address;
            entry->peerAddress.UpdateText();
            entry->connecting.store(false);
            entry->connected.store(true);
            Erase(s.connectRequests_, request);
        }
        for (Kiv_Event* request : pass.failedConnects) {
            Kiv_Socket* entry = request->socket;
            entry->connecting.store(false);
            entry->connected.store(false);
            for (auto it = s.connectRequests_.begin(); it != s.connectRequests_.end();)
                it = it->socket == entry ? s.connectRequests_.erase(it) : std::next(it);
        }
        for (Kiv_Socket* entry : pass.toClose)
            if (!entry->closing.load()) s.QueueClose(entry, entry->acceptedPeer, nullptr);
        PAL::ThreadManager::UnlockRWLock(s.tablesLock_);
    }

    static void PostAll(Kiv_Session& s, Pass& pass) {
        for (Kiv_Event& event : pass.events)
            if (!s.dispatcher_.Post(event) && event.kind == kEventData) event.FreeData();
        pass.events.clear();
    }

    static void Run(Kiv_Session& s, PAL::Thread* thread) {
        Pass pass;
        Kiv_Event_Dispatcher::IdleState idle{0.0, 0.0};
        for (;;) {
            pass.Clear();
            PAL::ThreadManager::WriteLock(s.tablesLock_);
            if (!thread->IsRunning()) {
                PAL::ThreadManager::UnlockRWLock(s.tablesLock_);
                break;
            }
            ServeCloses(s, pass);
            ServeConnects(s, pass);
            ServeSends(s, pass);
            CollectReads(s, pass);
            PAL::ThreadManager::UnlockRWLock(s.tablesLock_);
            PostAll(s, pass);

            if (pass.watches.empty()) {
                Kiv_Event_Dispatcher::Idle(idle, s.selectTimeoutMs_);
                continue;
            }
            bool held = false;
            for (const Watch& watch : pass.watches) {
                short events = 0;
                if (watch.read) events |= POLLIN;
                if (watch.connect || watch.sendCount) events |= POLLOUT;
                held = held || (watch.read && watch.held);
                pass.fds.push_back(pollfd{watch.entry->handle, events, 0});
            }
            // Frames already held need no wait.
            const int ready = poll(pass.fds.data(), pass.fds.size(), held ? 0 : s.selectTimeoutMs_);
            if (ready <= 0 && !held) continue;

            for (std::size_t i = 0; i < pass.watches.size(); ++i) {
                Watch& watch = pass.watches[i];
                short revents = ready > 0 ? pass.fds[i].revents : 0;
                if (watch.read && watch.held) revents |= POLLIN;
                if (!revents) continue;
                Kiv_Socket* entry = watch.entry;
                if (watch.connect) {
                    if (revents & (POLLOUT | POLLERR | POLLHUP)) FinishConnect(s, pass, watch, revents);
                    continue;
                }
                if (watch.read && (revents & (POLLIN | POLLERR | POLLHUP))) {
                    if (entry->listening.load()) Accept(s, pass, entry);
                    else if (entry->type == kSocketTCP) ReadStream(s, pass, entry);
                    else ReadDatagrams(s, pass, entry);
                }
                if (watch.sendCount && (revents & (POLLOUT | POLLERR | POLLHUP)) &&
                    std::find(pass.toClose.begin(), pass.toClose.end(), entry) == pass.toClose.end())
                    SendQueued(s, pass, watch);
            }
            Apply(s, pass);
            PostAll(s, pass);
        }
        PAL::ThreadManager::LockMutex(s.stopMutex_);
        s.ioThreadDone_.store(true);
        PAL::ThreadManager::SignalCondition(s.stopCondition_, true);
        PAL::ThreadManager::UnlockMutex(s.stopMutex_);
    }
};

void Kiv_Session::IOThread(PAL::Thread* thread) {
    SessionIO::Run(*static_cast<Kiv_Session*>(thread->GetUserData()), thread);
}

}  // namespace Network
