#include "RandomKeys.h"

#include "Bot.h"
#include "PlanSteps.h"

#include "Game_Level1Class.h"
#include "Game_MyGame.h"
#include "Input_Keys.h"
#include "Kivo_FindObject.h"
#include "Kivo_Game.h"
#include "Kivo_Layer.h"
#include "Kivo_Level.h"
#include "TestImages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string_view>
#include <vector>

namespace Bot::RandomKeys {

namespace {

// ---- the keys

// A key's name in an input script.
std::string VirtualKeyName(int engineCode) { return "vk" + std::to_string(Input::GetVirtualKey(engineCode)); }

const std::vector<std::string>& HeldKeys() {
    static const std::vector<std::string> keys = {"A", "D", "W", "S", "Left", "Right", "Up", "Down"};
    return keys;
}

const std::vector<std::string>& PressedKeys() {
    static const std::vector<std::string> keys = {"I",      "O",     "R", "Escape",
                                                  "Return", "Space", VirtualKeyName(Input::Key::F1 + 11)};  // F12
    return keys;
}

std::string NumpadKey(int n) { return VirtualKeyName(Input::Key::Numpad0 + n); }

const std::string& F11() {
    static const std::string key = VirtualKeyName(Input::Key::F1 + 10);
    return key;
}

// ---- what the game shows

const Kivo::GameObject* Find(const char* name) { return Kivo::FindObject<Kivo::GameObject>(Core::String(name)); }

bool IsIn(const std::string& state, std::initializer_list<std::string_view> states) {
    return std::find(states.begin(), states.end(), state) != states.end();
}

bool Shown(const Kivo::GameObject* object) { return object && object->GetVisible() && object->GetOpacity() > 0.0f; }

std::string Describe(const char* what, const Kivo::GameObject* object) {
    char text[160];
    std::snprintf(text, sizeof text, "%s %s at opacity %.2f, z %.2f", what,
                  object && object->GetVisible() ? "visible" : "hidden",
                  object ? static_cast<double>(object->GetOpacity()) : -1.0,
                  object ? static_cast<double>(object->GetZOrder()) : -1.0);
    return text;
}

// A question offering its answers: fully shown, with no cover over it.
std::string QuestionUnseen(const char* whose) {
    const Kivo::GameObject* question = Find("youSureMenu");
    if (!question || !question->GetVisible() || question->GetOpacity() < 1.0f)
        return std::string(whose) + " question offers its answers but is not shown whole: " +
               Describe("the panel", question);
    for (const char* name : {"blackLoad", "whiteLoad"}) {
        const Kivo::GameObject* cover = Find(name);
        if (Shown(cover) && cover->GetZOrder() >= question->GetZOrder())
            return std::string(whose) + " question lies under \"" + name + "\": " + Describe("the cover", cover);
    }
    return "";
}

}  // namespace

// ---- the script

std::string MakeScript(std::uint32_t seed, std::uint32_t startLevel, std::uint32_t frameRate, std::uint64_t frames) {
    std::mt19937_64 random(static_cast<std::uint64_t>(seed) * 1000003u + startLevel * 101u + frameRate);
    const auto pick = [&random](std::uint64_t from, std::uint64_t to) {
        return std::uniform_int_distribution<std::uint64_t>(from, to)(random);
    };
    const std::uint64_t twoSeconds = 2u * frameRate;
    std::ostringstream script;
    script << "# random keys: seed " << seed << ", start level " << startLevel << ", " << frameRate
           << " frames a second, " << frames << " frames\n";
    std::uint64_t at = pick(1, twoSeconds);
    while (at <= frames) {
        const std::uint64_t kind = pick(0, 99);
        if (kind < 40) {
            const std::string& key = HeldKeys()[pick(0, HeldKeys().size() - 1)];
            script << at << "-" << std::min(frames, at + pick(1, twoSeconds) - 1) << " hold " << key << "\n";
        } else if (kind < 84) {
            script << at << " press " << PressedKeys()[pick(0, PressedKeys().size() - 1)] << "\n";
        } else if (kind < 92) {
            // F11, then a number-pad key.
            script << at << " press " << F11() << "\n";
            at += pick(1, twoSeconds);
            if (at > frames) break;
            script << at << " press " << NumpadKey(static_cast<int>(pick(1, 9))) << "\n";
        } else if (kind < 96) {
            script << at << " press " << F11() << "\n";
        } else {
            script << at << " press " << NumpadKey(static_cast<int>(pick(1, 9))) << "\n";
        }
        at += pick(1, twoSeconds);
    }
    return script.str();
}

std::string ScriptUpTo(const std::string& script, std::uint64_t last) {
    std::istringstream lines(script);
    std::string line, out;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (std::stoull(line) <= last) out += line + "\n";
    }
    return out;
}

// ---- the watch

std::string Watch::Check(MyGame& game) {
    const Kivo::Level* level = game.GetCurrentLevel();
    if (!level) return "";
    if (level != level_ || game.GetCurrentLevelIndex() != levelIndex_) {
        level_ = level;
        levelIndex_ = game.GetCurrentLevelIndex();
        for (int i = 0; i < 2; ++i) {
            lastCover_[i] = -2.0f;
            stillFrames_[i] = 0;
        }
    }
    const std::string room = level->GetName().ToStdString();
    const std::string flow = MachineState(game.LevelSM);
    const std::string menu = MachineState(game.optionMenuSM);
    const std::string restart = MachineState(game.restartSM);
    const auto* title = dynamic_cast<const Level1Class*>(level);
    const std::string titleState = title ? MachineState(title->menuSM) : "";

    // The option menu and its question.
    if (std::string unseen = MenuUnseen(game); !unseen.empty()) return unseen;
    if (MenuShowing(game) && IsIn(menu, {"YOURSURE_RESUME", "YOURSURE_QUIT"}))
        if (std::string unseen = QuestionUnseen("the option menu's"); !unseen.empty()) return unseen;
    // (Closing, or going back to the title, the menu fades away over a few
    // frames with the world still paused.)
    if (game.IsPaused() && !IsIn(menu, {"DEINIT", "FADEOUT", "GOBACK"})) {
        const Kivo::GameObject* panel = Find("optionMenu");
        if (menu == "IDLE" || !panel || !panel->GetVisible())
            return "the world is paused behind no menu (optionMenuSM " + menu + ", " + Describe("its panel", panel) +
                   ")";
    }
    // (Asked for by the title's Options line in the level's update, it
    // opens in the next frame.)
    closedMenuFrames_ = game.menuOpen && menu == "IDLE" ? closedMenuFrames_ + 1 : 0;
    if (closedMenuFrames_ >= 2) return "the option menu is asked for (menuOpen) but does not open";
    // (A level asked for from the question goes black over it in the frame
    // before it is built.)
    if (IsIn(titleState, {"Resume", "Quit"}) && !game.IsLevelSwitchPending())
        if (std::string unseen = QuestionUnseen("the title's"); !unseen.empty()) return unseen;

    // The covers. The intro's logos and its black are its own.
    if (levelIndex_ == 0) return "";
    // The moments in which the game shows black on purpose, or lets a fade
    // wait: a level build, a restart (its black and its hold), the ending
    // and its last line, the lead-in to the cut-scene and its skip, the
    // menu's return to the title, and the shown menu (a fade-in waits
    // behind it).
    const bool onPurpose = game.IsLevelSwitchPending() || restart != "standby" ||
                           IsIn(flow, {"LEVEL_9_FADE_OUT", "last_fade_out", "WENEEDTOGOBACK"}) ||
                           IsIn(titleState, {"Chapter_Splash", "TimeToSkip", "StillSkipping"}) ||
                           IsIn(menu, {"FADEOUT", "GOBACK"}) || game.IsPaused();
    const char* const covers[2] = {"blackLoad", "whiteLoad"};
    for (int i = 0; i < 2; ++i) {
        const Kivo::GameObject* cover = Find(covers[i]);
        const float now = cover && cover->GetVisible() ? cover->GetOpacity() : 0.0f;
        stillFrames_[i] = now > 0.0f && now == lastCover_[i] && !onPurpose ? stillFrames_[i] + 1 : 0;
        lastCover_[i] = now;
        if (stillFrames_[i] >= 3)
            return "the room is left " + std::string(now >= 1.0f ? "black" : "part-dark") + ": \"" + covers[i] +
                   "\" stands still (" + Describe("the cover", cover) + ") for " + std::to_string(stillFrames_[i]) +
                   " frames";
    }
    // The level flow waiting for a key or for the player: the room in view.
    const bool chapterRoom = room != "level1";
    if (chapterRoom && !onPurpose && IsIn(flow, {"Cheat", "STORY_ROOM_IDLE"})) {
        const Kivo::GameObject* cover = Find("blackLoad");
        if (Shown(cover))
            return "the level flow waits (" + flow + ") with the room under its cover: " + Describe("it is", cover);
    }
    return "";
}

// ---- the driver

namespace {

std::string State(MyGame& game) {
    const Kivo::Level* level = game.GetCurrentLevel();
    const auto* title = dynamic_cast<const Level1Class*>(level);
    std::ostringstream out;
    out << "room \"" << (level ? level->GetName().ToStdString() : "") << "\", LevelSM " << MachineState(game.LevelSM)
        << ", optionMenuSM " << MachineState(game.optionMenuSM) << ", restartSM " << MachineState(game.restartSM);
    if (title) out << ", title " << MachineState(title->menuSM);
    out << ", menuOpen " << game.menuOpen << ", paused " << game.IsPaused() << ", levelNumber " << game.levelNumber
        << "; " << Describe("blackLoad", Find("blackLoad")) << "; " << Describe("optionMenu", Find("optionMenu"));
    return out.str();
}

}  // namespace

Checker::Checker(std::string name, std::string folder, std::string script, std::string replay, std::uint64_t frames)
    : name_(std::move(name)), folder_(std::move(folder)), script_(std::move(script)), replay_(std::move(replay)),
      frames_(frames) {}

Checker::~Checker() = default;

void Checker::Finish(int status, const std::string& how) {
    if (finished_) return;
    finished_ = true;
    std::printf("random-keys %s: %s, %llu frames, %d level builds (%s)\n", name_.c_str(), how.c_str(),
                static_cast<unsigned long long>(Kivo::TestMode::GetFrame()), levelBuilds_, levelsSeen_.c_str());
    std::fflush(stdout);
    Kivo::TestMode::Finish(status);
}

void Checker::AfterStep(Kivo::Game& game) {
    if (finished_) return;
    MyGame* myGame = MyGame::GetMyGame();
    if (!myGame) {
        std::fprintf(stderr, "random-keys: the running game is not the game\n");
        Finish(1, "FAILED");
        return;
    }
    const std::uint64_t frame = Kivo::TestMode::GetFrame();
    if (failing_) {
        int w = 0, h = 0;
        std::vector<std::uint8_t> rgba;
        if (!Kivo::TestMode::WasFrameDrawn()) {
            Kivo::TestMode::RequestDrawnFrame();
            return;
        }
        if (ReadBackFrame(game, w, h, rgba)) TestSupport::WriteImage(folder_ + "/failure.png", w, h, rgba);
        Finish(1, "FAILED");
        return;
    }
    const Kivo::Level* level = game.GetCurrentLevel();
    if (level && (level != level_ || game.GetCurrentLevelIndex() != levelIndex_)) {
        level_ = level;
        levelIndex_ = game.GetCurrentLevelIndex();
        ++levelBuilds_;
        levelsSeen_ += (levelsSeen_.empty() ? "" : " ") + level->GetName().ToStdString();
    }
    // E2E_TRACE=<N>: the state from frame N on, on stdout.
    static const long trace = std::getenv("E2E_TRACE") ? std::atol(std::getenv("E2E_TRACE")) : 0;
    if (trace > 0 && frame >= static_cast<std::uint64_t>(trace))
        std::printf("-- frame %llu: %s\n", static_cast<unsigned long long>(frame), State(*myGame).c_str());
    if (const std::string why = watch_.Check(*myGame); !why.empty()) {
        std::ostringstream report;
        report << "random-keys " << name_ << " FAILED at frame " << frame << ": " << why << "\n  " << State(*myGame)
               << "\n  replay: ENGINE_TEST_MODE="
               << replay_ << " " << (BuildRoot() / "cogsley").string()
               << "\n  the keys up to that frame (the test mode's input format):\n"
               << ScriptUpTo(script_, frame);
        std::ofstream(folder_ + "/failure.txt") << report.str();
        std::fputs(report.str().c_str(), stderr);
        // A picture of the next frame (drawn for it), then the end.
        failing_ = true;
        Kivo::TestMode::RequestDrawnFrame();
        return;
    }
    const auto* title = dynamic_cast<const Level1Class*>(level);
    if (title && MachineState(title->menuSM) == "EXIT") {
        Finish(0, "pass, quit from the title");
        return;
    }
    if (frame >= frames_) Finish(0, "pass");
}

}  // namespace Bot::RandomKeys
