#pragma once
// Threads and synchronisation objects of one engine part. A manager creates
// detached threads, mutexes, read-write locks and condition variables, keeps
// every one in a list, stops its threads cooperatively and destroys what is
// still listed when it is destroyed.
//
// Thread records are listed under one process-wide mutex that is never
// destroyed, so a thread that outlives its manager (and is handed to the spare
// manager) can always unlist itself safely, and an owner asking to stop a
// thread that has already ended touches nothing.

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <mutex>

namespace PAL {

struct Mutex {
    pthread_mutex_t handle;
};

struct RWLock {
    pthread_rwlock_t handle;
};

struct Condition {
    pthread_cond_t handle;
};

enum class ThreadPriority { Lowest, Low, Normal, High, Highest };

class ThreadManager;

class Thread {
public:
    using Function = void (*)(Thread*);

    // True while no stop was requested and the record still has a manager;
    // otherwise sets the result to -1 and returns false. Thread loops test it.
    bool IsRunning();

    // The pointer given to CreateThread; the thread body may replace it (the
    // owner reads it to find what the thread works on, null once cleared).
    void* GetUserData() const { return userData_.load(); }
    void SetUserData(void* userData) { userData_.store(userData); }
    int GetResult() const { return result_.load(); }
    void SetResult(int result) { result_.store(result); }
    bool IsStopRequested() const { return stopRequested_.load(); }
    ThreadManager* GetManager() const { return manager_.load(); }

private:
    friend class ThreadManager;

    pthread_t handle_{};
    std::atomic<bool> started_{false};
    Function entry_ = nullptr;
    Function exit_ = nullptr;
    std::atomic<void*> userData_{nullptr};
    std::atomic<ThreadManager*> manager_{nullptr};
    std::atomic<bool> stopRequested_{false};
    std::atomic<int> result_{0};
    // A stoppable Sleep waits here; a stop request wakes it at once.
    std::mutex sleepMutex_;
    std::condition_variable sleepWake_;

    // Sets the stop flag and wakes the thread if it sleeps. Called with the
    // record listed (under the thread list's lock), so it is still alive.
    void SetStopRequested();
};

class ThreadManager {
public:
    static constexpr int kDefaultWaitBudget = 500;  // 1 ms sleeps at shut-down

    ThreadManager();
    ~ThreadManager();
    ThreadManager(const ThreadManager&) = delete;
    ThreadManager& operator=(const ThreadManager&) = delete;

    // A detached thread running entry then exit with its record, or null. With
    // inheritScheduling false the priority is set explicitly.
    Thread* CreateThread(Thread::Function entry, Thread::Function exit, void* userData,
                         ThreadPriority priority, bool inheritScheduling);

    // Sets the stop flag of a thread of this manager that is still listed;
    // anything else (null, a thread that already ended) is ignored.
    void RequestStop(Thread* thread, bool lowerPriority);
    // The same for every listed thread; when the manager is shutting down it
    // then waits up to the wait budget and hands what still runs to the spare
    // manager. Returns the number of threads handed over.
    std::size_t StopAllThreads(bool lowerPriority);

    // Without a thread, or for 0 ms: a plain sleep and true. With a thread:
    // waits until the time has passed (true) or the thread is asked to stop
    // or loses its manager (result -1, false); a stop request wakes it at
    // once, and nothing else does, so a thread that sleeps between passes of
    // its work does not wake the processor every millisecond.
    static bool Sleep(unsigned milliseconds, Thread* thread);

    Mutex* CreateMutex(int type = PTHREAD_MUTEX_DEFAULT);
    RWLock* CreateRWLock();
    Condition* CreateCondition();

    static bool LockMutex(Mutex* mutex);
    static bool UnlockMutex(Mutex* mutex);
    static bool ReadLock(RWLock* lock);
    static bool WriteLock(RWLock* lock);
    static bool TryWriteLock(RWLock* lock);
    static bool UnlockRWLock(RWLock* lock);
    static bool SignalCondition(Condition* condition, bool broadcast);
    static bool WaitCondition(Condition* condition, Mutex* mutex);

    void DestroyMutex(Mutex* mutex);
    void DestroyRWLock(RWLock* lock);
    void DestroyCondition(Condition* condition);

    // The destructor's work: stops all threads with the bounded wait, then
    // destroys every listed object. Returns the number of threads handed to the
    // spare manager; their user data must outlive them. When threads were
    // handed over, the mutexes, locks and conditions they may still hold are
    // not destroyed: the spare manager adopts them, so they stay valid for as
    // long as those threads run (and can still be destroyed through it).
    std::size_t Shutdown();

    std::size_t GetThreadCount() const;
    bool HasThread(const Thread* thread) const;
    std::size_t GetMutexCount() const;
    int GetWaitBudget() const { return waitBudget_; }

    static int GetPriorityValue(ThreadPriority priority);

private:
    static void* ThreadEntry(void* argument);
    template <typename T, typename Initialise>
    T* CreateListed(std::list<T>& list, Initialise initialise);
    template <typename T>
    void DestroyListed(std::list<T>& list, T* object);
    // Moves every listed synchronisation object but the manager's own mutex
    // to the spare manager's lists (their addresses stay the same).
    void HandOverObjects();

    std::list<Thread*> threads_;        // guarded by the process-wide thread mutex
    std::list<Mutex> mutexes_;          // the others are guarded by ownMutex_
    std::list<RWLock> rwlocks_;
    std::list<Condition> conditions_;
    Mutex* ownMutex_ = nullptr;
    std::atomic<bool> shutdown_{false};
    bool destroyed_ = false;
    int waitBudget_ = kDefaultWaitBudget;
};

// The two process-wide managers. They are created on first use and never
// destroyed: the Core manager owns the Core memory mutex, the spare manager
// adopts threads that outlive their own manager.
ThreadManager* GetCoreThreadManager();
ThreadManager* GetSpareThreadManager();

}  // namespace PAL
