#pragma once
// The level bots: closed-loop drivers of the real game under the test mode.
//
// A plan is a list of steps. Every stepped frame the runner reads the game's
// state (the player, MyGame's flags, the level flow's state) and calls the
// current step, which holds or presses keys for the next frame and says
// whether it is still running, done or has failed. Each step has a frame
// budget; the plan has one in all. The runner also:
//   - releases every key for one frame after each level switch (the
//     keyboard ignores input after a switch until every key is up);
//   - counts restart requests, level builds and the pictures loaded after a
//     level's first frame;
//   - takes checkpoint screenshots (a frame asked to be drawn, read back
//     before the present) into artifacts/e2e/<plan>/ and checks them;
//   - on failure writes failure.txt (what it waited for, the player's and
//     the game's state) and a last screenshot, and ends with status 1;
//   - appends a line per run to artifacts/e2e/summary.txt.
// Engine key codes are used throughout (Input::GetVirtualKey maps them).

#include "Game_ClassFrame.h"
#include "Kivo_TestMode.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class MyGame;
class PlayerClass;

namespace Bot {

// Engine key codes.
enum Key : int {
    kReturn = 9,
    kEscape = 22,
    kA = 53,
    kD = 56,
    kI = 61,
    kO = 67,
    kR = 70,
    kS = 71,
    kW = 75,
    kNumpad1 = 84,
    kF11 = 109,
};

enum class Status { kRunning, kDone, kFailed };

// The name of a machine's current state ("" without the machine).
template <typename T>
std::string MachineState(const MachineRef<T>& machine) {
    if (!machine) return "";
    const auto* state = machine->GetState(machine->GetCurrent());
    return state ? state->GetName().ToStdString() : "";
}

class Runner;
struct Step {
    std::string what;       // what the step waits for, for the report
    std::uint64_t budget;   // frames
    std::function<Status(Runner&)> update;
};
using Plan = std::vector<Step>;

// What a checkpoint screenshot must show.
enum class Expect { kAnything, kBlack, kPicture };

struct PlanInfo {
    std::string name;
    std::uint64_t budget = 0;  // frames in all
    bool waveAudio = false;
    // Restart requests the plan expects.
    int restarts = 0;
    std::function<Plan()> make;
};

// The frame last drawn (the back buffer before the present), rows top
// first, as RGBA; false when it cannot be read.
bool ReadBackFrame(Kivo::Game& game, int& width, int& height, std::vector<std::uint8_t>& rgba);

// The plans the runner knows (Plans.cpp).
const std::vector<PlanInfo>& AllPlans();
// The folder of the running program (the build root, beside Resources/).
std::filesystem::path BuildRoot();
const PlanInfo* FindPlan(const std::string& name);
// The option menu's plan (OptionsMenuPlan.cpp).
Plan OptionsMenuPlan();
// The intro played unattended (IntroPlan.cpp).
Plan IntroPlan();
// The title's fades at any frame rate (TitleFadesPlan.cpp).
Plan TitleFadesPlan();
// The game's own fades at the ends of their states (FadeFlowPlan.cpp).
Plan FadeFlowPlan();
// ESC while a room is being left (EscapeLeavingPlan.cpp).
Plan EscapeLeavingPlan();
// The level select over the menu and in the fades (LevelSelectPlan.cpp).
Plan LevelSelectPlan();
// Orders of keys around restarts, the ending and the title's fade-in, and
// F11 then a door (KeySequencesPlan.cpp).
Plan KeySequencesPlan();
Plan SelectDoorPlan();

class Runner : public Kivo::TestMode::Driver {
public:
    // `folder`: artifacts/e2e/<plan> (made here); `summary`: the summary file.
    Runner(const PlanInfo& plan, const std::filesystem::path& folder, const std::filesystem::path& summary,
           std::uint32_t renderEvery);
    ~Runner() override;

    void AfterStep(Kivo::Game& game) override;
    // Whether the run has its verdict (the plan passed or failed).
    bool IsFinished() const { return finished_; }

    // ---- for the steps
    MyGame& Game() const { return *game_; }
    // The player of the current level, or null.
    PlayerClass* Player() const;
    // The player's position and its change over the last frame.
    float X() const { return x_; }
    float Y() const { return y_; }
    float Dx() const { return dx_; }
    float Dy() const { return dy_; }
    // The level flow's current state name ("" before it runs).
    std::string LevelState() const;
    std::uint64_t Frame() const;
    // Frames the current step has run (0 in its first call).
    std::uint64_t StepFrames() const { return stepFrames_; }
    // Keys: held from the next frame until released; a press is held for
    // one frame and released in the next (so that the next press is an
    // edge again).
    void Hold(int code, bool held);
    void Press(int code);
    void ReleaseAll();
    bool IsPressPending() const { return !pressed_.empty(); }
    // A checkpoint: asks for the next frame to be drawn; true (with the
    // screenshot written and checked) once it was.
    bool Shoot(const std::string& name, Expect expect);
    // Fails the plan with this reason.
    void Fail(const std::string& why);

private:
    void TakeShot(const std::string& name, Expect expect);
    void Report(const std::string& why);
    void Finish(int status);
    std::string PlayerState() const;

    const PlanInfo& plan_;
    Plan steps_;
    std::size_t current_ = 0;
    std::uint64_t stepFrames_ = 0;
    std::filesystem::path folder_, summary_;
    std::uint32_t renderEvery_;
    MyGame* game_ = nullptr;
    float x_ = 0, y_ = 0, dx_ = 0, dy_ = 0;
    bool havePlayer_ = false;
    std::vector<int> pressed_;
    int settle_ = 0;
    // Level tracking.
    const void* level_ = nullptr;
    std::uint32_t levelIndex_ = 0;
    std::uint64_t levelFrame_ = 0;
    std::uint64_t loadsAtLevelStart_ = 0;
    std::string lateLoads_;
    int levelBuilds_ = 0;
    double buildSeconds_ = 0.0;
    // Restart requests seen (rising edges of restartState).
    int restarts_ = 0;
    int lastRestartState_ = 0;
    // Clock.
    double startTime_ = 0.0, lastTime_ = 0.0;
    // Failure: the screenshot of the next drawn frame, then the end.
    bool failing_ = false;
    std::string failure_;
    bool shotAsked_ = false;
    int shots_ = 0;
    bool finished_ = false;
};

// ---- the primitives (each a step)

// Waits until `condition` holds.
Step WaitUntil(std::string what, std::uint64_t budget, std::function<bool(Runner&)> condition);
// Nothing held for `frames` frames.
Step Idle(std::uint64_t frames);
// Presses a key once (after releasing everything).
Step PressKey(int code, std::string what = "press");
// Walks to x (within `tolerance`, the player at rest), jumping when the feet
// pass one of `jumpAt` (in the walking direction) or when blocked.
Step WalkTo(float x, std::vector<float> jumpAt = {}, float tolerance = 6.0f, std::uint64_t budget = 900);
// Walks toward the object `device` until the player touches it.
Step WalkToDevice(std::string device, std::uint64_t budget = 900);
// Holds W until the player is at or above y.
Step ClimbTo(float y, std::uint64_t budget = 600);
// Holds S until the player is at or below y, or stops going down.
Step ClimbDownTo(float y, std::uint64_t budget = 600);
// I at the device the player touches: device mode on.
Step UseDevice(std::uint64_t budget = 120);
// A selection key in device mode; done when the selected cell is `cell`.
Step SelectTile(int key, int cell);
// O: turns the selected tile `tile` a quarter and waits for the turn and the
// camera to settle; then a checkpoint.
Step TurnTile(std::string tile, std::string shot);
// I: device mode off.
Step LeaveDevice();
// I at the exit: done when MyGame::levelNumber is `next`.
Step UseExit(int next, std::string exitName = "exit", std::uint64_t budget = 240);
// A checkpoint screenshot.
Step Checkpoint(std::string name, Expect expect);
// Waits until the level flow is in `state`.
Step WaitForLevelState(std::string state, std::uint64_t budget);

}  // namespace Bot
