// The GUI demo on the real mouse and keyboard under Xvfb: a click made with
// XTest presses "Play", then Tab and Enter press "Quit", which ends the demo.
// It moves the display's one pointer, so it runs alone.

#ifdef ENGINE_GUIDEMO_PATH

#include <gtest/gtest.h>

// Xlib last: its macros (None, Bool, Status) clash with the test framework.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <thread>
#include "BuildPaths.h"

namespace {

constexpr const char* kTitle = "Cogsley GUI demo";

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The top-level window whose name is the title, searched depth first.
Window FindWindow(Display* display, Window window) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        const bool match = std::strcmp(name, kTitle) == 0;
        XFree(name);
        if (match) return window;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) found = FindWindow(display, children[i]);
    if (children) XFree(children);
    return found;
}

// Key down, held long enough for any frame to see it, then up.
void Tap(Display* display, KeySym key) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, 0);
    XFlush(display);
    Pause(150);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), False, 0);
    XFlush(display);
    Pause(150);
}

TEST(GuiDemoInput, RealClickAndKeysDriveTheDemo) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) GTEST_SKIP() << "no X display";
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        XCloseDisplay(display);
        GTEST_SKIP() << "no XTest";
    }
    // At most about 20 s of frames; Quit ends it sooner.
    const std::string command = std::string("'") + ENGINE_GUIDEMO_PATH + "' --frames 1200 2>&1";
    std::FILE* demo = popen(command.c_str(), "r");
    ASSERT_TRUE(demo);
    Window window = 0;
    for (int i = 0; i < 100 && !window; ++i) {
        Pause(100);
        window = FindWindow(display, DefaultRootWindow(display));
    }
    if (window) {
        Pause(500);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        // "Play" is at window pixel (400, 190) from the bottom of 480 rows.
        XTestFakeMotionEvent(display, -1, x + 400, y + 480 - 1 - 190, 0);
        XFlush(display);
        Pause(200);
        XTestFakeButtonEvent(display, 1, True, 0);
        XFlush(display);
        Pause(150);
        XTestFakeButtonEvent(display, 1, False, 0);
        XFlush(display);
        Pause(200);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XFlush(display);
        Pause(100);
        Tap(display, XK_Tab);
        Tap(display, XK_Return);
    }
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, demo)) output += buffer;
    const int status = pclose(demo);
    XCloseDisplay(display);
    ASSERT_TRUE(window) << "the demo's window never showed: " << output;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("Play pressed"), std::string::npos) << output;
    EXPECT_NE(output.find("Quit pressed"), std::string::npos) << output;
}

}  // namespace

#endif
