#pragma once

namespace Core {

// Measures an interval on the engine clock. The interval of a running
// stopwatch ends with Reset.
class Stopwatch {
public:
    void Start();
    void Reset();
    double GetElapsed() const;  // milliseconds

    bool IsRunning() const { return running_; }

private:
    double startTime_ = 0.0;
    double stopTime_ = 0.0;
    bool running_ = false;
    bool paused_ = false;
};

}  // namespace Core
