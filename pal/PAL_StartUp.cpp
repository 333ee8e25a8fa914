#include "PAL_StartUp.h"

#include "PAL_MessagePump.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstring>

namespace PAL {

namespace {

// Everything below is read by a signal handler: fixed storage, published
// through lock-free atomics, never allocated.
std::atomic<bool> g_startingUp{false};
std::atomic<bool> g_ending{false};

constexpr std::size_t kActivitySize = 512;
char g_activities[2][kActivitySize] = {};
std::atomic<int> g_activity{-1};  // the buffer in use; -1 for the default

constexpr int kMostFiles = 8;
char g_files[kMostFiles][PATH_MAX] = {};
std::atomic<int> g_fileCount{0};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// Appends `text` to the line in `buffer` at `used`, cut to fit.
void Append(char* buffer, std::size_t size, std::size_t& used, const char* text) {
    while (*text && used + 1 < size) buffer[used++] = *text++;
    buffer[used] = '\0';
}

void AppendNumber(char* buffer, std::size_t size, std::size_t& used, int number) {
    char digits[12];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0 && count < sizeof digits);
    char text[sizeof digits + 1];
    for (std::size_t i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
    text[count] = '\0';
    Append(buffer, size, used, text);
}

void WriteToStderr(const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = write(STDERR_FILENO, text, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text += written;
        left -= static_cast<std::size_t>(written);
    }
}

}  // namespace

void BeginStartUp() {
    TakeOverQuitSignals();
    g_startingUp.store(true);
}

void EndStartUp() { g_startingUp.store(false); }

void SetStartUpActivity(const char* text) {
    if (!text || !*text) {
        g_activity.store(-1);
        return;
    }
    // The buffer not in use is filled, then published: a handler reads one
    // whole text or the other.
    const int next = g_activity.load() == 0 ? 1 : 0;
    std::size_t used = 0;
    Append(g_activities[next], kActivitySize, used, text);
    g_activity.store(next);
}

bool RemoveOnAbruptEnd(const char* path) {
    const int count = g_fileCount.load();
    if (!path || count >= kMostFiles || std::strlen(path) >= PATH_MAX) return false;
    std::strcpy(g_files[count], path);
    g_fileCount.store(count + 1);
    return true;
}

void RemoveFilesForAbruptEnd() {
    const int count = g_fileCount.load();
    for (int i = 0; i < count; ++i) unlink(g_files[i]);
}

void ClaimAbruptEnd() {
    if (!g_ending.exchange(true)) return;
    // The winner is on its way to _exit: it takes this thread with it.
    for (;;) pause();
}

void EndAbruptly(int status, const char* line) {
    ClaimAbruptEnd();
    RemoveFilesForAbruptEnd();
    WriteToStderr(line);
    _exit(status);
}

void EndTheStartOnSignal(int signal) {
    // A handler that interrupts the end under way lets it finish.
    if (!g_startingUp.load() || g_ending.load()) return;
    char line[kActivitySize + 96];
    std::size_t used = 0;
    Append(line, sizeof line, used, "Ended by ");
    Append(line, sizeof line, used, QuitSignalName(signal));
    Append(line, sizeof line, used, " ");
    const int activity = g_activity.load();
    Append(line, sizeof line, used, activity < 0 ? "during the start" : g_activities[activity]);
    Append(line, sizeof line, used, ": exit status ");
    AppendNumber(line, sizeof line, used, 128 + signal);
    Append(line, sizeof line, used, ".\n");
    EndAbruptly(128 + signal, line);
}

}  // namespace PAL
