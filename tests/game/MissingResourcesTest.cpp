// The program started beside an incomplete Resources folder stops before it
// builds anything, with one message naming the folder it looked in and how to
// produce it, and a non-zero status; shown as a box, the message fits the
// screen. The executable is a hard link (or a copy) in a folder of its own:
// it finds its folder through /proc/self/exe, so a symbolic link would find
// the build's real resources.

#include "Game_ContentTable.h"
#include "Game_ResourceCheck.h"
#include "TestFiles.h"
#include "BuildPaths.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

// Last: its macros (None, Status ...) would clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;

const fs::path kProgram = COGSLEY_PROGRAM;
const fs::path kBuildResources = kProgram.parent_path() / "Resources";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The program placed in `folder` (hard link, else copy).
fs::path PlaceProgram(const fs::path& folder) {
    const fs::path program = folder / "cogsley";
    std::error_code error;
    fs::create_hard_link(kProgram, program, error);
    if (error) fs::copy_file(kProgram, program, error);
    EXPECT_FALSE(error) << error.message();
    return program;
}

// `folder`/Resources with the build's entries linked in, but for `leaveOut`.
void LinkResources(const fs::path& folder, const std::string& leaveOut) {
    fs::create_directories(folder / "Resources");
    for (const fs::directory_entry& entry : fs::directory_iterator(kBuildResources))
        if (entry.path().filename() != leaveOut)
            fs::create_directory_symlink(entry.path(), folder / "Resources" / entry.path().filename());
}

struct ProgramRun {
    int status = -1;
    std::string err;
    double seconds = 0;
};

// `boxesOnStderr` false: ENGINE_MESSAGEBOX unset, as a player's would be.
ProgramRun Start(const fs::path& program, const std::string& settings, bool boxesOnStderr = true) {
    const fs::path folder = program.parent_path();
    std::string environment =
        std::string(boxesOnStderr ? "ENGINE_MESSAGEBOX=stderr" : "-u ENGINE_MESSAGEBOX") + " ENGINE_FORCE_WINDOWED=1";
    if (!settings.empty()) {
        std::ofstream(folder / "run.settings") << settings << "\n";
        environment += " ENGINE_TEST_MODE='" + (folder / "run.settings").string() + "'";
    }
    const std::string command = "env -u ALSOFT_CONF -u ALSOFT_DRIVERS " + environment + " timeout 60 '" +
                                program.string() + "' >/dev/null 2>'" + (folder / "run.err").string() + "'";
    const auto start = std::chrono::steady_clock::now();
    const int raw = std::system(command.c_str());
    ProgramRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.err = ReadFile(folder / "run.err");
    return run;
}

TEST(MissingResources, TheProgramStopsWithOneMessageNamingTheFolder) {
    const struct {
        const char* name;
        bool resources;          // a Resources folder at all
        const char* leaveOut;    // the entry of the build's folder left out
        const char* namedMissing;
        // A run under the test mode, ENGINE_MESSAGEBOX unset: the message
        // still goes to stderr alone, never to a box waiting for a click.
        bool testMode = false;
    } rows[] = {
        {"no Resources folder", false, "", "the folder itself"},
        {"no Layers Collisions", true, "Layers Collisions", "Layers Collisions/level0_layer0.txt"},
        {"no Animations", true, "Animations", "Animations/"},
        {"no Fonts", true, "Fonts", "Fonts/"},
        {"test mode, no Resources folder", false, "", "the folder itself", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TestSupport::TempFolder folder("missing");
        const fs::path program = PlaceProgram(folder.Root());
        if (row.resources) LinkResources(folder.Root(), row.leaveOut);
        const ProgramRun run = Start(program, row.testMode ? "max_frames = 5" : "", !row.testMode);
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.status, 124) << "still running after 60 s";
        EXPECT_LT(run.seconds, 10.0);
        EXPECT_EQ(run.err.rfind("Error: The game's resources are missing or incomplete.", 0), 0u) << run.err;
        EXPECT_EQ(Count(run.err, "Error"), 1u) << run.err;
        EXPECT_NE(run.err.find("Folder looked in: " + (folder.Root() / "Resources").string() + "\n"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find(row.namedMissing), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("bash scripts/play.sh"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("game_resources"), std::string::npos) << run.err;
        EXPECT_LT(run.err.size(), 1000u) << run.err;
    }
}

// Other tests' windows come and go while the tree is read: a window gone
// before it is asked about is no error here.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// A player's run (no test mode, ENGINE_MESSAGEBOX unset) shows the message in
// a box on the display: its long lines are wrapped, so the box is narrower
// than the screen. The box is found by its title and measured through the X
// server, then the program is killed.
TEST(MissingResources, TheBoxFitsTheScreen) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X display";
    const XErrorHandler previousHandler = XSetErrorHandler(&IgnoreXError);
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    TestSupport::TempFolder folder("box");
    const fs::path program = PlaceProgram(folder.Root());
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        unsetenv("ENGINE_MESSAGEBOX");
        unsetenv("ENGINE_TEST_MODE");
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(120);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(121);
    }
    // The width of the top-level window titled "Error", 0 while there is none.
    const auto boxWidth = [display] {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        int width = 0;
        if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
        for (unsigned i = 0; i < count && width == 0; ++i) {
            // The title as SDL sets it (UTF-8, which XFetchName does not read).
            Atom type = 0;
            int format = 0;
            unsigned long length = 0, after = 0;
            unsigned char* name = nullptr;
            XWindowAttributes attributes {};
            if (XGetWindowProperty(display, children[i], XA_WM_NAME, 0, 16, False, AnyPropertyType, &type, &format,
                                   &length, &after, &name) == Success &&
                name && format == 8 && std::string(reinterpret_cast<char*>(name), length) == "Error" &&
                XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
                width = attributes.width;
            if (name) XFree(name);
        }
        if (children) XFree(children);
        return width;
    };
    const auto started = std::chrono::steady_clock::now();
    int width = 0, raw = 0;
    bool ended = false;
    while ((width = boxWidth()) == 0 && !(ended = waitpid(pid, &raw, WNOHANG) == pid) &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &raw, 0);
    }
    XCloseDisplay(display);
    XSetErrorHandler(previousHandler);
    ASSERT_GT(width, 0) << "no box was shown (the X fonts of scripts/packages.txt missing?)";
    EXPECT_LT(width, screenWidth);
}

// The same placement with the whole folder starts the game: the check
// refuses nothing the build produces.
TEST(MissingResources, ACompleteFolderStartsTheGame) {
    TestSupport::TempFolder folder("complete");
    const fs::path program = PlaceProgram(folder.Root());
    LinkResources(folder.Root(), "");
    const ProgramRun run = Start(program, "start_level = 10\nmax_frames = 3\nrender = off");
    EXPECT_EQ(run.status, 3) << run.err;  // the test mode's frame budget ran out
    EXPECT_EQ(run.err.find("Error"), std::string::npos) << run.err;
}

// What the check asks for is what the build makes: every layer's collision
// file, the player's strips and the fonts the levels write with; and a
// missing file is named.
TEST(MissingResources, TheListIsWhatTheBuildMakes) {
    const GameContent::ContentTableSet& tables = GameContent::GameContentTables();
    const std::vector<std::string> files = GameResourceFiles(tables);
    EXPECT_EQ(std::count_if(files.begin(), files.end(),
                            [](const std::string& f) { return f.rfind("Layers Collisions/", 0) == 0; }),
              tables.layerCount);
    for (const char* expected : {"Layers Collisions/level9_layer3.txt", "Animations/PLAYER_IDLE.png",
                                 "Animations/PLAYER_JUMP.png", "Fonts/StoryFont/StoryFont.fbf"})
        EXPECT_NE(std::find(files.begin(), files.end(), expected), files.end()) << expected;
    EXPECT_EQ(DescribeMissingGameResources(kBuildResources.string(), tables), "");

    TestSupport::TempFolder folder("partial");
    LinkResources(folder.Root(), "Sounds");
    const std::string text = DescribeMissingGameResources((folder.Root() / "Resources").string(), tables);
    EXPECT_NE(text.find("Missing: Sounds/"), std::string::npos) << text;
    EXPECT_NE(text.find(" more\n"), std::string::npos) << text;
}

}  // namespace
