#include "PAL_Win32Check.h"

#include "PAL_MessageBox.h"

#include <SDL.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace PAL {

namespace {

// The context of the call being checked, copied (the caller's texts may not
// outlive the call). Each thread checks its own calls; the strings keep their
// capacity, so a check in a frame loop does not allocate.
thread_local std::string t_callName;
thread_local std::string t_enclosingFunction;
thread_local std::string t_sourceFile;
thread_local int t_line = 0;

const char* OrEmpty(const char* text) { return text ? text : ""; }

}  // namespace

void BeginWin32Call(const char* callName, const char* enclosingFunction, int line, const char* sourceFile) {
    t_callName = OrEmpty(callName);
    t_enclosingFunction = OrEmpty(enclosingFunction);
    t_line = line + 1;
    t_sourceFile = OrEmpty(sourceFile);
    errno = 0;
    SDL_ClearError();
}

std::string FormatWin32Error(const char* callName, int errorCode, const char* systemText,
                             const char* enclosingFunction, const char* sourceFile, int line) {
    static const char format[] = "The \"%s\" function failed with error %d: %s\nEnclosing Function: %s\nFile: %s\nLine: %d";
    const int length = std::snprintf(nullptr, 0, format, OrEmpty(callName), errorCode, OrEmpty(systemText),
                                      OrEmpty(enclosingFunction), OrEmpty(sourceFile), line);
    if (length <= 0) return std::string();
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, OrEmpty(callName), errorCode, OrEmpty(systemText),
                  OrEmpty(enclosingFunction), OrEmpty(sourceFile), line);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

int Win32ExitStatus(int errorCode) {
    const int low = errorCode & 0xFF;
    return low != 0 ? low : 1;
}

namespace {

[[noreturn]] void EndWithCheckMessage(int exitStatus) {
    const int savedErrno = errno;
    const int code = savedErrno != 0 ? savedErrno : 1;
    // SDL's own message is the most specific when the failing call set one;
    // errno may also have been touched on the way by something unrelated.
    const char* sdlText = SDL_GetError();
    const char* systemText = sdlText && *sdlText ? sdlText
                             : savedErrno != 0   ? std::strerror(savedErrno)
                                                 : "Unknown error";
    const std::string text = FormatWin32Error(t_callName.c_str(), code, systemText, t_enclosingFunction.c_str(),
                                              t_sourceFile.c_str(), t_line);
    ShowMessageBox("Error", text.c_str(), MessageBoxIconError, MessageBoxOK);
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(exitStatus != 0 ? exitStatus : Win32ExitStatus(code));
}

}  // namespace

void CheckWin32Call(bool failed) {
    if (failed) EndWithCheckMessage(0);
}

void CheckWin32Call(bool failed, int exitStatus) {
    if (failed) EndWithCheckMessage(exitStatus);
}

}  // namespace PAL
