#pragma once
// Small helpers shared by the platform-layer tests (temporary folders come
// from TestFiles.h).

#include "PAL_MessageBox.h"
#include "TestFiles.h"

#include <cstdlib>
#include <string>

struct SDL_Window;

namespace paltest {

// Sets or clears an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (had_) {
            setenv(name_.c_str(), old_.c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

// Installs a message-box handler for one scope.
class ScopedMessageBoxHandler {
public:
    explicit ScopedMessageBoxHandler(PAL::MessageBoxHandler handler) : previous_(PAL::SetMessageBoxHandler(handler)) {}
    ~ScopedMessageBoxHandler() { PAL::SetMessageBoxHandler(previous_); }

private:
    PAL::MessageBoxHandler previous_;
};

// Sends the close request a window manager sends when the user closes the
// window (X11 WM_DELETE_WINDOW), so that it comes back through SDL's own event
// handling. False when the window is not an X11 window.
bool SendWindowManagerClose(SDL_Window* window);

inline bool HasDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

}  // namespace paltest
