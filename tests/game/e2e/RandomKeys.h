#pragma once
// Random keys through the whole game flow (RandomKeys.cpp): a seeded key
// sequence written as a test-mode input script, door trips the driver walks
// in it, and a driver that checks in every frame what the player must be
// able to see.
//
// The keys: the movement keys and the arrows held for one frame to two
// seconds; I, O, R, ESC, RETURN, SPACE and F12 pressed; F11 with a
// number-pad key one frame to two seconds after it, or alone; number-pad
// keys alone; ESC, then one to four of S or Down and RETURN (a line of the
// option menu chosen); F11, RETURN and R (level 9's runs begin with them).
// Between two of them, one frame to two seconds. Now and then a door trip
// (from the first frame where the door is open: the intro, the title, the
// story room): the script is silent while the driver walks the player to
// the level's exit (the story room's door), jumping where the way is
// blocked, and presses I there, with ESC or F11 pressed in the frames
// before or after the I in some of them. On the title the trip first starts
// the game and skips the cut-scene, and an open menu is closed first.
//
// As a run starts, every state the test names is looked up in the game's
// machine tables; a name they lack fails the run (the test's list is out of
// date).
//
// The checks, in every frame:
//   - an open option menu (past its fade-in) is drawn whole: its panel fully
//     shown, no black cover over it and nothing else of its layer drawn
//     above it; its question fully shown once it offers its answers; the
//     title's question too, with no cover over it; on the title the option
//     menu opens only from the title's own Options line;
//   - the world is paused only while the option menu is shown, or while it
//     closes (or returns to the title) within its own time; the menu, once
//     asked for, opens;
//   - no panel, question, gear or line of the option menu is drawn over the
//     running (unpaused) game once the menu has closed;
//   - no object of the level is drawn at a negative scale;
//   - a door taken (the player going into it, or the story room's exit
//     marked reached) starts the door's fade within the door's own time
//     from the tables, where the level flow takes doors, or the level
//     select waits;
//   - a restart begun in a frame where R is pressed is in levels 4 to 8, by
//     the level in view (or the story room before one), unless the player
//     falls or dies;
//   - each moment the game shows black on purpose (the intro's logos and
//     its black, a level build, a restart's fade, hold and fade back, the
//     lead-in to the cut-scene and its skip, a door's fade, the ending and
//     its last line, the menu's close and its return to the title) lasts no
//     longer than in the game plus a small margin at the run's frame rate:
//     its fade moves toward its end in every frame, at the game's own step
//     a frame in all (Game_FadeSteps.h), and its hold lasts no longer than
//     the time its machine's table gives it (the state's minimum time and
//     its transition's hold time);
//   - no room is left dark: outside those moments and the shown menu, the
//     black (or white) cover of the level never stands still above
//     transparent for 3 frames; with the level flow waiting (the level
//     select, the story room) the room is in view.
// The script runs through the test mode exactly as `cogsley` runs it, and
// the keys the driver adds are written beside it, so a run replays with the
// settings file it leaves.

#include "Kivo_TestMode.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class MyGame;

namespace Bot::RandomKeys {

// A walk to the level's exit from frame `at` (the script is silent until
// `until`), and the key pressed around the I there: none, ESC or F11,
// `offset` frames after the I (before it when negative).
struct DoorTrip {
    enum Extra { kNone, kEscape, kF11 };
    std::uint64_t at = 0;
    std::uint64_t until = 0;
    Extra extra = kNone;
    int offset = 0;
};

struct KeyPlan {
    std::string script;  // the test mode's input script
    std::vector<DoorTrip> trips;
};

// The keys of a run: `frames` frames at `frameRate`, drawn from `seed` (with
// the start level mixed in, so that every start plays other keys).
KeyPlan MakeKeys(std::uint32_t seed, std::uint32_t startLevel, std::uint32_t frameRate, std::uint64_t frames);

// The script's lines up to frame `last` (those that start by then).
std::string ScriptUpTo(const std::string& script, std::uint64_t last);

// A moment the game shows black, or fades, on purpose: one state of a
// machine and the objects it fades (RandomKeys.cpp's list; its hold time
// comes from the machine's table).
struct Moment;

// Why what the player must see is not so in this frame ("" when it is).
// Keeps what it needs from frame to frame (the covers' opacities, the
// moments under way).
class Watch {
public:
    explicit Watch(std::uint32_t frameRate);
    std::string Check(MyGame& game);
    // The moments under way, their frames and their objects' opacities
    // (for the report and the trace).
    std::string Moments() const;

private:
    // One machine's moment under way.
    struct Running {
        std::string state;  // "" for none
        const Moment* moment = nullptr;
        std::uint64_t frames = 0;    // frames counted in it
        std::uint64_t held = 0;      // frames at its end (its hold)
        std::uint64_t standing = 0;  // frames its fade did not move
        float distance = 0.0f;       // what its fade has to go in all (its steps' sum)
        std::vector<float> last;     // its objects' opacities in the last frame
    };
    std::string Follow(Running& running, const std::string& machine, const std::string& state, bool counted);

    std::uint32_t frameRate_;
    const void* level_ = nullptr;
    std::uint32_t levelIndex_ = 0;
    float lastCover_[2] = {-2.0f, -2.0f};
    int stillFrames_[2] = {0, 0};
    int closedMenuFrames_ = 0;
    int pendingFrames_ = 0;
    bool namesChecked_ = false;
    // Frames since a door was taken with the level flow still where it takes
    // doors.
    std::uint64_t doorFrames_ = 0;
    // A restart under way in the last frame; the player's height then.
    bool restartBusy_ = false;
    float playerY_ = 0.0f;
    bool havePlayerY_ = false;
    std::map<std::string, Running> running_;
};

// The test mode's driver of a run: the door trips' keys, and the Watch every
// frame; on a failure the run ends with status 1 after `report` has been
// written (failure.txt in `folder`, the keys so far on stderr); a run that
// plays its frames, or that the title's Quit ends, passes. The keys the run
// played (the script's and the trips') go to `replayInput` at its end.
class Checker : public Kivo::TestMode::Driver {
public:
    Checker(std::string name, std::string folder, KeyPlan keys, std::string replay, std::string replayInput,
            std::uint32_t frameRate, std::uint64_t frames);
    ~Checker() override;
    void AfterStep(Kivo::Game& game) override;

private:
    void Finish(int status, const std::string& how);
    // The driver's keys up to `frame`, as input lines.
    std::string DriverKeys(std::uint64_t frame) const;
    // The keys so far: the script's and the driver's.
    std::string KeysSoFar(std::uint64_t frame) const;
    void WriteReplayInput(std::uint64_t frame) const;
    // Driver keys (virtual keys), written down as input lines.
    void Hold(int virtualKey, bool held);
    void Press(int virtualKey);
    void ReleaseAll();
    void Trip(MyGame& game, const DoorTrip& trip);

    std::string name_, folder_;
    KeyPlan keys_;
    std::string replay_, replayInput_;
    std::uint32_t frameRate_;
    std::uint64_t frames_;
    Watch watch_;
    int levelBuilds_ = 0;
    const void* level_ = nullptr;
    std::uint32_t levelIndex_ = 0;
    std::string levelsSeen_;
    bool failing_ = false;
    bool finished_ = false;
    // The driver's keys: held since (frame), the lines of those released,
    // the presses to release in the next frame.
    std::map<int, std::uint64_t> heldSince_;
    std::string driverLines_;
    std::vector<int> pressed_;
    // The door trip under way.
    std::size_t trip_ = 0;
    std::uint64_t tripFrames_ = 0;
    std::uint64_t iFrame_ = 0;       // the frame of the trip's I (0: not yet)
    std::uint64_t extraFrame_ = 0;   // the frame of its ESC or F11 (0: none or not yet)
    int iPresses_ = 0;
    int stuck_ = 0;
    std::uint64_t lastJump_ = 0;
    float lastX_ = 0.0f;
    int doorsWalked_ = 0;  // trips that reached the door and pressed I
    int doorFades_ = 0;    // doors' fades begun (LEVEL_FADE_OUT, Story_room_fade_out)
    int restarts_ = 0;     // restarts begun (restartBusy raised)
    bool restartBusy_ = false;
    std::string lastFlow_;
};

}  // namespace Bot::RandomKeys
