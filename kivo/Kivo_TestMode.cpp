#include "Kivo_TestMode.h"

#include "Engine_Application.h"
#include "Input_Keys.h"
#include "Kivo_Game.h"
#include "Kivo_GameObject.h"
#include "Kivo_Layer.h"
#include "Math_Random.h"
#include "PAL_InputBackend.h"
#include "PAL_MessagePump.h"
#include "PAL_StartUp.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace Kivo {

namespace {

// The frames stepped a second (frame_rate): 60 unless the settings play the
// game as a slower or faster machine would.
constexpr std::uint32_t kLowestFrameRate = 10;
constexpr std::uint32_t kHighestFrameRate = 240;
constexpr int kExitOnLevelStatus = 0;
constexpr int kFrameBudgetStatus = 3;
constexpr int kStartUpRefusedStatus = 2;
constexpr int kDefaultFrameBudgetStatus = 4;
constexpr int kOutputFailedStatus = 5;
// Larger settings files and scripts are not what this mode reads.
constexpr std::int64_t kLargestFile = 16 * 1024 * 1024;
// The frame log's lines are written in blocks of about this many bytes.
constexpr std::size_t kLogBlock = 4096;

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

std::string_view StripComment(std::string_view line) {
    const std::size_t hash = line.find('#');
    return Trim(hash == std::string_view::npos ? line : line.substr(0, hash));
}

template <typename T>
bool ParseNumber(std::string_view text, T& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// Calls `line` with each line's number (from 1) and its text, comment and
// surrounding blanks removed; stops at the first false.
template <typename Function>
bool ForEachLine(std::string_view text, Function&& line) {
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line(++number, StripComment(raw))) return false;
    }
    return true;
}

std::string LineError(std::size_t line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

// A regular file only: a FIFO or a device named there would block start-up
// or never end (opened without waiting, and checked once open).
bool ReadTextFile(const std::string& path, std::string& text) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kLargestFile;
    std::string read;
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        read.append(buffer, static_cast<std::size_t>(n));
        if (read.size() > static_cast<std::size_t>(kLargestFile)) ok = false;
    }
    close(fd);
    if (ok) text = std::move(read);
    return ok;
}

// The OpenAL configurations written for wave audio, removed at exit.
std::vector<std::string>& AudioConfigurations() {
    static std::vector<std::string> paths;
    return paths;
}

void RemoveAudioConfigurations() {
    for (const std::string& path : AudioConfigurations()) unlink(path.c_str());
    AudioConfigurations().clear();
}

// Keyboard and mouse from the input script; the real devices are never
// read. Window geometry still comes from the system.
class ScriptedInput : public PAL::InputBackend {
public:
    void ReadKeyState(std::uint8_t held[256]) override {
        std::memset(held, 0, 256);
        for (const TestMode::InputCommand& c : script) {
            if (c.kind == TestMode::InputCommand::kHold && frame >= c.from && frame <= c.to)
                for (std::uint8_t key : c.keys) held[key] = 1;
            if (c.kind == TestMode::InputCommand::kPress && frame == c.from)
                for (std::uint8_t key : c.keys) held[key] = 1;
        }
        for (int key = 0; key < 256; ++key)
            if (driverKeys[key]) held[key] = 1;
        static constexpr std::uint8_t kButtonKeys[3] = {1, 4, 2};  // left, middle, right
        for (int button = 0; button < 3; ++button)
            if (IsButtonHeld(button)) held[kButtonKeys[button]] = 1;
    }
    bool IsToggled(int) override { return false; }
    // The latest of the script's cursor and a move the program made.
    void GetCursorScreen(int& x, int& y) override {
        const TestMode::InputCommand* last = nullptr;
        for (const TestMode::InputCommand& c : script)
            if (c.kind == TestMode::InputCommand::kMouse && c.from <= frame && (!last || c.from >= last->from)) last = &c;
        if (warped && (!last || warpFrame >= last->from)) {
            x = warpX;
            y = warpY;
            return;
        }
        x = rect.x + (last ? last->x : rect.width / 2);
        y = rect.y + (last ? last->y : rect.height / 2);
    }
    void SetCursorScreen(void*, int x, int y) override {
        warped = true;
        warpX = x;
        warpY = y;
        warpFrame = frame;
    }
    bool IsButtonHeld(int button) override {
        for (const TestMode::InputCommand& c : script)
            if (c.kind == TestMode::InputCommand::kClick && c.button == button && frame == c.from) return true;
        return false;
    }
    void ShowCursor(bool show) override { cursorShown = show; }
    bool IsCursorShown() override { return cursorShown; }
    bool GetClientRect(void* window, PAL::ClientRect& out) override {
        if (!PAL::GetSDLInputBackend().GetClientRect(window, out)) return false;
        rect = out;
        return true;
    }

    TestMode::InputScript script;
    // Set by the driver between frames.
    std::uint8_t driverKeys[256] = {};
    std::uint64_t frame = 0;
    PAL::ClientRect rect;
    bool warped = false;
    int warpX = 0, warpY = 0;
    std::uint64_t warpFrame = 0;
    bool cursorShown = true;
};

struct State {
    bool active = false;
    bool startUpRefused = false;
    // The settings file read from the environment (empty when configured
    // in-process), for the messages that name its lines.
    std::string settingsPath;
    TestMode::Settings settings;
    ScriptedInput input;
    // The frame log. Its lines are gathered in `logLines` and written a
    // block at a time; `logLength` is what the file holds, whole lines only.
    int log = -1;
    std::string logLines;
    off_t logLength = 0;
    // A line of the log could not be written (said once).
    bool logFailed = false;
    // The outputs that could not be written, said in one line once the run
    // has ended, when its status is known.
    std::vector<std::string> outputFailures;
    bool exitRequested = false;
    TestMode::Driver* driver = nullptr;
    bool drawNext = false;
    bool drawThis = true;
};

State& GetState() {
    static State state;
    return state;
}

void SetIfUnset(const char* name, const std::string& value) {
    const char* current = std::getenv(name);
    if (!current || !*current) setenv(name, value.c_str(), 1);
}

// An output of the run that could not be written: the run's status is 5
// whatever it was to be, and the output is named on stderr once the run has
// shut down (SayOutputFailures).
void ReportOutputFailure(State& state, const std::string& what) {
    state.outputFailures.push_back(what);
    Engine::Application::SetExitStatus(kOutputFailedStatus);
}

void ReportLogFailure(State& state, int error) {
    if (state.logFailed) return;
    state.logFailed = true;
    ReportOutputFailure(state, "cannot write the log " + state.settings.log + ": " + std::strerror(error ? error : EIO));
}

// One line for the outputs that failed, naming the status the run ends
// with: 5, or 128 + the signal when a quit signal ended the run (the signal
// is taken here, so that the program's own line about it does not follow
// with another status).
void SayOutputFailures(State& state) {
    if (state.outputFailures.empty()) return;
    std::string what;
    for (const std::string& failure : state.outputFailures) what += (what.empty() ? "" : "; ") + failure;
    state.outputFailures.clear();
    if (const int signal = PAL::TakeQuitSignal()) {
        const int status = 128 + signal;
        Engine::Application::SetExitStatus(status);
        std::fprintf(stderr, "test mode: %s; ended by %s: shut down, exit status %d\n", what.c_str(),
                     PAL::QuitSignalName(signal), status);
        return;
    }
    std::fprintf(stderr, "test mode: %s; exit status %d\n", what.c_str(), kOutputFailedStatus);
}

// Writes the gathered lines; false (with errno) when they did not all reach
// the file. A write cut short (a full disk, a file-size limit) leaves part of
// a line behind: the file is cut back to its last whole line, so that what a
// failed run leaves is a log of whole frames.
bool WriteLogLines(State& state) {
    std::size_t done = 0;
    int error = 0;
    while (done < state.logLines.size()) {
        const ssize_t written = write(state.log, state.logLines.data() + done, state.logLines.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            error = written < 0 ? errno : EIO;
            break;
        }
    }
    if (!error) {
        state.logLength += static_cast<off_t>(done);
        state.logLines.clear();
        return true;
    }
    const std::size_t whole = done == 0 ? 0 : state.logLines.rfind('\n', done - 1) + 1;  // npos + 1 is 0
    state.logLength += static_cast<off_t>(whole);
    if (whole != done && ftruncate(state.log, state.logLength) == 0) lseek(state.log, state.logLength, SEEK_SET);
    state.logLines.clear();
    errno = error;
    return false;
}

// Writes what is left (unless a write failed already) and closes the log;
// false (with errno) when a write or the close failed.
bool CloseLog(State& state) {
    int error = 0;
    if (!state.logFailed && !WriteLogLines(state)) error = errno;
    if (close(state.log) != 0 && !error) error = errno;
    state.log = -1;
    state.logLines.clear();
    errno = error;
    return error == 0;
}

// What is wrong with the wave file OpenAL's wave writer leaves once its
// device has closed (empty when nothing): the file must be there, its device
// must have worked to the end, and the RIFF size the writer fills in at the
// close must be the file's own size less 8 (not checked for a device file
// named as the wave file, such as /dev/null).
std::string WaveFileFault(const std::string& path, bool deviceWorked) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return "could not be created";
    if (!deviceWorked) return "could not be written: its sound device failed";
    if (!S_ISREG(info.st_mode)) return {};
    unsigned char header[12] = {};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    const bool read = file && std::fread(header, 1, sizeof header, file) == sizeof header;
    if (file) std::fclose(file);
    const std::uint32_t riffSize = static_cast<std::uint32_t>(header[4]) | static_cast<std::uint32_t>(header[5]) << 8 |
                                   static_cast<std::uint32_t>(header[6]) << 16 |
                                   static_cast<std::uint32_t>(header[7]) << 24;
    if (!read || std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0 ||
        riffSize != static_cast<std::uint32_t>(info.st_size - 8))
        return "was not finished (its RIFF size is not its length)";
    return {};
}

// Whether the wave writer may be given `path`: a regular file, a character
// device (such as /dev/null, which takes the writes), or nothing yet (the
// writer creates the file). A FIFO would block the sound device's open until
// someone reads it, with the run's signals already caught; a folder, a socket
// or a block device never hold a wave. A link counts as what it names. The
// path is opened for writing as the writer opens it, but without waiting and
// without creating anything, and what was opened is looked at; a FIFO nobody
// reads cannot be opened that way, and is looked at by its path. (The writer
// opens the path itself when the Game opens its sound device: a FIFO put in
// the file's place after this look is not seen.)
bool IsWaveFileWritable(const std::string& path) {
    struct stat info {};
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const bool exists = fd >= 0 ? fstat(fd, &info) == 0 : stat(path.c_str(), &info) == 0;
    if (fd >= 0) close(fd);
    return !exists || S_ISREG(info.st_mode) || S_ISCHR(info.st_mode);
}

bool PrepareAudio(const std::string& audio, std::string& error) {
    if (audio == "null") {
        SetIfUnset("ALSOFT_DRIVERS", "null");
        return true;
    }
    const std::string file = audio.substr(5);
    if (!IsWaveFileWritable(file)) {
        error = "the wave file " + file + " is not a regular file";
        return false;
    }
    // A configuration of our own names the wave file, in the temporary folder.
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/kivo_test_mode_XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) {
        error = "cannot write the audio configuration";
        return false;
    }
    // 16-bit stereo at 44.1 kHz: a file the engine's own wave reader takes.
    const std::string conf =
        "[general]\ndrivers=wave\nfrequency=44100\nchannels=stereo\nsample-type=int16\n[wave]\nfile=" + file + "\n";
    const bool written = write(fd, conf.data(), conf.size()) == static_cast<ssize_t>(conf.size());
    close(fd);
    if (AudioConfigurations().empty()) std::atexit(&RemoveAudioConfigurations);
    AudioConfigurations().push_back(path);
    // Gone too when a signal ends the start or the display cannot be used.
    PAL::RemoveOnAbruptEnd(path.c_str());
    if (!written) {
        error = "cannot write the audio configuration";
        return false;
    }
    SetIfUnset("ALSOFT_DRIVERS", "wave");
    SetIfUnset("ALSOFT_CONF", path);
    return true;
}

}  // namespace

int TestMode::KeyFromName(std::string_view name) {
    struct Named {
        std::string_view name;
        int code;
    };
    static constexpr Named kNames[] = {{"Left", 32},   {"Up", 33},     {"Right", 34}, {"Down", 35},
                                       {"Return", 9},  {"Enter", 9},   {"Escape", 22}, {"Space", 27}};
    for (const Named& n : kNames)
        if (n.name == name) return Input::GetVirtualKey(n.code);
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') return Input::GetVirtualKey(53 + (name[0] - 'A'));
    if (name.size() > 2 && name.substr(0, 2) == "vk") {
        int vk = -1;
        if (ParseNumber(name.substr(2), vk) && vk >= 0 && vk <= 255) return vk;
    }
    return -1;
}

bool TestMode::ParseSettings(std::string_view text, Settings& settings, std::string& error) {
    Settings out;
    std::set<std::string, std::less<>> seen;
    const bool parsed = ForEachLine(text, [&](std::size_t number, std::string_view line) {
        if (line.empty()) return true;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            error = LineError(number, "expected key = value");
            return false;
        }
        const std::string_view key = Trim(line.substr(0, equals));
        const std::string_view value = Trim(line.substr(equals + 1));
        // Which of two lines would hold is nobody's guess: neither does.
        if (!seen.emplace(key).second) {
            error = LineError(number, "\"" + std::string(key) + "\" is given twice");
            return false;
        }
        bool ok = true;
        if (key == "seed") {
            ok = ParseNumber(value, out.seed);
        } else if (key == "start_level") {
            std::uint32_t v = 0;
            ok = ParseNumber(value, v);
            out.startLevel = v;
            out.startLevelLine = number;
        } else if (key == "input") {
            ok = !value.empty();
            out.input = std::string(value);
        } else if (key == "max_frames") {
            std::uint64_t v = 0;
            ok = ParseNumber(value, v) && v > 0;
            out.maxFrames = v;
        } else if (key == "exit_on_level") {
            std::uint32_t v = 0;
            ok = ParseNumber(value, v);
            out.exitOnLevel = v;
            out.exitOnLevelLine = number;
        } else if (key == "audio") {
            ok = value == "null" || (value.substr(0, 5) == "wave:" && value.size() > 5);
            out.audio = std::string(value);
        } else if (key == "render") {
            ok = value == "on" || value == "off";
            out.render = value == "on";
        } else if (key == "render_every") {
            ok = ParseNumber(value, out.renderEvery) && out.renderEvery > 0;
        } else if (key == "frame_rate") {
            ok = ParseNumber(value, out.frameRate) && out.frameRate >= kLowestFrameRate &&
                 out.frameRate <= kHighestFrameRate;
        } else if (key == "log") {
            ok = !value.empty();
            out.log = std::string(value);
        } else {
            error = LineError(number, "unknown key \"" + std::string(key) + "\"");
            return false;
        }
        if (!ok) {
            error = LineError(number, "bad value for " + std::string(key) + ": \"" + std::string(value) + "\"");
            return false;
        }
        return true;
    });
    if (!parsed) return false;
    settings = out;
    return true;
}

bool TestMode::ParseInputScript(std::string_view text, InputScript& script, std::string& error) {
    InputScript out;
    const bool parsed = ForEachLine(text, [&](std::size_t number, std::string_view line) {
        const std::vector<std::string_view> words = Words(line);
        if (words.empty()) return true;
        InputCommand c;
        const auto fail = [&](const std::string& what) {
            error = LineError(number, what);
            return false;
        };
        const std::string_view frames = words[0];
        const std::size_t dash = frames.find('-');
        if (dash != std::string_view::npos) {
            if (!ParseNumber(frames.substr(0, dash), c.from) || !ParseNumber(frames.substr(dash + 1), c.to) ||
                c.from == 0 || c.to < c.from)
                return fail("bad frame range \"" + std::string(frames) + "\"");
        } else if (!ParseNumber(frames, c.from) || c.from == 0) {
            return fail("bad frame \"" + std::string(frames) + "\"");
        }
        if (words.size() < 2) return fail("missing command");
        const std::string_view command = words[1];
        if (command == "hold" || command == "press") {
            if (words.size() != 3) return fail("expected one key list");
            if (command == "press" && dash != std::string_view::npos) return fail("press takes one frame");
            if (command == "hold" && dash == std::string_view::npos) return fail("hold takes a frame range");
            c.kind = command == "hold" ? InputCommand::kHold : InputCommand::kPress;
            if (c.kind == InputCommand::kPress) c.to = c.from;
            std::string_view keys = words[2];
            while (true) {
                const std::size_t comma = keys.find(',');
                const std::string_view name = keys.substr(0, comma);
                const int vk = KeyFromName(name);
                if (vk < 0) return fail("unknown key \"" + std::string(name) + "\"");
                c.keys.push_back(static_cast<std::uint8_t>(vk));
                if (comma == std::string_view::npos) break;
                keys.remove_prefix(comma + 1);
            }
            if (c.kind == InputCommand::kPress && c.keys.size() != 1) return fail("press takes one key");
        } else if (command == "mouse") {
            if (dash != std::string_view::npos || words.size() != 4 || !ParseNumber(words[2], c.x) ||
                !ParseNumber(words[3], c.y) || c.x < 0 || c.y < 0 || c.x > 100000 || c.y > 100000)
                return fail("expected <frame> mouse <x> <y>");
            c.kind = InputCommand::kMouse;
        } else if (command == "click") {
            if (dash != std::string_view::npos || words.size() != 3) return fail("expected <frame> click <button>");
            c.kind = InputCommand::kClick;
            if (words[2] == "left")
                c.button = 0;
            else if (words[2] == "middle")
                c.button = 1;
            else if (words[2] == "right")
                c.button = 2;
            else
                return fail("unknown button \"" + std::string(words[2]) + "\"");
        } else {
            return fail("unknown command \"" + std::string(command) + "\"");
        }
        out.push_back(std::move(c));
        return true;
    });
    if (!parsed) return false;
    script = std::move(out);
    return true;
}

bool TestMode::Configure(const Settings& settings, std::string& error) {
    State& state = GetState();
    // A run that is refused here ends with its reason on stderr, not in a box
    // that waits for a click.
    SetIfUnset("ENGINE_MESSAGEBOX", "stderr");
    if (settings.frameRate < kLowestFrameRate || settings.frameRate > kHighestFrameRate) {
        error = "frame_rate " + std::to_string(settings.frameRate) + " is outside " + std::to_string(kLowestFrameRate) +
                " to " + std::to_string(kHighestFrameRate);
        return false;
    }
    InputScript script;
    if (!settings.input.empty()) {
        std::string text;
        if (!ReadTextFile(settings.input, text)) {
            error = "cannot read the input script " + settings.input;
            return false;
        }
        std::string why;
        if (!ParseInputScript(text, script, why)) {
            error = settings.input + ": " + why;
            return false;
        }
    }
    if (!PrepareAudio(settings.audio, error)) return false;
    int log = -1;
    if (!settings.log.empty()) {
        // Something other than a file there (a FIFO) would block start-up.
        struct stat info {};
        if (stat(settings.log.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            error = "the log " + settings.log + " is not a regular file";
            return false;
        }
        log = open(settings.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (log < 0) {
            error = "cannot write the log " + settings.log + ": " + std::strerror(errno);
            return false;
        }
    }
    Disable();
    state.settings = settings;
    state.input.script = std::move(script);
    state.input.frame = 0;
    std::memset(state.input.driverKeys, 0, sizeof state.input.driverKeys);
    state.drawNext = false;
    state.drawThis = true;
    state.log = log;
    state.logLines.clear();
    state.logLength = 0;
    state.logFailed = false;
    state.outputFailures.clear();
    state.exitRequested = false;
    state.startUpRefused = false;
    SetIfUnset("ENGINE_FORCE_WINDOWED", "1");
    Math::SeedRandom(settings.seed);
    Math::PinClockSeed(settings.seed);
    PAL::SetInputBackend(&state.input);
    state.active = true;
    return true;
}

void TestMode::RouteMessagesFromEnvironment() {
    const char* path = std::getenv("ENGINE_TEST_MODE");
    if (path && *path) SetIfUnset("ENGINE_MESSAGEBOX", "stderr");
}

bool TestMode::ConfigureFromEnvironment() {
    const char* path = std::getenv("ENGINE_TEST_MODE");
    if (!path || !*path) return true;
    // A refusal below must not wait for a click.
    RouteMessagesFromEnvironment();
    std::string text, error;
    Settings settings;
    if (!ReadTextFile(path, text)) {
        std::fprintf(stderr, "test mode: cannot read the settings file %s\n", path);
        return false;
    }
    if (!ParseSettings(text, settings, error) || !Configure(settings, error)) {
        std::fprintf(stderr, "test mode: %s: %s\n", path, error.c_str());
        return false;
    }
    GetState().settingsPath = path;
    return true;
}

void TestMode::Disable() {
    State& state = GetState();
    if (state.active) {
        PAL::SetInputBackend(nullptr);
        Math::UnpinClockSeed();
    }
    if (state.log >= 0) CloseLog(state);
    state.active = false;
    state.startUpRefused = false;
    state.settingsPath.clear();
}

void TestMode::SetDriver(Driver* driver) { GetState().driver = driver; }

TestMode::Driver* TestMode::GetDriver() { return GetState().driver; }

void TestMode::SetDriverKey(int virtualKey, bool held) {
    if (virtualKey < 0 || virtualKey > 255) return;
    GetState().input.driverKeys[virtualKey] = held ? 1 : 0;
}

bool TestMode::IsDriverKeyHeld(int virtualKey) {
    return virtualKey >= 0 && virtualKey <= 255 && GetState().input.driverKeys[virtualKey] != 0;
}

void TestMode::ReleaseDriverKeys() { std::memset(GetState().input.driverKeys, 0, sizeof GetState().input.driverKeys); }

void TestMode::RequestDrawnFrame() { GetState().drawNext = true; }

bool TestMode::ShouldDrawFrame() {
    const State& state = GetState();
    return !state.active || state.drawThis;
}

bool TestMode::WasFrameDrawn() { return ShouldDrawFrame(); }

void TestMode::Finish(int status) {
    State& state = GetState();
    if (state.exitRequested) return;
    state.exitRequested = true;
    Engine::Application::Exit(status);
    if (state.log >= 0 && !state.logFailed && !WriteLogLines(state)) ReportLogFailure(state, errno);
}

bool TestMode::IsActive() { return GetState().active; }

const TestMode::Settings& TestMode::GetSettings() { return GetState().settings; }

std::uint64_t TestMode::GetFrame() { return GetState().input.frame; }

std::uint32_t TestMode::StartingLevel(std::uint32_t given, std::uint32_t levels) {
    State& state = GetState();
    if (!state.active) return given;
    // A level the game does not have: the run stops before its first frame,
    // as it does for any other bad value. An exit_on_level beyond the levels
    // could never end the run.
    const auto refuse = [&](const char* key, std::uint32_t level, std::size_t line) {
        const std::string where = state.settingsPath.empty() ? std::string() : state.settingsPath + ": ";
        std::fprintf(stderr, "test mode: %s%s\n", where.c_str(),
                     LineError(line, "bad value for " + std::string(key) + ": \"" + std::to_string(level) +
                                         "\" (the game has " + std::to_string(levels) + " levels)")
                         .c_str());
        state.startUpRefused = true;
        state.exitRequested = true;
        Engine::Application::Exit(kStartUpRefusedStatus);
    };
    const Settings& settings = state.settings;
    if (settings.startLevel && *settings.startLevel >= levels) {
        refuse("start_level", *settings.startLevel, settings.startLevelLine);
        return given;
    }
    if (settings.exitOnLevel && *settings.exitOnLevel >= levels) {
        refuse("exit_on_level", *settings.exitOnLevel, settings.exitOnLevelLine);
        return given;
    }
    return settings.startLevel ? *settings.startLevel : given;
}

bool TestMode::IsStartUpRefused() {
    const State& state = GetState();
    return state.active && state.startUpRefused;
}

void TestMode::OnGameConstructed(Game& game) {
    if (!IsActive()) return;
    game.LockFrameRate(false);
    game.SetVSync(false);
    // Keys the script holds from frame 1 are read in frame 1.
    if (game.GetKeyboard()) game.GetKeyboard()->CancelResetWait();
}

float TestMode::BeginStep() {
    State& state = GetState();
    const std::uint64_t frame = ++state.input.frame;
    state.drawThis = state.drawNext || (state.settings.render && frame % state.settings.renderEvery == 0);
    state.drawNext = false;
    return 1.0f / static_cast<float>(state.settings.frameRate);
}

std::uint64_t TestMode::HashObjects(const Game& game) {
    std::uint64_t hash = 1469598103934665603ull;
    const auto mix = [&hash](const void* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) hash = (hash ^ static_cast<const unsigned char*>(data)[i]) * 1099511628211ull;
    };
    const Level* level = game.GetCurrentLevel();
    if (!level) return hash;
    Layer::ObjectList objects;
    for (std::uint32_t i = 0; i < level->GetLayersCount(); ++i) {
        objects.clear();
        if (const Layer* layer = level->GetLayer(i)) layer->GetGameObjects(objects);
        for (const auto& object : objects) {
            const std::uint32_t id = object->GetID();
            const Math::Point2D p = object->GetPosition();
            const float angle = object->GetRotationAngle();
            mix(&id, sizeof(id));
            mix(&p.x, sizeof(p.x));
            mix(&p.y, sizeof(p.y));
            mix(&angle, sizeof(angle));
        }
    }
    return hash;
}

void TestMode::EndStep(Game& game) {
    State& state = GetState();
    const std::uint64_t frame = state.input.frame;
    if (state.log >= 0 && !state.logFailed) {
        char line[64];
        const int length = std::snprintf(line, sizeof line, "%llu %u %016llx\n", static_cast<unsigned long long>(frame),
                                         static_cast<unsigned>(game.GetCurrentLevelIndex()),
                                         static_cast<unsigned long long>(HashObjects(game)));
        state.logLines.append(line, static_cast<std::size_t>(length));
        if (state.logLines.size() >= kLogBlock && !WriteLogLines(state)) {
            // A log with a frame missing is of no use: the run ends here.
            ReportLogFailure(state, errno);
            Finish(kOutputFailedStatus);
        }
    }
    if (state.exitRequested) return;
    if (state.driver) state.driver->AfterStep(game);
    if (state.exitRequested) return;
    int status = -1;
    if (state.settings.exitOnLevel && game.GetCurrentLevelIndex() == *state.settings.exitOnLevel)
        status = kExitOnLevelStatus;
    else if (state.settings.maxFrames && frame >= *state.settings.maxFrames)
        status = kFrameBudgetStatus;
    else if (!state.settings.maxFrames && frame >= kDefaultMaxFrames) {
        // No budget was asked for, and the run would otherwise never end.
        status = kDefaultFrameBudgetStatus;
        std::fprintf(stderr, "test mode: %llu frames ran (the default max_frames) without an end; exit status %d\n",
                     static_cast<unsigned long long>(frame), status);
    }
    if (status >= 0) Finish(status);
}

void TestMode::OnGameShutDown(bool soundDeviceWorked) {
    State& state = GetState();
    if (!state.active) return;
    // Every line, and the close itself, must have reached the file.
    if (state.log >= 0 && !CloseLog(state)) ReportLogFailure(state, errno);
    const std::string& audio = state.settings.audio;
    if (audio.rfind("wave:", 0) == 0) {
        const std::string file = audio.substr(5);
        const std::string fault = WaveFileFault(file, soundDeviceWorked);
        if (!fault.empty()) ReportOutputFailure(state, "the wave file " + file + " " + fault);
    }
    SayOutputFailures(state);
}

}  // namespace Kivo
