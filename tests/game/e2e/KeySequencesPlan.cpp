// The plan "key-sequences": orders of keys that once left the player stuck
// or looking at a wrong picture, each a row:
//   - a restart, the level select in its black and RETURN in level 9's
//     fade-in (R in level 5, F11 30 frames later, NUMPAD9 5 frames after
//     that, RETURN 15 frames after that): the ending reaches the title;
//   - level 5's door, and the story room's door, begun while a restart
//     fades back in (their flags as the doors set them): the next room
//     comes into view;
//   - R in the ending after RETURN in level 9, at its first frame and again
//     once its closing line is shown: no restart, the title comes;
//   - ESC a few frames into the title's fade-in, back on the title from a
//     level by the level select and by the ending: no menu opens;
//   - in level 9, F11, RETURN 30 frames later and R 30 frames after that:
//     no restart, the level select still waits with level 9 in view.
// After each row's keys the checks are those of every such row (PlanSteps'
// AfterTheKeys): ten seconds on, or once the next room is in view where its
// fades take longer (the ending), the room or the title is in view with no
// menu over it, a checkpoint, and it can be left (the player walks and ESC
// opens the menu in view; the title's own menu takes S and W and ESC opens
// nothing). Run at several frame rates: every fade steps once a frame.
//
// The plan "select-door": F11 with no number-pad key, then level 2's door
// (its flags as the exit sets them). Ten seconds on the level select still
// waits, the room is in view and the player, gone into the door, has a
// scale between 0 and his own in every frame; then NUMPAD3 builds level 3.

#include "Bot.h"
#include "PlanSteps.h"

#include "Game_MyGame.h"
#include "Game_PlayerClass.h"
#include "Kivo_FindObject.h"
#include "Kivo_Text.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Bot {

namespace {

using KeyFrame = std::shared_ptr<std::uint64_t>;

constexpr int kNumpad9 = kNumpad1 + 8;

// Keys pressed at frames counted from the first (which lands in the frame
// after the step's first); the frame the last is down in is the row's last
// key.
Step KeysAt(const std::string& what, std::vector<std::pair<int, std::uint64_t>> keys, const KeyFrame& keyFrame) {
    return {what, keys.back().second + 30, [keys, keyFrame](Runner& r) {
                for (std::size_t i = 0; i < keys.size(); ++i) {
                    if (r.StepFrames() != keys[i].second) continue;
                    r.Press(keys[i].first);
                    *keyFrame = r.Frame() + 1;
                    if (i + 1 == keys.size()) return Status::kDone;
                }
                return Status::kRunning;
            }};
}

// Presses `key` once and records the frame it is down in as the row's last
// key.
Step KeyOfRow(int key, const std::string& what, const KeyFrame& keyFrame) {
    return KeysAt(what, {{key, 0}}, keyFrame);
}

// A check of one frame, failing with `why` when `holds` does not.
Step Expect1(const std::string& what, std::function<bool(Runner&)> holds) {
    return {what, 1, [what, holds](Runner& r) {
                if (holds(r)) return Status::kDone;
                r.Fail(what + " (the level flow in " + r.LevelState() + ", the restart in " + RestartState(r) +
                       ", the cover at " + std::to_string(BlackLoadOpacity()) + ")");
                return Status::kFailed;
            }};
}

// For `seconds` at the run's frame rate, fails in any frame in which `fault`
// names one. (The frames are counted in the run: a plan is made before the
// run's frame rate is set.)
Step During(const std::string& what, double seconds, std::function<std::string(Runner&)> fault) {
    return {what, 4 * Seconds(seconds) + 1, [what, seconds, fault](Runner& r) {
                if (const std::string why = fault(r); !why.empty()) {
                    r.Fail(what + ": " + why);
                    return Status::kFailed;
                }
                return r.StepFrames() >= Seconds(seconds) ? Status::kDone : Status::kRunning;
            }};
}

// R, and the restart's fade back in under way with the cover below 0.7.
void RestartIntoItsFadeIn(Plan& plan, const std::string& row) {
    plan.push_back(PressKey(kR, row + ": R"));
    plan.push_back(WaitUntil(row + ": the restart fading back in", Seconds(3), [](Runner& r) {
        return RestartState(r) == "fade_in" && BlackLoadOpacity() <= 0.7f;
    }));
}

// A door's flags set in this frame, as the door sets them; the row's last
// key.
Step Door(const std::string& what, std::function<void(MyGame&)> flags, const KeyFrame& keyFrame) {
    return {what, 1, [flags, keyFrame](Runner& r) {
                flags(r.Game());
                *keyFrame = r.Frame() + 1;
                return Status::kDone;
            }};
}

// ESC a few frames into the title's fade-in (the title just built); for
// ten seconds no menu opens.
void EscapeInTheTitlesFadeIn(Plan& plan, const std::string& row, const KeyFrame& keyFrame) {
    plan.push_back(WaitUntil(row + ": the title built", Seconds(30),
                             [](Runner& r) { return InLevel(r, "level1") && TitleState(r) == "STAR"; }));
    plan.push_back(Idle(5));
    plan.push_back(KeyOfRow(kEscape, row + ": ESC in the title's fade-in", keyFrame));
    plan.push_back(Expect1(row + ": the key fell in the title's fade-in",
                           [](Runner& r) { return InLevel(r, "level1") && TitleState(r) == "STAR"; }));
    plan.push_back(During(row + ": no menu on the title", 10.0, [](Runner& r) {
        return r.Game().menuOpen ? "ESC opened the option menu (" + MenuState(r) + ") on the title" : "";
    }));
}

float TextOpacity(const char* name) {
    const Kivo::Text* text = Kivo::FindObject<Kivo::Text>(Core::String(name));
    return text ? text->GetOpacity() : -1.0f;
}

// No restart under way.
std::string Restarting(Runner& r) {
    if (r.Game().restartState == 0 && !r.Game().restartBusy) return "";
    return "a restart is under way (restartSM in " + RestartState(r) + ")";
}

}  // namespace

Plan KeySequencesPlan() {
    Plan plan;
    EnterByCheat(plan, 5, false);
    auto keyFrame = std::make_shared<std::uint64_t>(0);

    // A restart, the level select in its black, RETURN in level 9's fade-in.
    {
        const std::string row = "level5_restart_select9_return";
        plan.push_back(KeysAt(row + ": R, F11, NUMPAD9, RETURN",
                              {{kR, 0}, {kF11, 30}, {kNumpad9, 35}, {kReturn, 50}}, keyFrame));
        plan.push_back(WaitForLevelState("LEVEL_9_FADE_OUT", 4));
        AfterTheKeys(plan, row, "level1", keyFrame);
    }

    // Level 5's door while the restart fades back in, then the story room's.
    SelectLevelFadedIn(plan, 5);
    {
        const std::string row = "level5_restart_door";
        RestartIntoItsFadeIn(plan, row);
        plan.push_back(Door(row + ": level 5's door", [](MyGame& game) {
            game.levelNumber = 6;
            game.leavingLevel = true;
        }, keyFrame));
        plan.push_back(WaitForLevelState("LEVEL_FADE_OUT", 4));
        AfterTheKeys(plan, row, "storyroom", keyFrame);
    }
    {
        const std::string row = "storyroom_restart_door";
        plan.push_back(WaitForLevelState("STORY_ROOM_IDLE", Seconds(10)));
        RestartIntoItsFadeIn(plan, row);
        plan.push_back(Door(row + ": the story room's door", [](MyGame& game) {
            game.storyExitReached = true;
            game.leavingLevel = true;
        }, keyFrame));
        plan.push_back(WaitForLevelState("Story_room_fade_out", 4));
        AfterTheKeys(plan, row, "level6", keyFrame);
    }

    // Back on the title by the level select: ESC in its fade-in.
    {
        const std::string row = "level6_select1_escape";
        SelectLevel(plan, 1);
        EscapeInTheTitlesFadeIn(plan, row, keyFrame);
        AfterTheKeys(plan, row, "level1", keyFrame);
    }

    // RETURN in level 9, then R at the ending's first frame and once its
    // closing line is shown; then ESC in the title's fade-in after it.
    SelectLevelFadedIn(plan, 9);
    {
        const std::string row = "level9_return_r";
        plan.push_back(PressKey(kReturn, row + ": RETURN in level 9"));
        plan.push_back(WaitForLevelState("LEVEL_9_FADE_OUT", 4));
        plan.push_back(KeyOfRow(kR, row + ": R as the ending begins", keyFrame));
        plan.push_back(Expect1(row + ": the key fell in the ending",
                               [](Runner& r) { return r.LevelState() == "LEVEL_9_FADE_OUT"; }));
        plan.push_back(WaitUntil(row + ": the ending's closing line shown", Seconds(20), [row](Runner& r) {
            if (const std::string why = Restarting(r); !why.empty()) r.Fail(row + ": the ending: " + why);
            return TextOpacity("last") >= 1.0f;
        }));
        plan.push_back(KeyOfRow(kR, row + ": R under the closing line", keyFrame));
        plan.push_back(WaitUntil(row + ": the title", Seconds(30), [row](Runner& r) {
            if (const std::string why = Restarting(r); !why.empty()) r.Fail(row + ": the ending: " + why);
            return InLevel(r, "level1");
        }));
        const std::string escapeRow = "ending_title_escape";
        EscapeInTheTitlesFadeIn(plan, escapeRow, keyFrame);
        AfterTheKeys(plan, escapeRow, "level1", keyFrame);
    }

    // In level 9, F11, RETURN while the level select waits (the ending's
    // number, though level 9 stays in view), then R: nothing restarts.
    SelectLevelFadedIn(plan, 9);
    {
        const std::string row = "level9_select_return_r";
        plan.push_back(KeysAt(row + ": F11, RETURN, R", {{kF11, 0}, {kReturn, 30}, {kR, 60}}, keyFrame));
        plan.push_back(Expect1(row + ": RETURN fell in the level select",
                               [](Runner& r) { return r.LevelState() == "Cheat" && r.Game().levelNumber > 9; }));
        plan.push_back(During(row + ": ten seconds on", 10.0, [](Runner& r) -> std::string {
            if (std::string why = Restarting(r); !why.empty()) return why;
            if (r.LevelState() != "Cheat") return "the level select stopped waiting (" + r.LevelState() + ")";
            if (!InView(r.Game(), "level9")) return "level 9 is not in view";
            return "";
        }));
        plan.push_back(Checkpoint(row, Expect::kPicture));
    }
    return plan;
}

Plan SelectDoorPlan() {
    Plan plan;
    EnterByCheat(plan, 2, false);
    const std::string row = "level2_select_door";
    auto keyFrame = std::make_shared<std::uint64_t>(0);
    auto scaleX = std::make_shared<float>(0.0f);
    auto scaleY = std::make_shared<float>(0.0f);
    plan.push_back(KeyOfRow(kF11, row + ": F11", keyFrame));
    plan.push_back(WaitForLevelState("Cheat", 4));
    plan.push_back({row + ": the player's own scale", 1, [scaleX, scaleY](Runner& r) {
                        if (!r.Player()) return Status::kRunning;
                        *scaleX = r.Player()->GetScaleX();
                        *scaleY = r.Player()->GetScaleY();
                        return Status::kDone;
                    }});
    plan.push_back(Door(row + ": level 2's door", [](MyGame& game) {
        game.levelNumber = 3;
        game.leavingLevel = true;
    }, keyFrame));
    const auto scaleFault = [scaleX, scaleY](Runner& r) -> std::string {
        const PlayerClass* player = r.Player();
        if (!player) return "no player";
        const float x = player->GetScaleX(), y = player->GetScaleY();
        if (x >= 0.0f && y >= 0.0f && x <= *scaleX && y <= *scaleY) return "";
        char text[160];
        std::snprintf(text, sizeof text, "the player's scale is %.3f x %.3f, outside 0 to his own %.3f x %.3f",
                      static_cast<double>(x), static_cast<double>(y), static_cast<double>(*scaleX),
                      static_cast<double>(*scaleY));
        return text;
    };
    plan.push_back(During(row + ": ten seconds on", 10.0, [scaleFault](Runner& r) -> std::string {
        if (r.LevelState() != "Cheat") return "the level select stopped waiting (" + r.LevelState() + ")";
        return scaleFault(r);
    }));
    plan.push_back(Expect1(row + ": the room in view, the player gone into the door", [scaleFault](Runner& r) {
        const PlayerClass* player = r.Player();
        return InView(r.Game(), "level2") && !r.Game().menuOpen && scaleFault(r).empty() && player &&
               player->GetScaleX() == 0.0f && player->GetScaleY() == 0.0f;
    }));
    plan.push_back(Checkpoint(row, Expect::kPicture));
    plan.push_back(PressKey(kNumpad1 + 2, row + ": NUMPAD3"));
    plan.push_back(WaitForLevelState("LEVEL3", 4));
    plan.push_back(WaitUntil("level3 faded in", Seconds(10),
                             [](Runner& r) { return InLevel(r, "level3") && BlackLoadOpacity() <= 0.0f; }));
    plan.push_back(Checkpoint("level3_after_the_door", Expect::kPicture));
    return plan;
}

}  // namespace Bot
