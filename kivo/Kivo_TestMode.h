#pragma once
// Kivo::TestMode: a deterministic run of the game for tests and level bots.
//
// Switched on by ENGINE_TEST_MODE naming a settings file, or in-process by
// Configure, before the Game is constructed and before anything in the
// process has opened OpenAL. While on:
//   - every Step gets dt = 1/60 s exactly; frame 1 builds the level and does
//     not step;
//   - the random source is seeded with `seed`, and every later clock seeding
//     is pinned to the same seed;
//   - keyboard and mouse come from the input script (nothing held, the
//     cursor at the window centre without one); the real devices are never
//     read, and the keyboard's start-up wait is cancelled;
//   - the frame limiter and vertical sync are off, the window is windowed,
//     message boxes go to stderr, and audio goes to OpenAL Soft's null
//     backend or its wave backend (values the caller set are kept);
//   - the run ends with status 0 when `exit_on_level` becomes the current
//     level index, and 3 when `max_frames` frames ran without it; without
//     `max_frames` it ends with status 4 (and a line on stderr) after
//     kDefaultMaxFrames frames;
//   - an output that could not be written (a line of the log, the log's
//     close, or the wave file: its device not opened or stopped on the way,
//     or the file missing or unfinished once the device closed) makes the
//     run end with status 5, whatever verdict came before, or 128 + the
//     signal when a quit signal ended it; one line on stderr names the
//     failed outputs and that status once the Game has shut down. A failed
//     log line stops the run at once.
//
// Settings file: `key = value` lines, `#` comments. Keys: seed (u32, 1),
// start_level (index), input (script path), max_frames, exit_on_level,
// audio (`null` or `wave:<file>`), render (`on`/`off`: off skips the
// clearing and the drawing of every frame the driver did not ask for),
// render_every (N >= 1, default 1: with render on, every Nth stepped frame
// is drawn, plus the frames the driver asks for), frame_rate (10 to 240,
// default 60: every stepped frame is 1 / frame_rate s, as on a machine that
// draws that many frames a second), log (path of the per-frame log:
// frame, level index, and a 64-bit hash of every object's id, position and
// rotation in layer and id order). Unknown keys, keys given twice and bad
// values are errors. The settings file and the input script must be regular
// files; the wave file a regular file, a character device or missing.
//
// A driver (a level bot) installed before the Game is built is called after
// every stepped frame, after its log line and before the present, with the
// Game: it reads the game's state and sets the keys the input back-end
// reports from the next frame on (together with the script's), may ask for
// the next frame to be drawn, and may end the run with its own status.
//
// A program that wants ENGINE_TEST_MODE honoured calls
// ConfigureFromEnvironment before it builds its Game (the game program does).
// From the moment the variable is seen, message boxes go to stderr only: a
// run refused at start-up ends rather than waiting for a click.
//
// Input script, one command per line, `#` comments, frames counted from the
// first stepped frame (1):
//   <from>-<to> hold <KEY>[,<KEY>...]   held from frame from to frame to
//   <frame> press <KEY>                 down for that one frame
//   <frame> mouse <x> <y>               the cursor, window client pixels
//                                       (y down), from that frame on
//   <frame> click <left|middle|right>   the button down for that one frame
// Keys: Left Up Right Down, A-Z, Return (Enter), Escape, Space, or
// vk<number> for any virtual key.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kivo {

class Game;

class TestMode {
public:
    // The frames a run without `max_frames` may step: the whole game played
    // through by the level bots takes about 16,600.
    static constexpr std::uint64_t kDefaultMaxFrames = 100000;

    struct Settings {
        std::uint32_t seed = 1;
        std::optional<std::uint32_t> startLevel;
        // The line that gave start_level (checked against the game's levels
        // when the Game is built).
        std::size_t startLevelLine = 0;
        std::string input;
        std::optional<std::uint64_t> maxFrames;
        std::optional<std::uint32_t> exitOnLevel;
        // The line that gave exit_on_level (checked like start_level's).
        std::size_t exitOnLevelLine = 0;
        std::string audio = "null";
        bool render = true;
        std::uint32_t renderEvery = 1;
        // Frames stepped a second, each of 1 / frameRate s (10 to 240).
        std::uint32_t frameRate = 60;
        std::string log;
    };

    // A closed-loop driver of the run (see above).
    class Driver {
    public:
        virtual ~Driver() = default;
        // After every stepped frame; GetFrame() is that frame's number and
        // WasFrameDrawn() tells whether its back buffer holds its drawing.
        virtual void AfterStep(Game& game) = 0;
    };

    // One command of an input script. Keys are virtual keys; the mouse
    // buttons are 0 left, 1 middle, 2 right.
    struct InputCommand {
        enum Kind { kHold, kPress, kMouse, kClick };
        Kind kind = kHold;
        std::uint64_t from = 0;
        std::uint64_t to = 0;
        std::vector<std::uint8_t> keys;
        int x = 0;
        int y = 0;
        int button = 0;
    };
    using InputScript = std::vector<InputCommand>;

    // False with `error` naming the line.
    static bool ParseSettings(std::string_view text, Settings& settings, std::string& error);
    static bool ParseInputScript(std::string_view text, InputScript& script, std::string& error);
    // The virtual key of a key name, or -1.
    static int KeyFromName(std::string_view name);

    // Switches the test mode on with these settings (the input script is
    // read here). False with `error` when the script cannot be read or
    // parsed, or a setting is out of its range; the mode then stays off.
    // Either way, message boxes go to stderr from this call on
    // (ENGINE_MESSAGEBOX=stderr, unless the caller set it).
    static bool Configure(const Settings& settings, std::string& error);
    // Reads ENGINE_TEST_MODE: true when it is unset (the mode stays off) or
    // names good settings; false with the reason on stderr otherwise.
    // Calls RouteMessagesFromEnvironment first.
    static bool ConfigureFromEnvironment();
    // When ENGINE_TEST_MODE is set, every message box of the process goes to
    // stderr only from now on (ENGINE_MESSAGEBOX=stderr, unless the caller set
    // it). For a program that may report a failure before it configures the
    // test mode.
    static void RouteMessagesFromEnvironment();
    // Off again: the real input back-end and the clock seed come back.
    static void Disable();

    // The driver called after every stepped frame, or none. Not owned; it
    // must outlive the run (or be taken away with SetDriver(nullptr)).
    static void SetDriver(Driver* driver);
    static Driver* GetDriver();
    // Driver keys (virtual keys, Input::GetVirtualKey for engine codes):
    // held from the next stepped frame on until released. Out-of-range
    // keys are ignored.
    static void SetDriverKey(int virtualKey, bool held);
    static bool IsDriverKeyHeld(int virtualKey);
    static void ReleaseDriverKeys();
    // The next stepped frame is drawn, whatever render and render_every say.
    static void RequestDrawnFrame();
    // Whether the current stepped frame is (being) drawn: always true while
    // the mode is off.
    static bool ShouldDrawFrame();
    // Whether the last stepped frame was drawn (for the driver's readback).
    static bool WasFrameDrawn();
    // Ends the run with `status` (the first verdict holds: later calls and
    // the budget checks do nothing; an output that could not be written
    // still makes it 5).
    static void Finish(int status);

    static bool IsActive();
    static const Settings& GetSettings();
    // The stepped frames so far.
    static std::uint64_t GetFrame();

    // ---- what the Game calls while the mode is on

    // At construction: the starting level, the frame limiter, vsync. A
    // start_level or an exit_on_level beyond the game's `levels` stops
    // start-up: the line is named on stderr, the run exits with status 2 and
    // no frame runs.
    static std::uint32_t StartingLevel(std::uint32_t given, std::uint32_t levels);
    static bool IsStartUpRefused();
    static void OnGameConstructed(Game& game);
    // Before each stepped frame: the dt to step with.
    static float BeginStep();
    // After each stepped frame: the log line and the end-of-run checks.
    static void EndStep(Game& game);
    // The hash of the log line.
    static std::uint64_t HashObjects(const Game& game);
    // Once the Game has shut down and closed its sound device: closes the log
    // and checks the wave file. `soundDeviceWorked`: the device had opened
    // and was still working just before it closed (OpenAL's wave writer
    // stops its device when a write fails). A failure makes the exit status
    // 5 (128 + the signal when a quit signal ended the run, which is then
    // taken here); the failures of the run are named on stderr in one line
    // with that status.
    static void OnGameShutDown(bool soundDeviceWorked);
};

}  // namespace Kivo
