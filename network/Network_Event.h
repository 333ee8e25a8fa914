#pragma once
// Network::Kiv_Event: what a session reports to its owner (and, in the same
// record, the work queued for the session's I/O thread), and
// Network::Kiv_Event_Dispatcher, the queue that hands events to the session's
// callback.
//
// Kinds:
//   0 started        1 accepted       2 connect result  3 data
//   4 send result    5 socket created 6 closed          7 peer closed
//   8 stopped        9 connect request 10 send request  11 close request
//
// The socket entry an event names is valid until that socket's close event
// (6 or 7) has been delivered; afterwards only the id and address are.

#include "Network_Address.h"
#include "PAL_ThreadManager.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>

namespace Network {

class Kiv_Session;
struct Kiv_Socket;
struct Kiv_Event;

enum Kiv_EventKind : std::int32_t {
    kEventNone = -1,
    kEventStarted = 0,
    kEventAccepted = 1,
    kEventConnectResult = 2,
    kEventData = 3,
    kEventSendResult = 4,
    kEventSocketCreated = 5,
    kEventClosed = 6,
    kEventPeerClosed = 7,
    kEventStopped = 8,
    kRequestConnect = 9,
    kRequestSend = 10,
    kRequestClose = 11,
};

// The session callback. For a data event the result says who owns the block:
// false, the callback keeps it (and frees it with FreeBlock); true, the engine
// frees it after the call. For every other kind the result is ignored.
using Kiv_Callback = bool (*)(Kiv_Event* event);

// What one socket has waiting in its session's event queue: the received
// frames not yet handed to the callback and the bytes they hold.
struct Kiv_Queue_Usage {
    std::atomic<std::uint64_t> events{0};
    std::atomic<std::uint64_t> bytes{0};
};

struct Kiv_Event {
    Kiv_Callback callback = nullptr;
    std::uint8_t* data = nullptr;      // a whole frame, or null
    std::uint32_t dataLength = 0;      // the frame's total length
    std::int32_t kind = kEventNone;
    Kiv_Session* session = nullptr;
    std::int32_t socketId = -1;
    Kiv_Socket* socket = nullptr;
    Kiv_Address address;
    std::int32_t messageType = -1;
    std::uint8_t* payload = nullptr;   // data + 8
    std::uint32_t payloadLength = 0;   // dataLength - 8
    bool failed = false;               // in a close request: an accepted peer named by the address

    // Requests only: a close request's done flag, shared with a waiting caller
    // so that a caller who stops waiting leaves nothing dangling; the bytes of
    // a send request already on the wire.
    std::shared_ptr<std::atomic<bool>> done;
    std::uint32_t sent = 0;
    // A send request that finishes a direct send: it reports only failure.
    bool quiet = false;
    // Data events: the usage of the socket they came from, kept while the
    // event waits in a dispatcher's queue.
    std::shared_ptr<Kiv_Queue_Usage> usage;

    // Takes a whole frame: block, length, type, payload and payload length.
    void SetBlock(std::uint8_t* block, std::uint32_t length);
    // Frees the block (if any) and clears the data fields.
    void FreeData();
};

// The handler of every session: hands the event to its callback; a data event
// whose callback returns true (or that has no callback) has its block freed.
bool DispatchEvent(Kiv_Event* event);

class Kiv_Event_Dispatcher {
public:
    using Handler = bool (*)(Kiv_Event* event);

    enum Mode { kCallerDrains = 0, kWorkerThread = 1, kThreadPerEvent = 2 };

    Kiv_Event_Dispatcher() = default;
    ~Kiv_Event_Dispatcher();
    Kiv_Event_Dispatcher(const Kiv_Event_Dispatcher&) = delete;
    Kiv_Event_Dispatcher& operator=(const Kiv_Event_Dispatcher&) = delete;

    // Not threaded: the caller drains (mode 0). Threaded with a limit of 0: one
    // worker thread handles events in order (mode 1); with a limit, a spawner
    // starts one thread per event, at most `limit` at once (mode 2).
    bool Start(Handler handler, bool threaded, unsigned threadLimit, int idleMs);
    // Appends a copy of the event; false while stopping, unless forced (the
    // session's own closing events during Stop).
    bool Post(const Kiv_Event& event, bool force = false);
    // Mode 0, on the caller's thread: handles events oldest first until the
    // budget has passed, or the queue has stayed empty until emptyWaitMs. The
    // handler runs with no lock held, so it may call back into the session.
    void Drain(double budgetMs, double emptyWaitMs, unsigned* handled, unsigned* remaining);
    // Stops the worker (and waits for every event thread); nothing in mode 0.
    void Stop();
    // Hands every queued event to the handler on this thread, in order.
    void DeliverQueued();
    // After Stop and DeliverQueued: releases the queue mutex, so the
    // dispatcher can be started again.
    void Finish();

    int GetMode() const { return mode_; }
    std::size_t GetQueuedCount();
    // Events and data bytes waiting in the queue (without taking its lock).
    std::uint64_t GetQueuedEvents() const { return queuedEvents_.load(std::memory_order_relaxed); }
    std::uint64_t GetQueuedBytes() const { return queuedBytes_.load(std::memory_order_relaxed); }
    PAL::ThreadManager& GetThreadManager() { return threads_; }

    // One idle step: sleeps idleMs, then pays back an overlong sleep by only
    // yielding until its overrun has passed.
    struct IdleState {
        double debt = 0.0;
        double since = 0.0;
    };
    static void Idle(IdleState& state, int idleMs);

private:
    static void WorkerThread(PAL::Thread* thread);
    static void SpawnerThread(PAL::Thread* thread);
    static void EventThread(PAL::Thread* thread);
    bool PopFront(Kiv_Event* event);
    void Account(const Kiv_Event& event, bool in);
    void DropQueued();

    PAL::ThreadManager threads_;
    std::deque<Kiv_Event> queue_;
    std::atomic<std::uint64_t> queuedEvents_{0};
    std::atomic<std::uint64_t> queuedBytes_{0};
    PAL::Mutex* queueMutex_ = nullptr;
    int mode_ = kCallerDrains;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> workerDone_{true};
    PAL::Thread* thread_ = nullptr;
    Handler handler_ = nullptr;
    std::atomic<unsigned> running_{0};
    unsigned threadLimit_ = 0;
    int idleMs_ = 0;
};

}  // namespace Network
