// The window's close button at any moment of play ends the run within a few
// frames, through the game's own teardown, with status 0 and nothing on
// stderr (the sanitizer build would print its leaks and errors there). Each
// row is a run of cogsley_close, which drives the real game to that moment
// and presses the close button; "title-quit" leaves through the title's exit.

#include "TestFiles.h"
#include "BuildPaths.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// stderr without the renderer's notice that the display offers no vertical
// sync (printed by every run under a virtual display).
std::string WithoutVSyncNotice(const std::string& text) {
    std::istringstream lines(text);
    std::string line, kept;
    while (std::getline(lines, line))
        if (line.rfind("Renderer: vertical sync is not available", 0) != 0) kept += line + "\n";
    return kept;
}

// Each row is a process of its own, so the rows run side by side.
class WindowClose : public ::testing::TestWithParam<const char*> {};

// A row's name as a test name: letters and digits only.
std::string RowName(const char* row) {
    std::string name;
    for (const char* c = row; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

TEST_P(WindowClose, EndsTheRunCleanlyAtEveryMoment) {
    const std::string row = GetParam();
    TestSupport::TempFolder folder("close_" + row);
    const std::filesystem::path err = folder.Root() / (row + ".err");
    // (The leak checker's count of the platform libraries' suppressed
    // leaks is not a finding: it is left out; a leak still prints.)
    const std::string command = "LSAN_OPTIONS=\"print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}\" "
                                "ENGINE_MESSAGEBOX=stderr LP_NUM_THREADS=1 '" + std::string(COGSLEY_CLOSE_PROGRAM) + "' " +
                                row + " >/dev/null 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 0) << ReadFile(err);
    EXPECT_EQ(WithoutVSyncNotice(ReadFile(err)), "");
}

// Each row builds levels; the sanitizer build runs a sample.
#ifdef WINDOW_CLOSE_SAMPLE_ONLY
INSTANTIATE_TEST_SUITE_P(Moments, WindowClose, ::testing::Values("title", "device", "restart", "level9"),
                         [](const auto& info) { return RowName(info.param); });
#else
INSTANTIATE_TEST_SUITE_P(Moments, WindowClose,
                         ::testing::Values("title", "mid-level", "menu", "device", "level-fade", "restart", "level9",
                                           "title-quit"),
                         [](const auto& info) { return RowName(info.param); });
#endif

}  // namespace
