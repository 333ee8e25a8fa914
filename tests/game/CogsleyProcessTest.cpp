// The program `cogsley` as a process under the test mode: it starts, runs its
// frames and ends with the test mode's status; bad settings stop it before a
// window opens, without waiting for a click; SIGINT and SIGTERM end it
// through its own shut-down.

#include "TestFiles.h"
#include "BuildPaths.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// After the standard headers and the test framework: Xlib's macros (None,
// Bool, Status) would break them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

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

// Runs the program under the settings file <name>.settings in `dir`, its
// stderr to <name>.err there; a run that blocks is stopped after
// `timeoutSeconds` (status 124). `environment`: more words for env (after the
// audio settings are taken away).
ProcessRun RunSettingsFile(const std::filesystem::path& dir, const std::string& name, const std::string& environment,
                           int timeoutSeconds = 300) {
    const std::string command = "env -u ALSOFT_CONF -u ALSOFT_DRIVERS -u ALSOFT_LOGLEVEL " + environment +
                                " ENGINE_TEST_MODE='" + (dir / (name + ".settings")).string() + "' timeout " +
                                std::to_string(timeoutSeconds) + " '" + std::string(COGSLEY_PROGRAM) + "' >/dev/null 2>'" +
                                (dir / (name + ".err")).string() + "'";
    const int raw = std::system(command.c_str());
    ProcessRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.err = ReadFile(dir / (name + ".err"));
    return run;
}

// Runs the program under `settings` and a log.
ProcessRun RunCogsley(const TestSupport::TempFolder& folder, const std::string& name, const std::string& settings,
                      const std::string& environment = "") {
    const std::filesystem::path dir = folder.Root();
    const std::filesystem::path logPath = dir / (name + ".log");
    std::ofstream(dir / (name + ".settings")) << settings << "\nlog = " << logPath.string() << "\n";
    ProcessRun run = RunSettingsFile(dir, name, environment);
    run.log = ReadFile(logPath);
    return run;
}

// The level index of every line of a frame log ("<frame> <level> <hash>").
std::vector<long> LoggedLevels(const std::string& log) {
    std::vector<long> levels;
    std::istringstream lines(log);
    long frame = 0, level = 0;
    std::string hash;
    while (lines >> frame >> level >> hash) levels.push_back(level);
    return levels;
}

// Starts the program as a process of its own: `prepare` sets the child's
// environment; stdout is thrown away, stderr goes to `err`, or onto
// `stderrFd` when that is not -1; the descriptor `closedFd` (0, 1 or 2),
// when not -1, is closed. The child's id, or -1.
pid_t StartCogsley(const std::filesystem::path& err, int stderrFd, const std::function<void()>& prepare,
                   int closedFd = -1) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    prepare();
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) _exit(120);
    if (stderrFd != -1 && dup2(stderrFd, STDERR_FILENO) < 0) _exit(122);
    if (closedFd != -1) close(closedFd);
    execl(COGSLEY_PROGRAM, COGSLEY_PROGRAM, static_cast<char*>(nullptr));
    _exit(121);
}

// The status of `pid` once it has ended, within `limit`; -1 (and the process
// killed) when it has not.
int WaitForEnd(pid_t pid, std::chrono::seconds limit) {
    const auto started = std::chrono::steady_clock::now();
    int raw = 0;
    pid_t done = 0;
    while ((done = waitpid(pid, &raw, WNOHANG)) == 0 && std::chrono::steady_clock::now() - started < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done == pid) return raw;
    kill(pid, SIGKILL);
    waitpid(pid, &raw, 0);
    return -1;
}

// An X server that takes connections and never answers them: a socket
// listening at /tmp/.X11-unix/X<n>, for a display number nobody uses.
class SilentXServer {
public:
    SilentXServer() {
        for (int number = 900; number < 1000 && listener_ < 0; ++number) {
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
            std::error_code error;
            if (std::filesystem::exists(path, error) ||
                std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock", error) ||
                TakesConnections('\0' + path))
                continue;
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_un address = Address(path);
            if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                if (listen(fd, 8) == 0) {
                    listener_ = fd;
                    path_ = path;
                    number_ = number;
                    continue;
                }
                unlink(path.c_str());
            }
            if (fd >= 0) close(fd);
        }
    }
    ~SilentXServer() {
        for (const int client : clients_) close(client);
        if (listener_ < 0) return;
        close(listener_);
        unlink(path_.c_str());
    }
    SilentXServer(const SilentXServer&) = delete;
    SilentXServer& operator=(const SilentXServer&) = delete;

    bool IsListening() const { return listener_ >= 0; }
    std::string Display() const { return ":" + std::to_string(number_); }
    // Takes the next connection (kept open, never answered); false when none
    // comes within `limit`.
    bool TakeConnection(std::chrono::seconds limit) {
        return TakeClient(std::chrono::duration_cast<std::chrono::milliseconds>(limit)) >= 0;
    }
    // The next connection's socket (kept open until the server goes), or -1
    // when none comes within `limit`.
    int TakeClient(std::chrono::milliseconds limit) {
        pollfd ready{listener_, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(limit.count())) != 1) return -1;
        const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return -1;
        std::lock_guard<std::mutex> lock(clientsMutex_);
        clients_.push_back(client);
        return client;
    }

private:
    // A path starting with a zero byte names an abstract socket, which the
    // X library tries before the socket file.
    static sockaddr_un Address(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.data(), std::min(path.size(), sizeof address.sun_path - 1));
        return address;
    }
    static bool TakesConnections(const std::string& path) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        const sockaddr_un address = Address(path);
        const bool taken = connect(fd, reinterpret_cast<const sockaddr*>(&address),
                                   static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size())) == 0;
        close(fd);
        return taken;
    }

    int listener_ = -1;
    std::string path_;
    int number_ = 0;
    std::mutex clientsMutex_;
    std::vector<int> clients_;
};

// An X server that answers once: its first connection is passed on to the
// real display (DISPLAY, as a local socket), every later one is taken and
// never answered. The child's XAUTHORITY must hold the real display's
// cookie under this display's number (CopyXauthority).
class XServerThatAnswersOnce {
public:
    XServerThatAnswersOnce() {
        const char* real = std::getenv("DISPLAY");
        if (!server_.IsListening() || !real || real[0] != ':') return;
        realSocket_ = "/tmp/.X11-unix/X" + std::to_string(std::atoi(real + 1));
        if (pipe2(stop_, O_CLOEXEC) != 0) return;
        serving_ = std::thread([this] { Serve(); });
    }
    ~XServerThatAnswersOnce() {
        if (serving_.joinable()) {
            const char byte = 1;
            (void)!write(stop_[1], &byte, 1);
            serving_.join();
        }
        for (const int fd : stop_)
            if (fd >= 0) close(fd);
    }
    XServerThatAnswersOnce(const XServerThatAnswersOnce&) = delete;
    XServerThatAnswersOnce& operator=(const XServerThatAnswersOnce&) = delete;

    bool IsListening() const { return serving_.joinable(); }
    std::string Display() const { return server_.Display(); }
    int Number() const { return std::atoi(server_.Display().c_str() + 1); }
    // When the first connection that is never answered came; false when none
    // came within `limit`.
    bool WaitForTheStall(std::chrono::seconds limit, std::chrono::steady_clock::time_point& when) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!stalled_.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        when = stalledAt_.load();
        return stalled_.load();
    }

private:
    bool Stopping() const {
        pollfd ready{stop_[0], POLLIN, 0};
        return poll(&ready, 1, 0) == 1;
    }
    void Serve() {
        int client = -1;
        while (client < 0 && !Stopping()) client = server_.TakeClient(std::chrono::milliseconds(50));
        if (client < 0) return;
        const int upstream = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, realSocket_.c_str(), sizeof address.sun_path - 1);
        if (upstream < 0 || connect(upstream, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            if (upstream >= 0) close(upstream);
            return;
        }
        // Bytes both ways on the first connection; later ones are only taken.
        bool relaying = true;
        while (!Stopping()) {
            const int next = server_.TakeClient(std::chrono::milliseconds(0));
            if (next >= 0 && !stalled_.load()) {
                stalledAt_.store(std::chrono::steady_clock::now());
                stalled_.store(true);
            }
            pollfd ready[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
            if (!relaying || poll(ready, 2, 20) <= 0) {
                if (!relaying) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            for (int side = 0; side < 2 && relaying; ++side) {
                if (!(ready[side].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                char buffer[65536];
                const ssize_t got = read(ready[side].fd, buffer, sizeof buffer);
                if (got <= 0) {
                    relaying = false;
                    break;
                }
                const int to = side == 0 ? upstream : client;
                for (ssize_t sent = 0; sent < got;) {
                    const ssize_t n = write(to, buffer + sent, static_cast<std::size_t>(got - sent));
                    if (n <= 0) {
                        relaying = false;
                        break;
                    }
                    sent += n;
                }
            }
        }
        close(upstream);
    }

    SilentXServer server_;
    std::string realSocket_;
    int stop_[2] = {-1, -1};
    std::atomic<bool> stalled_{false};
    std::atomic<std::chrono::steady_clock::time_point> stalledAt_{};
    std::thread serving_;
};

// Writes to `to` the entries of the X authority file in use (XAUTHORITY)
// with their display number replaced by `number`, so that a client of the
// display :<number> sends the real display's cookie. False when there is no
// such file to copy.
bool CopyXauthority(int number, const std::filesystem::path& to) {
    const char* from = std::getenv("XAUTHORITY");
    if (!from || !*from) return false;
    const std::string in = ReadFile(from);
    std::string out;
    const std::string display = std::to_string(number);
    std::size_t at = 0;
    const auto field = [&](std::string& text) {
        if (at + 2 > in.size()) return false;
        const std::size_t length = static_cast<unsigned char>(in[at]) << 8 | static_cast<unsigned char>(in[at + 1]);
        if (at + 2 + length > in.size()) return false;
        text = in.substr(at + 2, length);
        at += 2 + length;
        return true;
    };
    const auto put = [&](const std::string& text) {
        out += static_cast<char>(text.size() >> 8);
        out += static_cast<char>(text.size() & 0xFF);
        out += text;
    };
    std::string address, oldNumber, name, data;
    while (at + 2 <= in.size()) {
        const std::string family = in.substr(at, 2);
        at += 2;
        if (!field(address) || !field(oldNumber) || !field(name) || !field(data)) return false;
        out += family;
        put(address);
        put(display);
        put(name);
        put(data);
    }
    std::ofstream(to, std::ios::binary) << out;
    return !out.empty();
}

// Whether the frame loop of the program `pid` runs: its window (the one with
// its process id; other tests' games may share the display) answers a
// _NET_WM_PING, which the window system does only when the loop pumps its
// events (from the first frame on). Asks again at most every 200 ms.
class FrameLoopProbe {
public:
    explicit FrameLoopProbe(pid_t pid) : x_(XOpenDisplay(nullptr)), pid_(pid) {
        if (!x_) return;
        // Windows of other programs may go between a look and a question.
        previousHandler_ = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        XSelectInput(x_, DefaultRootWindow(x_), SubstructureNotifyMask);
        protocols_ = XInternAtom(x_, "WM_PROTOCOLS", False);
        ping_ = XInternAtom(x_, "_NET_WM_PING", False);
        pidAtom_ = XInternAtom(x_, "_NET_WM_PID", False);
    }
    ~FrameLoopProbe() {
        if (!x_) return;
        XCloseDisplay(x_);
        XSetErrorHandler(previousHandler_);
    }
    FrameLoopProbe(const FrameLoopProbe&) = delete;
    FrameLoopProbe& operator=(const FrameLoopProbe&) = delete;

    bool Runs() {
        if (!x_ || answered_) return answered_;
        while (XPending(x_) > 0) {
            XEvent event;
            XNextEvent(x_, &event);
            if (event.type == ClientMessage && event.xclient.message_type == protocols_ &&
                static_cast<Atom>(event.xclient.data.l[0]) == ping_)
                answered_ = true;
        }
        if (answered_) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now - asked_ < std::chrono::milliseconds(200)) return false;
        asked_ = now;
        if (const ::Window window = GameWindow()) {
            XEvent ping{};
            ping.xclient.type = ClientMessage;
            ping.xclient.window = window;
            ping.xclient.message_type = protocols_;
            ping.xclient.format = 32;
            ping.xclient.data.l[0] = static_cast<long>(ping_);
            ping.xclient.data.l[1] = CurrentTime;
            ping.xclient.data.l[2] = static_cast<long>(window);
            XSendEvent(x_, window, False, NoEventMask, &ping);
            XFlush(x_);
        }
        return false;
    }

private:
    ::Window GameWindow() {
        ::Window root = 0, parent = 0, found = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &count)) return 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* value = nullptr;
            if (XGetWindowProperty(x_, children[i], pidAtom_, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                                   &value) == Success &&
                value && format == 32 && items == 1 && *reinterpret_cast<unsigned long*>(value) == static_cast<unsigned long>(pid_))
                found = children[i];
            if (value) XFree(value);
        }
        if (children) XFree(children);
        return found;
    }

    Display* x_;
    pid_t pid_;
    XErrorHandler previousHandler_ = nullptr;
    Atom protocols_ = 0, ping_ = 0, pidAtom_ = 0;
    bool answered_ = false;
    std::chrono::steady_clock::time_point asked_{};
};

// The names of the test mode's audio configurations left in `folder`.
std::vector<std::string> AudioConfigurationsIn(const std::filesystem::path& folder) {
    std::vector<std::string> left;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().filename().string().rfind("kivo_test_mode_", 0) == 0) left.push_back(entry.path().string());
    return left;
}

// The test mode's statuses and frame counts. A start level is where the game
// starts: the level flow enters it (after the first frame, which builds it,
// it is built afresh for the flow) and the game stays there rather than
// going on to the intro.
TEST(CogsleyProcess, RunsUnderTheTestModeAndEndsWithItsStatus) {
    TestSupport::TempFolder folder("cogsley");
    const struct {
        const char* name;
        const char* settings;
        int status;
        long frames;  // lines of the frame log; -1: not checked
        long level;   // the level of every frame logged; -1: not checked
    } rows[] = {
        {"budget", "max_frames = 30", 3, 30, -1},
        {"story room", "start_level = 10\nmax_frames = 5\nrender = off", 3, 5, 10},
        {"level 4", "start_level = 4\nmax_frames = 8\nrender = off", 3, 8, 4},
        {"title menu", "start_level = 1\nmax_frames = 8\nrender = off", 3, 8, 1},
        {"intro reached", "exit_on_level = 0\nmax_frames = 30", 0, -1, -1},
        {"bad settings", "max_frames = thirty", 1, -1, -1},
        // A level to end on that the game does not have: no frame runs.
        {"exit level beyond the game", "max_frames = 30\nexit_on_level = 99", 2, 0, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ProcessRun run = RunCogsley(folder, row.name, row.settings);
        EXPECT_EQ(run.status, row.status) << run.err;
        if (row.frames >= 0) {
            EXPECT_EQ(std::count(run.log.begin(), run.log.end(), '\n'), row.frames);
        }
        if (row.level >= 0) {
            EXPECT_EQ(LoggedLevels(run.log), std::vector<long>(static_cast<std::size_t>(row.frames), row.level)) << run.log;
        }
        EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
        if (row.status == 1) {
            EXPECT_NE(run.err.find("max_frames"), std::string::npos) << run.err;
        }
        if (row.status == 2) {
            EXPECT_NE(run.err.find("line 2: bad value for exit_on_level: \"99\" (the game has 11 levels)"),
                      std::string::npos)
                << run.err;
        }
    }
}

// With ENGINE_MESSAGEBOX unset and a display there, settings the test mode
// refuses still go to stderr alone: the run ends at once with status 1 and
// the line, where a box would wait for a click that never comes.
TEST(CogsleyProcess, RefusedSettingsNeverWaitForAClick) {
    TestSupport::TempFolder folder("cogsley");
    const std::string dir = folder.Root().string();
    const struct {
        const char* name;
        std::string settings;
        std::string line;  // what stderr names, after "test mode: <settings file>: "
    } rows[] = {
        {"bad value", "max_frames = thirty", "line 1: bad value for max_frames: \"thirty\""},
        {"given twice", "max_frames = 5\nmax_frames = 6", "line 2: \"max_frames\" is given twice"},
        {"unknown key", "max_frames = 5\ncolour = blue", "line 2: unknown key \"colour\""},
        {"missing input", "max_frames = 5\ninput = " + dir + "/none.input", "cannot read the input script " + dir + "/none.input"},
        {"log in a missing folder", "max_frames = 5\nlog = " + dir + "/none/run.log", "cannot write the log " + dir + "/none/run.log"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::ofstream(folder.Root() / (std::string(row.name) + ".settings")) << row.settings << "\n";
        const ProcessRun run = RunSettingsFile(folder.Root(), row.name, "-u ENGINE_MESSAGEBOX", 60);
        EXPECT_EQ(run.status, 1) << run.err;
        const std::string named = "test mode: " + dir + "/" + row.name + ".settings: " + row.line;
        EXPECT_NE(run.err.find(named), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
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

// A signal ends a run the way the quit message does: the frame under way
// finishes, the game shuts down (the wave file OpenAL writes gets its sizes
// when the device closes; the frame log ends with a whole line), and the
// status is 128 + the signal, with one line on stderr saying so. A closed
// terminal (SIGHUP) is such a signal. A stderr that is a pipe nobody reads
// any more costs the run nothing: its line is lost, the run ends as it would
// have. Test-mode runs are signalled once frames are being logged; a plain
// run once its frame loop runs (its window answers a ping; before the first
// frame a signal ends the start at once instead). The renderer's notice that
// the virtual display has no vertical sync is the one other line on stderr.
TEST(CogsleyProcess, SignalEndsTheRunThroughTheShutDown) {
    TestSupport::TempFolder folder("cogsley");
    const struct {
        const char* name;
        bool testMode;
        int signal;
        const char* line;  // all of stderr; nullptr: stderr is a closed pipe
    } rows[] = {
        {"test mode, SIGTERM", true, SIGTERM, "Ended by SIGTERM: shut down, exit status 143.\n"},
        {"test mode, SIGINT", true, SIGINT, "Ended by SIGINT: shut down, exit status 130.\n"},
        {"test mode, SIGHUP", true, SIGHUP, "Ended by SIGHUP: shut down, exit status 129.\n"},
        {"test mode, SIGTERM, stderr a closed pipe", true, SIGTERM, nullptr},
        {"plain run, SIGTERM", false, SIGTERM, "Ended by SIGTERM: shut down, exit status 143.\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::filesystem::path dir = folder.Root() / (row.testMode ? "mode" : "plain");
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const std::filesystem::path settings = dir / "run.settings", log = dir / "run.log", wave = dir / "run.wav",
                                    err = dir / "run.err";
        std::ofstream(settings) << "max_frames = 100000\nrender = off\naudio = wave:" << wave.string()
                                << "\nlog = " << log.string() << "\n";
        // The leak checker of the sanitizer build lists the suppressions it
        // used at exit: only the game's own lines are wanted here.
        const char* lsan = std::getenv("LSAN_OPTIONS");
        const std::string lsanOptions = std::string("print_suppressions=0") + (lsan && *lsan ? ":" : "") + (lsan ? lsan : "");
        int closedPipe[2] = {-1, -1};
        if (!row.line) {
            ASSERT_EQ(pipe2(closedPipe, O_CLOEXEC), 0);
        }
        const pid_t pid = StartCogsley(err, closedPipe[1], [&] {
            setenv("LSAN_OPTIONS", lsanOptions.c_str(), 1);
            unsetenv("ALSOFT_CONF");
            unsetenv("ALSOFT_DRIVERS");
            if (row.testMode)
                setenv("ENGINE_TEST_MODE", settings.c_str(), 1);
            else
                setenv("ALSOFT_DRIVERS", "null", 1);
        });
        // Nobody reads the pipe from here on.
        if (!row.line) {
            close(closedPipe[0]);
            close(closedPipe[1]);
        }
        ASSERT_GE(pid, 0);
        const auto started = std::chrono::steady_clock::now();
        const auto elapsed = [&] { return std::chrono::steady_clock::now() - started; };
        FrameLoopProbe frameLoop(pid);
        const auto ready = [&] {
            if (!row.testMode) return frameLoop.Runs();
            const std::string frames = ReadFile(log);
            return std::count(frames.begin(), frames.end(), '\n') >= 30;
        };
        while (!ready() && elapsed() < std::chrono::seconds(60))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(ready()) << "the run never got going: " << ReadFile(err);
        kill(pid, row.signal);
        const int raw = WaitForEnd(pid, std::chrono::seconds(120));
        if (raw == -1) {
            ADD_FAILURE() << "the run did not end after the signal";
            continue;
        }
        ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
        EXPECT_EQ(WEXITSTATUS(raw), 128 + row.signal);
        std::string text = ReadFile(err);
        // The renderer's notice that the virtual display has no vertical sync.
        if (const std::size_t notice = text.find("vertical sync"); notice != std::string::npos) {
            const std::size_t start = text.rfind('\n', notice);
            const std::size_t from = start == std::string::npos ? 0 : start + 1;
            text.erase(from, text.find('\n', notice) + 1 - from);
        }
        EXPECT_EQ(text, row.line ? row.line : "");
        if (!row.testMode) continue;
        const std::string frames = ReadFile(log);
        EXPECT_TRUE(!frames.empty() && frames.back() == '\n');
        EXPECT_LT(std::count(frames.begin(), frames.end(), '\n'), 100000);
        const std::string audio = ReadFile(wave);
        ASSERT_GE(audio.size(), 44u);
        const auto riffSize = static_cast<std::uint32_t>(static_cast<unsigned char>(audio[4]) |
                                                         static_cast<unsigned char>(audio[5]) << 8 |
                                                         static_cast<unsigned char>(audio[6]) << 16 |
                                                         static_cast<std::uint32_t>(static_cast<unsigned char>(audio[7])) << 24);
        EXPECT_EQ(riffSize, audio.size() - 8) << "the wave file was not finished: the device never closed";
    }
}

// A process started with descriptor 0, 1 or 2 closed (`2>&-`) treats it as
// /dev/null: no file it opens takes the number, so nothing meant for the
// stream lands in the X connection or the frame log. The test mode's log
// holds its frame lines alone and the run ends with the budget's status; the
// plain game's frame loop runs and a SIGTERM ends it through its shut-down
// with 143, where a connection that took stderr's number hung it before its
// window for good (the KILL, 137).
TEST(CogsleyProcess, ClosedStandardStreamsStayClosedToOtherFiles) {
    TestSupport::TempFolder folder("cogsley");
    const struct {
        const char* name;
        bool testMode;
        int closedFd;
    } rows[] = {
        {"test mode, stdin closed", true, 0},  {"test mode, stdout closed", true, 1},
        {"test mode, stderr closed", true, 2}, {"plain run, stdin closed", false, 0},
        {"plain run, stdout closed", false, 1}, {"plain run, stderr closed", false, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string name = std::string(row.testMode ? "mode" : "plain") + std::to_string(row.closedFd);
        const std::filesystem::path settings = folder.Root() / (name + ".settings"), log = folder.Root() / (name + ".log"),
                                    err = folder.Root() / (name + ".err");
        std::ofstream(settings) << "max_frames = 30\nrender = off\nlog = " << log.string() << "\n";
        const pid_t pid = StartCogsley(
            err, -1,
            [&] {
                unsetenv("ALSOFT_CONF");
                setenv("ALSOFT_DRIVERS", "null", 1);
                if (row.testMode)
                    setenv("ENGINE_TEST_MODE", settings.c_str(), 1);
                else
                    unsetenv("ENGINE_TEST_MODE");
            },
            row.closedFd);
        ASSERT_GE(pid, 0);
        int raw = 0;
        if (row.testMode) {
            raw = WaitForEnd(pid, std::chrono::seconds(120));
        } else {
            const auto started = std::chrono::steady_clock::now();
            FrameLoopProbe frameLoop(pid);
            bool runs = false, ended = false;
            while (!(runs = frameLoop.Runs()) && !(ended = waitpid(pid, &raw, WNOHANG) == pid) &&
                   std::chrono::steady_clock::now() - started < std::chrono::seconds(60))
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_TRUE(runs) << "the frame loop never ran: " << ReadFile(err);
            if (!ended) {
                kill(pid, SIGTERM);
                // As `timeout -k`: the KILL for a run the SIGTERM did not end.
                raw = WaitForEnd(pid, std::chrono::seconds(30));
            }
        }
        ASSERT_NE(raw, -1) << "the run did not end";
        ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
        EXPECT_EQ(WEXITSTATUS(raw), row.testMode ? 3 : 143) << ReadFile(err);
        if (!row.testMode) continue;
        // Thirty lines "<frame> <level> <hash>" and nothing else.
        const std::string frames = ReadFile(log);
        std::istringstream lines(frames);
        std::string line;
        long count = 0;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            long frame = 0, level = -1;
            std::string hash, more;
            words >> frame >> level >> hash;
            EXPECT_TRUE(frame == ++count && level >= 0 && hash.size() == 16 && !(words >> more)) << line;
        }
        EXPECT_EQ(count, 30) << frames;
        EXPECT_EQ(std::count(frames.begin(), frames.end(), '\n'), 30) << frames;
    }
}

// An X server that takes the connection and never answers: the start waits
// for the answer a bounded time, then stops with status 6 and one line; a
// SIGTERM while it waits ends it at once, with the signal's status.
TEST(CogsleyProcess, AnXServerThatNeverAnswersEndsTheStart) {
    SilentXServer server;
    if (!server.IsListening()) GTEST_SKIP() << "no socket could listen in /tmp/.X11-unix";
    TestSupport::TempFolder folder("cogsley");
    const std::string display = server.Display();
    const struct {
        const char* name;
        int signal;  // sent once the server has taken the connection; 0 for none
        int status;
        std::string line;
    } rows[] = {
        {"no answer", 0, 6, "Error: The X display \"" + display + "\" did not answer within 5 seconds.\n"},
        {"SIGTERM while waiting", SIGTERM, 143,
         "Ended by SIGTERM while waiting for the X display \"" + display + "\" to answer: exit status 143.\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::filesystem::path settings = folder.Root() / "run.settings", err = folder.Root() / "run.err";
        std::ofstream(settings) << "max_frames = 5\nrender = off\n";
        const pid_t pid = StartCogsley(err, -1, [&] {
            setenv("DISPLAY", display.c_str(), 1);
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("SDL_VIDEODRIVER");
            setenv("ENGINE_TEST_MODE", settings.c_str(), 1);
        });
        ASSERT_GE(pid, 0);
        // Each run's connection is taken, so that the next row waits for its own.
        EXPECT_TRUE(server.TakeConnection(std::chrono::seconds(60))) << "no connection came: " << ReadFile(err);
        if (row.signal != 0) kill(pid, row.signal);
        const int raw = WaitForEnd(pid, std::chrono::seconds(60));
        ASSERT_NE(raw, -1) << "the start did not end";
        ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
        EXPECT_EQ(WEXITSTATUS(raw), row.status);
        EXPECT_EQ(ReadFile(err), row.line);
    }
}

// An X server that answers the start's first connection and never the
// next (the window system's own): the display's start as a whole is bounded,
// so the run stops 5 seconds after the start began waiting, with status 6
// and its line; a SIGTERM while it waits ends it at once with 143. Neither
// leaves the test mode's audio configuration in the temporary folder.
TEST(CogsleyProcess, AnXServerThatAnswersOnceEndsTheStartWithinItsBound) {
    TestSupport::TempFolder folder("cogsley");
    const struct {
        const char* name;
        int signal;  // sent 3 s after the start; 0 for none
        int status;
        std::string line;  // after the display's name
    } rows[] = {
        {"no answer", 0, 6, "\" did not answer within 5 seconds.\n"},
        {"SIGTERM while waiting", SIGTERM, 143, "\" to answer: exit status 143.\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        XServerThatAnswersOnce server;
        if (!server.IsListening()) GTEST_SKIP() << "no socket could listen in /tmp/.X11-unix, or no local display";
        const std::filesystem::path dir = folder.Root() / row.name, temporary = dir / "tmp";
        std::filesystem::create_directories(temporary);
        const std::filesystem::path settings = dir / "run.settings", err = dir / "run.err", auth = dir / "Xauthority";
        std::ofstream(settings) << "max_frames = 5\nrender = off\naudio = wave:" << (dir / "run.wav").string() << "\n";
        const bool authorised = CopyXauthority(server.Number(), auth);
        const auto started = std::chrono::steady_clock::now();
        const pid_t pid = StartCogsley(err, -1, [&] {
            setenv("DISPLAY", server.Display().c_str(), 1);
            if (authorised) setenv("XAUTHORITY", auth.c_str(), 1);
            setenv("TMPDIR", temporary.c_str(), 1);
            setenv("ENGINE_TEST_MODE", settings.c_str(), 1);
            for (const char* name : {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "ALSOFT_CONF", "ALSOFT_DRIVERS"}) unsetenv(name);
        });
        ASSERT_GE(pid, 0);
        std::chrono::steady_clock::time_point stalled;
        EXPECT_TRUE(server.WaitForTheStall(std::chrono::seconds(60), stalled)) << "no second connection came: " << ReadFile(err);
        auto waited = stalled;
        if (row.signal != 0) {
            std::this_thread::sleep_until(std::max(started + std::chrono::seconds(3), stalled));
            waited = std::chrono::steady_clock::now();
            kill(pid, row.signal);
        }
        const int raw = WaitForEnd(pid, std::chrono::seconds(30));
        const auto ended = std::chrono::steady_clock::now();
        ASSERT_NE(raw, -1) << "the start did not end: " << ReadFile(err);
        ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
        EXPECT_EQ(WEXITSTATUS(raw), row.status);
        // At once after the signal; within the bound (counted from before the
        // first connection) after the stalled connection.
        EXPECT_LT(ended - waited, std::chrono::seconds(row.signal != 0 ? 1 : 6));
        const std::string display = server.Display();
        EXPECT_EQ(ReadFile(err), row.signal != 0 ? "Ended by SIGTERM while waiting for the X display \"" + display + row.line
                                                  : "Error: The X display \"" + display + row.line);
        EXPECT_EQ(AudioConfigurationsIn(temporary), std::vector<std::string>{});
    }
}

// A start that ends early leaves nothing of its own behind and never waits
// for a signal's shut-down: a display that cannot be used ends it with
// status 6 and a signal at any point before the first frame (here while the
// sound library reads its configuration from a FIFO nobody writes) with
// 128 + the signal and one line, at once. The test mode's audio
// configuration is gone either way.
TEST(CogsleyProcess, AStartEndedEarlyEndsAtOnceAndLeavesNoAudioConfiguration) {
    TestSupport::TempFolder folder("cogsley");
    const std::filesystem::path fifo = folder.Root() / "alsoft.conf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string nobody;  // a display number nobody serves, once this server is gone
    {
        SilentXServer server;
        ASSERT_TRUE(server.IsListening());
        nobody = server.Display();
    }
    const struct {
        const char* name;
        std::string display;  // empty: DISPLAY unset
        int signal;           // sent while the sound library waits; 0: none
        int status;
        std::string line;     // a signal: all of stderr but the renderer's notice; else in the one message
    } rows[] = {
        {"no display named", "", 0, 6, "No display to open the window on"},
        {"no server at the display", nobody, 0, 6, "SDL_InitSubSystem"},
        {"SIGTERM in the start", "real", SIGTERM, 143, "Ended by SIGTERM during the start: exit status 143.\n"},
        {"SIGINT in the start", "real", SIGINT, 130, "Ended by SIGINT during the start: exit status 130.\n"},
        {"SIGHUP in the start", "real", SIGHUP, 129, "Ended by SIGHUP during the start: exit status 129.\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::filesystem::path dir = folder.Root() / row.name, temporary = dir / "tmp";
        std::filesystem::create_directories(temporary);
        const std::filesystem::path settings = dir / "run.settings", err = dir / "run.err";
        std::ofstream(settings) << "max_frames = 5\nrender = off\naudio = wave:" << (dir / "run.wav").string() << "\n";
        const pid_t pid = StartCogsley(err, -1, [&] {
            if (row.display.empty())
                unsetenv("DISPLAY");
            else if (row.display != "real")
                setenv("DISPLAY", row.display.c_str(), 1);
            setenv("TMPDIR", temporary.c_str(), 1);
            setenv("ENGINE_TEST_MODE", settings.c_str(), 1);
            for (const char* name : {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "ALSOFT_DRIVERS"}) unsetenv(name);
            if (row.signal != 0)
                setenv("ALSOFT_CONF", fifo.c_str(), 1);
            else
                unsetenv("ALSOFT_CONF");
        });
        ASSERT_GE(pid, 0);
        int writer = -1;
        if (row.signal != 0) {
            // The reader is there once a writer can open without waiting; the
            // writer stays, silent, so the reader waits on.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while ((writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_GE(writer, 0) << "the sound library never opened its configuration: " << ReadFile(err);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            kill(pid, row.signal);
        }
        const auto signalled = std::chrono::steady_clock::now();
        const int raw = WaitForEnd(pid, std::chrono::seconds(30));
        const auto ended = std::chrono::steady_clock::now();
        if (writer >= 0) close(writer);
        ASSERT_NE(raw, -1) << "the start did not end: " << ReadFile(err);
        ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
        EXPECT_EQ(WEXITSTATUS(raw), row.status);
        std::string text = ReadFile(err);
        if (row.signal != 0) {
            EXPECT_LT(ended - signalled, std::chrono::seconds(1));
            // The renderer's notice that the virtual display has no vertical sync.
            if (const std::size_t notice = text.find("vertical sync"); notice != std::string::npos) {
                const std::size_t start = text.rfind('\n', notice);
                const std::size_t from = start == std::string::npos ? 0 : start + 1;
                text.erase(from, text.find('\n', notice) + 1 - from);
            }
            EXPECT_EQ(text, row.line);
        } else {
            EXPECT_EQ(text.rfind("Error: ", 0), 0u) << text;
            EXPECT_NE(text.find(row.line), std::string::npos) << text;
        }
        EXPECT_EQ(AudioConfigurationsIn(temporary), std::vector<std::string>{});
    }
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
