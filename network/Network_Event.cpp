/*
 * Carries session events through a queue to a handler. Kiv_Event holds a frame block and its
 * parsed header, and DispatchEvent decides who frees that block. Kiv_Event_Dispatcher keeps a
 * mutex-guarded deque with atomic counts of queued events and bytes, both overall and per socket.
 * After Start, Post appends and PopFront removes; events are then handled by the caller through
 * Drain, by one worker thread, or by a spawner that gives each event its own thread. Stop, then
 * DeliverQueued or Finish's drop, empties the queue, and Finish frees the mutex so Start can run
 * again.
 */
#include "Network_Event.h"

#include "Core_Clock.h"
#include "Network_Frame.h"

#include <new>

namespace Network {

void Kiv_Event::SetBlock(std::uint8_t* block, std::uint32_t length) {
    data = block;
    dataLength = length;
    // A block shorter than the header is stored but not parsed: type -1 and no payload.
    if (block && length >= kFrameHeaderSize) {
        messageType = FrameType(block);
        payload = block + kFrameHeaderSize;
        payloadLength = length - kFrameHeaderSize;
    } else {
        messageType = -1;
        payload = nullptr;
        payloadLength = 0;
    }
}

void Kiv_Event::FreeData() {
    // Only the block fields are cleared; kind, socket and the parsed type stay.
    FreeBlock(data);
    data = nullptr;
    dataLength = 0;
    payload = nullptr;
    payloadLength = 0;
}

bool DispatchEvent(Kiv_Event* event) {
    if (!event) return false;
    bool result = true;
    if (event->kind == kEventData) {
        if (event->callback) {
            result = event->callback(event);
            if (!result) return false;  // the callback keeps the block
        }
        event->FreeData();
        return result;
    }
    // Other kinds keep their data; the result is the callback's, or true when there is no
    // callback.
    if (event->callback) result = event->callback(event);
    return result;
}

namespace {

// Owns the copied event for one event thread, along with the counter to decrement when that thread
// ends.
struct EventThreadRecord {
    Kiv_Event event;
    Kiv_Event_Dispatcher* dispatcher;
    std::atomic<unsigned>* running;
    Kiv_Event_Dispatcher::Handler handler;
};

}  // namespace

Kiv_Event_Dispatcher::~Kiv_Event_Dispatcher() {
    // Threads are stopped before the queue is dropped, so none pops from it meanwhile. Blocks
    // still queued are freed without ever reaching the handler.
    Stop();
    DropQueued();
}

void Kiv_Event_Dispatcher::Account(const Kiv_Event& event, bool in) {
    // Only data events add bytes, so a close request counts as one event and zero bytes. Each
    // event must leave with the same kind and length it entered with, or the counters will not
    // return to zero.
    const std::uint64_t bytes = event.kind == kEventData ? event.dataLength : 0;
    if (in) {
        queuedEvents_.fetch_add(1, std::memory_order_relaxed);
        queuedBytes_.fetch_add(bytes, std::memory_order_relaxed);
    } else {
        queuedEvents_.fetch_sub(1, std::memory_order_relaxed);
        queuedBytes_.fetch_sub(bytes, std::memory_order_relaxed);
    }
    // The usage record is shared with the socket, so its counts can be read while the socket's
    // events are still waiting.
    if (!event.usage) return;
    if (in) {
        event.usage->events.fetch_add(1, std::memory_order_relaxed);
        event.usage->bytes.fetch_add(bytes, std::memory_order_relaxed);
    } else {
        event.usage->events.fetch_sub(1, std::memory_order_relaxed);
        event.usage->bytes.fetch_sub(bytes, std::memory_order_relaxed);
    }
}

void Kiv_Event_Dispatcher::DropQueued() {
    for (Kiv_Event& event : queue_) {
        Account(event, false);
        event.FreeData();
    }
    queue_.clear();
}

void Kiv_Event_Dispatcher::Idle(IdleState& state, int idleMs) {
    const double now = Core::GetTimeHighResolution();
    // Example: idleMs 10 and a sleep that took 25 gives a debt of 15. Calls in the next 15 ms only
    // yield, and the call after that sleeps again.
    if (now - state.since > state.debt) {
        const double start = Core::GetTimeHighResolution();
        Core::SleepMilliseconds(idleMs > 0 ? static_cast<unsigned>(idleMs) : 0);
        const double end = Core::GetTimeHighResolution();
        state.debt = (end - start) - idleMs;
        if (state.debt < 0.0) state.debt = 0.0;
        state.since = end;
    } else {
        Core::SleepMilliseconds(0);
    }
}

bool Kiv_Event_Dispatcher::Start(Handler handler, bool threaded, unsigned threadLimit, int idleMs) {
    // Fails without a handler, or while an earlier start is still in effect (its mutex exists).
    if (!handler || queueMutex_) return false;
    // running_ counts live event threads; it is reset before any of them can start.
    running_.store(0);
    queueMutex_ = threads_.CreateMutex(PTHREAD_MUTEX_NORMAL);
    if (!queueMutex_) return false;
    handler_ = handler;
    idleMs_ = idleMs < 0 ? 0 : idleMs;
    stopping_.store(false);
    // Mode 0 has no thread: events wait until Drain or DeliverQueued takes them.
    if (!threaded) {
        mode_ = kCallerDrains;
        return true;
    }
    threadLimit_ = threadLimit;
    mode_ = threadLimit ? kThreadPerEvent : kWorkerThread;
    workerDone_.store(false);
    thread_ = threads_.CreateThread(threadLimit ? &SpawnerThread : &WorkerThread, nullptr, this,
                                    PAL::ThreadPriority::Normal, true);
    // Back to mode 0 with no mutex and workerDone_ true, so Stop returns at once and Start can be
    // tried again.
    if (!thread_) {
        workerDone_.store(true);
        threads_.DestroyMutex(queueMutex_);
        queueMutex_ = nullptr;
        mode_ = kCallerDrains;
        return false;
    }
    return true;
}

bool Kiv_Event_Dispatcher::Post(const Kiv_Event& event, bool force) {
    // The first check avoids the lock; the second, under the lock, catches a Stop that began in
    // between.
    if ((stopping_.load() && !force) || !queueMutex_) return false;
    if (!PAL::ThreadManager::LockMutex(queueMutex_)) return false;
    bool posted = false;
    if (force || !stopping_.load()) {
        queue_.push_back(event);
        Account(event, true);
        posted = true;
    }
    PAL::ThreadManager::UnlockMutex(queueMutex_);
    return posted;
}

bool Kiv_Event_Dispatcher::PopFront(Kiv_Event* event) {
    if (!queueMutex_ || !PAL::ThreadManager::LockMutex(queueMutex_)) return false;
    const bool found = !queue_.empty();
    // Moved out, so the block now belongs to the caller's event.
    if (found) {
        *event = std::move(queue_.front());
        queue_.pop_front();
        Account(*event, false);
    }
    PAL::ThreadManager::UnlockMutex(queueMutex_);
    return found;
}

std::size_t Kiv_Event_Dispatcher::GetQueuedCount() {
    if (!queueMutex_ || !PAL::ThreadManager::LockMutex(queueMutex_)) return 0;
    const std::size_t count = queue_.size();
    PAL::ThreadManager::UnlockMutex(queueMutex_);
    return count;
}

void Kiv_Event_Dispatcher::Drain(double budgetMs, double emptyWaitMs, unsigned* handled, unsigned* remaining) {
    const double start = Core::GetTimeHighResolution();
    IdleState idle{0.0, start};
    unsigned count = 0;
    // continue jumps to the loop test, so the budget is checked after every event handled.
    do {
        Kiv_Event event;
        if (PopFront(&event)) {
            // The handler runs with no lock held: a callback that sends or
            // closes (and so takes the session's table lock) cannot meet an I/O
            // thread that waits to post.
            handler_(&event);
            ++count;
            continue;
        }
        // emptyWaitMs counts from the start of Drain, not from when the queue emptied: with 0, the
        // first empty queue ends the call.
        if (Core::GetTimeHighResolution() - start >= emptyWaitMs) break;
        Idle(idle, idleMs_);
    } while (Core::GetTimeHighResolution() - start < budgetMs);
    if (handled) *handled = count;
    // Read after the loop, so it may include events posted meanwhile.
    if (remaining) *remaining = static_cast<unsigned>(GetQueuedCount());
}

void Kiv_Event_Dispatcher::WorkerThread(PAL::Thread* thread) {
    auto* self = static_cast<Kiv_Event_Dispatcher*>(thread->GetUserData());
    // Stopping leaves any unhandled events in the queue for DeliverQueued or DropQueued.
    while (thread->IsRunning() && !self->stopping_.load()) {
        Kiv_Event event;
        if (self->PopFront(&event)) {
            self->handler_(&event);
            continue;
        }
        // Sleeps at least 1 ms when idleMs is 0, so an empty queue is not polled without pause.
        PAL::ThreadManager::Sleep(self->idleMs_ > 0 ? static_cast<unsigned>(self->idleMs_) : 1, thread);
    }
    self->workerDone_.store(true);
}

void Kiv_Event_Dispatcher::EventThread(PAL::Thread* thread) {
    auto* record = static_cast<EventThreadRecord*>(thread->GetUserData());
    record->handler(&record->event);
    // Saved before the record is freed. The decrement comes last, so Stop's wait covers both the
    // handler and the free.
    std::atomic<unsigned>* running = record->running;
    delete record;
    running->fetch_sub(1);
}

void Kiv_Event_Dispatcher::SpawnerThread(PAL::Thread* thread) {
    auto* self = static_cast<Kiv_Event_Dispatcher*>(thread->GetUserData());
    const unsigned sleepMs = self->idleMs_ > 0 ? static_cast<unsigned>(self->idleMs_) : 1;
    while (thread->IsRunning() && !self->stopping_.load()) {
        // At the limit the queue is left alone until a running thread ends.
        if (self->running_.load() >= self->threadLimit_) {
            PAL::ThreadManager::Sleep(sleepMs, thread);
            continue;
        }
        Kiv_Event event;
        if (!self->PopFront(&event)) {
            PAL::ThreadManager::Sleep(sleepMs, thread);
            continue;
        }
        // When the allocation fails, no initialization runs, so event is still whole for the
        // inline call below.
        auto* record = new (std::nothrow) EventThreadRecord{std::move(event), self, &self->running_, self->handler_};
        if (!record) {
            self->handler_(&event);
            continue;
        }
        // Counted before the thread exists, so a thread that ends quickly cannot take the count
        // below zero and Stop sees it.
        self->running_.fetch_add(1);
        // Tried first at Lowest priority, then at Normal with the last argument true.
        if (!self->threads_.CreateThread(&EventThread, nullptr, record, PAL::ThreadPriority::Lowest, false) &&
            !self->threads_.CreateThread(&EventThread, nullptr, record, PAL::ThreadPriority::Normal, true)) {
            // No thread to be had: handle it here rather than lose it.
            self->running_.fetch_sub(1);
            self->handler_(&record->event);
            delete record;
        }
    }
    self->workerDone_.store(true);
}

void Kiv_Event_Dispatcher::Stop() {
    // The exchange lets only the first call wait; a second call returns at once, even while the
    // first is still waiting.
    if (mode_ == kCallerDrains || stopping_.exchange(true)) return;
    threads_.RequestStop(thread_, false);
    // The worker ends after the event it is handling; event threads end with
    // their handler. Both must be gone before the dispatcher may go.
    while (!workerDone_.load() || running_.load() != 0) Core::SleepMilliseconds(1);
    thread_ = nullptr;
}

void Kiv_Event_Dispatcher::DeliverQueued() {
    Kiv_Event event;
    while (PopFront(&event)) {
        handler_(&event);
        // Releases the handled event's shared usage and done references at once, and carries no
        // field into the next event.
        event = Kiv_Event();
    }
}

void Kiv_Event_Dispatcher::Finish() {
    // Stop does nothing in mode 0, so in that mode DropQueued alone clears what is left.
    Stop();
    DropQueued();
    threads_.DestroyMutex(queueMutex_);
    queueMutex_ = nullptr;
    handler_ = nullptr;
    // Restores mode 0 with stopping_ cleared, the state Start expects.
    mode_ = kCallerDrains;
    stopping_.store(false);
}

}  // namespace Network
