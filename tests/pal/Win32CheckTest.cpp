/*
 * Tests the checks around system and SDL calls. FormatWin32Error builds the message text, and
 * Win32ExitStatus turns an error code into a process status. BeginWin32Call records the call name,
 * enclosing function, line and file, and CheckWin32Call then reports and exits when told the call
 * failed. BeginWin32Call clears errno and SDL's error first, so only what the checked call leaves
 * behind is reported. The death tests install a handler that prints the box to stderr, where
 * EXPECT_EXIT matches it against a pattern.
 */
#include "PAL_Win32Check.h"
#include "PalTestSupport.h"

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

// The boxes of the death tests go to stderr, where EXPECT_EXIT reads them.
int StderrHandler(const char* caption, const char* text, int, int) {
    std::fprintf(stderr, "[%s] %s\n", caption, text);
    return PAL::MessageBoxOK;
}

TEST(Win32CheckTest, ComposesTheExactText) {
    EXPECT_EQ(PAL::FormatWin32Error("SDL_CreateWindow", 1, "No available video device", "PAL::Window::Window",
                                    "PAL_Window", 42),
              "The \"SDL_CreateWindow\" function failed with error 1: No available video device\n"
              "Enclosing Function: PAL::Window::Window\nFile: PAL_Window\nLine: 42");
    // Parts are arguments, never the format; long parts are kept whole.
    const std::string longText(3000, 'x');
    // Printf-style text in the parts comes out literally, and a null file name gives an empty File
    // field.
    const std::string text = PAL::FormatWin32Error("%s%n%d", 2, longText.c_str(), "%p", nullptr, 7);
    EXPECT_EQ(text, "The \"%s%n%d\" function failed with error 2: " + longText +
                        "\nEnclosing Function: %p\nFile: \nLine: 7");
}

TEST(Win32CheckTest, ExitStatusIsNeverZero) {
    const struct {
        int code, status;
    } cases[] = {{1, 1}, {2, 2}, {255, 255}, {256, 1}, {512, 1}, {258, 2}, {0, 1}, {-1, 255}};
    for (const auto& c : cases) EXPECT_EQ(PAL::Win32ExitStatus(c.code), c.status) << c.code;
}

TEST(Win32CheckTest, PassingCallsCarryOn) {
    PAL::BeginWin32Call("open", "Test", __LINE__, "Win32CheckTest");
    PAL::CheckWin32Call(false);
    // A failure's leftovers from before the call do not count either.
    errno = ENOENT;
    SDL_SetError("stale");
    PAL::BeginWin32Call("open", "Test", __LINE__, "Win32CheckTest");
    // BeginWin32Call has cleared both leftovers, so a later check cannot report them.
    EXPECT_EQ(errno, 0);
    EXPECT_STREQ(SDL_GetError(), "");
    PAL::CheckWin32Call(false);
}

class Win32CheckDeathTest : public ::testing::Test {
protected:
    // The threadsafe style re-runs the test binary up to the death statement in the child instead
    // of forking the running process.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The exit status is errno itself, and the reported line is 101 for the 100 given to
// BeginWin32Call.
TEST_F(Win32CheckDeathTest, SystemFailureExitsWithErrnoAndItsText) {
    EXPECT_EXIT(
        {
            PAL::SetMessageBoxHandler(&StderrHandler);
            PAL::BeginWin32Call("open", "Loader::Open", 100, "Loader");
            const int fd = ::open("/nonexistent/dir/file", O_RDONLY);
            PAL::CheckWin32Call(fd < 0);
        },
        ::testing::ExitedWithCode(ENOENT),
        "\\[Error\\] The \"open\" function failed with error 2: No such file or directory\n"
        "Enclosing Function: Loader::Open\nFile: Loader\nLine: 101");
}

// With errno left at 0 the error number is 1 and the text is SDL's error string.
TEST_F(Win32CheckDeathTest, SdlFailureWithoutErrnoIsStillFatal) {
    EXPECT_EXIT(
        {
            PAL::SetMessageBoxHandler(&StderrHandler);
            PAL::BeginWin32Call("SDL_GL_MakeCurrent", "PAL::Window::Destory", 9, "PAL_Window");
            SDL_SetError("context lost");
            PAL::CheckWin32Call(true);
        },
        ::testing::ExitedWithCode(1), "The \"SDL_GL_MakeCurrent\" function failed with error 1: context lost");
}

TEST_F(Win32CheckDeathTest, ErrorCodeMultipleOf256DoesNotExitZero) {
    EXPECT_EXIT(
        {
            PAL::SetMessageBoxHandler(&StderrHandler);
            PAL::BeginWin32Call("ioctl", "Test", 1, "Test");
            errno = 512;
            PAL::CheckWin32Call(true);
        },
        ::testing::ExitedWithCode(1), "failed with error 512");
}

// No handler is installed here, so the default box is used; the variable is set in the parent and
// inherited by the child, and it sends the box to stderr with an "Error: " prefix.
TEST_F(Win32CheckDeathTest, DefaultBoxWritesToStderr) {
    paltest::ScopedEnv env("ENGINE_MESSAGEBOX", "stderr");
    EXPECT_EXIT(
        {
            PAL::BeginWin32Call("mmap", "Pool::Grow", 5, "Pool");
            errno = ENOMEM;
            PAL::CheckWin32Call(true);
        },
        ::testing::ExitedWithCode(ENOMEM), "Error: The \"mmap\" function failed with error 12: Cannot allocate memory");
}

}  // namespace
