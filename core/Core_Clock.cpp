/*
 * Reads CLOCK_MONOTONIC as milliseconds in two forms, routes GetTime through an atomically
 * swappable clock function, and sleeps or yields.
 */
#include "Core_Clock.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sched.h>

namespace Core {

namespace {
std::atomic<ClockFunction> g_clock{nullptr};
}

double GetTimeHighResolution() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds and nanoseconds both become milliseconds: tv_sec 2 and tv_nsec 500000 give 2000.5.
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

double GetTimeMultimedia() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                             static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    // The cast keeps only the low 32 bits of the count, so the value restarts at 0 after
    // 4294967296 ms.
    return static_cast<double>(static_cast<std::uint32_t>(ms));
}

double GetTime() {
    ClockFunction clock = g_clock.load(std::memory_order_acquire);
    return clock ? clock() : GetTimeHighResolution();
}

ClockFunction GetClockFunction() { return g_clock.load(std::memory_order_acquire); }

void SetClockFunction(ClockFunction clock) { g_clock.store(clock, std::memory_order_release); }

void SleepMilliseconds(unsigned milliseconds) {
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    // 1500 ms becomes 1 s and 500000000 ns; a sleep interrupted by a signal resumes with the time
    // that remained.
    timespec request{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    timespec remaining{};
    while (nanosleep(&request, &remaining) == -1 && errno == EINTR) request = remaining;
}

}  // namespace Core
