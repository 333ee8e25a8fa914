#pragma once
// Network::Kiv_Session: a table of numbered TCP and UDP sockets with an I/O
// thread that accepts, connects, reads frames, sends queued frames and closes,
// and reports all of it as Kiv_Event records through the session's dispatcher.
//
// Socket ids are the caller's. The engine itself uses 0 for the announcement
// sender, 1 for the discovery listener and 2 for the TCP listener, and keeps a
// datagram socket of id 4 open whatever errors it reads.
//
// Locks, in the only order they are ever taken: the tables lock (read-write),
// then an entry's receive or send mutex, then the send list's mutex (the
// sockets with frames waiting to go out). The I/O thread posts events only
// after it has released the tables lock, and the dispatcher calls the callback
// with no lock held, so a callback may call every operation of the session
// except Stop.

#include "Core_Object.h"
#include "Core_String.h"
#include "Network_Address.h"
#include "Network_Event.h"
#include "Network_Frame.h"
#include "Network_Settings.h"
#include "PAL_ThreadManager.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <vector>

namespace Network {

enum Kiv_SocketType : std::int32_t { kSocketNone = -1, kSocketTCP = 1, kSocketUDP = 2 };

// Engine flags of a socket.
enum : std::uint32_t {
    kFlagWatched = 1,  // the I/O thread reads (and accepts) and reports events
    kFlagQueued = 2,   // sends go through the I/O thread's queue
};

// Option bits of CreateSocket, applied lowest first.
enum : std::uint32_t {
    kOptionBroadcast = 1,
    kOptionDebug = 2,
    kOptionDontRoute = 4,
    kOptionKeepAlive = 8,
    kOptionReuseAddress = 16,
    kOptionNoDelay = 32,
    kOptionNonBlocking = 64,
    kOptionDontLinger = 128,  // TCP only
};

// One entry of the socket table or of the accepted peers.
struct Kiv_Socket {
    Shim::Handle handle = Shim::kInvalidHandle;
    std::int32_t type = kSocketNone;
    Kiv_Receive_Buffer stream;               // reassembly of a stream (under receiveMutex)
    std::vector<std::uint8_t> receiveArea;   // datagram reads (under receiveMutex)
    std::vector<std::uint8_t> sendArea;      // direct sends (under sendMutex)
    PAL::Mutex* receiveMutex = nullptr;
    PAL::Mutex* sendMutex = nullptr;
    std::int32_t id = -1;
    std::atomic<std::uint32_t> flags{0};
    std::uint32_t options = 0;
    Kiv_Address localAddress;
    std::atomic<int> useCount{0};
    bool acceptedPeer = false;
    std::atomic<bool> connecting{false};
    std::atomic<bool> connected{false};
    std::atomic<bool> closing{false};
    std::atomic<bool> listening{false};
    bool shutDown = false;                       // I/O thread only
    Kiv_Address peerAddress;
    // Frames waiting to go out on this connection, oldest first: queued sends
    // and the rest of direct sends that found the socket full (under
    // sendMutex, as is everything written on the socket).
    std::deque<Kiv_Event> pending;
    std::uint64_t pendingBytes = 0;
    double lastSendProgress = 0.0;  // when bytes last left, or the queue last began
    bool sendListed = false;        // in the session's send list (under its lock)
    // Received frames of this socket waiting in the session's event queue.
    std::shared_ptr<Kiv_Queue_Usage> usage = std::make_shared<Kiv_Queue_Usage>();

    // I/O thread only.
    bool framesHeld = false;      // whole frames wait in the reassembly buffer
    bool partialFrame = false;    // a frame has begun to arrive
    double lastByteAt = 0.0;      // when the frame in progress last gained a byte
    double acceptRestUntil = 0.0; // a listener short of descriptors is left alone until then
    bool acceptFailureReported = false;
    bool peerLimitReported = false;
};

class Kiv_Session : public Core::Object {
public:
    Kiv_Session();
    ~Kiv_Session() override;
    Kiv_Session(const Kiv_Session&) = delete;
    Kiv_Session& operator=(const Kiv_Session&) = delete;

    // Starts the dispatcher and the I/O thread and delivers event 0. The
    // priority is kept for the session's threads, which inherit the caller's
    // scheduling. threaded/threadLimit/idleMs choose the dispatcher's mode.
    bool Start(const char* name, const char* password, bool passwordRequired, Kiv_Callback callback,
               int threadPriority, bool threaded, unsigned threadLimit, int idleMs, int selectTimeoutMs);
    // Ends the announcement and the I/O thread, closes every socket (events 6,
    // then 7), delivers what is still queued and then event 8. False when not
    // running.
    bool Stop();
    bool IsRunning() const { return running_.load(); }

    // A socket bound to the address (any address becomes the bind-address
    // setting when one is set); null when the id is taken (by a socket that is
    // not closing) or the socket cannot be made. Delivers event 5.
    Kiv_Socket* CreateSocket(int id, int type, const Kiv_Address& address, std::uint32_t flags,
                             std::uint32_t options);
    // Queues the close; with wait, returns once the I/O thread has freed the
    // entry (bounded: it stops waiting when the I/O thread is gone).
    bool CloseSocket(int id, bool wait);
    bool ClosePeer(int listenerId, const Kiv_Address& peer, bool wait);
    // Blocking socket: connects now (bounded by the connect timeout). Non-
    // blocking: queues the connect; event 2 reports the outcome.
    bool Connect(int id, const Kiv_Address& address);
    bool StartListening(const Kiv_Address& address, int backlog);
    bool StopListening(bool wait);

    // Sends one frame. Queued sockets: true once queued, event 4 follows.
    // Otherwise the frame goes out now, or what did not fit within the send
    // wait follows from the I/O thread, in order (a connection that takes
    // nothing for the send timeout is closed). False at once, with nothing
    // sent, when the connection already has its limit of frames waiting.
    // *sentBytes receives the frame's length once it is sent or queued.
    bool Send(int id, std::int32_t type, const void* data, std::uint32_t length, const Kiv_Address& to,
              std::uint32_t* sentBytes = nullptr);
    // The synchronous receive of a socket the I/O thread does not watch: waits
    // up to the receive timeout for data and appends one data event per frame.
    bool ReceiveMessages(int id, std::vector<Kiv_Event>& out);
    void DispatchMessages(std::vector<Kiv_Event>& events);
    static void FreeMessages(std::vector<Kiv_Event>& events);
    void DrainEvents(double budgetMs, double emptyWaitMs, unsigned* handled, unsigned* remaining);

    // Announcements (see Network_Broadcast.cpp).
    bool StartBroadcast(int port, int scope, int intervalMs, std::int32_t type, const void* payload,
                        std::uint32_t length, int threadPriority);
    bool UpdateBroadcast(const void* payload, std::uint32_t length);
    bool IsBroadcasting() const { return broadcastThread_ != nullptr; }
    // Announcements sent by the running broadcast (0 without one).
    unsigned GetBroadcastSendCount() const;
    bool OpenDiscoveryListener(int port);
    bool CloseDiscoveryListener(bool wait);

    bool GetSocketAddress(int id, Kiv_Address& out);
    bool GetPeerAddress(int id, Kiv_Address& out);
    bool SetSocketFlags(int id, std::uint32_t flags);
    const Core::String& GetLocalAddressText() const { return hostAddressText_; }
    const Kiv_Address& GetHostAddress() const { return hostAddress_; }
    const Core::String& GetHostName() const { return hostName_; }
    const Core::String& GetName() const { return name_; }
    bool IsPasswordProtected() const { return passwordRequired_; }
    const Core::String& GetPassword() const { return password_; }
    // True when the given text equals the password; the comparison takes the
    // same time wherever the texts differ.
    bool CheckPassword(const char* candidate) const;

    // Counts for tests and diagnostics (under the tables lock).
    std::size_t GetSocketCount();
    std::size_t GetPeerCount();

    Kiv_Event_Dispatcher& GetDispatcher() { return dispatcher_; }
    const Settings& GetSessionSettings() const { return settings_; }

private:
    friend struct SessionIO;

    bool LookUpHost();
    Kiv_Socket* FindSocket(int id);  // not closing; caller holds the lock
    Kiv_Socket* FindPeer(int listenerId, const Kiv_Address& peer);
    bool Listen(int id, int backlog);
    bool QueueClose(Kiv_Socket* entry, bool peer, std::shared_ptr<std::atomic<bool>> done);
    bool WaitDone(const std::shared_ptr<std::atomic<bool>>& done);
    bool SendDirect(Kiv_Socket* entry, Kiv_Socket* target, std::int32_t type, const void* data,
                    std::uint32_t length, const Kiv_Address& to);
    // Appends a request to the target's pending frames (the caller holds the
    // target's send mutex); false when the target has its limit waiting,
    // unless forced.
    bool QueueSend(Kiv_Socket* target, Kiv_Event&& request, bool force);
    bool ConnectQueued(const Kiv_Socket* entry) const;  // caller holds the tables lock
    // Ends every pending frame of the target with a failed send result
    // (quiet ones silently); the caller holds its send mutex.
    void FailPending(Kiv_Socket* target, std::vector<Kiv_Event>& events);
    bool ReceiveStream(Kiv_Socket* entry, std::vector<Kiv_Event>& out, bool wait);
    bool ReceiveDatagrams(Kiv_Socket* entry, std::vector<Kiv_Event>& out);
    Kiv_Event MakeEvent(int kind, int id, Kiv_Socket* entry, const Kiv_Address& address);
    void DeliverNow(Kiv_Event event);
    void FreeEntry(Kiv_Socket* entry);
    void StopBroadcastThread();

    static void IOThread(PAL::Thread* thread);
    static void BroadcastThread(PAL::Thread* thread);

    Kiv_Event_Dispatcher dispatcher_;   // first: its thread manager outlives every other member
    PAL::ThreadManager& threads_;
    std::atomic<bool> running_{false};
    bool passwordRequired_ = false;
    bool listening_ = false;
    int threadPriority_ = 0;
    int listenBacklog_ = 0;
    Core::String hostName_;
    Core::String hostAddressText_;
    Kiv_Address hostAddress_;
    Core::String name_;
    Core::String password_;
    std::list<Kiv_Socket*> sockets_;
    std::list<Kiv_Socket*> peers_;
    std::list<Kiv_Event> closeRequests_;
    std::list<Kiv_Event> connectRequests_;
    // The sockets with pending frames, in the order they got them; a pass of
    // the I/O thread looks at these and nothing else to send.
    std::vector<Kiv_Socket*> sendList_;
    PAL::Mutex* sendListMutex_ = nullptr;
    PAL::Thread* ioThread_ = nullptr;
    std::atomic<bool> ioThreadDone_{true};
    PAL::Thread* broadcastThread_ = nullptr;
    struct BroadcastState;
    BroadcastState* broadcast_ = nullptr;
    PAL::RWLock* tablesLock_ = nullptr;
    PAL::Mutex* stopMutex_ = nullptr;
    PAL::Condition* stopCondition_ = nullptr;
    int selectTimeoutMs_ = 1;
    Kiv_Callback callback_ = nullptr;
    Settings settings_;
};

}  // namespace Network
