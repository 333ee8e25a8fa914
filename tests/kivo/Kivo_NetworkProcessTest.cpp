// Two processes on loopback: a host and a client toy game under the test
// mode. The host moves its crates for 300 frames with the client joined,
// then switches level; the client follows, and both end with status 0.

#include "KivoSessionTestSupport.h"
#include "TestFiles.h"
#include "BuildPaths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using KivoSessionTest::NowMs;
using KivoSessionTest::Raw;

// Generous: each process needs well under a second on an idle machine.
constexpr double kProcessTimeoutMs = 120000.0;

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One toy process: its own settings, log, stdout and stderr in the folder.
class Toy {
public:
    Toy(const std::filesystem::path& dir, const std::string& role, const std::string& settings, int port,
        int discovery)
        : dir_(dir), role_(role) {
        std::ofstream(Path(".settings")) << settings << "render = off\nlog = " << Path(".log").string() << "\n";
        pid_ = fork();
        if (pid_ != 0) return;
        // The child: its environment, its output files, the toy.
        unsetenv("ALSOFT_CONF");
        unsetenv("ALSOFT_DRIVERS");
        setenv("ENGINE_TEST_MODE", Path(".settings").c_str(), 1);
        setenv("KIVO_TOY_ROLE", role.c_str(), 1);
        setenv("KIVO_TOY_PORT", std::to_string(port).c_str(), 1);
        setenv("KIVO_TOY_DISCOVERY", std::to_string(discovery).c_str(), 1);
        setenv("ENGINE_NETWORK_BIND_ADDRESS", "127.0.0.1", 1);
        setenv("ENGINE_NETWORK_HOST_ADDRESS", "127.0.0.1", 1);
        setenv("ENGINE_NETWORK_BROADCAST_DESTINATION", "127.0.0.1", 1);
        setenv("ENGINE_NETWORK_LOOPBACK_ONLY", "1", 1);
        if (!std::freopen(Path(".out").c_str(), "w", stdout) || !std::freopen(Path(".err").c_str(), "w", stderr))
            _exit(120);
        execl(KIVO_NETWORK_TOY, KIVO_NETWORK_TOY, static_cast<char*>(nullptr));
        _exit(121);
    }
    ~Toy() { Kill(); }
    Toy(const Toy&) = delete;
    Toy& operator=(const Toy&) = delete;

    bool Started() const { return pid_ > 0; }
    // The exit status, or -1 when the process did not end by the deadline
    // (it is killed then) or ended by a signal.
    int Wait(double deadlineMs) {
        while (pid_ > 0) {
            int raw = 0;
            const pid_t done = waitpid(pid_, &raw, WNOHANG);
            if (done == pid_) {
                pid_ = -1;
                return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
            }
            if (done < 0 || NowMs() > deadlineMs) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Kill();
        return -1;
    }
    // Waits until stdout holds `text`; false when the process ended or the
    // deadline passed first.
    bool WaitForOutput(const std::string& text, double deadlineMs) {
        while (NowMs() < deadlineMs) {
            if (Out().find(text) != std::string::npos) return true;
            int raw = 0;
            if (waitpid(pid_, &raw, WNOHANG) != 0) {
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::string Out() const { return ReadFile(Path(".out")); }
    std::string Err() const { return ReadFile(Path(".err")); }
    std::string Log() const { return ReadFile(Path(".log")); }
    std::string Report() const { return role_ + " stdout:\n" + Out() + role_ + " stderr:\n" + Err(); }

private:
    std::filesystem::path Path(const char* suffix) const { return dir_ / (role_ + suffix); }
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        int raw = 0;
        waitpid(pid_, &raw, 0);
        pid_ = -1;
    }
    std::filesystem::path dir_;
    std::string role_;
    pid_t pid_ = -1;
};

// The last level index of a test-mode log ("frame level hash" lines).
int LastLoggedLevel(const std::string& log) {
    const std::size_t start = log.rfind('\n', log.size() >= 2 ? log.size() - 2 : 0);
    std::istringstream last(log.substr(start == std::string::npos ? 0 : start + 1));
    unsigned long long frame = 0;
    int level = -1;
    last >> frame >> level;
    return level;
}

TEST(NetworkProcesses, ClientFollowsTheHostsCratesAndLevel) {
    TestSupport::TempFolder folder{"netprocesses"};
    // Free ports: bound by the system's choice, read, and closed again.
    const int port = Raw(SOCK_STREAM).Port();
    const int discovery = KivoSessionTest::FreeUdpPort();
    ASSERT_GT(port, 0);
    ASSERT_GT(discovery, 0);
    const double deadline = NowMs() + kProcessTimeoutMs;

    // max_frames only as a backstop: frames run unthrottled.
    Toy host(folder.Root(), "host", "seed = 3\nexit_on_level = 2\nmax_frames = 50000000\n", port, discovery);
    ASSERT_TRUE(host.Started());
    ASSERT_TRUE(host.WaitForOutput("hosting\n", deadline)) << host.Report();
    Toy client(folder.Root(), "client", "seed = 4\nexit_on_level = 1\nmax_frames = 50000000\n", port, discovery);
    ASSERT_TRUE(client.Started());

    const int clientStatus = client.Wait(deadline);
    const int hostStatus = host.Wait(deadline);
    EXPECT_EQ(clientStatus, 0) << client.Report();
    EXPECT_EQ(hostStatus, 0) << host.Report();

    // The host moved its crates for the whole 300 frames with the client in,
    // and saw it leave after the switch.
    EXPECT_NE(host.Out().find("host: joined 1 moved 300 left 1"), std::string::npos) << host.Report();
    // The client saw the three crates move, well along their way, and ended
    // on level 1.
    const std::string out = client.Out();
    std::size_t crates = 0;
    int updates = 0;
    float maxX = 0.0f;
    unsigned level = 0;
    const std::size_t at = out.find("client: ");
    ASSERT_NE(at, std::string::npos) << client.Report();
    ASSERT_EQ(std::sscanf(out.c_str() + at, "client: crates %zu updates %d max_x %f level %u", &crates, &updates, &maxX,
                          &level),
              4)
        << out;
    EXPECT_EQ(crates, 3u) << out;
    EXPECT_GE(updates, 30) << out;
    EXPECT_GE(maxX, 150.0f) << out;
    EXPECT_LE(maxX, 300.0f) << out;
    EXPECT_EQ(level, 1u) << out;
    EXPECT_EQ(LastLoggedLevel(client.Log()), 1) << client.Log().size();
    EXPECT_EQ(LastLoggedLevel(host.Log()), 2);
}

}  // namespace
