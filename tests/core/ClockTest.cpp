/*
 * Tests Core's timing and start-up code. A Stopwatch is checked against a fake clock installed
 * with SetClockFunction. Other tests cover nested Startup/Shutdown counting, the monotonic real
 * clock across threads, the multimedia clock's range, and SleepMilliseconds.
 */
#include "Core_Clock.h"
#include "Core_MemoryPool.h"
#include "Core_Startup.h"
#include "Core_Stopwatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Read by FakeClock; tests advance it by hand, so elapsed times are exact.
double g_fakeNow = 0.0;
double FakeClock() { return g_fakeNow; }

class FakeClockTest : public ::testing::Test {
protected:
    // The previous clock function is saved here and restored in TearDown, so later tests see the
    // real clock again.
    void SetUp() override {
        previous_ = Core::GetClockFunction();
        // Starting at 1000 rather than zero means a watch measuring from time zero would read 1000
        // and fail.
        g_fakeNow = 1000.0;
        Core::SetClockFunction(&FakeClock);
    }
    void TearDown() override { Core::SetClockFunction(previous_); }
    Core::ClockFunction previous_ = nullptr;
};

TEST_F(FakeClockTest, NewAndResetStopwatchesMeasureZero) {
    Core::Stopwatch watch;
    EXPECT_EQ(watch.GetElapsed(), 0.0);
    watch.Start();
    g_fakeNow += 25.0;
    EXPECT_EQ(watch.GetElapsed(), 25.0);
    watch.Reset();
    g_fakeNow += 10.0;
    // Reset stops the watch, so time passing afterwards still reads zero.
    EXPECT_EQ(watch.GetElapsed(), 0.0);
    EXPECT_FALSE(watch.IsRunning());
}

TEST_F(FakeClockTest, StartOnARunningWatchKeepsItsStart) {
    Core::Stopwatch watch;
    watch.Start();
    g_fakeNow += 40.0;
    // The second Start keeps the first start time: 40 + 2 = 42.
    watch.Start();
    g_fakeNow += 2.0;
    EXPECT_EQ(watch.GetElapsed(), 42.0);
}

TEST_F(FakeClockTest, StartResetStartMeasuresFromTheSecondStart) {
    Core::Stopwatch watch;
    watch.Start();
    g_fakeNow += 100.0;
    // Reset drops the 100 already measured, so only the 3.5 after the next Start counts.
    watch.Reset();
    g_fakeNow += 7.0;
    watch.Start();
    g_fakeNow += 3.5;
    EXPECT_EQ(watch.GetElapsed(), 3.5);
}

TEST(CoreStartup, OnlyTheOutermostPairActs) {
    Core::StartupRecord outer, inner;
    Core::Startup(outer);
    void* mutex = Core::GetMemoryMutex();
    ASSERT_NE(mutex, nullptr);
    EXPECT_TRUE(outer.highResolution);
    EXPECT_EQ(Core::GetClockFunction(), &Core::GetTimeHighResolution);

    // A nested Startup only raises the count to 2 and keeps the same memory mutex.
    Core::Startup(inner);
    EXPECT_EQ(Core::GetMemoryMutex(), mutex);
    EXPECT_EQ(Core::GetStartupCount(), 2);
    Core::Shutdown(inner);
    EXPECT_EQ(Core::GetMemoryMutex(), mutex);

    Core::Shutdown(outer);
    EXPECT_EQ(Core::GetStartupCount(), 0);
    // The last Shutdown removes the clock function.
    EXPECT_EQ(Core::GetClockFunction(), nullptr);
    // The memory mutex lives on: allocations after the last shut-down still
    // hold it, and the next start-up keeps the same one.
    EXPECT_EQ(Core::GetMemoryMutex(), mutex);
    delete new int(5);
    Core::Startup(outer);
    EXPECT_EQ(Core::GetMemoryMutex(), mutex);
    Core::Shutdown(outer);
    // An unmatched shut-down changes nothing.
    Core::Shutdown(outer);
    EXPECT_EQ(Core::GetStartupCount(), 0);
}

TEST(CoreClock, RealClockIsMonotonicAcrossThreads) {
    Core::StartupRecord record;
    Core::Startup(record);
    std::atomic<bool> ok{true};
    std::vector<std::thread> threads;
    // Four threads each take 20000 readings and clear the shared atomic flag if any reading is
    // lower than the one before.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&ok] {
            double last = Core::GetTime();
            for (int i = 0; i < 20000; ++i) {
                const double now = Core::GetTime();
                if (now < last) ok = false;
                last = now;
            }
        });
    }
    const double before = Core::GetTime();
    for (auto& thread : threads) thread.join();
    EXPECT_TRUE(ok);
    EXPECT_GE(Core::GetTime(), before);
    Core::Shutdown(record);
}

TEST(CoreClock, MultimediaClockWrapsAt32Bits) {
    // The value must fit a 32-bit counter: at least zero and below 2^32.
    const double value = Core::GetTimeMultimedia();
    EXPECT_GE(value, 0.0);
    EXPECT_LT(value, 4294967296.0);
}

TEST(CoreClock, SleepWaitsAboutTheTimeAsked) {
    const double start = Core::GetTimeHighResolution();
    Core::SleepMilliseconds(20);
    const double elapsed = Core::GetTimeHighResolution() - start;
    // One millisecond of slack below the request; the upper bound only catches a sleep far longer
    // than asked.
    EXPECT_GE(elapsed, 19.0);
    EXPECT_LT(elapsed, 500.0);
    Core::SleepMilliseconds(0);  // a yield
}

}  // namespace
