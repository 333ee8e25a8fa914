#pragma once
// The platform check: a failed system, SDL or GL call that the engine cannot
// do without ends the process with an error box.
//
//     PAL::BeginWin32Call("SDL_CreateWindow", "PAL::Window::Window", __LINE__, "PAL_Window");
//     window = SDL_CreateWindow(...);
//     PAL::CheckWin32Call(window == nullptr);
//
// BeginWin32Call records the context and clears errno and the SDL error.
// CheckWin32Call(true) always ends the process: SDL and GL failures leave errno
// at 0, so a zero error code cannot mean "nothing went wrong". The error code is
// errno, or 1 when errno is 0; the text names the call, the code, the system's
// or SDL's message, the enclosing function, the file and the line. The box has
// the caption "Error" and the error icon; then the process leaves with _exit
// (other threads may still run, so static destructors must not) and an exit
// status that is never 0.

#include <string>

namespace PAL {

// `line` is the caller's __LINE__; the recorded line is the one after it.
void BeginWin32Call(const char* callName, const char* enclosingFunction, int line, const char* sourceFile);
void CheckWin32Call(bool failed);
// The same, but the process leaves with `exitStatus` (not 0) rather than the
// error code's status: for a failure that has a status of its own.
void CheckWin32Call(bool failed, int exitStatus);

// The message CheckWin32Call shows, built from its parts (kept apart so the
// exact text can be checked without ending a process). The parts are only ever
// arguments, never the format.
std::string FormatWin32Error(const char* callName, int errorCode, const char* systemText,
                             const char* enclosingFunction, const char* sourceFile, int line);

// The process exit status for an error code: its low 8 bits, or 1 when those
// are 0 (a status of 0 would report success).
int Win32ExitStatus(int errorCode);

}  // namespace PAL
