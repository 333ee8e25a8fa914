// The plans: level 1 from the real start through the story room's first
// visit into level 2; levels 2, 3 and 4 entered from the title with F11 and
// the keypad; and the short smoke run of the sanitizer build.

#include "Bot.h"
#include "LaterPlans.h"
#include "PlanSteps.h"

#include "Game_ButtonClass.h"
#include "Game_MyGame.h"
#include "Game_PlayerClass.h"
#include "Kivo_FindObject.h"
#include "Kivo_Game.h"

#include <initializer_list>
#include <string>

namespace Bot {

namespace {

bool TitleIn(Runner& r, std::initializer_list<const char*> states) {
    const std::string state = TitleState(r);
    for (const char* s : states)
        if (state == s) return true;
    return false;
}

bool ButtonPressed(Runner&) {
    const ButtonClass* button = Kivo::FindObject<ButtonClass>(Core::String("button01"));
    return button && button->pressed;
}

Plan Level1() {
    Plan plan;
    ToTitle(plan);
    plan.push_back(PressKey(kReturn, "start on the title"));
    plan.push_back(WaitUntil("the title's start", 30, [](Runner& r) { return TitleState(r) == "START"; }));
    // The cut-scene takes RETURN from the splash's end on.
    plan.push_back(PressUntil("the cut-scene skipped", kReturn, 20, 900, [](Runner& r) {
        return TitleIn(r, {"TimeToSkip", "StillSkipping", "finishingSkip", "Game_Start_and_Controls"});
    }));
    plan.push_back(WaitUntil("the first tutorial hint", 600,
                             [](Runner& r) { return TitleState(r) == "Game_Start_and_Controls"; }));
    plan.push_back(Checkpoint("level1_start", Expect::kPicture));
    plan.push_back(WalkTo(-3.0f, {}, 20.0f, 900));
    plan.push_back(WalkTo(690.0f, {378.0f, 478.0f}, 8.0f, 900));
    plan.push_back(UseExit(2));
    ToStoryRoom(plan, 1);
    ThroughTheDoor(plan, 2);
    return plan;
}

Plan Level2() {
    Plan plan;
    EnterByCheat(plan, 2);
    plan.push_back(WalkTo(-50.0f));
    plan.push_back(UseDevice());
    plan.push_back(SelectTile(kD, 2));
    plan.push_back(TurnTile("tile02", "tile02_90"));
    plan.push_back(LeaveDevice());
    plan.push_back(WalkTo(1075.0f, {144.0f, 743.0f}, 10.0f, 900));
    plan.push_back(UseExit(3));
    ToStoryRoom(plan, 2);
    return plan;
}

Plan Level3() {
    Plan plan;
    EnterByCheat(plan, 3);
    plan.push_back(WalkTo(20.0f));
    plan.push_back(UseDevice());
    plan.push_back(SelectTile(kD, 2));
    plan.push_back(TurnTile("tile02", "tile02_90"));
    plan.push_back(TurnTile("tile02", "tile02_180"));
    plan.push_back(LeaveDevice());
    plan.push_back(WalkTo(500.0f));
    plan.push_back(UseDevice());
    plan.push_back(SelectTile(kS, 7));
    plan.push_back(TurnTile("tile07", "tile07_90"));
    plan.push_back(TurnTile("tile07", "tile07_180"));
    plan.push_back(LeaveDevice());
    plan.push_back(WalkTo(20.0f));
    plan.push_back(UseDevice());
    plan.push_back(SelectTile(kD, 2));
    plan.push_back(TurnTile("tile02", "tile02_270"));
    plan.push_back(LeaveDevice());
    // Off tile01 into cell 7, onto the block under the upright exit.
    plan.push_back(WalkTo(399.0f, {}, 6.0f, 900));
    plan.push_back(UseExit(4));
    ToStoryRoom(plan, 3);
    return plan;
}

Plan Level4() {
    Plan plan;
    EnterByCheat(plan, 4);
    // The box onto the button from device02.
    plan.push_back(WalkTo(1000.0f, {440.0f}, 8.0f, 900));
    plan.push_back(UseDevice());
    plan.push_back(SelectTile(kA, 2));
    plan.push_back(TurnTile("tile02", "tile02_90"));
    plan.push_back(TurnTile("tile02", "tile02_180"));
    plan.push_back(WaitUntil("the box on the button", 400, ButtonPressed));
    plan.push_back(TurnTile("tile02", "tile02_270"));
    plan.push_back(TurnTile("tile02", "tile02_0"));
    plan.push_back(LeaveDevice());
    // Down the slot's ladders and tile08's stairs, up ladder03 onto tile07,
    // into tile06's valley to device03: tile01 three times.
    plan.push_back(WalkTo(1175.0f, {}, 6.0f, 300));
    plan.push_back(ClimbDownTo(-400.0f));
    plan.push_back(WalkTo(775.0f, {}, 6.0f, 600));
    plan.push_back(ClimbTo(-330.0f));
    plan.push_back(WalkToDevice("device03"));
    plan.push_back(UseDevice());
    plan.push_back(SelectTile(kW, 1));
    plan.push_back(TurnTile("tile01", "tile01_90"));
    plan.push_back(TurnTile("tile01", "tile01_180"));
    plan.push_back(TurnTile("tile01", "tile01_270"));
    plan.push_back(LeaveDevice());
    // Back up: the valley's steps, tile07, ladder03 down, tile08's stairs,
    // the slot's ladders up, tile03's steps, tile02 over the well, tile01.
    plan.push_back(WalkTo(775.0f, {}, 6.0f, 900));
    plan.push_back(ClimbDownTo(-480.0f));
    plan.push_back(WalkTo(1175.0f, {}, 6.0f, 900));
    plan.push_back(ClimbTo(-80.0f));
    plan.push_back(WalkTo(620.0f, {}, 8.0f, 900));
    plan.push_back(WalkTo(300.0f, {572.0f}, 8.0f, 600));
    plan.push_back(WalkToDevice("device01"));
    plan.push_back(UseDevice());
    plan.push_back(SelectTile(kD, 2));
    plan.push_back(TurnTile("tile02", "tile02_90_again"));
    plan.push_back(TurnTile("tile02", "tile02_180_again"));
    plan.push_back(TurnTile("tile02", "tile02_270_again"));
    plan.push_back(LeaveDevice());
    plan.push_back(WaitUntil("button01 still pressed", 1, ButtonPressed));
    plan.push_back(WalkTo(475.0f, {}, 8.0f, 600));
    plan.push_back(UseExit(5));
    ToStoryRoom(plan, 4);
    return plan;
}

// The sanitizer build's run: the real start, then levels 1 to 4 entered in
// turn, a checkpoint in each.
Plan Smoke() {
    Plan plan;
    SkipIntro(plan);
    plan.push_back(WaitUntil("level 1 built", 120, [](Runner& r) { return InLevel(r, "level1"); }));
    plan.push_back(Idle(120));
    plan.push_back(Checkpoint("level1", Expect::kAnything));
    for (int n = 2; n <= 4; ++n) SmokeVisit(plan, n);
    return plan;
}

}  // namespace

const std::vector<PlanInfo>& AllPlans() {
    static const std::vector<PlanInfo> plans = {
        {"level1", 6000, true, 0, Level1},
        {"level2", 3000, false, 0, Level2},
        {"level3", 4000, false, 0, Level3},
        {"level4", 8000, false, 0, Level4},
        {"smoke", 2400, false, 0, Smoke},
        {"options", 3000, false, 0, OptionsMenuPlan},
        {"intro", 1500, false, 0, IntroPlan},
        {"title-fades", 4000, false, 0, TitleFadesPlan},
        {"fades", 3000, false, 1, FadeFlowPlan},
        {"escape-leaving", 24000, false, 3, EscapeLeavingPlan},
        {"level-select", 24000, false, 0, LevelSelectPlan},
        {"key-sequences", 24000, false, 3, KeySequencesPlan},
        {"select-door", 4000, false, 0, SelectDoorPlan},
    };
    return plans;
}

const PlanInfo* FindPlan(const std::string& name) {
    for (const PlanInfo& plan : AllPlans())
        if (plan.name == name) return &plan;
    for (const PlanInfo& plan : LaterPlans())
        if (plan.name == name) return &plan;
    return nullptr;
}

}  // namespace Bot
