#pragma once
// Core start-up and shut-down: the Core memory mutex and the engine clock.

namespace Core {

// Kept by the engine main for the whole run.
struct StartupRecord {
    bool highResolution = false;
};

// Nested calls are counted; only the outermost pair acts. Start-up creates the
// Core memory mutex (from then on every allocation holds it), then chooses the
// clock. Shut-down takes the mutex out of the Core state under its own lock,
// then destroys it.
void Startup(StartupRecord& record);
void Shutdown(StartupRecord& record);

int GetStartupCount();

// The Core memory mutex (a PAL::Mutex), null outside start-up .. shut-down.
void* GetMemoryMutex();

}  // namespace Core
