/*
 * Runs a session's repeated announcement. StartBroadcast opens UDP socket 0 with broadcast
 * enabled, stores the destination as its peer address and hands a framed message to a thread that
 * resends it each interval. UpdateBroadcast replaces the payload under the data's mutex, and the
 * thread copies the message under the same mutex. StopBroadcastThread asks the thread to end,
 * waits a bounded time for its done flag and only then frees the data. Socket 1 serves as a
 * discovery listener on a chosen port.
 */
#include "Network_Broadcast.h"

#include "Core_Clock.h"
#include "Network_Session.h"

#include <cstring>

namespace Network {

namespace {

// Upper bound, in the clock's milliseconds, on how long StopBroadcastThread waits for the thread's
// done flag.
constexpr double kBroadcastStopWaitMs = 5000.0;

}  // namespace

// Kiv_Session's private BroadcastState is the broadcast data.
struct Kiv_Session::BroadcastState : Kiv_Broadcast_Data {};

bool Kiv_Session::StartBroadcast(int port, int scope, int intervalMs, std::int32_t type, const void* payload,
                                 std::uint32_t length, int /*threadPriority*/) {
    // Needs a running session and allows one broadcast at a time; the priority argument is
    // ignored.
    if (!running_.load() || broadcastThread_) return false;
    // The payload plus the frame header must fit one datagram, and a nonzero length needs a
    // payload.
    if (length > kMaxDatagram - kFrameHeaderSize || (length > 0 && !payload)) return false;

    std::uint32_t destination = 0;
    // A configured destination overrides the scope; a malformed one fails the start rather than
    // falling back.
    if (!settings_.broadcastDestination.empty()) {
        if (!ParseDottedAddress(settings_.broadcastDestination.c_str(), &destination)) return false;
    } else {
        destination = ScopeDestination(hostAddress_.GetAddress(), scope);
    }

    Kiv_Socket* entry = CreateSocket(0, kSocketUDP, Kiv_Address(), 0,
                                     kOptionBroadcast | kOptionReuseAddress | kOptionNonBlocking);
    if (!entry) return false;
    {
        // The peer address is written under the table write lock, the same lock the thread reads
        // it under.
        PAL::ThreadManager::WriteLock(tablesLock_);
        entry->peerAddress = Kiv_Address();
        entry->peerAddress.SetAddress(destination);
        entry->peerAddress.SetPort(port);
        entry->peerAddress.UpdateText();
        PAL::ThreadManager::UnlockRWLock(tablesLock_);
    }

    auto* data = new BroadcastState;
    data->session = this;
    data->socket = entry;
    // Clamped to at least 1 ms, so an interval of 0 or less does not resend without pause.
    data->intervalMs = intervalMs < 1 ? 1 : intervalMs;
    data->message.resize(length + kFrameHeaderSize);
    // The header's length field counts the whole frame, header included, not just the payload.
    WriteFrameHeader(data->message.data(), type, length + kFrameHeaderSize);
    if (length) std::memcpy(data->message.data() + kFrameHeaderSize, payload, length);
    data->mutex = threads_.CreateMutex(PTHREAD_MUTEX_NORMAL);
    PAL::Thread* thread =
        data->mutex ? threads_.CreateThread(&BroadcastThread, nullptr, data, PAL::ThreadPriority::Normal, true)
                    : nullptr;
    // When the mutex or the thread cannot be created, everything made so far is undone, socket 0
    // included.
    if (!thread) {
        threads_.DestroyMutex(data->mutex);
        delete data;
        CloseSocket(0, false);
        return false;
    }
    // Published only once the thread exists, so Stop and Update see either no broadcast or a
    // complete one.
    broadcast_ = data;
    broadcastThread_ = thread;
    return true;
}

void Kiv_Session::BroadcastThread(PAL::Thread* thread) {
    auto* data = static_cast<BroadcastState*>(thread->GetUserData());
    Kiv_Session& session = *data->session;
    std::vector<std::uint8_t> frame;
    while (thread->IsRunning()) {
        if (PAL::ThreadManager::LockMutex(data->mutex)) {
            if (thread->IsStopRequested()) {
                PAL::ThreadManager::UnlockMutex(data->mutex);
                break;
            }
            // Copied under the mutex so UpdateBroadcast can resize the message while the send
            // works from this copy.
            frame = data->message;
            PAL::ThreadManager::UnlockMutex(data->mutex);
            // Socket 0 is used only while it is still the session's and not
            // closing, and is held in use for the send, so a caller's close
            // cannot hand its descriptor to another socket meanwhile.
            Kiv_Socket* entry = nullptr;
            sockaddr_in to{};
            if (PAL::ThreadManager::ReadLock(session.tablesLock_)) {
                entry = session.FindSocket(0);
                // A socket 0 that was closed and recreated is a different entry, so the comparison
                // makes the thread skip the send.
                if (entry == data->socket) {
                    entry->useCount.fetch_add(1);
                    to = entry->peerAddress.GetSocketAddress();
                } else {
                    entry = nullptr;
                }
                PAL::ThreadManager::UnlockRWLock(session.tablesLock_);
            }
            if (entry) {
                int error = 0;
                // Only a complete send is counted. A short or failed send is not retried early;
                // the next interval sends the current message.
                if (entry->handle != Shim::kInvalidHandle &&
                    Shim::SendTo(entry->handle, frame.data(), frame.size(), to, &error) ==
                        static_cast<long>(frame.size()))
                    data->sends.fetch_add(1);
                entry->useCount.fetch_sub(1);
            }
        }
        // A false return from Sleep ends the loop.
        if (!PAL::ThreadManager::Sleep(static_cast<unsigned>(data->intervalMs), thread)) break;
    }
    // Last write to the data: after this StopBroadcastThread may free it.
    data->done.store(true);
}

void Kiv_Session::StopBroadcastThread() {
    if (!broadcastThread_) return;
    threads_.RequestStop(broadcastThread_, false);
    const double start = Core::GetTimeHighResolution();
    // Polls every 1 ms, for up to 5000 ms.
    while (!broadcast_->done.load() && Core::GetTimeHighResolution() - start < kBroadcastStopWaitMs)
        Core::SleepMilliseconds(1);
    if (broadcast_->done.load()) {
        threads_.DestroyMutex(broadcast_->mutex);
        delete broadcast_;
    }
    // A thread that did not end in time keeps its data: leaked, never freed
    // under it.
    broadcast_ = nullptr;
    broadcastThread_ = nullptr;
}

bool Kiv_Session::UpdateBroadcast(const void* payload, std::uint32_t length) {
    if (!broadcastThread_ || !broadcast_) return false;
    if (length > kMaxDatagram - kFrameHeaderSize || (length > 0 && !payload)) return false;
    if (!PAL::ThreadManager::LockMutex(broadcast_->mutex)) return false;
    // The frame type set at start is kept; only the payload and the length change.
    const std::int32_t type = FrameType(broadcast_->message.data());
    broadcast_->message.resize(length + kFrameHeaderSize);
    WriteFrameHeader(broadcast_->message.data(), type, length + kFrameHeaderSize);
    if (length) std::memcpy(broadcast_->message.data() + kFrameHeaderSize, payload, length);
    PAL::ThreadManager::UnlockMutex(broadcast_->mutex);
    return true;
}

unsigned Kiv_Session::GetBroadcastSendCount() const { return broadcast_ ? broadcast_->sends.load() : 0; }

// Socket id 1 on the any address and the given port, with the same broadcast, reuse and
// non-blocking options as the sender.
bool Kiv_Session::OpenDiscoveryListener(int port) {
    Kiv_Address address;
    address.SetPort(port);
    return CreateSocket(1, kSocketUDP, address, kFlagWatched,
                        kOptionBroadcast | kOptionReuseAddress | kOptionNonBlocking) != nullptr;
}

bool Kiv_Session::CloseDiscoveryListener(bool wait) { return CloseSocket(1, wait); }

}  // namespace Network
