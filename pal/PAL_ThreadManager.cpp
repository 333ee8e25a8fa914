/*
 * Creates detached pthreads for one engine part and keeps synchronisation objects in per-manager
 * lists. Each thread's record is listed under the process-wide g_threadMutex before the thread
 * runs, and the thread unlists and frees its own record when its exit function returns. Stopping
 * is cooperative: a flag plus a condition variable that cuts short Sleep. Mutexes, read-write
 * locks and conditions live in std::list nodes, so their addresses stay fixed; ownMutex_ (the
 * first node of mutexes_) guards those lists. Shutdown stops the threads and waits a bounded time,
 * hands any still running to the spare manager with the objects, then finalises what is left.
 */
#include "PAL_ThreadManager.h"

#include "Core_Clock.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <new>

namespace PAL {

namespace {

// Guards every manager's thread list, the records' manager fields and the
// hand-over to the spare manager. Never destroyed.
pthread_mutex_t g_threadMutex = PTHREAD_MUTEX_INITIALIZER;

// Scoped hold on g_threadMutex; every access to a threads_ list in this file, and every change of
// a record's manager_, happens inside one.
struct ThreadListLock {
    ThreadListLock() { pthread_mutex_lock(&g_threadMutex); }
    ~ThreadListLock() { pthread_mutex_unlock(&g_threadMutex); }
};

struct PriorityLevels {
    int lowest, low, normal, high, highest;
};

// Computed once and thread-safely as a function-local static. For example, a range of 1..99 gives
// normal 50, low 1 + 49/2 = 25 and high 50 + 49/2 = 74; a range with equal ends makes all five
// levels equal.
const PriorityLevels& GetPriorityLevels() {
    static const PriorityLevels levels = [] {
        PriorityLevels l{};
        l.lowest = sched_get_priority_min(SCHED_OTHER);
        l.highest = sched_get_priority_max(SCHED_OTHER);
        l.normal = (l.lowest + l.highest) / 2;
        l.low = l.lowest + (l.normal - l.lowest) / 2;
        l.high = l.normal + (l.highest - l.normal) / 2;
        return l;
    }();
    return levels;
}

// What destroying a listed object takes. A try-lock and an unlock first
// release a mutex or lock the caller may still hold; waiters on a condition
// are woken.
void Finalise(Mutex& mutex) {
    pthread_mutex_trylock(&mutex.handle);
    pthread_mutex_unlock(&mutex.handle);
    pthread_mutex_destroy(&mutex.handle);
}

void Finalise(RWLock& lock) {
    pthread_rwlock_trywrlock(&lock.handle);
    pthread_rwlock_unlock(&lock.handle);
    pthread_rwlock_destroy(&lock.handle);
}

void Finalise(Condition& condition) {
    pthread_cond_broadcast(&condition.handle);
    pthread_cond_destroy(&condition.handle);
}

// The thread fills in its own handle when it starts; until it has, there is
// nothing to lower (and reading the handle would race with that write).
void LowerThreadPriority(pthread_t handle) {
    sched_param param{};
    param.sched_priority = GetPriorityLevels().lowest;
    pthread_setschedparam(handle, SCHED_OTHER, &param);
}

}  // namespace

// The switch covers every enumerator; a value outside them falls back to normal.
int ThreadManager::GetPriorityValue(ThreadPriority priority) {
    const PriorityLevels& l = GetPriorityLevels();
    switch (priority) {
        case ThreadPriority::Lowest: return l.lowest;
        case ThreadPriority::Low: return l.low;
        case ThreadPriority::Normal: return l.normal;
        case ThreadPriority::High: return l.high;
        case ThreadPriority::Highest: return l.highest;
    }
    return l.normal;
}

void Thread::SetStopRequested() {
    stopRequested_.store(true);
    // Taken and dropped between the flag and the wake-up: a sleeper either
    // saw the flag before it waited or is waiting and hears the wake-up.
    { std::lock_guard<std::mutex> guard(sleepMutex_); }
    sleepWake_.notify_all();
}

// Each false return also stores -1 as the result, so a loop that ends on this test leaves -1
// behind.
bool Thread::IsRunning() {
    if (!stopRequested_.load() && manager_.load() != nullptr) return true;
    result_.store(-1);
    return false;
}

// Computes the levels here rather than at the first thread. The own mutex is the first node of
// mutexes_. If its init fails, ownMutex_ stays null and every CreateMutex, CreateRWLock and
// CreateCondition returns null.
ThreadManager::ThreadManager() {
    GetPriorityLevels();
    Mutex& own = mutexes_.emplace_back();
    if (pthread_mutex_init(&own.handle, nullptr) == 0)
        ownMutex_ = &own;
    else
        mutexes_.pop_back();
}

ThreadManager::~ThreadManager() { Shutdown(); }

Thread* ThreadManager::CreateThread(Thread::Function entry, Thread::Function exit, void* userData,
                                    ThreadPriority priority, bool inheritScheduling) {
    // Once Shutdown has begun, no new thread is started.
    if (shutdown_.load()) return nullptr;

    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return nullptr;
    sched_param param{};
    param.sched_priority = GetPriorityValue(priority);
    // Detached: nobody joins these threads; each one frees its own record in ThreadEntry.
    bool ok = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
              pthread_attr_setinheritsched(&attributes, inheritScheduling ? PTHREAD_INHERIT_SCHED
                                                                          : PTHREAD_EXPLICIT_SCHED) == 0;
    if (ok && !inheritScheduling)
        ok = pthread_attr_setschedpolicy(&attributes, SCHED_OTHER) == 0 &&
             pthread_attr_setschedparam(&attributes, &param) == 0;
    if (!ok) {
        pthread_attr_destroy(&attributes);
        return nullptr;
    }

    Thread* thread = new (std::nothrow) Thread;
    if (!thread) {
        pthread_attr_destroy(&attributes);
        return nullptr;
    }
    thread->entry_ = entry;
    thread->exit_ = exit;
    thread->userData_ = userData;
    thread->manager_.store(this);

    // The record is listed before the thread starts, and the thread cannot
    // unlist (and free) it before this lock is dropped.
    ThreadListLock lock;
    threads_.push_back(thread);
    pthread_t handle;
    // On failure no thread ever saw the record, so it is unlisted and deleted while the lock is
    // still held.
    if (pthread_create(&handle, &attributes, &ThreadManager::ThreadEntry, thread) != 0) {
        threads_.pop_back();
        pthread_attr_destroy(&attributes);
        delete thread;
        return nullptr;
    }
    pthread_attr_destroy(&attributes);
    return thread;
}

void* ThreadManager::ThreadEntry(void* argument) {
    auto* thread = static_cast<Thread*>(argument);
    // handle_ is written before started_ is set, and RequestStop and StopAllThreads read handle_
    // only after seeing started_ true.
    thread->handle_ = pthread_self();
    thread->started_.store(true);
    if (thread->entry_) thread->entry_(thread);
    if (thread->exit_) thread->exit_(thread);

    {
        ThreadListLock lock;
        // Read under the lock: a record handed over by StopAllThreads now names the spare manager,
        // so it is removed from that list; a null manager means no list holds it.
        ThreadManager* manager = thread->manager_.load();
        if (manager) manager->threads_.remove(thread);
    }
    // Freed only after unlisting, so a find under the lock never reaches a deleted record.
    delete thread;
    return nullptr;
}

void ThreadManager::RequestStop(Thread* thread, bool lowerPriority) {
    if (!thread) return;
    ThreadListLock lock;
    // Being listed proves the record is still alive; a thread that ended, or one of another
    // manager, is ignored.
    if (std::find(threads_.begin(), threads_.end(), thread) == threads_.end()) return;
    thread->SetStopRequested();
    if (lowerPriority && thread->started_.load()) LowerThreadPriority(thread->handle_);
}

std::size_t ThreadManager::StopAllThreads(bool lowerPriority) {
    {
        ThreadListLock lock;
        for (Thread* thread : threads_) {
            thread->SetStopRequested();
            if (lowerPriority && thread->started_.load()) LowerThreadPriority(thread->handle_);
        }
    }
    // Outside shut-down this only sets the flags and reports 0 handed over.
    if (!shutdown_.load()) return 0;

    // Up to waitBudget_ one-millisecond sleeps; with the default of 500 that is at least half a
    // second before handing over.
    for (int waited = 0; waited < waitBudget_; ++waited) {
        {
            ThreadListLock lock;
            if (threads_.empty()) return 0;
        }
        Core::SleepMilliseconds(1);
    }

    // The lock is held across the whole hand-over, so a thread finishing now sees either its old
    // manager with itself listed there, or the spare with itself listed there.
    ThreadListLock lock;
    ThreadManager* spare = GetSpareThreadManager();
    std::size_t handedOver = 0;
    for (Thread* thread : threads_) {
        thread->manager_.store(spare);
        spare->threads_.push_back(thread);
        ++handedOver;
    }
    threads_.clear();
    return handedOver;
}

bool ThreadManager::Sleep(unsigned milliseconds, Thread* thread) {
    if (!thread || milliseconds == 0) {
        Core::SleepMilliseconds(milliseconds);
        return true;
    }
    // The monotonic clock directly, so a test's fake engine clock cannot stall it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock<std::mutex> lock(thread->sleepMutex_);
    // The first pass has timedOut false, so the flag is checked before any wait. A spurious
    // wake-up before the deadline re-checks and waits again. The stop test comes before the
    // timeout test, so a stop seen at the deadline still returns false. Example: 10 ms with a stop
    // at 3 ms wakes at once, stores -1 and returns false.
    for (bool timedOut = false;; timedOut = thread->sleepWake_.wait_until(lock, deadline) == std::cv_status::timeout) {
        if (thread->stopRequested_.load() || thread->manager_.load() == nullptr) {
            thread->result_.store(-1);
            return false;
        }
        if (timedOut) return true;
    }
}

template <typename T, typename Initialise>
T* ThreadManager::CreateListed(std::list<T>& list, Initialise initialise) {
    // The node is added and initialised under ownMutex_; a failed initialise removes it again, so
    // the list never holds an uninitialised object.
    if (!ownMutex_ || destroyed_ || !LockMutex(ownMutex_)) return nullptr;
    T* result = &list.emplace_back();
    if (!initialise(*result)) {
        list.pop_back();
        result = nullptr;
    }
    UnlockMutex(ownMutex_);
    return result;
}

Mutex* ThreadManager::CreateMutex(int type) {
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0) return nullptr;
    Mutex* result = nullptr;
    // If the type cannot be set, no mutex is created and null is returned.
    if (pthread_mutexattr_settype(&attributes, type) == 0)
        result = CreateListed(mutexes_, [&](Mutex& m) { return pthread_mutex_init(&m.handle, &attributes) == 0; });
    pthread_mutexattr_destroy(&attributes);
    return result;
}

RWLock* ThreadManager::CreateRWLock() {
    return CreateListed(rwlocks_, [](RWLock& l) { return pthread_rwlock_init(&l.handle, nullptr) == 0; });
}

Condition* ThreadManager::CreateCondition() {
    return CreateListed(conditions_, [](Condition& c) { return pthread_cond_init(&c.handle, nullptr) == 0; });
}

// These wrappers return false for null and for any nonzero pthread result.
bool ThreadManager::LockMutex(Mutex* mutex) { return mutex && pthread_mutex_lock(&mutex->handle) == 0; }
bool ThreadManager::UnlockMutex(Mutex* mutex) { return mutex && pthread_mutex_unlock(&mutex->handle) == 0; }
bool ThreadManager::ReadLock(RWLock* lock) { return lock && pthread_rwlock_rdlock(&lock->handle) == 0; }
bool ThreadManager::WriteLock(RWLock* lock) { return lock && pthread_rwlock_wrlock(&lock->handle) == 0; }
bool ThreadManager::TryWriteLock(RWLock* lock) { return lock && pthread_rwlock_trywrlock(&lock->handle) == 0; }
bool ThreadManager::UnlockRWLock(RWLock* lock) { return lock && pthread_rwlock_unlock(&lock->handle) == 0; }

bool ThreadManager::SignalCondition(Condition* condition, bool broadcast) {
    if (!condition) return false;
    return (broadcast ? pthread_cond_broadcast(&condition->handle) : pthread_cond_signal(&condition->handle)) == 0;
}

bool ThreadManager::WaitCondition(Condition* condition, Mutex* mutex) {
    if (!condition || !mutex) return false;
    return pthread_cond_wait(&condition->handle, &mutex->handle) == 0;
}

template <typename T>
void ThreadManager::DestroyListed(std::list<T>& list, T* object) {
    // Only an object found in this manager's list is finalised and erased; a pointer from
    // elsewhere is ignored. After destroyed_ is set this does nothing.
    if (!object || destroyed_ || !LockMutex(ownMutex_)) return;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (&*it != object) continue;
        Finalise(*it);
        list.erase(it);
        break;
    }
    UnlockMutex(ownMutex_);
}

void ThreadManager::DestroyMutex(Mutex* mutex) {
    // The own mutex guards the lists, so it cannot be destroyed through this call; it is finalised
    // only in Shutdown.
    if (mutex != ownMutex_) DestroyListed(mutexes_, mutex);
}

void ThreadManager::DestroyRWLock(RWLock* lock) { DestroyListed(rwlocks_, lock); }

void ThreadManager::DestroyCondition(Condition* condition) { DestroyListed(conditions_, condition); }

// The spare never hands objects to itself. The lock order is own mutex, then the spare's. If the
// spare's lock fails, nothing moves.
void ThreadManager::HandOverObjects() {
    ThreadManager* spare = GetSpareThreadManager();
    if (spare == this || !spare->ownMutex_ || !LockMutex(ownMutex_)) return;
    if (LockMutex(spare->ownMutex_)) {
        for (auto it = mutexes_.begin(); it != mutexes_.end();) {
            auto next = std::next(it);
            // The own mutex stays behind, so this manager can still finalise it below.
            if (&*it != ownMutex_) spare->mutexes_.splice(spare->mutexes_.end(), mutexes_, it);
            it = next;
        }
        spare->rwlocks_.splice(spare->rwlocks_.end(), rwlocks_);
        spare->conditions_.splice(spare->conditions_.end(), conditions_);
        UnlockMutex(spare->ownMutex_);
    }
    UnlockMutex(ownMutex_);
}

std::size_t ThreadManager::Shutdown() {
    // A second call, including the destructor's call after an explicit Shutdown, does nothing and
    // returns 0.
    if (destroyed_) return 0;
    // Set before StopAllThreads so that it waits and hands over, and so that CreateThread refuses
    // from now on.
    shutdown_.store(true);
    const std::size_t handedOver = StopAllThreads(false);
    // Threads that did not stop in time may still hold or wait on this
    // manager's objects: they move with the threads instead of being
    // destroyed under them.
    if (handedOver > 0) HandOverObjects();

    // Set first so that CreateListed and DestroyListed refuse. The own mutex is still in mutexes_,
    // so it is finalised with the rest and its pointer cleared after.
    destroyed_ = true;
    for (Condition& condition : conditions_) Finalise(condition);
    conditions_.clear();
    for (RWLock& lock : rwlocks_) Finalise(lock);
    rwlocks_.clear();
    for (Mutex& mutex : mutexes_) Finalise(mutex);
    mutexes_.clear();
    ownMutex_ = nullptr;
    return handedOver;
}

std::size_t ThreadManager::GetThreadCount() const {
    ThreadListLock lock;
    return threads_.size();
}

bool ThreadManager::HasThread(const Thread* thread) const {
    ThreadListLock lock;
    return std::find(threads_.begin(), threads_.end(), thread) != threads_.end();
}

// The count includes the manager's own mutex.
std::size_t ThreadManager::GetMutexCount() const { return mutexes_.size(); }

// Created with new on the first call and never deleted, so threads still running at exit can use
// it.
ThreadManager* GetCoreThreadManager() {
    static ThreadManager* manager = new ThreadManager;
    return manager;
}

ThreadManager* GetSpareThreadManager() {
    static ThreadManager* manager = new ThreadManager;
    return manager;
}

}  // namespace PAL
