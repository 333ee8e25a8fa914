/*
 * Times an interval on the engine clock: Start records the start time, GetElapsed measures from it
 * while running, and Reset zeroes every field so the elapsed time reads 0.
 */
#include "Core_Stopwatch.h"

#include "Core_Clock.h"

namespace Core {

void Stopwatch::Start() {
    if (running_) return;
    running_ = true;
    if (paused_)
        paused_ = false;  // the interval continues from its old start
    else
        startTime_ = GetTime();
}

void Stopwatch::Reset() {
    startTime_ = 0.0;
    stopTime_ = 0.0;
    running_ = false;
    paused_ = false;
}

double Stopwatch::GetElapsed() const { return running_ ? GetTime() - startTime_ : stopTime_ - startTime_; }

}  // namespace Core
