/*
 * These tests check PAL::ThreadManager, which starts threads from an entry function, an optional
 * exit callback and a user-data pointer, and which creates and counts mutexes, read-write locks
 * and conditions. Because the threads run on their own, the tests watch them through atomics they
 * share and poll those atomics with WaitFor. When Shutdown is called on a manager whose thread
 * will not end, the thread, and the objects counted with it, pass to the process-wide spare
 * manager. Since every test shares that spare manager, the tests compare its counts with the
 * values taken before the test rather than with fixed numbers.
 */
#include "Core_Clock.h"
#include "PAL_ThreadManager.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using PAL::Thread;
using PAL::ThreadManager;
using PAL::ThreadPriority;

// The tests treat these values as milliseconds and compare them with millisecond limits.
double Now() { return Core::GetTimeHighResolution(); }

// Checks the predicate, gives up once more than `milliseconds` have passed, and otherwise sleeps 1
// ms and checks again. A predicate that is already true returns at once, and the real timeout can
// overrun by about one sleep.
template <typename Predicate>
bool WaitFor(Predicate predicate, double milliseconds = 2000.0) {
    const double start = Now();
    while (!predicate()) {
        if (Now() - start > milliseconds) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Passed to the thread as its user data. The flags are atomics because the test polls them while
// the thread runs; the plain fields are written by the thread and read only after `finished` turns
// true.
struct SleepProbe {
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> sleepResult{true};
    std::atomic<int> result{0};
    double sleptMs = 0.0;
    long switches = 0;  // the times the thread gave up the processor while asleep
    unsigned request = 100;
};

// RUSAGE_THREAD counts only the calling thread, so this has to be called on the sleeping thread
// itself. If getrusage fails, the zero-initialized struct gives 0.
long VoluntarySwitchesOfThisThread() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// The switch count taken before the sleep is subtracted from the count taken after it, so only the
// sleep's own waits are counted. The result is read after Sleep returns, which captures the -1
// that a stop sets.
void SleepEntry(Thread* thread) {
    auto* probe = static_cast<SleepProbe*>(thread->GetUserData());
    probe->started = true;
    const long switches = VoluntarySwitchesOfThisThread();
    const double start = Now();
    probe->sleepResult = ThreadManager::Sleep(probe->request, thread);
    probe->sleptMs = Now() - start;
    probe->switches = VoluntarySwitchesOfThisThread() - switches;
    probe->result = thread->GetResult();
}

// Runs as the exit callback; `finished` is the signal the test waits on.
void MarkFinished(Thread* thread) { static_cast<SleepProbe*>(thread->GetUserData())->finished = true; }

// A stoppable sleep ends early, with the result -1, when the thread is asked
// to stop; otherwise it runs its whole time in one wait: a thread sleeping
// between passes of its work (the sound engine's streaming, the network's
// event queue) is not woken every millisecond to look at its stop flag.
TEST(ThreadManager, StoppableSleepEndsEarlyOnAStopAndOtherwiseRunsItsTimeInOneWait) {
    struct Row {
        const char* name;
        unsigned request;
        bool stopped;
    };
    // The stopped row's 5 s is long enough that no scheduling delay on a busy
    // machine passes for it.
    for (const Row& row : {Row{"stopped after 10 ms", 5000, true}, Row{"left to sleep", 300, false}}) {
        SCOPED_TRACE(row.name);
        ThreadManager manager;
        SleepProbe probe;
        probe.request = row.request;
        Thread* thread = manager.CreateThread(&SleepEntry, &MarkFinished, &probe, ThreadPriority::Normal, false);
        ASSERT_NE(thread, nullptr);
        // The test waits for `started` and then 10 ms more, so that the stop arrives while the
        // thread is most likely already inside its 5 s sleep.
        if (row.stopped) {
            ASSERT_TRUE(WaitFor([&] { return probe.started.load(); }));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            manager.RequestStop(thread, true);
        }
        ASSERT_TRUE(WaitFor([&] { return probe.finished.load(); }));
        // Sleep returns false exactly when it was cut short.
        EXPECT_EQ(probe.sleepResult, !row.stopped);
        EXPECT_EQ(probe.result, row.stopped ? -1 : 0);
        if (row.stopped) {
            EXPECT_LT(probe.sleptMs, 2500.0);  // well before the 5 s asked for
        } else {
            // The bound is 299.5 rather than 300, so a clock reading just below the requested 300
            // ms still passes.
            EXPECT_GE(probe.sleptMs, 299.5);
            // A loop that woke every millisecond would show around 300 switches here, far above
            // the limit of 20.
            EXPECT_LT(probe.switches, 20) << "woken " << probe.switches << " times in " << probe.sleptMs << " ms";
        }
        // The thread is taken off the list only after its exit, so the test polls for the count to
        // reach zero.
        EXPECT_TRUE(WaitFor([&] { return manager.GetThreadCount() == 0; }));
    }
}

TEST(ThreadManager, SleepOfZeroReturnsTrueEvenWhenStopped) {
    ThreadManager manager;
    SleepProbe probe;
    probe.request = 0;
    // `go` holds the thread back until the stop has been requested, which fixes the order: the
    // stop comes first, then Sleep(0).
    std::atomic<bool> go{false};
    struct Data {
        SleepProbe* probe;
        std::atomic<bool>* go;
    } data{&probe, &go};
    Thread* thread = manager.CreateThread(
        [](Thread* t) {
            auto* d = static_cast<Data*>(t->GetUserData());
            while (!d->go->load()) std::this_thread::yield();
            d->probe->sleepResult = ThreadManager::Sleep(0, t);
            d->probe->finished = true;
        },
        nullptr, &data, ThreadPriority::Low, true);
    ASSERT_NE(thread, nullptr);
    // Asked (with a lower priority) before the thread may even have started.
    manager.RequestStop(thread, true);
    go = true;
    ASSERT_TRUE(WaitFor([&] { return probe.finished.load(); }));
    EXPECT_TRUE(probe.sleepResult);
    // Without a thread the sleep is plain and true.
    EXPECT_TRUE(ThreadManager::Sleep(1, nullptr));
}

TEST(ThreadManager, ThreadThatEndsUnlistsItselfAndLateStopIsHarmless) {
    ThreadManager manager;
    std::atomic<bool> ran{false};
    Thread* thread = manager.CreateThread([](Thread* t) { static_cast<std::atomic<bool>*>(t->GetUserData())->store(true); },
                                          nullptr, &ran, ThreadPriority::High, false);
    ASSERT_NE(thread, nullptr);
    // The test waits for both conditions, because `ran` can turn true before the manager has taken
    // the thread off its list.
    ASSERT_TRUE(WaitFor([&] { return ran.load() && manager.GetThreadCount() == 0; }));
    EXPECT_FALSE(manager.HasThread(thread));
    // The record is gone; stopping it must not touch it (ASan checks this).
    manager.RequestStop(thread, true);
    // A null thread is accepted too.
    manager.RequestStop(nullptr, true);
}

TEST(ThreadManager, StubbornThreadIsHandedToTheSpareManager) {
    std::atomic<bool> release{false};
    std::atomic<bool> done{false};
    struct Data {
        std::atomic<bool>* release;
        std::atomic<bool>* done;
    };
    // Data lives on the heap and is deleted only after `done` is seen, because the thread keeps
    // reading it after its first manager is gone.
    auto* data = new Data{&release, &done};
    Thread* thread = nullptr;
    double elapsed = 0.0;
    {
        ThreadManager manager;
        thread = manager.CreateThread(
            [](Thread* t) {
                auto* d = static_cast<Data*>(t->GetUserData());
                while (!d->release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            },
            [](Thread* t) { static_cast<Data*>(t->GetUserData())->done->store(true); }, data,
            ThreadPriority::Normal, false);
        ASSERT_NE(thread, nullptr);
        const double start = Now();
        // Shutdown reports the one thread it could not stop, after waiting for at least 450 ms
        // (and under 3 s) before handing it over.
        EXPECT_EQ(manager.Shutdown(), 1u);
        elapsed = Now() - start;
    }
    EXPECT_GE(elapsed, 450.0);
    EXPECT_LT(elapsed, 3000.0);
    // The Thread pointer stays usable after the scope ends, because the spare manager now lists
    // it.
    ThreadManager* spare = PAL::GetSpareThreadManager();
    EXPECT_TRUE(spare->HasThread(thread));
    // Releasing the loop lets the entry return; the exit callback still runs under the spare
    // manager and sets `done`.
    release = true;
    ASSERT_TRUE(WaitFor([&] { return done.load() && !spare->HasThread(thread); }));
    delete data;
}

// A thread that outlives its manager still holds the manager's mutex and
// waits on its condition; it then takes them down itself through the manager
// it now belongs to (as a broadcast thread does), and clears its user data.
TEST(ThreadManager, HandedOverThreadKeepsItsManagersObjects) {
    struct Data {
        PAL::Mutex* mutex = nullptr;
        PAL::Condition* condition = nullptr;
        std::atomic<bool> holding{false};
        std::atomic<bool> release{false};
        std::atomic<bool> done{false};
        int marker = 0;
    } data;
    ThreadManager* spare = PAL::GetSpareThreadManager();
    // The baseline is taken first, because other tests also leave work with this shared manager.
    const std::size_t spareMutexes = spare->GetMutexCount();
    Thread* thread = nullptr;
    {
        ThreadManager manager;
        data.mutex = manager.CreateMutex();
        data.condition = manager.CreateCondition();
        ASSERT_NE(data.mutex, nullptr);
        thread = manager.CreateThread(
            [](Thread* t) {
                auto* d = static_cast<Data*>(t->GetUserData());
                ThreadManager::LockMutex(d->mutex);
                // The user data is swapped for `marker`, so the test can see the change from
                // outside; the thread keeps using its local `d`.
                t->SetUserData(&d->marker);
                d->holding = true;
                while (!d->release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ThreadManager::SignalCondition(d->condition, true);
                EXPECT_TRUE(ThreadManager::UnlockMutex(d->mutex));
                // After the hand-over, GetManager returns the spare manager, so these destroy
                // calls lower the spare manager's counts.
                ThreadManager* owner = t->GetManager();
                owner->DestroyCondition(d->condition);
                owner->DestroyMutex(d->mutex);
                t->SetUserData(nullptr);
                d->done = true;
            },
            nullptr, &data, ThreadPriority::Normal, true);
        ASSERT_NE(thread, nullptr);
        ASSERT_TRUE(WaitFor([&] { return data.holding.load(); }));
        EXPECT_EQ(thread->GetUserData(), &data.marker);
        EXPECT_EQ(manager.Shutdown(), 1u);
    }
    // The hand-over has raised the spare manager's mutex count by one.
    EXPECT_EQ(spare->GetMutexCount(), spareMutexes + 1);
    data.release = true;
    ASSERT_TRUE(WaitFor([&] { return data.done.load() && !spare->HasThread(thread); }));
    // The thread destroyed that mutex through the spare manager, so the count is back to the
    // baseline.
    EXPECT_EQ(spare->GetMutexCount(), spareMutexes);
}

// Each static call returns false for a null handle, and each destroy call accepts null.
TEST(ThreadManager, NullHandlesFailCleanly) {
    EXPECT_FALSE(ThreadManager::LockMutex(nullptr));
    EXPECT_FALSE(ThreadManager::UnlockMutex(nullptr));
    EXPECT_FALSE(ThreadManager::ReadLock(nullptr));
    EXPECT_FALSE(ThreadManager::WriteLock(nullptr));
    EXPECT_FALSE(ThreadManager::TryWriteLock(nullptr));
    EXPECT_FALSE(ThreadManager::UnlockRWLock(nullptr));
    EXPECT_FALSE(ThreadManager::SignalCondition(nullptr, true));
    EXPECT_FALSE(ThreadManager::WaitCondition(nullptr, nullptr));
    ThreadManager manager;
    PAL::Mutex* mutex = manager.CreateMutex();
    // A real mutex with a null condition still gives false; the mutex is left for the manager to
    // destroy.
    EXPECT_FALSE(ThreadManager::WaitCondition(nullptr, mutex));
    manager.DestroyMutex(nullptr);
    manager.DestroyRWLock(nullptr);
    manager.DestroyCondition(nullptr);
}

TEST(ThreadManager, ObjectsLockAndDestroy) {
    ThreadManager manager;
    const std::size_t initial = manager.GetMutexCount();  // its own mutex
    PAL::Mutex* mutex = manager.CreateMutex();
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(manager.GetMutexCount(), initial + 1);
    EXPECT_TRUE(ThreadManager::LockMutex(mutex));
    // Destroying a mutex the caller holds succeeds.
    manager.DestroyMutex(mutex);
    EXPECT_EQ(manager.GetMutexCount(), initial);

    PAL::RWLock* lock = manager.CreateRWLock();
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(ThreadManager::ReadLock(lock));
    // While this thread holds the read lock, a write lock cannot be taken, even by the same
    // thread; once it is released, the write lock succeeds.
    EXPECT_FALSE(ThreadManager::TryWriteLock(lock));
    EXPECT_TRUE(ThreadManager::UnlockRWLock(lock));
    EXPECT_TRUE(ThreadManager::TryWriteLock(lock));
    EXPECT_TRUE(ThreadManager::UnlockRWLock(lock));

    // A condition handshake with a worker thread.
    struct Shared {
        PAL::Mutex* mutex;
        PAL::Condition* condition;
        bool ready = false;
    } shared{manager.CreateMutex(), manager.CreateCondition()};
    ASSERT_NE(shared.condition, nullptr);
    // The mutex is locked before the worker exists, so the worker's signal cannot come before this
    // thread is waiting. WaitCondition releases the mutex while it waits.
    ASSERT_TRUE(ThreadManager::LockMutex(shared.mutex));
    Thread* thread = manager.CreateThread(
        [](Thread* t) {
            auto* s = static_cast<Shared*>(t->GetUserData());
            ThreadManager::LockMutex(s->mutex);
            s->ready = true;
            ThreadManager::SignalCondition(s->condition, false);
            ThreadManager::UnlockMutex(s->mutex);
        },
        nullptr, &shared, ThreadPriority::Normal, false);
    ASSERT_NE(thread, nullptr);
    while (!shared.ready) ASSERT_TRUE(ThreadManager::WaitCondition(shared.condition, shared.mutex));
    ThreadManager::UnlockMutex(shared.mutex);
    EXPECT_TRUE(WaitFor([&] { return manager.GetThreadCount() == 0; }));
    // The rest (held or not) goes with the manager.
}

TEST(ThreadManager, PriorityLevelsAreOrdered) {
    const int lowest = ThreadManager::GetPriorityValue(ThreadPriority::Lowest);
    const int low = ThreadManager::GetPriorityValue(ThreadPriority::Low);
    const int normal = ThreadManager::GetPriorityValue(ThreadPriority::Normal);
    const int high = ThreadManager::GetPriorityValue(ThreadPriority::High);
    const int highest = ThreadManager::GetPriorityValue(ThreadPriority::Highest);
    EXPECT_LE(lowest, low);
    EXPECT_LE(low, normal);
    EXPECT_LE(normal, high);
    EXPECT_LE(high, highest);
    // Besides never decreasing from Lowest to Highest, Normal sits at the integer midpoint of the
    // two ends.
    EXPECT_EQ(normal, (lowest + highest) / 2);
}

}  // namespace
