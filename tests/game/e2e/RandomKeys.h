#pragma once
// Random keys through the whole game flow (RandomKeys.cpp): a seeded key
// sequence written as a test-mode input script, and a driver that checks in
// every frame what the player must be able to see.
//
// The keys: the movement keys and the arrows held for one frame to two
// seconds; I, O, R, ESC, RETURN, SPACE and F12 pressed; F11 with a
// number-pad key one frame to two seconds after it, or alone; number-pad
// keys alone. Between two of them, one frame to two seconds.
//
// The checks, in every frame:
//   - an open option menu (past its fade-in) is drawn whole: its panel fully
//     shown, no black cover over it and nothing else of its layer drawn
//     above it; its question fully shown once it offers its answers; the
//     title's question too, with no cover over it;
//   - the world is never paused behind a menu that is not there (the pause
//     stands only while the option menu is shown), and the menu, once asked
//     for, opens;
//   - no room is left dark: the black (or white) cover of the level may
//     stand still above transparent only in the moments the game shows
//     black on purpose (the intro's logos, the lead-in to the cut-scene and
//     its skip, a level build, a restart's black, the ending and its last
//     line, the menu's return to the title) and behind the shown menu; with
//     the level flow waiting (the level select, the story room) the room is
//     in view.
// The script runs through the test mode exactly as `cogsley` runs it, so a
// failing run replays with the settings file it leaves.

#include "Kivo_TestMode.h"

#include <cstdint>
#include <string>

class MyGame;

namespace Bot::RandomKeys {

// The input script of a run: `frames` frames at `frameRate`, its keys drawn
// from `seed` (with the start level mixed in, so that every start plays
// other keys).
std::string MakeScript(std::uint32_t seed, std::uint32_t startLevel, std::uint32_t frameRate, std::uint64_t frames);

// The script's lines up to frame `last` (those that start by then).
std::string ScriptUpTo(const std::string& script, std::uint64_t last);

// Why what the player must see is not so in this frame ("" when it is).
// Keeps what it needs from frame to frame (the covers' opacities).
class Watch {
public:
    std::string Check(MyGame& game);

private:
    const void* level_ = nullptr;
    std::uint32_t levelIndex_ = 0;
    float lastCover_[2] = {-2.0f, -2.0f};
    int stillFrames_[2] = {0, 0};
    int closedMenuFrames_ = 0;
};

// The test mode's driver of a run: the Watch every frame; on a failure the
// run ends with status 1 after `report` has been written (failure.txt in
// `folder`, the keys so far on stderr); a run that plays its frames, or
// that the title's Quit ends, passes.
class Checker : public Kivo::TestMode::Driver {
public:
    Checker(std::string name, std::string folder, std::string script, std::string replay, std::uint64_t frames);
    ~Checker() override;
    void AfterStep(Kivo::Game& game) override;

private:
    void Finish(int status, const std::string& how);

    std::string name_, folder_, script_, replay_;
    std::uint64_t frames_;
    Watch watch_;
    int levelBuilds_ = 0;
    const void* level_ = nullptr;
    std::uint32_t levelIndex_ = 0;
    std::string levelsSeen_;
    bool failing_ = false;
    bool finished_ = false;
};

}  // namespace Bot::RandomKeys
