#pragma once
// The message pump that drives the main loop, and the quit message.
//
// Messages are SDL events. The queue starts on first use, so the pump and the
// quit message work before any window exists. SDL's SIGINT and SIGTERM
// handlers post the quit message too, so Ctrl+C ends the loop cleanly.

namespace PAL {

// Removes and dispatches queued events until the queue is empty and returns
// true; returns false as soon as it removes the quit message, leaving the
// events behind it queued. Window events go to their PAL::Window; keyboard and
// mouse events are dropped (input is polled) and no text input is generated.
bool PumpMessages();

// Posts the quit message (exit code 0). Safe from any thread.
void PostQuit();

// Starts SDL's event queue if it is not running yet. The queue then stays up
// for the rest of the process, whatever windows come and go.
void InitializeEvents();

}  // namespace PAL
