#pragma once
// The message pump that drives the main loop, and the quit message.
//
// Messages are SDL events. The queue starts on first use, so the pump and the
// quit message work before any window exists. Starting it also takes over
// SIGINT, SIGTERM and SIGHUP (unless they are ignored or someone else handles
// them): such a signal acts as the quit message, so Ctrl+C, a kill or a
// closed terminal ends the loop cleanly, and TakeQuitSignal tells which
// signal it was. A second signal has the default action again. Before a
// run's first frame the first one ends the process at once (PAL_StartUp.h).

#include <csignal>

namespace PAL {

// The signals that ask the program to quit.
inline constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Removes and dispatches queued events until the queue is empty and returns
// true; returns false as soon as it removes the quit message, leaving the
// events behind it queued, and once when a quit signal came (before any
// event). Window events go to their PAL::Window; keyboard and
// mouse events are dropped (input is polled) and no text input is generated.
bool PumpMessages();

// Posts the quit message (exit code 0). Safe from any thread.
void PostQuit();

// The signal (one of kQuitSignals) that asked to quit since the last call,
// or 0; clears it.
int TakeQuitSignal();

// "SIGINT", "SIGTERM" or "SIGHUP"; "a signal" for any other.
const char* QuitSignalName(int signal);

// Writing to a pipe whose reader has gone (a closed stderr) then fails with
// EPIPE instead of ending the process; a SIGPIPE handler someone installed,
// or a SIGPIPE the process was started ignoring, stays as it is.
void IgnoreBrokenPipes();

// Writing past the file-size limit (`ulimit -f`) then fails with EFBIG, which
// the writer reports, instead of ending the process mid-write; a SIGXFSZ
// handler someone installed, or a SIGXFSZ the process was started ignoring,
// stays as it is.
void IgnoreFileSizeLimitSignal();

// Starts SDL's event queue if it is not running yet. The queue then stays up
// for the rest of the process, whatever windows come and go.
void InitializeEvents();

// Takes over the quit signals as starting the queue does, without starting
// it (PAL_StartUp.h: the first one before the first frame ends the process).
void TakeOverQuitSignals();

}  // namespace PAL
