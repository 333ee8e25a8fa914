// The program `cogsley` as a process under the test mode: it starts, runs its
// frames and ends with the test mode's status; bad settings stop it before a
// window opens.

#include "TestFiles.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

struct ProcessRun {
    int status = -1;
    std::string err;
    std::string log;
};

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `environment`: more NAME=value words for env (after the audio settings
// are taken away).
ProcessRun RunCogsley(const TestSupport::TempFolder& folder, const std::string& name, const std::string& settings,
                      const std::string& environment = "") {
    const std::filesystem::path dir = folder.Root();
    const std::filesystem::path settingsPath = dir / (name + ".settings");
    const std::filesystem::path logPath = dir / (name + ".log");
    std::ofstream(settingsPath) << settings << "\nlog = " << logPath.string() << "\n";
    const std::string command = "env -u ALSOFT_CONF -u ALSOFT_DRIVERS -u ALSOFT_LOGLEVEL " + environment +
                                " ENGINE_TEST_MODE='" + settingsPath.string() +
                                "' '" COGSLEY_PROGRAM "' >/dev/null 2>'" + (dir / (name + ".err")).string() + "'";
    const int raw = std::system(command.c_str());
    ProcessRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.err = ReadFile(dir / (name + ".err"));
    run.log = ReadFile(logPath);
    return run;
}

TEST(CogsleyProcess, RunsUnderTheTestModeAndEndsWithItsStatus) {
    TestSupport::TempFolder folder("cogsley");
    const struct {
        const char* name;
        const char* settings;
        int status;
        long frames;  // lines of the frame log; -1: not checked
    } rows[] = {
        {"budget", "max_frames = 30", 3, 30},
        {"story room", "start_level = 10\nmax_frames = 5\nrender = off", 3, 5},
        {"intro reached", "exit_on_level = 0\nmax_frames = 30", 0, -1},
        {"bad settings", "max_frames = thirty", 1, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ProcessRun run = RunCogsley(folder, row.name, row.settings);
        EXPECT_EQ(run.status, row.status) << run.err;
        if (row.frames >= 0) EXPECT_EQ(std::count(run.log.begin(), run.log.end(), '\n'), row.frames);
        EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
        if (row.status == 1) EXPECT_NE(run.err.find("max_frames"), std::string::npos) << run.err;
    }
}

// Started where the sound device cannot be opened (the ALSA backend on a
// machine without a sound card), the game says in one line that it plays
// silently and runs on; the audio libraries print nothing of their own.
TEST(CogsleyProcess, WithoutASoundDeviceOneLineSaysItPlaysSilently) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", error))
        if (entry.path().filename().string().rfind("pcm", 0) == 0) GTEST_SKIP() << "this machine has a sound card";
    TestSupport::TempFolder folder("cogsley");
    const ProcessRun run = RunCogsley(folder, "silent", "start_level = 10\nmax_frames = 3\nrender = off",
                                      "ALSOFT_DRIVERS=alsa");
    EXPECT_EQ(run.status, 3) << run.err;
    const std::string line = "No sound device could be opened: the game plays silently.\n";
    const std::size_t at = run.err.find(line);
    EXPECT_NE(at, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(line, at + 1), std::string::npos) << run.err;
    for (const char* library : {"ALSA lib", "AL lib", "(EE)"})
        EXPECT_EQ(run.err.find(library), std::string::npos) << run.err;
}

}  // namespace

// The intro hands over to level 1 by itself: the logos, the black fade, then
// the level flow's switch, well within 1200 frames, drawing off.
TEST(IntroProcess, HandsOverToLevel1ByItself) {
    TestSupport::TempFolder folder("cogsley");
    const ProcessRun run =
        RunCogsley(folder, "intro", "start_level = 0\nexit_on_level = 1\nrender = off\nmax_frames = 1200");
    EXPECT_EQ(run.status, 0) << run.err;
    const long frames = std::count(run.log.begin(), run.log.end(), '\n');
    EXPECT_GT(frames, 800) << "the intro plays about 13.7 s";
    EXPECT_LT(frames, 1200);
    EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
}
