/*
 * Drives the real game one stepped frame at a time: the test mode calls AfterStep after each
 * frame, and the Runner there reads the game, tracks level switches, player motion and restart
 * requests, then calls the current Step's update closure until it reports done or failed. The step
 * primitives at the end build those closures, keeping their own per-step state in shared pointers
 * captured by the closure. Keys go through SetKey: Hold keeps a key down across frames, while
 * Press is undone in the next AfterStep. A failure is reported at once; the next drawn frame is
 * saved as a screenshot, and Finish then writes the summary line and ends the run.
 */
#include "Bot.h"

#include "Game_MyGame.h"
#include "Game_PlayerClass.h"
#include "Game_TileClass.h"
#include "Input_Keys.h"
#include "Kivo_FindObject.h"
#include "Kivo_Game.h"
#include "Kivo_Level.h"
#include "Renderer_IRenderer.h"
#include "Renderer_TextureCache.h"
#include "TestImages.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace Bot {

namespace {

// Seconds on the steady clock. They are only used as differences: wall time since construction and
// the time of one frame.
double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Engine key codes are mapped to the driver's virtual keys here, so the steps only ever deal in
// engine codes.
void SetKey(int code, bool held) { Kivo::TestMode::SetDriverKey(Input::GetVirtualKey(code), held); }

}  // namespace

// /proc/self/exe links to the running program. Where it cannot be read, the current working
// directory stands in as the root.
std::filesystem::path BuildRoot() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path() : exe.parent_path();
}

Runner::Runner(const PlanInfo& plan, const std::filesystem::path& folder, const std::filesystem::path& summary,
               std::uint32_t renderEvery)
    : plan_(plan), steps_(plan.make()), folder_(folder), summary_(summary), renderEvery_(renderEvery) {
    // Errors are ignored: if the folder cannot be made, the iterator below stays empty and nothing
    // is removed.
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    // Old screenshots and an old failure.txt are removed, so the folder shows only this run's
    // artifacts.
    for (const auto& old : std::filesystem::directory_iterator(folder_, ignored))
        if (old.path().extension() == ".png" || old.path().filename() == "failure.txt")
            std::filesystem::remove(old.path(), ignored);
    // Both clocks start here, so the first AfterStep's frame time is measured from construction.
    startTime_ = lastTime_ = Now();
}

Runner::~Runner() = default;

// Looked up by name each call; null while the level has no object named "player".
PlayerClass* Runner::Player() const { return Kivo::FindObject<PlayerClass>(Core::String("player")); }

// Empty until the first AfterStep has set game_.
std::string Runner::LevelState() const { return game_ ? MachineState(game_->LevelSM) : ""; }

std::uint64_t Runner::Frame() const { return Kivo::TestMode::GetFrame(); }

void Runner::Hold(int code, bool held) { SetKey(code, held); }

void Runner::Press(int code) {
    SetKey(code, true);
    // Recorded so that the next AfterStep lets the key go again.
    pressed_.push_back(code);
}

// Lets go of held keys as well as pending presses.
void Runner::ReleaseAll() {
    Kivo::TestMode::ReleaseDriverKeys();
    pressed_.clear();
}

// Two-phase. The first call asks for a drawn frame and returns false. Later calls return true once
// a frame was drawn and the shot is taken; until then they ask again. shotAsked_ is reset, so the
// next checkpoint starts with a fresh request.
bool Runner::Shoot(const std::string& name, Expect expect) {
    if (!shotAsked_) {
        Kivo::TestMode::RequestDrawnFrame();
        shotAsked_ = true;
        return false;
    }
    if (!Kivo::TestMode::WasFrameDrawn()) {
        Kivo::TestMode::RequestDrawnFrame();
        return false;
    }
    shotAsked_ = false;
    TakeShot(name, expect);
    return true;
}

bool ReadBackFrame(Kivo::Game& game, int& width, int& height, std::vector<std::uint8_t>& rgba) {
    const Renderer::IRenderer* renderer = game.GetRenderer().Get();
    if (!renderer) return false;
    const Renderer::DisplaySettings display = renderer->GetDisplaySettings();
    const std::vector<std::uint8_t> rgb = game.GetRenderer()->ReadPixels();
    const int w = display.width, h = display.height;
    // The readback must hold three bytes per pixel; a 640x480 display needs at least 921600 bytes.
    if (w <= 0 || h <= 0 || rgb.size() < static_cast<std::size_t>(w) * h * 3) return false;
    // Rows bottom first in the readback, top first in the picture.
    rgba.assign(static_cast<std::size_t>(w) * h * 4, 255);
    // Rows are mirrored: with h = 480, readback row 0 lands in picture row 479.
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            std::copy_n(&rgb[(static_cast<std::size_t>(row) * w + col) * 3], 3,
                        &rgba[(static_cast<std::size_t>(h - 1 - row) * w + col) * 4]);
    width = w;
    height = h;
    return true;
}

void Runner::TakeShot(const std::string& name, Expect expect) {
    // Without a game or renderer there is nothing to read, and no failure is raised.
    if (!game_ || !game_->GetRenderer()) return;
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    if (!ReadBackFrame(*game_, w, h, rgba)) {
        if (!failing_) Fail("checkpoint " + name + ": the frame could not be read back");
        return;
    }
    std::size_t lit = 0;
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        const std::uint8_t* p = &rgba[i];
        // A pixel counts as lit when any channel is above 40.
        if (std::max({p[0], p[1], p[2]}) > 40) ++lit;
        // Distinct colours are capped at 64; the picture check only needs 8 of them.
        if (colours.size() < 64) colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
    }
    char file[128];
    // The counter numbers files in shot order; the third shot named "start" becomes
    // "03_start.png".
    std::snprintf(file, sizeof file, "%02d_%s.png", ++shots_, name.c_str());
    TestSupport::WriteImage((folder_ / file).string(), w, h, rgba);
    // While failing, the image is only saved, so the first failure reason stays the one reported.
    if (failing_) return;
    // On 640x480 (307200 pixels), 3072 lit pixels give exactly 0.01, which still passes as black.
    const double litShare = static_cast<double>(lit) / (static_cast<double>(w) * h);
    if (expect == Expect::kBlack && litShare > 0.01)
        Fail("checkpoint " + name + ": expected black, " + std::to_string(static_cast<int>(litShare * 100)) +
             "% of the pixels are lit");
    // A picture needs at least 2% of its pixels lit and at least 8 distinct colours.
    if (expect == Expect::kPicture && (litShare < 0.02 || colours.size() < 8))
        Fail("checkpoint " + name + ": expected a picture, got " + std::to_string(colours.size()) + " colours, " +
             std::to_string(static_cast<int>(litShare * 100)) + "% lit");
}

// The text block used by failure.txt, stderr and E2E_TRACE. Position and motion are the values
// from the last AfterStep, not read live.
std::string Runner::PlayerState() const {
    std::ostringstream out;
    out << "frame " << Frame() << "\n";
    if (game_) {
        out << "level index " << game_->GetCurrentLevelIndex() << ", levelNumber " << game_->levelNumber
            << ", LevelSM " << LevelState() << ", leavingLevel " << game_->leavingLevel << ", restartState "
            << game_->restartState << ", menuOpen " << game_->menuOpen << ", storyExitReached "
            << game_->storyExitReached << ", inPlayableLevel " << game_->inPlayableLevel << "\n";
    }
    if (const PlayerClass* p = Player()) {
        out << "player at (" << x_ << ", " << y_ << ") moving (" << dx_ << ", " << dy_ << ") a frame; cell "
            << p->cellIndex << " (column " << p->cellColumn << ", row " << p->cellRow << "); usingDevice "
            << p->usingDevice << ", device \"" << p->deviceName.ToStdString() << "\" kind " << p->deviceKind
            << ", selectedCell " << p->selectedCell << ", touchingExit " << p->touchingExit << ", airborne "
            << p->airborne << ", climbing " << p->climbing << ", inputLocked " << p->inputLocked << ", cameraLocked " << p->cameraLocked << ", hit " << p->hit
            << "\n";
    } else {
        out << "no player\n";
    }
    // Tiles are looked up as tile01 up to MyGame::kTileCount; tiles the level lacks are skipped.
    for (int n = 1; n <= MyGame::kTileCount; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "tile%02d", n);
        if (const TileClass* tile = Kivo::FindObject<TileClass>(Core::String(name)))
            out << name << " angle " << tile->GetRotationAngle() << (tile->turning ? " turning" : "")
                << (tile->disabled ? " disabled" : "") << "\n";
    }
    out << "restart requests " << restarts_ << ", level builds " << levelBuilds_ << "\n";
    return out.str();
}

void Runner::Report(const std::string& why) {
    std::ofstream out(folder_ / "failure.txt");
    // Once every step is done, current_ equals the step count, so no step's text exists to report.
    const std::string what = current_ < steps_.size() ? steps_[current_].what : std::string("(after the last step)");
    out << "plan " << plan_.name << " failed: " << why << "\nstep " << current_ + 1 << " of " << steps_.size()
        << ": " << what << " (" << stepFrames_ << " frames in it)\n"
        << PlayerState() << lateLoads_;
    // The same report goes to stderr, with steps numbered from 1.
    std::fprintf(stderr, "e2e %s FAILED: %s\n  step %zu: %s\n%s%s", plan_.name.c_str(), why.c_str(), current_ + 1,
                 what.c_str(), PlayerState().c_str(), lateLoads_.c_str());
}

void Runner::Fail(const std::string& why) {
    // Only the first reason counts, and nothing is reported after the verdict.
    if (failing_ || finished_) return;
    failing_ = true;
    failure_ = why;
    Report(why);
    ReleaseAll();
    // Asking for a drawn frame lets the failing branch of AfterStep take the last screenshot.
    Kivo::TestMode::RequestDrawnFrame();
}

// Runs once. The summary line is appended to summary_ and echoed to stdout before the test mode
// ends the run with `status`; for example, 3000 frames in 12.0 s prints 250 frames/s.
void Runner::Finish(int status) {
    if (finished_) return;
    finished_ = true;
    const double wall = Now() - startTime_;
    const std::uint64_t frames = Frame();
    char line[512];
    std::snprintf(line, sizeof line,
                  "%-16s %s frames %llu wall %.1f s %.0f frames/s level builds %d in %.1f s render_every %u "
                  "checkpoints %d restarts %d\n",
                  plan_.name.c_str(), status == 0 ? "pass" : "FAIL", static_cast<unsigned long long>(frames), wall,
                  wall > 0 ? static_cast<double>(frames) / wall : 0.0, levelBuilds_, buildSeconds_, renderEvery_,
                  shots_, restarts_);
    std::ofstream(summary_, std::ios::app) << line;
    std::fputs(line, stdout);
    std::fflush(stdout);
    Kivo::TestMode::Finish(status);
}

void Runner::AfterStep(Kivo::Game& game) {
    if (finished_) return;
    // Fetched anew each frame; if the running game is not MyGame, the run ends with status 1.
    game_ = MyGame::GetMyGame();
    if (!game_) {
        std::fprintf(stderr, "e2e: the running game is not the game\n");
        Finish(1);
        return;
    }
    const double now = Now();
    // Time since the previous AfterStep. On a level switch it is added to buildSeconds_ as the
    // cost of the build.
    const double frameSeconds = now - lastTime_;
    lastTime_ = now;
    const std::uint64_t frame = Frame();

    // Presses last one frame.
    for (int code : pressed_) SetKey(code, false);
    // This undoes the presses made in the previous call, so each press lasts one stepped frame.
    pressed_.clear();

    // The level: builds, and pictures loaded after a level's first frame.
    const Renderer::TextureCache* cache = Renderer::TextureCache::GetCurrent();
    const std::uint64_t loads = cache ? cache->GetLoadCount() : 0;
    const Kivo::Level* level = game.GetCurrentLevel();
    // (A new level may take the old one's address: the index tells too.)
    if (level != level_ || game.GetCurrentLevelIndex() != levelIndex_) {
        level_ = level;
        levelIndex_ = game.GetCurrentLevelIndex();
        ++levelBuilds_;
        buildSeconds_ += frameSeconds;
        levelFrame_ = frame;
        loadsAtLevelStart_ = loads;
        // The first position in the new level then gives a motion of 0 rather than a jump between
        // levels.
        havePlayer_ = false;
        // The keyboard waits for every key to be up after a switch.
        ReleaseAll();
        // The step is skipped for one frame with every key up.
        settle_ = 1;
    } else if (loads != loadsAtLevelStart_) {
        lateLoads_ += "frame " + std::to_string(frame) + ", level " +
                      std::to_string(game.GetCurrentLevelIndex()) + " (built in frame " + std::to_string(levelFrame_) +
                      "): " + std::to_string(loads - loadsAtLevelStart_) + " picture(s) loaded\n";
        loadsAtLevelStart_ = loads;
    }

    if (const PlayerClass* p = Player()) {
        const Math::Point2D at = p->GetPosition();
        // For example, x_ at 100 and the player now at 103 give dx_ 3.
        dx_ = havePlayer_ ? at.x - x_ : 0.0f;
        dy_ = havePlayer_ ? at.y - y_ : 0.0f;
        x_ = at.x;
        y_ = at.y;
        havePlayer_ = true;
    } else {
        havePlayer_ = false;
        dx_ = dy_ = 0.0f;
    }
    // E2E_TRACE=<N>: the state every N frames on stdout.
    static const long trace = std::getenv("E2E_TRACE") ? std::atol(std::getenv("E2E_TRACE")) : 0;
    if (trace > 0 && frame % static_cast<std::uint64_t>(trace) == 0) {
        const Kivo::Level* current = game.GetCurrentLevel();
        std::printf("-- %s (level \"%s\")\n%s", current_ < steps_.size() ? steps_[current_].what.c_str() : "end",
                    current ? current->GetName().ToStdString().c_str() : "", PlayerState().c_str());
    }
    // Only rising edges count: a change from 0 to 2 is one request, and 2 to 3 adds none.
    if (game_->restartState != 0 && lastRestartState_ == 0) ++restarts_;
    lastRestartState_ = game_->restartState;

    // Comes before the budget check. A failing run waits here for a drawn frame, takes the
    // "failure" screenshot, then ends with status 1.
    if (failing_) {
        // The last screenshot, then the end.
        if (Kivo::TestMode::WasFrameDrawn()) {
            TakeShot("failure", Expect::kAnything);
            Finish(1);
        } else {
            Kivo::TestMode::RequestDrawnFrame();
        }
        return;
    }
    // With a budget of 1000, the plan fails at frame 998.
    if (frame + 2 >= plan_.budget) {
        Fail("the plan's budget of " + std::to_string(plan_.budget) + " frames ran out");
        return;
    }
    if (settle_ > 0) {
        --settle_;
        return;
    }
    // After the last step, the restart count must match the plan and no late loads may have been
    // seen.
    if (current_ >= steps_.size()) {
        if (restarts_ != plan_.restarts)
            Fail(std::to_string(restarts_) + " restart request(s), the plan expects " + std::to_string(plan_.restarts));
        else if (!lateLoads_.empty())
            Fail("pictures were loaded after a level's first frame");
        else
            Finish(0);
        return;
    }
    Step& step = steps_[current_];
    // stepFrames_ counts the calls already made, so a step with budget 4 gets five calls and fails
    // on the sixth frame.
    if (stepFrames_ > step.budget) {
        Fail("the step's budget of " + std::to_string(step.budget) + " frames ran out");
        return;
    }
    const Status status = step.update(*this);
    ++stepFrames_;
    // Steps that call Fail themselves keep their own reason, because this second Fail is ignored.
    if (status == Status::kFailed) Fail("the step failed");
    if (status == Status::kDone) {
        std::printf("e2e %s: frame %llu done: %s\n", plan_.name.c_str(), static_cast<unsigned long long>(frame),
                    step.what.c_str());
        ++current_;
        // The next step is first called in the next frame, with StepFrames() at 0.
        stepFrames_ = 0;
    }
}

// ---- primitives

Step WaitUntil(std::string what, std::uint64_t budget, std::function<bool(Runner&)> condition) {
    // The condition is checked once per stepped frame; the step never fails by itself, only by its
    // budget.
    return {std::move(what), budget,
            [condition = std::move(condition)](Runner& r) { return condition(r) ? Status::kDone : Status::kRunning; }};
}

Step Idle(std::uint64_t frames) {
    // The budget is frames + 1 so that the step always ends before its budget runs out.
    return {"idle " + std::to_string(frames) + " frames", frames + 1, [frames](Runner& r) {
                if (r.StepFrames() == 0) r.ReleaseAll();
                // After `frames` calls: with frames = 3 it is done on the call where StepFrames()
                // is 2, and with frames = 0 on the first call.
                return r.StepFrames() + 1 >= frames ? Status::kDone : Status::kRunning;
            }};
}

Step PressKey(int code, std::string what) {
    return {std::move(what), 4, [code](Runner& r) {
                // The first call only lets everything go, so the key is up for a frame and the
                // press in the second call is an edge.
                if (r.StepFrames() == 0) {
                    r.ReleaseAll();
                    return Status::kRunning;
                }
                r.Press(code);
                return Status::kDone;
            }};
}

Step WalkTo(float x, std::vector<float> jumpAt, float tolerance, std::uint64_t budget) {
    struct State {
        std::uint64_t lastJump = 0;
        int stuck = 0;
    };
    // The counters sit behind a shared pointer, so they persist across calls of the copied
    // closure.
    auto state = std::make_shared<State>();
    return {"walk to x " + std::to_string(static_cast<int>(x)), budget, [=](Runner& r) {
                PlayerClass* p = r.Player();
                if (!p) return Status::kRunning;
                const float dx = x - r.X();
                // At rest there, standing or on a ladder.
                if (std::fabs(dx) <= tolerance && std::fabs(r.Dx()) < 0.3f && (!p->airborne || p->climbing)) {
                    r.Hold(kA, false);
                    r.Hold(kD, false);
                    return Status::kDone;
                }
                const int dir = dx > 0 ? 1 : -1;
                // Let go where the damping brings the player to rest near x.
                const bool coast = std::fabs(dx) <= tolerance * 0.5f + 2.5f * std::fabs(r.Dx()) &&
                                   (r.Dx() == 0.0f || (r.Dx() > 0) == (dir > 0));
                r.Hold(kD, !coast && dir > 0);
                r.Hold(kA, !coast && dir < 0);
                const std::uint64_t frame = r.Frame();
                // A jump is tried only on the ground and more than 20 frames after the last jump.
                if (!p->airborne && frame > state->lastJump + 20) {
                    bool jump = false;
                    for (float j : jumpAt)
                        if (dir > 0 ? (r.X() >= j - 8.0f && r.X() <= j + 2.0f) : (r.X() <= j + 8.0f && r.X() >= j - 2.0f))
                            jump = true;
                    // Eight grounded frames in a row of pushing at under 0.2 per frame count as
                    // blocked.
                    state->stuck = (!coast && std::fabs(r.Dx()) < 0.2f) ? state->stuck + 1 : 0;
                    if (state->stuck >= 8) jump = true;
                    if (jump) {
                        r.Press(kW);
                        state->lastJump = frame;
                        state->stuck = 0;
                    }
                }
                return Status::kRunning;
            }};
}

// Steers only by the object's x and has no tolerance. It is done once the player's touched device
// carries this name and is of the device kind.
Step WalkToDevice(std::string device, std::uint64_t budget) {
    return {"walk to \"" + device + "\"", budget, [=](Runner& r) {
                PlayerClass* p = r.Player();
                const Kivo::GameObject* target = Kivo::FindObject<Kivo::GameObject>(Core::String(device));
                if (!p || !target) return Status::kRunning;
                if (p->deviceName.ToStdString() == device && p->deviceKind == PlayerClass::kDeviceDevice) {
                    r.Hold(kA, false);
                    r.Hold(kD, false);
                    return Status::kDone;
                }
                const float dx = target->GetPosition().x - r.X();
                r.Hold(kD, dx > 0);
                r.Hold(kA, dx < 0);
                return Status::kRunning;
            }};
}

Step ClimbTo(float y, std::uint64_t budget) {
    return {"climb to y " + std::to_string(static_cast<int>(y)), budget, [y](Runner& r) {
                if (!r.Player()) return Status::kRunning;
                // Done at or above y, with W let go.
                const bool there = r.Y() >= y;
                r.Hold(kW, !there);
                return there ? Status::kDone : Status::kRunning;
            }};
}

Step ClimbDownTo(float y, std::uint64_t budget) {
    auto still = std::make_shared<int>(0);
    return {"climb down to y " + std::to_string(static_cast<int>(y)), budget, [=](Runner& r) {
                if (!r.Player()) return Status::kRunning;
                // Down to y, or as far as the ladder and the floor allow.
                *still = std::fabs(r.Dy()) < 0.05f ? *still + 1 : 0;
                // After 20 such frames, and past the step's first 20 frames, the player is taken
                // to be as low as it gets.
                const bool there = r.Y() <= y || (*still >= 20 && r.StepFrames() > 20);
                r.Hold(kS, !there);
                return there ? Status::kDone : Status::kRunning;
            }};
}

Step UseDevice(std::uint64_t budget) {
    return {"device mode on", budget, [](Runner& r) {
                PlayerClass* p = r.Player();
                if (!p) return Status::kRunning;
                // Device mode on, and the camera's zoom into it over.
                if (p->usingDevice) return p->cameraLocked ? Status::kRunning : Status::kDone;
                if (r.StepFrames() % 20 == 0 && p->deviceKind == PlayerClass::kDeviceDevice && !p->airborne) {
                    r.ReleaseAll();
                    r.Press(kI);
                }
                return Status::kRunning;
            }};
}

Step SelectTile(int key, int cell) {
    return {"select cell " + std::to_string(cell), 20, [key, cell](Runner& r) {
                PlayerClass* p = r.Player();
                // Fails at once unless device mode is already on.
                if (!p || !p->usingDevice) {
                    r.Fail("the player is not in device mode");
                    return Status::kFailed;
                }
                // The key is pressed on the first call only; later calls wait for selectedCell to
                // match.
                if (r.StepFrames() == 0) {
                    r.Press(key);
                    return Status::kRunning;
                }
                return p->selectedCell == cell ? Status::kDone : Status::kRunning;
            }};
}

Step TurnTile(std::string tile, std::string shot) {
    // The phase goes from 0 (press O), to 1 (turn started), to 2 (turning), to 3 (settling), to 4
    // (screenshot).
    auto phase = std::make_shared<int>(0);
    auto settled = std::make_shared<std::uint64_t>(0);
    return {"turn " + tile, 200, [=](Runner& r) {
                const TileClass* t = Kivo::FindObject<TileClass>(Core::String(tile));
                PlayerClass* p = r.Player();
                if (!t || !p || !p->usingDevice) {
                    r.Fail(!t ? "no " + tile : "the player is not in device mode");
                    return Status::kFailed;
                }
                switch (*phase) {
                case 0:
                    // Keys are not read while the camera holds the player.
                    if (p->cameraLocked || p->inputLocked) return Status::kRunning;
                    r.Press(kO);
                    *phase = 1;
                    return Status::kRunning;
                case 1:
                    if (t->turning) {
                        *phase = 2;
                    } else if (r.StepFrames() > 10) {
                        r.Fail(tile + " did not start turning after O");
                        return Status::kFailed;
                    }
                    return Status::kRunning;
                case 2:
                    if (!t->turning) {
                        *phase = 3;
                        *settled = r.StepFrames();
                    }
                    return Status::kRunning;
                case 3:
                    // The camera's zoom settles.
                    if (r.StepFrames() < *settled + 30) return Status::kRunning;
                    *phase = 4;
                    [[fallthrough]];
                default:
                    // Shoot needs at least two calls, so this phase repeats until the frame was
                    // drawn.
                    if (!r.Shoot(shot, Expect::kPicture)) return Status::kRunning;
                    *phase = 0;
                    return Status::kDone;
                }
            }};
}

Step LeaveDevice() {
    return {"device mode off", 180, [](Runner& r) {
                PlayerClass* p = r.Player();
                // Without a player this step fails with the runner's generic reason.
                if (!p) return Status::kFailed;
                if (!p->usingDevice) return p->cameraLocked ? Status::kRunning : Status::kDone;
                if (r.StepFrames() % 20 == 0 && !p->cameraLocked && !p->inputLocked) r.Press(kI);
                return Status::kRunning;
            }};
}

Step UseExit(int next, std::string exitName, std::uint64_t budget) {
    return {"leave through \"" + exitName + "\" to levelNumber " + std::to_string(next), budget,
            [next](Runner& r) {
                PlayerClass* p = r.Player();
                // Checked before the player, which may be missing during the level switch.
                if (r.Game().levelNumber == next) return Status::kDone;
                if (!p) return Status::kRunning;
                if (r.StepFrames() % 20 == 0 && p->touchingExit == 1 && !p->airborne) {
                    r.ReleaseAll();
                    r.Press(kI);
                }
                return Status::kRunning;
            }};
}

Step Checkpoint(std::string name, Expect expect) {
    // Ten frames are enough for Shoot's request-and-draw cycle.
    return {"checkpoint " + name, 10,
            [=](Runner& r) { return r.Shoot(name, expect) ? Status::kDone : Status::kRunning; }};
}

Step WaitForLevelState(std::string state, std::uint64_t budget) {
    // The state name is compared with MachineState of LevelSM, which is empty before the level
    // flow runs.
    return {"level flow in " + state, budget,
            [state](Runner& r) { return r.LevelState() == state ? Status::kDone : Status::kRunning; }};
}

}  // namespace Bot
