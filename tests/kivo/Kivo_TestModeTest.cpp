// The deterministic test mode: its settings and input-script parsers, and
// the toy game run as separate processes under it.

#include "Kivo_TestMode.h"
#include "TestFiles.h"
#include "BuildPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

using Kivo::TestMode;

// Bad settings lines, each naming its line.
TEST(TestModeParse, SettingsRefuseUnknownKeysAndBadValues) {
    TestMode::Settings settings;
    std::string error;
    ASSERT_TRUE(TestMode::ParseSettings("# comment\nseed = 7\nstart_level = 1\ninput = in.txt\nmax_frames = 10\n"
                                        "exit_on_level=2\naudio = wave:/tmp/x.wav\nrender = off\nlog = a.log\n",
                                        settings, error))
        << error;
    EXPECT_EQ(settings.seed, 7u);
    EXPECT_EQ(settings.startLevel, 1u);
    EXPECT_EQ(settings.maxFrames, 10u);
    EXPECT_EQ(settings.exitOnLevel, 2u);
    EXPECT_EQ(settings.audio, "wave:/tmp/x.wav");
    EXPECT_FALSE(settings.render);
    EXPECT_EQ(settings.log, "a.log");
    EXPECT_EQ(settings.startLevelLine, 3u);
    ASSERT_TRUE(TestMode::ParseSettings("", settings, error));
    EXPECT_EQ(settings.seed, 1u);
    EXPECT_TRUE(settings.render);
    EXPECT_EQ(settings.audio, "null");

    for (const char* text : {"seed = 1\nspeed = 3\n", "seed = 1\nseed = -1\n", "seed = 1\nseed = 4294967296\n",
                             "\nrender = maybe\n", "\naudio = speakers\n", "\nmax_frames = 0\n", "\nno equals sign\n",
                             "\naudio = wave:\n", "\nstart_level = 1x\n", "seed = 1\nseed = 1\n",
                             "render = on\n render=on # again\n"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(TestMode::ParseSettings(text, settings, error));
        EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
    }
}

TEST(TestModeParse, InputScriptCommandsAndKeyNames) {
    TestMode::InputScript script;
    std::string error;
    ASSERT_TRUE(TestMode::ParseInputScript("# walk\n1-240 hold Right,Up\n120 press Space\n5 mouse 10 20\n"
                                           "6 click right\n7 press vk65\n8 press Enter\n",
                                           script, error))
        << error;
    ASSERT_EQ(script.size(), 6u);
    EXPECT_EQ(script[0].kind, TestMode::InputCommand::kHold);
    EXPECT_EQ(script[0].from, 1u);
    EXPECT_EQ(script[0].to, 240u);
    EXPECT_EQ(script[0].keys, (std::vector<std::uint8_t>{0x27, 0x26}));
    EXPECT_EQ(script[1].keys, std::vector<std::uint8_t>{0x20});
    EXPECT_EQ(script[2].x, 10);
    EXPECT_EQ(script[3].button, 2);
    EXPECT_EQ(script[4].keys, std::vector<std::uint8_t>{65});
    EXPECT_EQ(script[5].keys, std::vector<std::uint8_t>{0x0D});
    EXPECT_EQ(TestMode::KeyFromName("A"), 0x41);
    EXPECT_EQ(TestMode::KeyFromName("Z"), 0x5A);
    EXPECT_EQ(TestMode::KeyFromName("Escape"), 0x1B);

    for (const char* text : {"1-1 hold A\n\n3 jump A\n", "1-2 hold A\n\n3 press Shift\n", "1-2 hold A\n\n0 press A\n",
                             "\n\n5-3 hold A\n", "\n\n4 press A,B\n", "\n\n4 click thumb\n", "\n\n4 mouse 1\n",
                             "\n\nx press A\n", "\n\n4 press vk256\n", "\n\n4\n"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(TestMode::ParseInputScript(text, script, error));
        EXPECT_EQ(error.rfind("line 3:", 0), 0u) << error;
    }
}

// ---- the toy game as a process

struct ToyRun {
    int status = -1;
    std::string out, err, log;
};

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TestModeRun : public ::testing::Test {
protected:
    // Runs the toy with these settings (plus a log) and input script.
    ToyRun Start(const std::string& settings, const std::string& script, const std::string& name = "run",
                 const std::string& arguments = "") {
        const std::filesystem::path dir = folder.Root();
        const std::filesystem::path settingsPath = dir / (name + ".settings");
        const std::filesystem::path inputPath = dir / (name + ".input");
        const std::filesystem::path logPath = dir / (name + ".log");
        std::ofstream(inputPath) << script;
        std::ofstream(settingsPath) << settings << "\ninput = " << inputPath.string() << "\nlog = " << logPath.string()
                                    << "\n";
        ToyRun run = Run(settingsPath, name, arguments);
        run.log = ReadFile(logPath);
        return run;
    }
    // Runs the toy on the settings file at `settingsPath`; a run that blocks
    // is stopped after `timeoutSeconds` (status 124, or 137 when it did not
    // end on the SIGTERM). With `fileSizeLimit`,
    // no file of the toy grows past that many bytes (a write beyond fails as
    // on a full disk; the signal it would raise is ignored unless
    // `fileSizeSignalAtItsDefault`).
    ToyRun Run(const std::filesystem::path& settingsPath, const std::string& name, const std::string& arguments = "") {
        const std::filesystem::path dir = folder.Root();
        const std::string limit = fileSizeLimit ? "prlimit --fsize=" + std::to_string(fileSizeLimit) + " -- " : "";
        const std::string command = std::string(fileSizeSignalAtItsDefault ? "" : "trap '' XFSZ; ") + "env -u ALSOFT_CONF -u ALSOFT_DRIVERS ENGINE_TEST_MODE='" + settingsPath.string() +
                                    "' timeout -k 5 " + std::to_string(timeoutSeconds) + " " + limit + "'" + std::string(KIVO_TEST_MODE_TOY) + "' " + arguments + " >'" +
                                    (dir / (name + ".out")).string() +
                                    "' 2>'" + (dir / (name + ".err")).string() + "'";
        const int raw = std::system(command.c_str());
        ToyRun run;
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = ReadFile(dir / (name + ".out"));
        run.err = ReadFile(dir / (name + ".err"));
        return run;
    }
    TestSupport::TempFolder folder{"testmode"};
    int timeoutSeconds = 60;
    std::uint64_t fileSizeLimit = 0;
    bool fileSizeSignalAtItsDefault = false;
};

const char* const kWalk = "# walk right, jump at 120\n1-240 hold Right\n120 press Space\n";

// Two runs of the same settings and script log the same frames; the walk
// reaches the exit, and the run ends 0 when level 1 arrives, 3 on a budget
// too small for it, 4 on the default budget when none is set.
TEST_F(TestModeRun, RunsRepeatAndEndWithTheirStatus) {
    const std::string settings = "seed = 42\nrender = off\nexit_on_level = 1\nmax_frames = 400\n";
    const ToyRun first = Start(settings, kWalk, "first");
    const ToyRun second = Start(settings, kWalk, "second");
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_FALSE(first.log.empty());
    EXPECT_EQ(first.log, second.log);
    // The switch to level 1 is the last frame logged, about 200 frames in.
    std::istringstream lines(first.log);
    std::string line, last;
    int count = 0;
    while (std::getline(lines, line)) {
        last = line;
        ++count;
    }
    EXPECT_GT(count, 190);
    EXPECT_LT(count, 240);
    EXPECT_EQ(last.substr(last.find(' ') + 1, 2), "1 ") << last;
    EXPECT_NE(first.out.find("sound device: No Output"), std::string::npos) << first.out;

    const ToyRun budget = Start("seed = 42\nrender = off\nexit_on_level = 1\nmax_frames = 50\n", kWalk, "budget");
    EXPECT_EQ(budget.status, 3) << budget.err;
    EXPECT_EQ(std::count(budget.log.begin(), budget.log.end(), '\n'), 50);

    // Without max_frames a run that never reaches its level still ends, at
    // the default budget, with a status of its own. (100,000 frames take the
    // toy seconds, the sanitizer build's toy longer.)
    timeoutSeconds = 600;
    const ToyRun endless = Start("seed = 42\nrender = off\nexit_on_level = 1\n", "", "endless");
    EXPECT_EQ(endless.status, 4) << endless.err;
    EXPECT_EQ(std::count(endless.log.begin(), endless.log.end(), '\n'), 100000);
    EXPECT_NE(endless.err.find("100000 frames ran (the default max_frames)"), std::string::npos) << endless.err;
}

// A key held from the first frame moves the player in that frame.
TEST_F(TestModeRun, KeyHeldFromFrameOneIsReadInFrameOne) {
    const std::string settings = "render = off\nmax_frames = 2\n";
    const ToyRun held = Start(settings, "1-2 hold Right\n", "held");
    const ToyRun idle = Start(settings, "", "idle");
    EXPECT_EQ(held.status, 3) << held.err;
    EXPECT_EQ(idle.status, 3) << idle.err;
    const auto firstLine = [](const std::string& log) { return log.substr(0, log.find('\n')); };
    ASSERT_FALSE(held.log.empty());
    EXPECT_NE(firstLine(held.log), firstLine(idle.log));
}

// Bad settings and scripts stop start-up with a non-zero status and the line
// named on stderr.
TEST_F(TestModeRun, BadSettingsOrScriptStopStartUp) {
    const ToyRun key = Start("render = off\ncolour = blue\n", "", "key");
    EXPECT_NE(key.status, 0);
    EXPECT_NE(key.err.find("line 2: unknown key \"colour\""), std::string::npos) << key.err;
    EXPECT_TRUE(key.log.empty());
    const ToyRun script = Start("render = off\nmax_frames = 5\n", "1-5 hold Right\n2 press Nothing\n", "script");
    EXPECT_NE(script.status, 0);
    EXPECT_NE(script.err.find("line 2: unknown key \"Nothing\""), std::string::npos) << script.err;

    // A level the toy (two levels) does not have: no frame runs.
    const ToyRun level = Start("render = off\nstart_level = 99\nmax_frames = 5\n", "", "level");
    EXPECT_EQ(level.status, 2);
    EXPECT_NE(level.err.find("line 2: bad value for start_level: \"99\""), std::string::npos) << level.err;
    EXPECT_TRUE(level.log.empty()) << level.log;
    // Nor is a level to end on that the run can never reach.
    const ToyRun exitLevel = Start("render = off\nexit_on_level = 2\nmax_frames = 5\n", "", "exitLevel");
    EXPECT_EQ(exitLevel.status, 2);
    EXPECT_NE(exitLevel.err.find("line 2: bad value for exit_on_level: \"2\" (the game has 2 levels)"),
              std::string::npos)
        << exitLevel.err;
    EXPECT_TRUE(exitLevel.log.empty()) << exitLevel.log;
    const ToyRun twice = Start("render = off\nmax_frames = 5\nmax_frames = 6\n", "", "twice");
    EXPECT_NE(twice.status, 0);
    EXPECT_NE(twice.err.find("line 3: \"max_frames\" is given twice"), std::string::npos) << twice.err;

    // A FIFO as the settings file or the input script is refused at once
    // rather than waited on.
    const std::filesystem::path fifo = folder.Root() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const ToyRun fromFifo = Run(fifo, "fromFifo");
    EXPECT_NE(fromFifo.status, 0);
    EXPECT_NE(fromFifo.status, 124) << "start-up waited on the FIFO";
    EXPECT_NE(fromFifo.err.find("cannot read the settings file"), std::string::npos) << fromFifo.err;
    const std::filesystem::path settings = folder.Root() / "fifo-input.settings";
    std::ofstream(settings) << "render = off\nmax_frames = 5\ninput = " << fifo.string() << "\n";
    const ToyRun inputFifo = Run(settings, "inputFifo");
    EXPECT_NE(inputFifo.status, 0);
    EXPECT_NE(inputFifo.status, 124) << "start-up waited on the FIFO";
    EXPECT_NE(inputFifo.err.find("cannot read the input script"), std::string::npos) << inputFifo.err;
}

// An output that cannot be written (a file size limit stands in for a full
// disk) ends the run with status 5 and one line on stderr naming it, where
// the budget would have given 3: a line of the log (the run stops there), the
// wave file whose writer stopped its device, a wave file that could not be
// created or opened. A device named as the wave file is no failure. A log
// cut short ends on its last whole line. The file-size limit's own signal,
// SIGXFSZ, left at its default by the caller, changes none of this: it would
// otherwise kill the run mid-write (153), the log cut mid-line, the wave file
// unfinished and the audio configuration left behind.
TEST_F(TestModeRun, OutputsThatCannotBeWrittenEndWithStatus5) {
    const std::string dir = folder.Root().string();
    const struct {
        const char* name;
        std::string settings;
        std::uint64_t fileSizeLimit;
        int status;
        std::string line;  // the one line of the test mode on stderr, if any
        bool signalAtItsDefault = false;
    } rows[] = {
        {"log", "render = off\nmax_frames = 3000\nlog = " + dir + "/full.log\n", 4096, 5,
         "test mode: cannot write the log " + dir + "/full.log: File too large; exit status 5\n"},
        // The device writes in steps of 4 KB as the real time goes by; the
        // run lasts some tenths of a second.
        {"wave", "render = off\nmax_frames = 1000\naudio = wave:" + dir + "/full.wav\n", 4096, 5,
         "test mode: the wave file " + dir + "/full.wav could not be written: its sound device failed; exit status 5\n"},
        {"wave in a missing folder", "render = off\nmax_frames = 30\naudio = wave:" + dir + "/none/out.wav\n", 0, 5,
         "test mode: the wave file " + dir + "/none/out.wav could not be created; exit status 5\n"},
        {"wave to a device", "render = off\nmax_frames = 30\naudio = wave:/dev/null\n", 0, 3, ""},
        {"log, SIGXFSZ at its default", "render = off\nmax_frames = 3000\nlog = " + dir + "/limited.log\n", 4096, 5,
         "test mode: cannot write the log " + dir + "/limited.log: File too large; exit status 5\n", true},
        {"wave, SIGXFSZ at its default", "render = off\nmax_frames = 1000\naudio = wave:" + dir + "/limited.wav\n", 4096,
         5, "test mode: the wave file " + dir + "/limited.wav could not be written: its sound device failed; exit status 5\n",
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::filesystem::path settings = folder.Root() / (std::string(row.name) + ".settings");
        std::ofstream(settings) << row.settings;
        fileSizeLimit = row.fileSizeLimit;
        fileSizeSignalAtItsDefault = row.signalAtItsDefault;
        const ToyRun run = Run(settings, row.name);
        EXPECT_EQ(run.status, row.status) << run.err;
        // The line, once (the sanitizer build may report on its own after it).
        const std::size_t at = run.err.find("test mode:");
        EXPECT_EQ(at == std::string::npos ? "" : run.err.substr(at, row.line.size()), row.line) << run.err;
        EXPECT_EQ(run.err.find("test mode:", at == std::string::npos ? at : at + 1), std::string::npos) << run.err;
        // A log holds whole lines, "<frame> <level> <hash>", frame after frame.
        if (const std::size_t named = row.settings.find("log = "); named != std::string::npos) {
            const std::string path = row.settings.substr(named + 6, row.settings.find('\n', named) - named - 6);
            const std::string log = ReadFile(path);
            EXPECT_FALSE(log.empty());
            EXPECT_EQ(log.back(), '\n') << "the log ends mid-line";
            std::istringstream lines(log);
            std::string line;
            std::uint64_t frames = 0;
            while (std::getline(lines, line)) {
                std::istringstream words(line);
                std::uint64_t frame = 0, level = 0;
                std::string hash, more;
                words >> frame >> level >> hash;
                EXPECT_TRUE(frame == ++frames && hash.size() == 16 && !(words >> more)) << line;
            }
        }
        // The audio configuration written for a wave file is gone.
        if (const std::size_t named = run.out.find("audio configuration: "); named != std::string::npos) {
            const std::string conf = run.out.substr(named + 21, run.out.find('\n', named) - named - 21);
            EXPECT_FALSE(std::filesystem::exists(conf)) << conf;
        }
    }
}

// A wave file that is there and is not a regular file is refused at start,
// with status 1 and its line: a FIFO nobody reads (which would block the
// sound device's open, with the run's SIGTERM already caught), a link to
// one, a FIFO someone reads, a folder.
TEST_F(TestModeRun, AWaveFileThatIsNotAFileIsRefusedAtStart) {
    const std::filesystem::path dir = folder.Root();
    ASSERT_EQ(mkfifo((dir / "fifo.wav").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir / "read.wav").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir / "fifo.wav", dir / "link.wav");
    std::filesystem::create_directory(dir / "folder.wav");
    // Reads the FIFO until its first writer goes, or for 30 s.
    const std::string reader = "timeout 30 cat '" + (dir / "read.wav").string() + "' >/dev/null 2>&1 &";
    ASSERT_EQ(std::system(reader.c_str()), 0);
    timeoutSeconds = 20;
    for (const char* name : {"fifo.wav", "link.wav", "read.wav", "folder.wav"}) {
        SCOPED_TRACE(name);
        const std::string wave = (dir / name).string();
        const std::filesystem::path settings = dir / (std::string(name) + ".settings");
        std::ofstream(settings) << "render = off\nmax_frames = 30\naudio = wave:" << wave << "\n";
        const ToyRun run = Run(settings, name);
        EXPECT_EQ(run.status, 1) << "124 or 137: start-up waited on it\n" << run.err;
        EXPECT_NE(run.err.find("test mode: " + settings.string() + ": the wave file " + wave + " is not a regular file\n"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.out.find("sound device:"), std::string::npos) << run.out;
    }
}

// An output that failed and then a quit signal: the run ends with 128 + the
// signal, and one line says both, naming that status (not a line with 5 and
// then another with 143). The wave writer stops its device at a file size
// limit; the signal comes once it has.
TEST_F(TestModeRun, AnOutputFailureEndedByASignalSaysItsStatusInOneLine) {
    const std::filesystem::path dir = folder.Root();
    for (const int signal : {SIGTERM, SIGHUP}) {
        const std::string name = "signal" + std::to_string(signal);
        SCOPED_TRACE(name);
        const std::string wave = (dir / (name + ".wav")).string();
        const std::filesystem::path settings = dir / (name + ".settings");
        // Frames drawn: the run lasts minutes, where the device stops in
        // tenths of a second. The signal comes once the frames run (during
        // the start it would end the run at once, with a line of its own).
        std::ofstream(settings) << "max_frames = 100000\naudio = wave:" << wave << "\n";
        const std::string marker = (dir / (name + ".started")).string();
        const std::string command =
            "trap '' XFSZ; env -u ALSOFT_CONF -u ALSOFT_DRIVERS ENGINE_TEST_MODE='" + settings.string() +
            "' KIVO_TOY_FIRST_FRAME='" + marker + "' timeout -k 5 120 prlimit --fsize=4096 -- '" +
            std::string(KIVO_TEST_MODE_TOY) + "' >/dev/null 2>'" + (dir / (name + ".err")).string() +
            "' & run=$!; n=0; while { [ ! -e '" + marker + "' ] || [ \"$(stat -c %s '" + wave +
            "' 2>/dev/null || echo 0)\" -lt 4096 ]; } && [ $n -lt 600 ]; do sleep 0.05; n=$((n + 1)); done; sleep 0.5; "
            // To the toy itself: timeout passes a signal on to its child and
            // then to its whole group, which would make it a second one.
            "kill -" + std::to_string(signal) + " $(pgrep -P $run); wait $run";
        const int raw = std::system(command.c_str());
        const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        const std::string err = ReadFile(dir / (name + ".err"));
        EXPECT_EQ(status, 128 + signal) << err;
        const std::string line = "test mode: the wave file " + wave + " could not be written: its sound device failed; "
                                 "ended by " + (signal == SIGTERM ? "SIGTERM" : "SIGHUP") +
                                 ": shut down, exit status " + std::to_string(128 + signal) + "\n";
        // The line, alone (the sanitizer build may report on its own after it).
        const std::size_t at = err.find("test mode:");
        EXPECT_EQ(at == std::string::npos ? "" : err.substr(at, line.size()), line) << err;
        EXPECT_EQ(err.find("exit status", err.find("exit status") + 1), std::string::npos) << err;
        EXPECT_EQ(err.find("Ended by"), std::string::npos) << err;
    }
}

// The toy's driver lines ("frame <n> x <x> drawn <d> loads <l> pixel <r> <g> <b>").
struct DriverFrame {
    std::uint64_t frame = 0;
    float x = 0.0f;
    int drawn = 0;
    std::uint64_t loads = 0;
    int pixel[3] = {};
    float step = 0.0f;
};

std::vector<DriverFrame> DriverFrames(const std::string& out) {
    std::vector<DriverFrame> frames;
    std::istringstream lines(out);
    std::string line, word;
    while (std::getline(lines, line)) {
        if (line.rfind("frame ", 0) != 0) continue;
        std::istringstream in(line);
        DriverFrame f;
        in >> word >> f.frame >> word >> f.x >> word >> f.drawn >> word >> f.loads >> word >> f.pixel[0] >> f.pixel[1] >>
            f.pixel[2] >> word >> f.step;
        frames.push_back(f);
    }
    return frames;
}

// A driver's keys are read in the frame after it sets them, together with
// the script's; render_every draws exactly every Nth frame plus the frame
// the driver asked for (alone under render = off), and the drawn frame's
// back buffer holds that frame; the texture cache counts loads, not lookups;
// every frame steps the game by 1 / frame_rate s (1/60 s without it).
TEST_F(TestModeRun, DriverKeysDrawnFramesAndTheLoadCount) {
    struct Case {
        const char* settings;
        std::vector<std::uint64_t> drawn;
        float step = 1.0f / 60.0f;
    };
    const Case cases[] = {
        {"render_every = 5\n", {5, 8, 10, 15, 20}},
        {"render = off\nrender_every = 5\nframe_rate = 20\n", {8}, 1.0f / 20.0f},
        {"frame_rate = 240\n", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 1.0f / 240.0f},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        const std::string name = "driver" + std::to_string(index++);
        const ToyRun run = Start(std::string(c.settings) + "max_frames = 20\n", "1-3 hold Right\n", name, "driver");
        EXPECT_EQ(run.status, 3) << run.err;
        const std::vector<DriverFrame> frames = DriverFrames(run.out);
        ASSERT_EQ(frames.size(), 20u) << run.out;
        std::vector<std::uint64_t> drawn;
        for (const DriverFrame& f : frames) {
            SCOPED_TRACE(f.frame);
            // The script's Right in frames 1-3, the driver's (set after
            // frame 10) in frame 11 alone.
            const float x = f.frame <= 3 ? static_cast<float>(f.frame) : f.frame <= 10 ? 3.0f : 4.0f;
            EXPECT_EQ(f.x, x);
            EXPECT_FLOAT_EQ(f.step, c.step);
            const std::uint64_t loads = f.frame < 4 ? 0 : f.frame < 6 ? 1 : f.frame < 8 ? 2 : 3;
            EXPECT_EQ(f.loads - frames.front().loads, loads);
            if (!f.drawn) continue;
            drawn.push_back(f.frame);
            // Frame 1 is cleared to the level's own colour.
            if (f.frame == 1) continue;
            EXPECT_EQ(f.pixel[0], static_cast<int>(f.frame % 16 * 16));
            EXPECT_EQ(f.pixel[1], static_cast<int>(f.frame / 16 % 16 * 16));
        }
        EXPECT_EQ(drawn, c.drawn);
    }
    std::string error;
    TestMode::Settings settings;
    EXPECT_FALSE(TestMode::ParseSettings("\nrender_every = 0\n", settings, error));
    EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
    ASSERT_TRUE(TestMode::ParseSettings("render_every = 30\n", settings, error)) << error;
    EXPECT_EQ(settings.renderEvery, 30u);
    EXPECT_EQ(settings.frameRate, 60u);
    for (const char* text : {"\nframe_rate = 9\n", "\nframe_rate = 241\n", "\nframe_rate = 0\n", "\nframe_rate = 30.5\n",
                             "\nframe_rate = -60\n"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(TestMode::ParseSettings(text, settings, error));
        EXPECT_EQ(error.rfind("line 2: bad value for frame_rate", 0), 0u) << error;
    }
    for (const std::uint32_t rate : {10u, 240u}) {
        ASSERT_TRUE(TestMode::ParseSettings("frame_rate = " + std::to_string(rate) + "\n", settings, error)) << error;
        EXPECT_EQ(settings.frameRate, rate);
    }
    // A program that configures the mode itself is held to the same range.
    TestMode::Settings still;
    still.frameRate = 0;
    EXPECT_FALSE(TestMode::Configure(still, error));
    EXPECT_EQ(error, "frame_rate 0 is outside 10 to 240");
    EXPECT_FALSE(TestMode::IsActive());
}

// Audio to a wave file: the file is written.
TEST_F(TestModeRun, WaveAudioWritesItsFile) {
    const std::filesystem::path wave = folder.Root() / "out.wav";
    const ToyRun run = Start("render = off\nmax_frames = 30\naudio = wave:" + wave.string() + "\n", "", "wave");
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.out.find("sound device: Wave File Writer"), std::string::npos) << run.out;
    ASSERT_TRUE(std::filesystem::exists(wave));
    EXPECT_GT(std::filesystem::file_size(wave), 44u);
    // 16-bit samples (not the backend's default floats), which the
    // engine's own wave reader takes.
    const std::string header = ReadFile(wave).substr(0, 36);
    ASSERT_EQ(header.size(), 36u);
    EXPECT_EQ(header[34], 16) << "bits per sample";
    // The OpenAL configuration the mode wrote for it is gone with the run.
    const std::size_t at = run.out.find("audio configuration: ");
    ASSERT_NE(at, std::string::npos) << run.out;
    const std::string conf = run.out.substr(at + 21, run.out.find('\n', at) - at - 21);
    ASSERT_EQ(conf.rfind("/tmp/kivo_test_mode_", 0), 0u) << conf;
    EXPECT_FALSE(std::filesystem::exists(conf)) << conf;
}

}  // namespace
