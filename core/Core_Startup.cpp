#include "Core_Startup.h"

#include "Core_Clock.h"
#include "Core_MemoryPool.h"
#include "PAL_ThreadManager.h"

#include <atomic>

namespace Core {

namespace {
int g_startupCount = 0;
std::atomic<void*> g_memoryMutex{nullptr};
}  // namespace

void Startup(StartupRecord& record) {
    if (g_startupCount++ != 0) return;

    GetMemoryPool();
    // The memory mutex is made once and then lives for the whole process:
    // threads that outlive the run (the GL driver's, SDL's, a stubborn engine
    // thread) still allocate after shut-down, and one may be about to take
    // the mutex at the very moment shut-down runs.
    if (!g_memoryMutex.load()) {
        PAL::ThreadManager* manager = PAL::GetCoreThreadManager();
        g_memoryMutex.store(manager ? manager->CreateMutex() : nullptr);
    }

    // CLOCK_MONOTONIC is always there, so the high-resolution clock is chosen.
    record.highResolution = true;
    SetClockFunction(&GetTimeHighResolution);
}

void Shutdown(StartupRecord& record) {
    if (g_startupCount <= 0 || --g_startupCount != 0) return;

    // The memory mutex stays: allocations keep running under it.

    // The multimedia timer's raised period would be released here; the
    // monotonic clock has none.
    (void)record;
    SetClockFunction(nullptr);
}

int GetStartupCount() { return g_startupCount; }

void* GetMemoryMutex() { return g_memoryMutex.load(); }

}  // namespace Core
