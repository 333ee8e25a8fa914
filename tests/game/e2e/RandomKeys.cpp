#include "RandomKeys.h"

#include "Bot.h"
#include "PlanSteps.h"

#include "Game_FadeSteps.h"
#include "Game_IntroClass.h"
#include "Game_Level1Class.h"
#include "Game_LevelNames.h"
#include "Game_MyGame.h"
#include "Game_PlayerClass.h"
#include "Game_StateMachineTables.h"
#include "Input_Keys.h"
#include "Kivo_FindObject.h"
#include "Kivo_Game.h"
#include "Kivo_Layer.h"
#include "Kivo_Level.h"
#include "TestImages.h"

#include <algorithm>
#include <cmath>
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

// States of one machine that the test names: each is looked up in its
// owner's table when a run starts (StaleNames), so that a state renamed in
// the game fails the run by name instead of leaving a check that never
// matches.
struct States {
    const char* owner;    // the class whose machine table holds the machine
    const char* machine;  // its name there
    std::vector<std::string_view> names;
    const char* use;  // what the test does with them (for the message)
};

bool IsIn(const std::string& state, const States& states) {
    return std::find(states.names.begin(), states.names.end(), state) != states.names.end();
}

// The title's own menu (not level 1's play after Start): the option menu
// opens there only from its Options line.
const States kTitleMenu = {"Level1Class", "menuSM",
                           {"STAR", "MENUBUTTON", "OPTIONBUTTON", "EXITBUTTON", "Setup_Yousure", "Resume", "Quit",
                            "Desetup_Yousure"},
                           "the title's menu"};
// The title's Quit question offering its answers, and shown at all.
const States kTitleQuestionOffers = {"Level1Class", "menuSM", {"Resume", "Quit"}, "the title's question"};
const States kTitleQuestion = {
    "Level1Class", "menuSM", {"Setup_Yousure", "Resume", "Quit", "Desetup_Yousure", "EXIT"}, "the title's question"};
// The title's Quit taken: the run ends there.
const States kTitleQuit = {"Level1Class", "menuSM", {"EXIT"}, "the title's Quit"};
// The option menu closing, or fading to black before the title.
const States kMenuClosing = {"MyGame", "optionMenuSM", {"DEINIT", "FADEOUT", "GOBACK"}, "the option menu's close"};
const States kMenuClosed = {"MyGame", "optionMenuSM", {"IDLE"}, "the option menu closed"};
const States kMenuQuestion = {"MyGame", "optionMenuSM", {"YOURSURE_RESUME", "YOURSURE_QUIT"},
                              "the option menu's question"};
// The level flow waiting for a key (the level select) or for the player
// (the story room).
const States kLevelSelect = {"MyGame", "LevelSM", {"Cheat"}, "the level select"};
const States kFlowWaits = {"MyGame", "LevelSM", {"Cheat", "STORY_ROOM_IDLE"}, "the level flow waiting"};
// The doors' fades: a level's door and the story room's.
const States kDoorFades = {"MyGame", "LevelSM", {"LEVEL_FADE_OUT", "Story_room_fade_out"}, "the doors' fades"};
// The player going into a door (the door's animation, then the shrink).
const States kIntoDoor = {"PlayerClass", "AnimationSM", {"EXITDOOR", "SCALEEXIT"}, "the player going into a door"};
// The player's own restart: his death, then the restart it asks for.
const States kPlayerDies = {"PlayerClass", "PlatformSM", {"DEATH", "CONTINUE"}, "the player's death"};
// What a door trip skips with RETURN (the intro's logos; the title's Start,
// its question's No and the cut-scene), leaves with W (the title's Exit line
// and the question's Yes) or with S (the title's Options line), and what
// it waits for (the option menu opening or closing).
const States kTripSkipsIntro = {
    "IntroClass", "IntroSM", {"SHOWSTENNICK", "STENNICKFADEOUT", "SHOWKIVO", "KVFADEOUT"}, "the door trips"};
const States kTripSkipsTitle = {
    "Level1Class", "menuSM",
    {"MENUBUTTON", "Resume", "Chapter_Splash_Gone", "Shakings", "Waking_Up", "CameraZoomOut"},
    "the door trips"};
const States kTripUpTitle = {"Level1Class", "menuSM", {"EXITBUTTON", "Quit"}, "the door trips"};
const States kTripDownTitle = {"Level1Class", "menuSM", {"OPTIONBUTTON"}, "the door trips"};
const States kTripMenuBusy = {
    "MyGame", "optionMenuSM", {"INIT", "DEINIT", "FADEOUT", "GOBACK", "SETUP_YOUSURE"}, "the door trips"};

const States* const kAllStates[] = {&kTitleMenu,      &kTitleQuestionOffers, &kTitleQuestion,  &kTitleQuit,
                                    &kMenuClosing,    &kMenuClosed,          &kMenuQuestion,   &kLevelSelect,
                                    &kFlowWaits,      &kDoorFades,           &kIntoDoor,       &kPlayerDies,
                                    &kTripSkipsIntro, &kTripSkipsTitle,      &kTripUpTitle,    &kTripDownTitle,
                                    &kTripMenuBusy};

// A machine's rows in its owner's table, or null.
const Kivo::MachineRows* FindMachine(const char* owner, std::string_view machine) {
    for (const Kivo::MachineRows& rows : GameMachineTable(owner))
        if (std::string_view(rows.name) == machine) return &rows;
    return nullptr;
}

const Kivo::StateRow* FindState(const Kivo::MachineRows& rows, std::string_view state) {
    for (const Kivo::StateRow& row : rows.states)
        if (std::string_view(row.name) == state) return &row;
    return nullptr;
}

// "" when the machine has the state; else what is out of date, in words
// (`list`: the test's list that names it).
std::string Stale(const char* owner, const char* machine, std::string_view state, const char* use,
                  const char* list) {
    const Kivo::MachineRows* rows = FindMachine(owner, machine);
    if (!rows)
        return std::string("the test names the machine ") + machine + " of " + owner + " (" + use +
               "), which the game's tables do not have: the test's list of " + list + " is out of date";
    if (!FindState(*rows, state))
        return std::string("the test names the state ") + std::string(state) + " of " + owner + "'s " + machine +
               " (" + use + "), which its table does not have: the test's list of " + list + " is out of date";
    return "";
}

// The state's time before it may end, from its machine's table: its minimum
// time, then the longest hold time of its transitions (they count once the
// minimum time is over); with `to`, of the transitions to that state only.
// -1 when the table has no such state.
float StateSeconds(const char* owner, std::string_view machine, std::string_view state, std::string_view to = {}) {
    const Kivo::MachineRows* rows = FindMachine(owner, machine);
    const Kivo::StateRow* row = rows ? FindState(*rows, state) : nullptr;
    if (!row) return -1.0f;
    float hold = 0.0f;
    for (const Kivo::TransitionRow& transition : rows->transitions)
        if (std::string_view(transition.from) == state && (to.empty() || std::string_view(transition.to) == to))
            hold = std::max(hold, transition.holdTime);
    return row->minimumTime + hold;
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

// ---- the moments the game shows black, or fades, on purpose

// The frames a moment may run over its own time: a machine changes state in
// the frame after its condition came true, and a fade's last step may be a
// short one.
constexpr std::uint64_t kMargin = 4;

}  // namespace

struct Moment {
    const char* owner;    // the class whose machine table holds the machine
    const char* machine;  // its name there
    const char* state;
    std::vector<const char*> objects;  // faded toward `target` (none: a hold)
    float target;
    // The fade's step a frame, the game's own (Game_FadeSteps.h): the fade
    // lasts its distance over this step (the objects fade one after the
    // other), plus the margin. 0 for a hold.
    float step;
    // Counted while the option menu is open too: the menu's own moments. The
    // others wait behind the open menu (the restart's machine is not
    // updated then; the flow's fades are refused or wait).
    bool behindMenu;
};

namespace {

const std::vector<Moment>& Moments() {
    static const std::vector<Moment> moments = {
        // A restart: the fade to black, the hold with the objects back at
        // their start poses, the fade back in.
        {"MyGame", "restartSM", "fade_to_black", {"blackLoad"}, 1.0f, FadeStep::kMenu, false},
        {"MyGame", "restartSM", "wait_here", {}, 0.0f, 0.0f, false},
        {"MyGame", "restartSM", "fade_in", {"blackLoad"}, 0.0f, FadeStep::kLevel, false},
        // The menu's close, its fade to black before the title, the title.
        {"MyGame", "optionMenuSM", "DEINIT", {"optionMenu"}, 0.0f, FadeStep::kMenu, true},
        {"MyGame", "optionMenuSM", "FADEOUT", {"blackLoad"}, 1.0f, FadeStep::kLevel, true},
        {"MyGame", "optionMenuSM", "GOBACK", {}, 0.0f, 0.0f, true},
        // The doors' fades, the ending and its last line, the way back.
        {"MyGame", "LevelSM", "LEVEL_FADE_OUT", {"blackLoad"}, 1.0f, FadeStep::kLevel, false},
        {"MyGame", "LevelSM", "Story_room_fade_out", {"blackLoad"}, 1.0f, FadeStep::kLevel, false},
        {"MyGame", "LevelSM", "LEVEL_9_FADE_OUT", {"blackLoad", "last"}, 1.0f, FadeStep::kLevel, false},
        {"MyGame", "LevelSM", "last_fade_out", {"last"}, 0.0f, FadeStep::kLevel, false},
        {"MyGame", "LevelSM", "WENEEDTOGOBACK", {}, 0.0f, 0.0f, false},
        // The title's lead-in to the cut-scene, and the cut-scene's skip.
        {"Level1Class", "menuSM", "Chapter_Splash", {}, 0.0f, 0.0f, false},
        {"Level1Class", "menuSM", "TimeToSkip", {"blackLoad"}, 1.0f, FadeStep::kSkip, false},
        {"Level1Class", "menuSM", "StillSkipping", {}, 0.0f, 0.0f, false},
        // The intro's logos and its black.
        {"IntroClass", "IntroSM", "SHOWSTENNICK", {}, 0.0f, 0.0f, false},
        {"IntroClass", "IntroSM", "STENNICKFADEOUT", {"stennicklogo"}, 0.0f, FadeStep::kIntro, false},
        {"IntroClass", "IntroSM", "SHOWKIVO", {}, 0.0f, 0.0f, false},
        {"IntroClass", "IntroSM", "KVFADEOUT", {"kvlogo"}, 0.0f, FadeStep::kIntro, false},
        {"IntroClass", "IntroSM", "FADEINLOADING", {"blackLoading"}, 1.0f, FadeStep::kIntro, false},
        {"IntroClass", "IntroSM", "CONTINUE", {}, 0.0f, 0.0f, false},
    };
    return moments;
}

// The first state the test names that the game's tables lack, in words;
// "" when every one is there.
std::string StaleNames() {
    for (const Moment& moment : Moments())
        if (std::string stale = Stale(moment.owner, moment.machine, moment.state, "a moment shown black on purpose",
                                      "moments");
            !stale.empty())
            return stale;
    for (const States* states : kAllStates)
        for (std::string_view name : states->names)
            if (std::string stale = Stale(states->owner, states->machine, name, states->use, "states"); !stale.empty())
                return stale;
    return "";
}

// A state of the level flow from which a door leads to its fade (a level
// or the story room waiting for the player), and the longest hold of those
// transitions; false for the others.
bool DoorLeadsFrom(const std::string& flow, float& holdSeconds) {
    const Kivo::MachineRows* rows = FindMachine("MyGame", "LevelSM");
    bool leads = false;
    holdSeconds = 0.0f;
    for (const Kivo::TransitionRow& transition : rows ? rows->transitions : std::span<const Kivo::TransitionRow>{})
        if (flow == transition.from && IsIn(transition.to, kDoorFades)) {
            leads = true;
            holdSeconds = std::max(holdSeconds, StateSeconds("MyGame", "LevelSM", flow, transition.to));
        }
    return leads;
}

// Whether R restarts the level in view: levels 4 to 8, and the story room
// on the way to one of them (its chapter is the next level's number).
bool RestartsByR(const std::string& room, int levelNumber) {
    for (std::uint32_t level = 4; level <= 8; ++level)
        if (room == kGameLevelNames[level]) return true;
    return room == kGameLevelNames[kStoryRoomLevelIndex] && levelNumber >= 4 && levelNumber <= 8;
}

const Moment* FindMoment(const std::string& machine, const std::string& state) {
    for (const Moment& moment : Moments())
        if (machine == moment.machine && state == moment.state) return &moment;
    return nullptr;
}

// The time a moment holds before it may end, from its machine's table; -1
// when the table has no such state.
float HoldSeconds(const Moment& moment) { return StateSeconds(moment.owner, moment.machine, moment.state); }

float OpacityOf(const char* name, float otherwise) {
    const Kivo::GameObject* object = Find(name);
    return object ? object->GetOpacity() : otherwise;
}

// The option menu's pictures: none is drawn over the running game.
constexpr const char* kMenuPictures[] = {"optionMenu",  "greyOverlay",  "volumeBar",  "optionGear",    "muteTick",
                                         "fullscreenTick", "youSureMenu", "resumeButton", "menuButton"};
// Those the title's own Quit question shows with the game running.
constexpr const char* kTitleQuestionPictures[] = {"youSureMenu", "optionGear", "resumeButton", "menuButton"};

// The first object of the level drawn at a negative scale, or "".
std::string DrawnAtNegativeScale(const Kivo::Level& level) {
    Kivo::Layer::ObjectList objects;
    for (std::uint32_t i = 0; i < level.GetLayersCount(); ++i) {
        objects.clear();
        if (const Kivo::Layer* layer = level.GetLayer(i)) layer->GetGameObjects(objects);
        for (const auto& object : objects) {
            if (!Shown(object.Get())) continue;
            if (object->GetScaleX() < 0.0f || object->GetScaleY() < 0.0f) {
                char text[200];
                std::snprintf(text, sizeof text, "\"%s\" is drawn at a negative scale: %.3f x %.3f (opacity %.2f)",
                              object->GetName().ToStdString().c_str(), static_cast<double>(object->GetScaleX()),
                              static_cast<double>(object->GetScaleY()), static_cast<double>(object->GetOpacity()));
                return text;
            }
        }
    }
    return "";
}

// A moment's objects and their opacities now, for a message.
std::string Where(const Moment& moment, const std::vector<float>& opacities) {
    std::string where;
    for (std::size_t i = 0; i < opacities.size(); ++i) {
        char one[80];
        std::snprintf(one, sizeof one, "%s\"%s\" at %.3f", where.empty() ? "" : ", ", moment.objects[i],
                      static_cast<double>(opacities[i]));
        where += one;
    }
    return where;
}

std::uint64_t FramesOf(float seconds, std::uint32_t frameRate) {
    return static_cast<std::uint64_t>(std::ceil(static_cast<double>(seconds) * frameRate - 1e-6));
}

}  // namespace

// ---- the script

namespace {
// The story room as a start (cogsley_keys' start=10).
constexpr std::uint32_t kStoryRoomStart = 10;
}  // namespace

KeyPlan MakeKeys(std::uint32_t seed, std::uint32_t startLevel, std::uint32_t frameRate, std::uint64_t frames) {
    std::mt19937_64 random(static_cast<std::uint64_t>(seed) * 1000003u + startLevel * 101u + frameRate);
    const auto pick = [&random](std::uint64_t from, std::uint64_t to) {
        return std::uniform_int_distribution<std::uint64_t>(from, to)(random);
    };
    const std::uint64_t twoSeconds = 2u * frameRate;
    KeyPlan plan;
    std::ostringstream script;
    script << "# random keys: seed " << seed << ", start level " << startLevel << ", " << frameRate
           << " frames a second, " << frames << " frames\n";
    std::uint64_t at = pick(1, twoSeconds);
    // The runs from the intro, the title and the story room begin with a
    // door trip from their first frame (their doors are open: level 1's,
    // once the game is started, and the story room's), a third of the
    // others too; after a trip, half the time another (the story room's door
    // after level 1's).
    const bool doorOpen = startLevel <= 1 || startLevel == kStoryRoomStart;
    if (doorOpen) at = 1;
    bool next = doorOpen || pick(0, 2) == 0;
    // The runs from level 9 begin with F11, RETURN and R: the ending asked
    // for while the level select holds the flow, then the restart key.
    bool selectEndingRestart = startLevel == 9;
    while (at <= frames) {
        const std::uint64_t kind = selectEndingRestart ? 87 : next ? 99 : pick(0, 99);
        next = selectEndingRestart = false;
        if (kind < 34) {
            const std::string& key = HeldKeys()[pick(0, HeldKeys().size() - 1)];
            script << at << "-" << std::min(frames, at + pick(1, twoSeconds) - 1) << " hold " << key << "\n";
        } else if (kind < 73) {
            script << at << " press " << PressedKeys()[pick(0, PressedKeys().size() - 1)] << "\n";
        } else if (kind < 80) {
            // F11, then a number-pad key.
            script << at << " press " << F11() << "\n";
            at += pick(1, twoSeconds);
            if (at > frames) break;
            script << at << " press " << NumpadKey(static_cast<int>(pick(1, 9))) << "\n";
        } else if (kind < 84) {
            script << at << " press " << F11() << "\n";
        } else if (kind < 87) {
            script << at << " press " << NumpadKey(static_cast<int>(pick(1, 9))) << "\n";
        } else if (kind < 89) {
            // F11, RETURN, then R: the ending (in level 9) or nothing asked
            // for with the level select waiting, then a restart asked for.
            script << at << " press " << F11() << "\n";
            at += pick(1, frameRate / 2);
            if (at > frames) break;
            script << at << " press Return\n";
            at += pick(1, frameRate / 2);
            if (at > frames) break;
            script << at << " press R\n";
        } else if (kind < 93) {
            // ESC, then down the menu's lines (once it has faded in) and
            // RETURN: the volume, mute, full screen, Back, or the title's
            // line and its question.
            script << at << " press Escape\n";
            at += pick(25, 40);
            for (std::uint64_t downs = pick(1, 4); downs > 0 && at <= frames; --downs) {
                script << at << " press " << (pick(0, 1) ? "S" : "Down") << "\n";
                at += pick(3, 15);
            }
            if (at > frames) break;
            script << at << " press Return\n";
        } else {
            // A door trip: the walk (up to 20 seconds, or 1,150 frames, the
            // title's start and the cut-scene's skip included), the I and the
            // key around it.
            DoorTrip trip;
            trip.at = at;
            const std::uint64_t extra = pick(0, 9);
            trip.extra = extra < 2 ? DoorTrip::kNone : extra < 6 ? DoorTrip::kEscape : DoorTrip::kF11;
            // Before the I by up to half a second, or after it by up to the
            // length of a door's fade (in frames, whatever the rate).
            trip.offset = pick(0, 4) < 2 ? -static_cast<int>(pick(1, frameRate / 2))
                                          : static_cast<int>(pick(0, 150));
            // The first trip of a run takes the door in one of three ways, in
            // turn over the starts and rates of a seed: plainly, with ESC in
            // the door's fade, or with F11 (and no number-pad key) just
            // before it. The three starts with open doors (the intro, the
            // title, the story room) take the three ways at each rate, so
            // that two of them end in a door's fade.
            if (plan.trips.empty()) {
                const std::uint32_t turn = startLevel == kStoryRoomStart ? 2 : startLevel;
                const std::uint32_t way = (seed + turn + frameRate) % 3;
                trip.extra = way == 0 ? DoorTrip::kNone : way == 1 ? DoorTrip::kEscape : DoorTrip::kF11;
                trip.offset = way == 1 ? static_cast<int>(pick(1, 90)) : -static_cast<int>(pick(1, frameRate / 2));
            }
            // (From the title: its fade-in, the Start, the lead-in to the
            // cut-scene and the skip's fades take some 600 frames at 20
            // frames a second before the walk, and 1,000 at 60; the walk to
            // level 1's door some 150 and 500 more.)
            const std::uint64_t title = plan.trips.empty() && startLevel <= 1 ? 10u * frameRate + 400 : 0;
            trip.until = at + std::max<std::uint64_t>(20u * frameRate + 200 + title, 1150);
            plan.trips.push_back(trip);
            script << "# " << at << "-" << trip.until << ": a door trip\n";
            at = trip.until;
            next = pick(0, 1) == 0;
        }
        at += pick(1, twoSeconds);
    }
    plan.script = script.str();
    return plan;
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

Watch::Watch(std::uint32_t frameRate) : frameRate_(frameRate) {}

std::string Watch::Moments() const {
    std::string out;
    for (const auto& [machine, running] : running_)
        if (running.moment) {
            out += (out.empty() ? "" : ", ") + machine + " " + running.state + " for " +
                   std::to_string(running.frames) + " frames";
            for (std::size_t i = 0; i < running.last.size(); ++i) {
                char text[80];
                std::snprintf(text, sizeof text, " (\"%s\" %.4f)", running.moment->objects[i],
                              static_cast<double>(running.last[i]));
                out += text;
            }
        }
    return out.empty() ? "none" : out;
}

std::string Watch::Follow(Running& running, const std::string& machine, const std::string& state, bool counted) {
    const Moment* moment = state.empty() ? nullptr : FindMoment(machine, state);
    if (state != running.state || moment != running.moment) {
        running = Running{};
        running.state = state;
        running.moment = moment;
        if (!moment) return "";
        for (const char* name : moment->objects) {
            running.last.push_back(OpacityOf(name, moment->target));
            running.distance += std::fabs(moment->target - running.last.back());
        }
        return "";
    }
    if (!moment) return "";
    std::vector<float> now;
    for (const char* name : moment->objects) now.push_back(OpacityOf(name, moment->target));
    // (A move away from its end, as a fade that works against it gives, is
    // more for the fade to go.)
    for (std::size_t i = 0; i < now.size(); ++i) {
        const float toward = moment->target > 0.5f ? now[i] - running.last[i] : running.last[i] - now[i];
        if (toward < 0.0f && toward >= -0.2f) running.distance -= toward;
    }
    if (!counted && !moment->behindMenu) {
        running.last = now;
        return "";
    }
    // Entered again by name (RETURN in the intro's black starts it anew):
    // its fade jumps back from its end, and it is a new moment.
    for (std::size_t i = 0; i < now.size(); ++i) {
        const float back = moment->target > 0.5f ? running.last[i] - now[i] : now[i] - running.last[i];
        if (back > 0.2f) {
            running = Running{};
            running.state = state;
            running.moment = moment;
            running.last = now;
            for (float opacity : now) running.distance += std::fabs(moment->target - opacity);
            return "";
        }
    }
    ++running.frames;
    bool moved = false, atEnd = true;
    for (std::size_t i = 0; i < now.size(); ++i) {
        const float toward = moment->target > 0.5f ? now[i] - running.last[i] : running.last[i] - now[i];
        const bool there = moment->target > 0.5f ? now[i] >= moment->target : now[i] <= moment->target;
        if (toward > 1e-6f) moved = true;
        if (!there) atEnd = false;
    }
    running.last = now;
    const float holdSeconds = HoldSeconds(*moment);
    if (holdSeconds < 0.0f)
        return machine + " has no state " + state + " in its table (the test's list of moments is out of date)";
    const std::uint64_t holdFrames = FramesOf(holdSeconds, frameRate_);
    char text[600];
    if (atEnd) {
        running.standing = 0;
        if (++running.held > holdFrames + kMargin) {
            std::snprintf(text, sizeof text,
                          "%s stays in %s for %llu frames at its end, longer than its time: %.2f s in its table "
                          "(%llu frames at %u frames a second)",
                          machine.c_str(), state.c_str(), static_cast<unsigned long long>(running.held),
                          static_cast<double>(holdSeconds), static_cast<unsigned long long>(holdFrames), frameRate_);
            return text;
        }
    } else {
        running.held = 0;
        running.standing = moved ? 0 : running.standing + 1;
        if (running.standing > kMargin) {
            const std::string where = Where(*moment, now);
            std::snprintf(text, sizeof text, "%s %s stalls: its fade toward %.0f has not moved for %llu frames (%s)",
                          machine.c_str(), state.c_str(), static_cast<double>(moment->target),
                          static_cast<unsigned long long>(running.standing), where.c_str());
            return text;
        }
    }
    // In all: its fade at the game's own step a frame, and its hold.
    const std::uint64_t fadeFrames =
        moment->step > 0.0f
            ? static_cast<std::uint64_t>(std::ceil(static_cast<double>(running.distance) / moment->step - 1e-3))
            : 0;
    if (running.frames > fadeFrames + holdFrames + 2 * kMargin) {
        const std::string where = Where(*moment, now);
        std::snprintf(text, sizeof text,
                      "%s %s lasts %llu frames, longer than its fade (%.2f at the game's %.4f a frame: %llu "
                      "frames) and its hold (%.2f s) at %u frames a second (%s)",
                      machine.c_str(), state.c_str(), static_cast<unsigned long long>(running.frames),
                      static_cast<double>(running.distance), static_cast<double>(moment->step),
                      static_cast<unsigned long long>(fadeFrames), static_cast<double>(holdSeconds), frameRate_,
                      where.empty() ? "a hold" : where.c_str());
        return text;
    }
    return "";
}

std::string Watch::Check(MyGame& game) {
    // Every state the test names, in the game's tables (once, as the run
    // starts).
    if (!namesChecked_) {
        namesChecked_ = true;
        if (std::string stale = StaleNames(); !stale.empty()) return stale;
    }
    const Kivo::Level* level = game.GetCurrentLevel();
    if (!level) return "";
    if (level != level_ || game.GetCurrentLevelIndex() != levelIndex_) {
        level_ = level;
        levelIndex_ = game.GetCurrentLevelIndex();
        for (int i = 0; i < 2; ++i) {
            lastCover_[i] = -2.0f;
            stillFrames_[i] = 0;
        }
        // The level's own machines are new. A moment of the game's machines
        // going on in the new level fades the new level's objects from where
        // they are.
        running_.erase("menuSM");
        running_.erase("IntroSM");
        doorFrames_ = 0;
        havePlayerY_ = false;
        for (auto& [machine, running] : running_) {
            if (!running.moment) continue;
            for (std::size_t i = 0; i < running.moment->objects.size(); ++i) {
                running.last[i] = OpacityOf(running.moment->objects[i], running.moment->target);
                running.distance += std::fabs(running.moment->target - running.last[i]);
            }
        }
    }
    const std::string room = level->GetName().ToStdString();
    const std::string flow = MachineState(game.LevelSM);
    const std::string menu = MachineState(game.optionMenuSM);
    const std::string restart = MachineState(game.restartSM);
    const auto* title = dynamic_cast<const Level1Class*>(level);
    const std::string titleState = title ? MachineState(title->menuSM) : "";
    const auto* intro = dynamic_cast<const IntroClass*>(level);
    const std::string introState = intro ? MachineState(intro->introSM) : "";
    const bool menuClosing = IsIn(menu, kMenuClosing);
    const auto* player = Kivo::FindObject<PlayerClass>(Core::String("player"));

    // R restarts only levels 4 to 8, by the level in view (or the story
    // room on the way to one). (A restart that
    // begins with the player falling or after his death is the level's or
    // his own, whatever key is down.)
    const bool restartBegins = game.restartBusy && !restartBusy_;
    restartBusy_ = game.restartBusy;
    const float playerY = player ? player->GetPositionY() : 0.0f;
    const bool falling = player && havePlayerY_ && playerY < playerY_ - 1.0f;
    playerY_ = playerY;
    havePlayerY_ = player != nullptr;
    if (restartBegins && game.GetKeyboard() && game.GetKeyboard()->IsTriggered(GameKey::R) && !RestartsByR(room, game.levelNumber) &&
        !falling && !(player && IsIn(MachineState(player->platformSM), kPlayerDies)))
        return "R restarted \"" + room + "\" (R restarts levels 4 to 8 only, by the level in view, and the story room "
               "before them; levelNumber " +
               std::to_string(game.levelNumber) + ", LevelSM " + flow + ")";

    // A door taken leads somewhere: the player gone into it, or its exit
    // marked reached, and the level flow (where it can take the door) starts
    // the door's fade within the door's own time, or the level select waits
    // with the room in view (checked below).
    // (The story room's mark stays set when the level select leaves the
    // room before its flow took the door; the next room clears it.)
    const bool storyExit = game.storyExitReached && room == kGameLevelNames[kStoryRoomLevelIndex];
    const bool doorTaken = (player && IsIn(MachineState(player->animationSM), kIntoDoor)) || storyExit;
    float flowHold = 0.0f;
    if (!doorTaken || IsIn(flow, kDoorFades) || IsIn(flow, kLevelSelect)) {
        doorFrames_ = 0;
    } else if (DoorLeadsFrom(flow, flowHold)) {
        const float doorSeconds = StateSeconds("PlayerClass", "AnimationSM", "EXITDOOR") + flowHold;
        const std::uint64_t doorFrames = FramesOf(doorSeconds, frameRate_) + kMargin;
        if (++doorFrames_ > doorFrames) {
            char text[400];
            std::snprintf(text, sizeof text,
                          "a door was taken (%s) but leads nowhere: LevelSM stays in %s for %llu frames, longer than "
                          "the door's %.2f s (%llu frames at %u frames a second, the margin included), with no "
                          "door's fade and no level select",
                          storyExit ? "the story room's exit marked reached"
                                                : ("the player in " + MachineState(player->animationSM)).c_str(),
                          flow.c_str(), static_cast<unsigned long long>(doorFrames_),
                          static_cast<double>(doorSeconds), static_cast<unsigned long long>(doorFrames), frameRate_);
            return text;
        }
    }

    // The option menu and its question.
    if (std::string unseen = MenuUnseen(game); !unseen.empty()) return unseen;
    if (MenuShowing(game) && IsIn(menu, kMenuQuestion))
        if (std::string unseen = QuestionUnseen("the option menu's"); !unseen.empty()) return unseen;
    // (Closing, or going back to the title, the menu fades away over a few
    // frames with the world still paused: its moments below bound them.)
    if (game.IsPaused() && !menuClosing) {
        const Kivo::GameObject* panel = Find("optionMenu");
        if (IsIn(menu, kMenuClosed) || !panel || !panel->GetVisible())
            return "the world is paused behind no menu (optionMenuSM " + menu + ", " + Describe("its panel", panel) +
                   ")";
    }
    // (Asked for by the title's Options line in the level's update, it
    // opens in the next frame.)
    closedMenuFrames_ = game.menuOpen && IsIn(menu, kMenuClosed) ? closedMenuFrames_ + 1 : 0;
    if (closedMenuFrames_ >= 2) return "the option menu is asked for (menuOpen) but does not open";
    // On the title's menu (not level 1's play after Start) the option menu
    // is the title's Options page, opened from its line.
    if (IsIn(titleState, kTitleMenu) && game.menuOpen && !menuClosing && !IsIn(menu, kMenuClosed))
        return "the option menu opened (" + menu + ") on the title, not from its Options line (title " + titleState +
               ")";
    // (A level asked for from the question goes black over it in the frame
    // before it is built.)
    if (IsIn(titleState, kTitleQuestionOffers) && !game.IsLevelSwitchPending())
        if (std::string unseen = QuestionUnseen("the title's"); !unseen.empty()) return unseen;
    // Once closed, nothing of the menu lies over the running game.
    if (!game.IsPaused() && IsIn(menu, kMenuClosed)) {
        const bool titleQuestion = IsIn(titleState, kTitleQuestion);
        for (const char* name : kMenuPictures) {
            if (titleQuestion && std::find(std::begin(kTitleQuestionPictures), std::end(kTitleQuestionPictures),
                                           std::string_view(name)) != std::end(kTitleQuestionPictures))
                continue;
            if (const Kivo::GameObject* picture = Find(name); Shown(picture))
                return "the option menu is closed and the game runs, but \"" + std::string(name) +
                       "\" is drawn: " + Describe("it is", picture);
        }
    }
    if (std::string negative = DrawnAtNegativeScale(*level); !negative.empty()) return negative;

    // The moments shown black (or faded) on purpose, each within its time.
    const bool menuShown = game.menuOpen && !menuClosing;
    const std::pair<const char*, std::string> machines[] = {
        {"restartSM", restart}, {"optionMenuSM", menu}, {"LevelSM", flow}, {"menuSM", titleState},
        {"IntroSM", introState}};
    bool onPurpose = false;
    for (const auto& [machine, state] : machines) {
        Running& running = running_[machine];
        if (std::string late = Follow(running, machine, state, !game.menuOpen); !late.empty()) return late;
        if (running.moment) onPurpose = true;
    }
    // A level asked for is built in the next frame.
    pendingFrames_ = game.IsLevelSwitchPending() ? pendingFrames_ + 1 : 0;
    if (pendingFrames_ > static_cast<int>(kMargin)) return "a level is asked for but not built";

    // The covers: outside those moments and the shown menu (a fade-in waits
    // behind it), none stands still above transparent.
    onPurpose = onPurpose || pendingFrames_ > 0 || menuShown;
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
    const bool chapterRoom = room != "level1" && !intro;
    if (chapterRoom && !onPurpose && IsIn(flow, kFlowWaits)) {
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
    if (const auto* player = Kivo::FindObject<PlayerClass>(Core::String("player"))) {
        char text[160];
        std::snprintf(text, sizeof text, "; player at %.0f, %.0f, scale %.3f x %.3f, %s", static_cast<double>(player->GetPosition().x),
                      static_cast<double>(player->GetPosition().y), static_cast<double>(player->GetScaleX()),
                      static_cast<double>(player->GetScaleY()), MachineState(player->animationSM).c_str());
        out << text;
    }
    return out.str();
}

int VirtualKey(int engineCode) { return Input::GetVirtualKey(engineCode); }

}  // namespace

Checker::Checker(std::string name, std::string folder, KeyPlan keys, std::string replay, std::string replayInput,
                 std::uint32_t frameRate, std::uint64_t frames)
    : name_(std::move(name)), folder_(std::move(folder)), keys_(std::move(keys)), replay_(std::move(replay)),
      replayInput_(std::move(replayInput)), frameRate_(frameRate), frames_(frames), watch_(frameRate) {}

Checker::~Checker() = default;

void Checker::Hold(int virtualKey, bool held) {
    const std::uint64_t frame = Kivo::TestMode::GetFrame();
    const auto it = heldSince_.find(virtualKey);
    if (held && it == heldSince_.end()) {
        Kivo::TestMode::SetDriverKey(virtualKey, true);
        heldSince_[virtualKey] = frame + 1;
    } else if (!held && it != heldSince_.end()) {
        Kivo::TestMode::SetDriverKey(virtualKey, false);
        if (frame >= it->second)
            driverLines_ += std::to_string(it->second) + "-" + std::to_string(frame) + " hold vk" +
                            std::to_string(virtualKey) + "\n";
        heldSince_.erase(it);
    }
}

void Checker::Press(int virtualKey) {
    Hold(virtualKey, true);
    pressed_.push_back(virtualKey);
}

void Checker::ReleaseAll() {
    while (!heldSince_.empty()) Hold(heldSince_.begin()->first, false);
    pressed_.clear();
}

std::string Checker::DriverKeys(std::uint64_t frame) const {
    std::string lines = driverLines_;
    for (const auto& [key, since] : heldSince_)
        if (since <= frame)
            lines += std::to_string(since) + "-" + std::to_string(frame) + " hold vk" + std::to_string(key) + "\n";
    return lines;
}

std::string Checker::KeysSoFar(std::uint64_t frame) const {
    const std::string lines = DriverKeys(frame);
    return ScriptUpTo(keys_.script, frame) + (lines.empty() ? "" : "# the door trips' keys\n" + lines);
}

void Checker::WriteReplayInput(std::uint64_t frame) const {
    std::ofstream(replayInput_) << keys_.script << "# the door trips' keys\n" << DriverKeys(frame);
}

void Checker::Finish(int status, const std::string& how) {
    if (finished_) return;
    finished_ = true;
    const std::uint64_t frame = Kivo::TestMode::GetFrame();
    WriteReplayInput(frame);
    std::printf(
        "random-keys %s: %s, %llu frames, %d level builds, %d doors walked, %d restarts, %d door fades (%s)\n",
        name_.c_str(), how.c_str(), static_cast<unsigned long long>(frame), levelBuilds_, doorsWalked_, restarts_,
        doorFades_, levelsSeen_.c_str());
    std::fflush(stdout);
    Kivo::TestMode::Finish(status);
}

void Checker::Trip(MyGame& game, const DoorTrip& trip) {
    const std::uint64_t frame = Kivo::TestMode::GetFrame();
    ++tripFrames_;
    // The key around the I.
    if (iFrame_ > 0 || extraFrame_ > 0) {
        const bool extraDue = trip.extra != DoorTrip::kNone && extraFrame_ == 0 &&
                              (trip.offset >= 0 ? iFrame_ > 0 && frame >= iFrame_ + trip.offset : true);
        if (extraDue) {
            ReleaseAll();
            Press(VirtualKey(trip.extra == DoorTrip::kEscape ? Bot::kEscape : Bot::kF11));
            extraFrame_ = frame;
            return;
        }
        if (iFrame_ == 0) {
            // The I |offset| frames after the key before it.
            if (frame >= extraFrame_ + static_cast<std::uint64_t>(-trip.offset)) {
                ReleaseAll();
                Press(VirtualKey(Bot::kI));
                iFrame_ = frame;
                ++doorsWalked_;
            }
        }
        return;
    }
    // On the way: the intro skipped, the title's Start, the cut-scene
    // skipped, the menu closed, device mode left.
    const Kivo::Level* level = game.GetCurrentLevel();
    const auto* title = dynamic_cast<const Level1Class*>(level);
    const std::string titleState = title ? MachineState(title->menuSM) : "";
    const std::string menu = MachineState(game.optionMenuSM);
    const bool every20 = tripFrames_ % 20 == 1;
    if (game.menuOpen) {
        ReleaseAll();
        if (every20 && !IsIn(menu, kTripMenuBusy)) Press(VirtualKey(Bot::kEscape));
        return;
    }
    const auto* intro = dynamic_cast<const IntroClass*>(level);
    if ((intro && IsIn(MachineState(intro->introSM), kTripSkipsIntro)) || IsIn(titleState, kTripSkipsTitle)) {
        ReleaseAll();
        if (every20) Press(VirtualKey(Bot::kReturn));
        return;
    }
    if (IsIn(titleState, kTripUpTitle)) {
        ReleaseAll();
        if (every20) Press(VirtualKey(Bot::kW));
        return;
    }
    if (IsIn(titleState, kTripDownTitle)) {
        ReleaseAll();
        if (every20) Press(VirtualKey(Bot::kS));
        return;
    }
    PlayerClass* player = Kivo::FindObject<PlayerClass>(Core::String("player"));
    if (!player || game.IsLevelBeingLeft() || game.restartBusy) {
        ReleaseAll();
        return;
    }
    if (player->usingDevice) {
        ReleaseAll();
        if (every20) Press(VirtualKey(Bot::kI));
        return;
    }
    const bool storyRoom = Kivo::FindObject<Kivo::GameObject>(Core::String("exitStory")) != nullptr;
    const Kivo::GameObject* door = Find(storyRoom ? "exitStory" : "exit");
    if (!door) {
        ReleaseAll();
        return;
    }
    const float x = player->GetPosition().x;
    const float dx = door->GetPosition().x - x;
    const bool there = storyRoom ? std::fabs(dx) <= 10.0f : player->touchingExit == 1;
    if (there && !player->airborne) {
        ReleaseAll();
        if (trip.extra != DoorTrip::kNone && trip.offset < 0) {
            Press(VirtualKey(trip.extra == DoorTrip::kEscape ? Bot::kEscape : Bot::kF11));
            extraFrame_ = frame;
        } else {
            Press(VirtualKey(Bot::kI));
            iFrame_ = frame;
            ++doorsWalked_;
        }
        return;
    }
    // Walk toward it, jumping where the way is blocked.
    const int dir = dx > 0 ? 1 : -1;
    Hold(VirtualKey(Bot::kD), dir > 0);
    Hold(VirtualKey(Bot::kA), dir < 0);
    const float moved = std::fabs(x - lastX_);
    lastX_ = x;
    if (!player->airborne && frame > lastJump_ + 20) {
        stuck_ = moved < 0.2f ? stuck_ + 1 : 0;
        if (stuck_ >= 8) {
            Press(VirtualKey(Bot::kW));
            lastJump_ = frame;
            stuck_ = 0;
        }
    }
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
    // A press lasts one frame.
    for (int key : pressed_) Hold(key, false);
    pressed_.clear();
    const Kivo::Level* level = game.GetCurrentLevel();
    if (level && (level != level_ || game.GetCurrentLevelIndex() != levelIndex_)) {
        level_ = level;
        levelIndex_ = game.GetCurrentLevelIndex();
        ++levelBuilds_;
        levelsSeen_ += (levelsSeen_.empty() ? "" : " ") + level->GetName().ToStdString();
    }
    const std::string flow = MachineState(myGame->LevelSM);
    if (flow != lastFlow_ && IsIn(flow, kDoorFades)) ++doorFades_;
    if (myGame->restartBusy && !restartBusy_) ++restarts_;
    restartBusy_ = myGame->restartBusy;
    lastFlow_ = flow;
    // E2E_TRACE=<N>: the state from frame N on, on stdout.
    static const long trace = std::getenv("E2E_TRACE") ? std::atol(std::getenv("E2E_TRACE")) : 0;
    if (trace > 0 && frame >= static_cast<std::uint64_t>(trace))
        std::printf("-- frame %llu: %s; moments: %s\n", static_cast<unsigned long long>(frame),
                    State(*myGame).c_str(), watch_.Moments().c_str());
    if (const std::string why = watch_.Check(*myGame); !why.empty()) {
        std::ostringstream report;
        report << "random-keys " << name_ << " FAILED at frame " << frame << ": " << why << "\n  " << State(*myGame)
               << "\n  moments under way: " << watch_.Moments() << "\n  replay: ENGINE_TEST_MODE=" << replay_ << " "
               << (BuildRoot() / "cogsley").string()
               << "\n  the keys up to that frame (the test mode's input format):\n"
               << KeysSoFar(frame);
        std::ofstream(folder_ + "/failure.txt") << report.str();
        std::fputs(report.str().c_str(), stderr);
        ReleaseAll();
        WriteReplayInput(frame);
        // A picture of the next frame (drawn for it), then the end.
        failing_ = true;
        Kivo::TestMode::RequestDrawnFrame();
        return;
    }
    const auto* title = dynamic_cast<const Level1Class*>(level);
    if (title && IsIn(MachineState(title->menuSM), kTitleQuit)) {
        Finish(0, "pass, quit from the title");
        return;
    }
    if (frame >= frames_) {
        Finish(0, "pass");
        return;
    }
    // The door trips.
    while (trip_ < keys_.trips.size() && frame >= keys_.trips[trip_].until) {
        ++trip_;
        tripFrames_ = 0;
        iFrame_ = extraFrame_ = 0;
        stuck_ = 0;
        ReleaseAll();
    }
    if (trip_ < keys_.trips.size() && frame >= keys_.trips[trip_].at) {
        const DoorTrip& trip = keys_.trips[trip_];
        const bool done = iFrame_ > 0 && (trip.extra == DoorTrip::kNone || extraFrame_ > 0);
        if (!done) Trip(*myGame, trip);
    }
}

}  // namespace Bot::RandomKeys
