// The plans of levels 5 to 9, each entered from the title with F11 and the
// keypad: level 5 (the box dropped onto the energy source by machine01),
// level 6, level 7 (the sentry's bullets into both sources), level 8 and the
// story room's last visit (the room lit at the story machine) into level 9,
// and level 9's walk, the ending and the return to level 1's title.

#include "LaterPlans.h"
#include "PlanSteps.h"

#include "Game_EnergySourceClass.h"
#include "Game_ExitClass.h"
#include "Game_Level9Class.h"
#include "Game_MachineClass.h"
#include "Game_MyGame.h"
#include "Game_PlayerClass.h"
#include "Game_SentryClass.h"
#include "Game_TileClass.h"
#include "Kivo_FindObject.h"
#include "Kivo_Game.h"
#include "Kivo_Level.h"
#include "Kivo_Sprite.h"
#include "Kivo_Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace Bot {

namespace {

template <typename T>
T* Find(const char* name) {
    return Kivo::FindObject<T>(Core::String(name));
}

// Walks to the object `name` until the player touches it as `kind`.
Step WalkToTouch(std::string name, int kind, std::uint64_t budget = 900) {
    return {"walk to \"" + name + "\"", budget, [=](Runner& r) {
                PlayerClass* p = r.Player();
                const Kivo::GameObject* target = Kivo::FindObject<Kivo::GameObject>(Core::String(name));
                if (!p || !target) return Status::kRunning;
                if (p->deviceName.ToStdString() == name && p->deviceKind == kind) {
                    r.Hold(kA, false);
                    r.Hold(kD, false);
                    return std::fabs(r.Dx()) < 0.3f ? Status::kDone : Status::kRunning;
                }
                const float dx = target->GetPosition().x - r.X();
                r.Hold(kD, dx > 0);
                r.Hold(kA, dx < 0);
                return Status::kRunning;
            }};
}

// I at the touched machine until `done` holds.
Step UseMachine(std::string what, std::function<bool(Runner&)> done, std::uint64_t budget = 240) {
    return {std::move(what), budget, [=](Runner& r) {
                if (done(r)) return Status::kDone;
                PlayerClass* p = r.Player();
                if (p && r.StepFrames() % 20 == 0 && p->deviceKind == PlayerClass::kDeviceMachine && !p->airborne &&
                    !p->inputLocked) {
                    r.ReleaseAll();
                    r.Press(kI);
                }
                return Status::kRunning;
            }};
}

bool TileDisabled(const char* name) {
    const TileClass* tile = Find<TileClass>(name);
    return tile && tile->disabled;
}

bool Powered(const char* name) {
    const EnergySourceClass* source = Find<EnergySourceClass>(name);
    return source && source->powered;
}

bool ExitEnabled() {
    const ExitClass* exit = Find<ExitClass>("exit");
    return exit && exit->IsUsable();
}

// ---- level 5: the box onto the energy source, then across tile02.
Plan Level5() {
    Plan plan;
    EnterByCheat(plan, 5, false);
    plan.push_back(WalkToTouch("device01", PlayerClass::kDeviceDevice));
    plan.push_back(UseDevice());
    plan.push_back(SelectTile(kD, 2));
    plan.push_back(TurnTile("tile02", "tile02_90"));
    plan.push_back(TurnTile("tile02", "tile02_180"));
    plan.push_back(LeaveDevice());
    plan.push_back(WalkToTouch("machine01", PlayerClass::kDeviceMachine));
    plan.push_back(UseMachine("machine01: tile02 off", [](Runner&) { return TileDisabled("tile02"); }));
    plan.push_back(WaitUntil("the box on the energy source", 600, [](Runner&) { return Powered("energysource01"); }));
    plan.push_back(Checkpoint("box_on_source", Expect::kPicture));
    plan.push_back(WaitUntil("the overview over", 400, [](Runner& r) {
        const PlayerClass* p = r.Player();
        return p && !p->inputLocked && !p->cameraLocked;
    }));
    plan.push_back(UseMachine("machine01: tile02 on", [](Runner&) { return !TileDisabled("tile02"); }));
    plan.push_back(WaitUntil("the exit open", 120, [](Runner&) { return ExitEnabled(); }));
    plan.push_back(WalkTo(1125.0f, {}, 8.0f, 900));
    plan.push_back(WaitUntil("still powered", 1, [](Runner&) { return Powered("energysource01"); }));
    plan.push_back(UseExit(6));
    ToStoryRoom(plan, 5);
    return plan;
}

// ---- level 6: the stair corridors, the bowl, and five turns.
Plan Level6() {
    Plan plan;
    EnterByCheat(plan, 6, false);
    // Down tile06's corridor onto ladder04, down it into tile12's corridor,
    // down that onto ladder01 and off it into tile17's bowl.
    plan.push_back(WalkTo(300.0f, {}, 8.0f, 900));
    plan.push_back(ClimbDownTo(-828.0f));
    plan.push_back(WalkTo(700.0f, {}, 8.0f, 900));
    plan.push_back(ClimbDownTo(-1300.0f));
    plan.push_back(WalkToTouch("device04", PlayerClass::kDeviceDevice));
    plan.push_back(UseDevice());
    plan.push_back(SelectTile(kW, 12));
    plan.push_back(TurnTile("tile12", "tile12_turned"));
    plan.push_back(LeaveDevice());
    // Up the bowl's left steps to ladder02, up it and ladder04.
    plan.push_back(WalkTo(325.0f, {}, 8.0f, 900));
    plan.push_back(ClimbTo(-1180.0f, 900));
    // Right and up tile12's steps to ladder01, up it to tile13's top.
    plan.push_back(WalkTo(726.0f, {}, 8.0f, 900));
    plan.push_back(ClimbTo(-730.0f, 900));
    // Onto tile13's top and up tile08's steps to device01.
    plan.push_back(WalkTo(975.0f, {}, 8.0f, 900));
    plan.push_back(WalkToTouch("device01", PlayerClass::kDeviceDevice));
    plan.push_back(UseDevice());
    plan.push_back(SelectTile(kA, 7));
    plan.push_back(TurnTile("tile07", "tile07_90"));
    plan.push_back(TurnTile("tile07", "tile07_180"));
    plan.push_back(SelectTile(kS, 13));
    plan.push_back(TurnTile("tile13", "tile13_turned"));
    plan.push_back(LeaveDevice());
    // Down tile08's steps and into tile13, to device03: tile08 once.
    plan.push_back(WalkTo(790.0f, {}, 8.0f, 600));
    plan.push_back(WaitUntil("landed in tile13", 200, [](Runner& r) { return !r.Player()->airborne && std::fabs(r.Dy()) < 0.1f; }));
    plan.push_back(WalkTo(1126.0f, {}, 8.0f, 600));
    plan.push_back(WalkToTouch("device03", PlayerClass::kDeviceDevice));
    plan.push_back(UseDevice());
    plan.push_back(SelectTile(kW, 8));
    plan.push_back(TurnTile("tile08", "tile08_turned"));
    plan.push_back(LeaveDevice());
    // Up ladder05 and ladder07.
    plan.push_back(WalkTo(1175.0f, {}, 4.0f, 600));
    plan.push_back(ClimbTo(-677.0f, 900));
    // Up tile08's steps into tile07, to the upright exit.
    plan.push_back(WalkTo(476.0f, {}, 8.0f, 900));
    plan.push_back(UseExit(7));
    ToStoryRoom(plan, 6);
    return plan;
}

// ---- level 7: the sentry turned to shoot into both sources, then past it.
std::string SentryState() {
    const SentryClass* sentry = Find<SentryClass>("sentry01");
    return sentry ? MachineState(sentry->sentrySM) : "";
}

Plan Level7() {
    Plan plan;
    EnterByCheat(plan, 7, false);
    plan.push_back(WalkToTouch("device02", PlayerClass::kDeviceDevice));
    plan.push_back(UseDevice());
    plan.push_back(SelectTile(kW, 2));
    plan.push_back(TurnTile("tile02", "tile02_90"));
    plan.push_back(TurnTile("tile02", "tile02_180"));
    plan.push_back(SelectTile(kS, 12));
    plan.push_back(TurnTile("tile12", "tile12_90"));
    plan.push_back(TurnTile("tile12", "tile12_180"));
    plan.push_back(LeaveDevice());
    plan.push_back(WalkToTouch("device01", PlayerClass::kDeviceDevice));
    plan.push_back(UseDevice());
    plan.push_back(SelectTile(kD, 7));
    plan.push_back(TurnTile("tile07", "tile07_90"));
    plan.push_back(WaitUntil("energysource01 hit", 400, [](Runner&) { return Powered("energysource01"); }));
    plan.push_back(TurnTile("tile07", "tile07_180"));
    plan.push_back(TurnTile("tile07", "tile07_270"));
    plan.push_back(WaitUntil("energysource02 hit", 400, [](Runner&) { return Powered("energysource02"); }));
    plan.push_back(TurnTile("tile07", "tile07_0"));
    plan.push_back(LeaveDevice());
    plan.push_back(WaitUntil("the exit open", 600, [](Runner&) { return ExitEnabled(); }));
    plan.push_back(Checkpoint("exit_open", Expect::kPicture));
    plan.push_back(WalkTo(380.0f, {}, 8.0f, 600));
    // Just after a shot: the next comes 1.7 s later, and the walk past the
    // sentry takes less.
    auto armed = std::make_shared<bool>(false);
    plan.push_back(WaitUntil("a shot", 200, [armed](Runner&) {
        const bool firing = SentryState() == "fire";
        if (!firing) *armed = true;
        return *armed && firing;
    }));
    plan.push_back(WalkTo(1020.0f, {}, 8.0f, 600));
    plan.push_back(UseExit(8));
    ToStoryRoom(plan, 7);
    return plan;
}

// ---- level 8, and the story room's last visit into level 9.
Plan Level8() {
    Plan plan;
    EnterByCheat(plan, 8, false);
    // Over ladder01 and tile02's left platform, down onto tile07's small
    // block, then the jump from its right edge up to tile02's right platform.
    plan.push_back(WalkTo(500.0f, {}, 8.0f, 600));
    plan.push_back(WalkTo(1021.0f, {557.0f}, 8.0f, 600));
    plan.push_back(WalkToTouch("device01", PlayerClass::kDeviceDevice));
    plan.push_back(UseDevice());
    plan.push_back(SelectTile(kA, 2));
    plan.push_back(TurnTile("tile02", "tile02_90"));
    plan.push_back(TurnTile("tile02", "tile02_180"));
    plan.push_back(SelectTile(kS, 8));
    plan.push_back(TurnTile("tile08", "tile08_1"));
    plan.push_back(TurnTile("tile08", "tile08_2"));
    plan.push_back(TurnTile("tile08", "tile08_3"));
    plan.push_back(LeaveDevice());
    // Off tile03's left end, down past tile02 onto tile07's right block and
    // right to device03, which now stands on tile08's floor.
    plan.push_back(WalkTo(735.0f, {}, 8.0f, 400));
    plan.push_back(WaitUntil("down in cell 7 or 8", 120, [](Runner& r) { return r.Y() < -600.0f && !r.Player()->airborne; }));
    plan.push_back(WalkToTouch("device03", PlayerClass::kDeviceDevice));
    plan.push_back(UseDevice());
    plan.push_back(SelectTile(kA, 7));
    plan.push_back(TurnTile("tile07", "tile07_90"));
    plan.push_back(TurnTile("tile07", "tile07_180"));
    plan.push_back(LeaveDevice());
    // Left off tile08's floor, down to the -1200 floor, left to the ladders
    // and up them onto tile01.
    plan.push_back(WalkTo(700.0f, {}, 8.0f, 400));
    plan.push_back(WaitUntil("on the -1200 floor", 200, [](Runner& r) { return r.Y() < -1100.0f && !r.Player()->airborne; }));
    plan.push_back(WalkTo(0.0f, {}, 4.0f, 600));
    plan.push_back(ClimbTo(-185.0f, 900));
    plan.push_back(Idle(10));
    // Off tile01 onto tile07's left platform, then the jump from its right
    // edge up onto tile02's small block, where the exit stands.
    plan.push_back(WalkTo(350.0f, {}, 8.0f, 400));
    plan.push_back(WalkTo(500.0f, {407.0f}, 8.0f, 400));
    plan.push_back(UseExit(9));
    ToStoryRoom(plan, 8);
    // The last visit: I at the story machine lights the room, then the door.
    plan.push_back(WalkTo(-284.0f, {}, 10.0f, 600));
    plan.push_back(PressUntil("the room lit at the story machine", kI, 20, 120, [](Runner&) {
        const Kivo::Sprite* room = Find<Kivo::Sprite>("room");
        return room && room->GetCurrentAnimationName().ToStdString() == "MYST_ROOM_LITE";
    }));
    plan.push_back(Checkpoint("storyroom_lit", Expect::kPicture));
    ThroughTheDoor(plan, 9);
    return plan;
}

// ---- level 9: the locked walk, the credits, the ending, the title again.
std::string BackgroundState(Runner& r) {
    auto* level = dynamic_cast<Level9Class*>(r.Game().GetCurrentLevel());
    return level ? MachineState(level->backgroundSM) : "";
}

// After levelNumber 10: the fade-out, the ending text and level 1's title.
void ToEndingAndTitle(Plan& plan) {
    plan.push_back(WaitForLevelState("LEVEL_9_FADE_OUT", 30));
    plan.push_back(WaitForLevelState("last_fade_out", 1500));
    plan.push_back(Checkpoint("ending_text", Expect::kAnything));
    plan.push_back(WaitForLevelState("LEVEL1", 1500));
    plan.push_back(WaitUntil("level 1 again", 120, [](Runner& r) { return InLevel(r, "level1"); }));
    plan.push_back(WaitUntil("the title menu again", 1200, [](Runner& r) { return TitleState(r) == "MENUBUTTON"; }));
    plan.push_back(Checkpoint("title_again", Expect::kPicture));
}

Plan Level9() {
    Plan plan;
    EnterByCheat(plan, 9, false);
    auto entered = std::make_shared<std::uint64_t>(0);
    plan.push_back(WaitUntil("the walk's start", 1, [entered](Runner& r) {
        *entered = r.Frame();
        return true;
    }));
    const char* backgrounds[] = {"second", "third", "fourth", "fifth", "sixth", "seventh"};
    for (const char* background : backgrounds) {
        plan.push_back(WaitUntil(std::string("background ") + background, 1500, [background](Runner& r) {
            if (r.Game().restartState != 0) return false;
            return BackgroundState(r) == background;
        }));
        plan.push_back(Checkpoint(std::string("background_") + background, Expect::kPicture));
    }
    plan.push_back(WaitUntil("levelNumber 10", 1500, [](Runner& r) { return r.Game().levelNumber == 10; }));
    plan.push_back(WaitUntil("levelNumber 10 within 6000 frames of the level's start", 1,
                             [entered](Runner& r) { return r.Frame() < *entered + 6000; }));
    ToEndingAndTitle(plan);
    return plan;
}

// ---- level 9's credits at any frame rate: the locked walk to the end,
// watched frame by frame. When a group starts to fade in, no text of a group
// faded out before it shows; when a background's cross-fade ends, the new
// background is opaque and the one before it hidden; when the player has
// lain down at the end, no credits text shows and the forest is opaque.
// Every fault is listed at the end; a checkpoint at each change of the
// credits and at the stop.
struct CreditsGroup {
    const char* fadeIn;   // the state that fades the group in
    const char* fadeOut;  // the state that fades it out
    std::vector<std::string> texts;
};

const std::vector<CreditsGroup>& CreditsGroups() {
    static const std::vector<CreditsGroup> groups = [] {
        std::vector<CreditsGroup> g = {
            {"president", "clear", {"stennick0", "stennick1"}},
            {"instructors", "clear", {"instructor0", "instructor1", "instructor2"}},
            {"devteam",
             "clear_again",
             {"devTeam0", "devTeam1", "devTeam11", "devTeam2", "devTeam21", "devTeam3", "devTeam31"}},
            {"thank_everyone", "clear_everyone", {}},
            {"and_you", "clear_you", {"thank"}},
        };
        for (int i = 1; i <= 30; ++i) g[3].texts.push_back("sThanks" + std::to_string(i));
        return g;
    }();
    return groups;
}

const char* const kBackdrops[] = {"cheese", "ocean", "desert", "volcano", "ice", "vines", "forest1"};
const char* const kBackdropStates[] = {"first", "second", "third", "fourth", "fifth", "sixth", "seventh"};

bool Shows(const Kivo::GameObject* object) { return object && object->GetVisible() && object->GetOpacity() > 0.0f; }
// Opaque but for the one step of a fade-out that may follow in the same
// update.
bool Opaque(const Kivo::GameObject* object) { return object && object->GetVisible() && object->GetOpacity() >= 0.98f; }

std::string Opacity(const char* name) {
    const Kivo::GameObject* object = Find<Kivo::GameObject>(name);
    if (!object) return std::string(name) + " missing";
    char text[96];
    std::snprintf(text, sizeof text, "%s %s %.3f", name, object->GetVisible() ? "visible" : "invisible",
                  static_cast<double>(object->GetOpacity()));
    return text;
}

Plan Level9Credits() {
    Plan plan;
    EnterByCheat(plan, 9, false);
    struct Watch {
        std::string credits = "idle", backdrop = "first", event = "Idle";
        std::vector<std::string> faults, shots, creditsSeen;
    };
    auto watch = std::make_shared<Watch>();
    plan.push_back({"the walk to the stop at x 10000 and the credits on the way", 9000, [watch](Runner& r) {
                        auto* level = dynamic_cast<Level9Class*>(r.Game().GetCurrentLevel());
                        if (!level) return Status::kFailed;
                        char where[64];
                        std::snprintf(where, sizeof where, "frame %llu x %.0f: ",
                                      static_cast<unsigned long long>(r.Frame()), static_cast<double>(r.X()));
                        auto fault = [&](const std::string& what) { watch->faults.push_back(where + what); };
                        const std::string credits = MachineState(level->creditsSM);
                        if (credits != watch->credits) {
                            watch->credits = credits;
                            watch->creditsSeen.push_back(credits);
                            std::printf("%scredits %s\n", where, credits.c_str());
                            // A group faded out before this one starts
                            // shows nothing (the ones faded out with it stay).
                            const auto& groups = CreditsGroups();
                            const auto starting =
                                std::find_if(groups.begin(), groups.end(),
                                             [&](const CreditsGroup& g) { return credits == g.fadeIn; });
                            for (auto group = groups.begin(); starting != groups.end() && group != starting; ++group) {
                                if (std::string(group->fadeOut) == starting->fadeOut) continue;
                                for (const std::string& text : group->texts)
                                    if (Shows(Find<Kivo::GameObject>(text.c_str())))
                                        fault("at " + credits + " still shows " + Opacity(text.c_str()));
                            }
                            watch->shots.push_back("credits_" + credits);
                        }
                        const std::string backdrop = MachineState(level->backgroundSM);
                        if (backdrop != watch->backdrop) {
                            watch->backdrop = backdrop;
                            std::printf("%sbackdrop %s\n", where, backdrop.c_str());
                            for (std::size_t i = 1; i < std::size(kBackdropStates); ++i) {
                                if (backdrop != kBackdropStates[i]) continue;
                                if (!Opaque(Find<Kivo::GameObject>(kBackdrops[i - 1])))
                                    fault("at backdrop " + backdrop + " not opaque: " + Opacity(kBackdrops[i - 1]));
                                if (i >= 2 && Shows(Find<Kivo::GameObject>(kBackdrops[i - 2])))
                                    fault("at backdrop " + backdrop + " still shows " + Opacity(kBackdrops[i - 2]));
                            }
                        }
                        const std::string event = MachineState(level->eventSM);
                        if (event != watch->event) {
                            watch->event = event;
                            std::printf("%sevent %s; credits %s, %s, %s, %s, %s\n", where, event.c_str(),
                                        credits.c_str(), Opacity("sThanks30").c_str(), Opacity("thank").c_str(),
                                        Opacity("forest1").c_str(), Opacity("vines").c_str());
                            if (event == "stopMoving") watch->shots.push_back("credits_stop");
                            // Lying down at the end: the last backdrop
                            // opaque, nothing of the credits over it.
                            if (event == "exit_stage") {
                                for (const char* forest : {"forest1", "forest2"})
                                    if (!Opaque(Find<Kivo::GameObject>(forest)))
                                        fault("at the end not opaque: " + Opacity(forest));
                                for (const CreditsGroup& group : CreditsGroups())
                                    for (const std::string& text : group.texts)
                                        if (Shows(Find<Kivo::GameObject>(text.c_str())))
                                            fault("at the end still shows " + Opacity(text.c_str()));
                            }
                        }
                        // One checkpoint a frame, in the order asked.
                        if (!watch->shots.empty() && r.Shoot(watch->shots.front(), Expect::kPicture))
                            watch->shots.erase(watch->shots.begin());
                        return r.Game().levelNumber == 10 && watch->shots.empty() ? Status::kDone : Status::kRunning;
                    }});
    plan.push_back({"no credits over each other, no backdrop half-faded", 1, [watch](Runner& r) {
                        // Every group was seen to start.
                        for (const CreditsGroup& group : CreditsGroups())
                            if (std::find(watch->creditsSeen.begin(), watch->creditsSeen.end(), group.fadeIn) ==
                                watch->creditsSeen.end())
                                watch->faults.push_back(std::string("the credits never reached ") + group.fadeIn);
                        for (const std::string& fault : watch->faults) std::fprintf(stderr, "%s\n", fault.c_str());
                        if (watch->faults.empty()) return Status::kDone;
                        r.Fail(std::to_string(watch->faults.size()) + " faults in the credits and backdrops");
                        return Status::kFailed;
                    }});
    return plan;
}

// ---- the full run: the real start, every level in turn through the story
// room, level 9 skipped with RETURN once its first background has changed,
// the ending and level 1's title again. The per-level plans give the steps
// inside each level (their entries through the title and the level select
// dropped).

// The steps of a level's own plan after its entry (the checkpoint after the
// fade-in), up to the story room after its exit.
void AppendLevelSteps(Plan& plan, Plan steps, int n) {
    const std::string entered = "checkpoint level" + std::to_string(n) + "_faded_in";
    bool in = false;
    for (Step& step : steps) {
        if (in) plan.push_back(std::move(step));
        if (step.what == entered) in = true;
    }
}

// What the full run saw: the level flow's states in order, each with the
// levelNumber it was entered with, and the chapter texts shown.
struct Record {
    std::vector<std::pair<std::string, int>> states;
    std::vector<std::string> chapters;
};

// Every step also records the level flow's state changes and, at each
// story room's fade-out, the chapter text.
void Observe(Plan& plan, const std::shared_ptr<Record>& record) {
    for (Step& step : plan) {
        step.update = [record, update = std::move(step.update)](Runner& r) {
            const std::string state = r.LevelState();
            if (!state.empty() && (record->states.empty() || record->states.back().first != state)) {
                record->states.emplace_back(state, r.Game().levelNumber);
                if (state == "Story_room_fade_out") {
                    const Kivo::Text* chapter = Find<Kivo::Text>("chapterText");
                    record->chapters.push_back(chapter ? chapter->GetText().ToStdString() : "(none)");
                }
            }
            return update(r);
        };
    }
}

std::string Describe(const std::vector<std::pair<std::string, int>>& states) {
    std::string out;
    for (const auto& [state, number] : states) out += state + "(" + std::to_string(number) + ") ";
    return out;
}

Plan Full() {
    Plan plan = FindPlan("level1")->make();  // into level 2 through the story room
    for (int n = 2; n <= 8; ++n) {
        const std::string name = "level" + std::to_string(n);
        Plan steps;
        if (n <= 4)
            steps = FindPlan(name)->make();
        else if (n == 5)
            steps = Level5();
        else if (n == 6)
            steps = Level6();
        else if (n == 7)
            steps = Level7();
        else
            steps = Level8();  // on through the lit story room into level 9
        AppendLevelSteps(plan, std::move(steps), n);
        if (n < 8) ThroughTheDoor(plan, n + 1);
    }
    // Level 9: RETURN once the first background has changed.
    plan.push_back(WaitUntil("level 9's first background changed", 900, [](Runner& r) {
        return r.X() > 1000.0f && BackgroundState(r) == "second";
    }));
    plan.push_back(Checkpoint("level9_second_background", Expect::kPicture));
    plan.push_back(PressKey(kReturn, "skip the walk"));
    plan.push_back(WaitUntil("levelNumber 10", 600, [](Runner& r) { return r.Game().levelNumber == 10; }));
    ToEndingAndTitle(plan);

    auto record = std::make_shared<Record>();
    Observe(plan, record);
    plan.push_back({"the level flow's course and the chapters", 1, [record](Runner&) {
                        // Expected: the intro, level 1, then for each level n
                        // its fade-out, the story room and its door into n + 1,
                        // each entered with levelNumber n + 1; the ending back
                        // to level 1 (the one-frame "WENEEDTOGOBACK" may pass
                        // unseen).
                        std::vector<std::pair<std::string, int>> expected = {{"LEVEL1", 1}};
                        std::vector<std::string> chapters;
                        for (int n = 1; n <= 8; ++n) {
                            expected.emplace_back("LEVEL_FADE_OUT", n + 1);
                            expected.emplace_back("STORY_ROOM", n + 1);
                            expected.emplace_back("STORY_ROOM_IDLE", n + 1);
                            expected.emplace_back("Story_room_fade_out", n + 1);
                            expected.emplace_back("LEVEL" + std::to_string(n + 1), n + 1);
                            chapters.emplace_back(MyGame::ChapterText(n + 1));
                        }
                        expected.emplace_back("LEVEL_9_FADE_OUT", 10);
                        expected.emplace_back("last_fade_out", 10);
                        expected.emplace_back("LEVEL1", 1);
                        std::vector<std::pair<std::string, int>> seen;
                        for (const auto& entry : record->states)
                            if (entry.first != "WENEEDTOGOBACK" && entry.first != "INTRO") seen.push_back(entry);
                        if (seen != expected) {
                            std::fprintf(stderr, "level flow seen:     %s\nlevel flow expected: %s\n",
                                         Describe(seen).c_str(), Describe(expected).c_str());
                            return Status::kFailed;
                        }
                        std::printf("level flow: %s\n", Describe(seen).c_str());
                        if (record->chapters != chapters) {
                            for (const std::string& chapter : record->chapters)
                                std::fprintf(stderr, "chapter shown: %s\n", chapter.c_str());
                            return Status::kFailed;
                        }
                        return Status::kDone;
                    }});
    return plan;
}

// The sanitizer build's second smoke run: the real start, then levels 5 to 9
// entered in turn, a checkpoint in each.
Plan SmokeLater() {
    Plan plan;
    SkipIntro(plan);
    plan.push_back(WaitUntil("level 1 built", 120, [](Runner& r) { return InLevel(r, "level1"); }));
    for (int n = 5; n <= 9; ++n) SmokeVisit(plan, n);
    return plan;
}

}  // namespace

const std::vector<PlanInfo>& LaterPlans() {
    static const std::vector<PlanInfo> plans = {
        {"level5", 5000, false, 0, Level5},
        {"level6", 5000, false, 0, Level6},
        {"level7", 4000, false, 0, Level7},
        {"level8", 5000, false, 0, Level8},
        {"level9", 9000, false, 0, Level9},
        {"level9-credits", 9000, false, 0, Level9Credits},
        {"full", 30000, false, 0, Full},
        {"smoke-later", 2400, false, 0, SmokeLater},
    };
    return plans;
}

}  // namespace Bot
