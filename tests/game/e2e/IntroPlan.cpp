// The plan "intro": the intro played unattended from the real start, as
// run at several frame rates (run_plan.sh --rates). Each logo fades in for a
// fixed time; whatever the frame rate, it is fully shown when its fade-out
// starts (at 60 frames a second it has gone past 1 by then), and the maker's
// logo is hidden once the engine's starts. The intro then hands over to
// level 1. A checkpoint of each logo as its fade-out starts.

#include "Bot.h"

#include "Game_IntroClass.h"
#include "Game_MyGame.h"
#include "Kivo_FindObject.h"
#include "Kivo_Game.h"
#include "Kivo_Sprite.h"

#include <functional>
#include <string>

namespace Bot {

namespace {

// The intro machine's state, "" outside the intro.
std::string IntroState(Runner& r) {
    auto* intro = dynamic_cast<IntroClass*>(r.Game().GetCurrentLevel());
    return intro ? MachineState(intro->introSM) : "";
}

// Waits for the intro's `state`; in its first frame `check` must hold
// (`what` names it for the report).
Step AtStart(std::string state, std::string what, std::function<bool(Runner&, std::string&)> check) {
    return {"the intro in " + state + ": " + what, 1200, [=](Runner& r) {
                if (IntroState(r) != state) return Status::kRunning;
                std::string why;
                if (check(r, why)) return Status::kDone;
                r.Fail("entering " + state + ": " + why);
                return Status::kRunning;
            }};
}

// The logo `name` is shown at full opacity as its fade-out starts: the
// fade-out's first step (0.01) has already been taken in that frame.
std::function<bool(Runner&, std::string&)> FullyShown(const char* name) {
    return [name](Runner&, std::string& why) {
        const Kivo::Sprite* logo = Kivo::FindObject<Kivo::Sprite>(Core::String(name));
        if (!logo) {
            why = std::string("no \"") + name + "\"";
            return false;
        }
        const float before = logo->GetOpacity() + 0.01f;
        if (logo->GetVisible() && before >= 1.0f - 1e-4f) return true;
        why = std::string("\"") + name + "\" is " + (logo->GetVisible() ? "shown" : "hidden") +
              " at opacity " + std::to_string(before) + " as its fade-in ends (fully shown is 1 or more)";
        return false;
    };
}

}  // namespace

Plan IntroPlan() {
    Plan plan;
    plan.push_back(AtStart("STENNICKFADEOUT", "the maker's logo fully shown", FullyShown("stennicklogo")));
    plan.push_back(Checkpoint("intro_maker_logo", Expect::kPicture));
    plan.push_back(AtStart("SHOWKIVO", "the maker's logo hidden", [](Runner&, std::string& why) {
        const Kivo::Sprite* logo = Kivo::FindObject<Kivo::Sprite>(Core::String("stennicklogo"));
        if (logo && !logo->GetVisible()) return true;
        why = "\"stennicklogo\" still shows";
        return false;
    }));
    plan.push_back(AtStart("KVFADEOUT", "the engine's logo fully shown", FullyShown("kvlogo")));
    plan.push_back(Checkpoint("intro_engine_logo", Expect::kPicture));
    plan.push_back(WaitForLevelState("LEVEL1", 1200));
    return plan;
}

}  // namespace Bot
