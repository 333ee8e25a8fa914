// The plan "title-fades": what the title's fades leave behind, played at any
// frame rate (run_plan.sh --rates). The title's Quit question answered Back:
// 60 frames later nothing of the question shows. Then Start: when START has
// ended the three title buttons are gone, 600 frames after the start nothing
// of the question or the title shows, the chapter splash's black has cleared
// and the skip hint has faded in fully when the shaking begins, and the skip
// hint is gone when the tutorial begins.

#include "Bot.h"
#include "PlanSteps.h"

#include "Kivo_FindObject.h"
#include "Kivo_GameObject.h"

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

namespace Bot {

namespace {

const std::initializer_list<const char*> kQuestion = {"youSureMenu", "greyOverlay", "optionGear", "resumeButton",
                                                      "menuButton"};
const std::initializer_list<const char*> kTitleButtons = {"startButton", "optionButton", "exitButton"};
const std::initializer_list<const char*> kSkipHint = {"enterkey", "skipText"};

const Kivo::GameObject* Find(const char* name) { return Kivo::FindObject<Kivo::GameObject>(Core::String(name)); }

std::string Describe(const char* name, const Kivo::GameObject& object) {
    char text[96];
    std::snprintf(text, sizeof text, " %s (%s, opacity %.3f)", name, object.GetVisible() ? "visible" : "hidden",
                  static_cast<double>(object.GetOpacity()));
    return text;
}

// The objects of `names` for which `astray` holds, described, or "" when
// none does. A missing object is reported too.
template <typename Astray>
std::string Astrays(std::initializer_list<const char*> names, Astray astray) {
    std::string out;
    for (const char* name : names) {
        const Kivo::GameObject* object = Find(name);
        if (!object)
            out += std::string(" ") + name + " (missing)";
        else if (astray(*object))
            out += Describe(name, *object);
    }
    return out;
}

// The objects of `names` that still show (visible with an opacity above 0).
std::string Showing(std::initializer_list<const char*> names) {
    return Astrays(names, [](const Kivo::GameObject& o) { return o.GetVisible() && o.GetOpacity() > 0.0f; });
}

// The objects of `names` that are not fully shown (visible, opacity 1 or
// more).
std::string NotShown(std::initializer_list<const char*> names) {
    return Astrays(names, [](const Kivo::GameObject& o) { return !o.GetVisible() || o.GetOpacity() < 1.0f; });
}

// Waits until `condition` holds, then checks that frame: `check` gives the
// reason the plan fails, or "".
Step WaitAndCheck(std::string what, std::uint64_t budget, std::function<bool(Runner&)> condition,
                  std::function<std::string(Runner&)> check) {
    return {what, budget, [what, condition, check](Runner& r) {
                if (!condition(r)) return Status::kRunning;
                const std::string why = check(r);
                if (why.empty()) return Status::kDone;
                r.Fail(what + ":" + why);
                return Status::kRunning;
            }};
}

std::string StillShowing(std::initializer_list<const char*> names) {
    const std::string showing = Showing(names);
    return showing.empty() ? "" : " still showing" + showing;
}

}  // namespace

Plan TitleFadesPlan() {
    Plan plan;
    ToTitle(plan, false);

    // Quit, then Back.
    plan.push_back(PressUntil("the exit button", kS, 10, 60, [](Runner& r) { return TitleState(r) == "EXITBUTTON"; }));
    plan.push_back(
        PressUntil("the question", kReturn, 10, 120, [](Runner& r) { return TitleState(r) == "Resume"; }));
    plan.push_back(PressKey(kReturn, "Back"));
    plan.push_back(WaitUntil("the question fading", 10, [](Runner& r) { return TitleState(r) == "Desetup_Yousure"; }));
    plan.push_back(WaitUntil("the title back on its exit button", 120,
                             [](Runner& r) { return TitleState(r) == "EXITBUTTON"; }));
    plan.push_back(Idle(60));
    plan.push_back(WaitAndCheck(
        "60 frames after the question", 1, [](Runner&) { return true; },
        [](Runner& r) { return TitleState(r) == "EXITBUTTON" ? StillShowing(kQuestion) : " left the exit button"; }));
    plan.push_back(Checkpoint("title_after_back", Expect::kPicture));

    // Start.
    plan.push_back(PressUntil("the start button", kW, 10, 60, [](Runner& r) { return TitleState(r) == "MENUBUTTON"; }));
    auto startFrame = std::make_shared<std::uint64_t>(0);
    plan.push_back(PressUntil("the start", kReturn, 10, 60, [startFrame](Runner& r) {
        *startFrame = r.Frame();
        return TitleState(r) == "START";
    }));
    plan.push_back(WaitAndCheck(
        "START ended", 400, [](Runner& r) { return TitleState(r) != "START"; },
        [](Runner&) { return StillShowing(kTitleButtons); }));
    plan.push_back(WaitAndCheck(
        "600 frames after the start", 700, [startFrame](Runner& r) { return r.Frame() >= *startFrame + 600; },
        [](Runner&) { return StillShowing(kQuestion) + StillShowing(kTitleButtons); }));
    plan.push_back(Checkpoint("level1_600_frames", Expect::kPicture));

    // The chapter splash's 5 s: its black cleared and the skip hint in.
    plan.push_back(WaitAndCheck(
        "the shaking's first frame", 1500, [](Runner& r) { return TitleState(r) == "Shakings"; },
        [](Runner&) {
            std::string why = StillShowing({"blackLoad"});
            if (const std::string hint = NotShown(kSkipHint); !hint.empty()) why += " not fully shown" + hint;
            return why;
        }));
    plan.push_back(Checkpoint("level1_shaking", Expect::kPicture));
    // The zoom out's end: the skip hint gone.
    plan.push_back(WaitAndCheck(
        "the tutorial's first frame", 2000, [](Runner& r) { return TitleState(r) == "Game_Start_and_Controls"; },
        [](Runner&) { return StillShowing(kSkipHint) + StillShowing(kQuestion) + StillShowing(kTitleButtons); }));
    plan.push_back(Idle(30));
    plan.push_back(Checkpoint("level1_tutorial", Expect::kPicture));
    return plan;
}

}  // namespace Bot
