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
    PAL::ThreadManager* manager = PAL::GetCoreThreadManager();
    g_memoryMutex.store(manager ? manager->CreateMutex() : nullptr);

    // CLOCK_MONOTONIC is always there, so the high-resolution clock is chosen.
    record.highResolution = true;
    SetClockFunction(&GetTimeHighResolution);
}

void Shutdown(StartupRecord& record) {
    if (g_startupCount <= 0 || --g_startupCount != 0) return;

    void* mutex;
    {
        MemoryLock lock;
        mutex = g_memoryMutex.exchange(nullptr);
    }
    if (mutex) PAL::GetCoreThreadManager()->DestroyMutex(static_cast<PAL::Mutex*>(mutex));

    // The multimedia timer's raised period would be released here; the
    // monotonic clock has none.
    (void)record;
    SetClockFunction(nullptr);
}

int GetStartupCount() { return g_startupCount; }

void* GetMemoryMutex() { return g_memoryMutex.load(); }

}  // namespace Core
