#pragma once
// The start of a run: from the program's entry to its first frame. Nothing
// built then needs a shut-down, so the first quit signal (SIGINT, SIGTERM,
// SIGHUP; see PAL_MessagePump.h) ends the process at once, whatever call it
// is in (a display that does not answer, a file that blocks its reader), with
// 128 + the signal and one line on stderr:
//   "Ended by SIGTERM during the start: exit status 143."
// ("during the start" is replaced by what the start is doing, when it says;
// see SetStartUpActivity). Once the first frame has begun a quit signal is
// the quit message again.
//
// Files the run writes for its own use (a configuration handed to a library)
// are removed when the process ends that way, and when it ends abruptly for
// a display that cannot be used (EndAbruptly); an ordinary exit is left to
// their owner.

namespace PAL {

// The start begins: takes over the quit signals (as PAL::InitializeEvents
// does) and makes the first one end the process at once.
void BeginStartUp();
// The first frame begins: a quit signal asks the frame loop to quit again.
void EndStartUp();

// What the start is doing, for the line a quit signal ends it with: the text
// replaces "during the start" ("while waiting for ..."); null or empty for
// that default. Copied; a text too long for the line is cut.
void SetStartUpActivity(const char* text);

// Removes `path` when the process ends abruptly (a quit signal during the
// start, EndAbruptly). Copied. False, and nothing kept, when the path is too
// long or the few places for such files are taken.
bool RemoveOnAbruptEnd(const char* path);
// Removes the files given to RemoveOnAbruptEnd. Safe in a signal handler.
void RemoveFilesForAbruptEnd();

// Claims the process's end: returns to the first caller only; any later one
// waits for that one to end the process, and never returns.
void ClaimAbruptEnd();

// Ends the process from any thread, and from a signal handler: removes the
// files above, writes `line` (a whole line, newline included) to stderr and
// exits with `status`. When another thread is already ending the process,
// waits for it instead.
[[noreturn]] void EndAbruptly(int status, const char* line);

// For the quit signal handler: during the start, ends the process with
// 128 + `signal` and its line; otherwise returns at once. Safe in a signal
// handler.
void EndTheStartOnSignal(int signal);

}  // namespace PAL
