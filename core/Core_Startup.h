#pragma once
// Core start-up and shut-down: the Core memory mutex and the engine clock.

namespace Core {

// Kept by the engine main for the whole run.
struct StartupRecord {
    bool highResolution = false;
};

// Nested calls are counted; only the outermost pair acts. The first start-up
// creates the Core memory mutex (from then on every allocation holds it), then
// chooses the clock. The mutex is never destroyed: threads still running
// after shut-down keep allocating under it.
void Startup(StartupRecord& record);
void Shutdown(StartupRecord& record);

int GetStartupCount();

// The Core memory mutex (a PAL::Mutex), null before the first start-up and
// the same handle from then on.
void* GetMemoryMutex();

}  // namespace Core
