#pragma once
// The engine clock: milliseconds as a double.

namespace Core {

using ClockFunction = double (*)();

// The engine clock through the function chosen at Core start-up. Read before
// start-up it falls back to the high-resolution clock.
double GetTime();

// CLOCK_MONOTONIC in milliseconds; never wraps.
double GetTimeHighResolution();
// A millisecond count taken as an unsigned 32-bit number, so it wraps after
// 2^32 ms like the multimedia timer it stands for.
double GetTimeMultimedia();

// The clock function in use (null before start-up). Tests install a fake clock
// with SetClockFunction and restore the previous one afterwards.
ClockFunction GetClockFunction();
void SetClockFunction(ClockFunction clock);

// Sleeps for the given milliseconds; 0 yields the processor. Frame limiters
// sleep 1 ms at a time while more than 2 ms remain instead of spinning.
void SleepMilliseconds(unsigned milliseconds);

}  // namespace Core
