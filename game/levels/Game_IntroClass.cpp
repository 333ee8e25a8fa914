/*
 * Runs the intro level through the IntroSM machine, whose rows come from the game's machine table
 * under "IntroClass" and call the steps and conditions registered here by name. Each step finds
 * its sprite by name on every call and does nothing when the sprite is absent. Fades move opacity
 * by a fixed amount per frame, and the conditions compare against the end values. Update also lets
 * Return move the machine straight to FADEINLOADING, and FinishIntro sets the game's level number
 * to 1.
 */
#include "Game_IntroClass.h"

#include "Game_FadeSteps.h"
#include "Game_LevelSteps.h"
#include "Game_MyGame.h"
#include "Game_StateMachineTables.h"
#include "Input_Keys.h"
#include "Kivo_Sprite.h"

CORE_IMPLEMENT_CLASS_NO_CLONE(IntroClass, "IntroClass")

namespace {

// The step is not scaled by dt, so how long a fade takes depends on the frame rate.
constexpr float kFadeStep = FadeStep::kIntro;  // per update, that is per frame

// Binds the machine name "IntroSM" to the introSM member, so that Build, Save and Load reach the
// same machine.
const MachineSlot<IntroClass> kIntroMachines[] = {{"IntroSM", &IntroClass::introSM}};
const MachineHolder<IntroClass> kIntroHolder(kIntroMachines);

// Each entry pairs a name used in the table's rows with the member function it calls, so a renamed
// step must change here and in the table together.
const Kivo::StateCallbackName<IntroClass> kCallbacks[] = {
    {"ShowMakerLogo", &IntroClass::ShowMakerLogo},
    {"FadeInMakerLogo", &IntroClass::FadeInMakerLogo},
    {"FadeOutMakerLogo", &IntroClass::FadeOutMakerLogo},
    {"EndMakerLogoFadeIn", &IntroClass::EndMakerLogoFadeIn},
    {"HideMakerLogo", &IntroClass::HideMakerLogo},
    {"ShowEngineLogo", &IntroClass::ShowEngineLogo},
    {"FadeInEngineLogo", &IntroClass::FadeInEngineLogo},
    {"EndEngineLogoFadeIn", &IntroClass::EndEngineLogoFadeIn},
    {"FadeOutEngineLogo", &IntroClass::FadeOutEngineLogo},
    {"ShowBlackLoading", &IntroClass::ShowBlackLoading},
    {"FadeInBlackLoading", &IntroClass::FadeInBlackLoading},
    {"FinishIntro", &IntroClass::FinishIntro},
};
const Kivo::StateConditionName<IntroClass> kConditions[] = {
    {"IsMakerLogoTransparent", &IntroClass::IsMakerLogoTransparent},
    {"IsEngineLogoTransparent", &IntroClass::IsEngineLogoTransparent},
    {"IsBlackLoadingOpaque", &IntroClass::IsBlackLoadingOpaque},
    {"AlwaysTrue", &IntroClass::AlwaysTrue},
};
const Kivo::StateMachineNames<IntroClass> kNames{kCallbacks, kConditions};

// Looked up anew on every call rather than cached; the result is null when the level has no object
// of that name.
Kivo::Sprite* MakerLogo() { return FindLevelObject<Kivo::Sprite>("stennicklogo"); }
Kivo::Sprite* EngineLogo() { return FindLevelObject<Kivo::Sprite>("kvlogo"); }
Kivo::Sprite* BlackLoading() { return FindLevelObject<Kivo::Sprite>("blackLoading"); }

// Visible but at zero opacity, so the fade-in that follows starts from transparent.
void ShowTransparent(Kivo::Sprite* sprite) {
    if (!sprite) return;
    sprite->SetVisible(true);
    sprite->SetOpacity(0.0f);
}

void AddOpacity(Kivo::Sprite* sprite, float step) {
    // Opacity is not clamped and can pass 1 or drop below 0. The <= 0 and >= 1 tests of the
    // conditions still end the fade after such an overshoot.
    if (sprite) sprite->SetOpacity(sprite->GetOpacity() + step);
}

}  // namespace

// The machine is built from the "IntroClass" table and bound to kNames before the first update.
IntroClass::IntroClass() { kIntroHolder.Build(*this, GameMachineTable("IntroClass"), kNames); }

IntroClass::~IntroClass() { introSM = nullptr; }

void IntroClass::Save(Core::File& file) { SaveLevelAndMachines(*this, kIntroHolder, file); }

void IntroClass::Load(Core::File& file) { LoadLevelAndMachines(*this, kIntroHolder, file); }

// Until introSM is set, the intro does nothing. The machine updates before Return is checked, so
// on the frame Return is pressed the old state still runs, and FADEINLOADING takes over from the
// next update.
void IntroClass::Update(float dt) {
    if (!introSM) return;
    introSM->UpdateWithOwner(dt);
    MyGame* game = MyGame::GetMyGame();
    if (game && game->IsGameKeyTriggered(Input::Key::Return)) introSM->ChangeState("FADEINLOADING");
}

void IntroClass::ShowMakerLogo(float) { ShowTransparent(MakerLogo()); }
void IntroClass::FadeInMakerLogo(float) { AddOpacity(MakerLogo(), kFadeStep); }
// A logo's fade-in lasts a fixed time: on a machine drawing fewer than about
// 34 frames a second its steps stop short of opaque. The fade-out then starts
// from fully shown; a logo already past 1 keeps its opacity.
void IntroClass::EndMakerLogoFadeIn(float) { LevelSteps::EndFadeIn(MakerLogo()); }
void IntroClass::FadeOutMakerLogo(float) { AddOpacity(MakerLogo(), -kFadeStep); }
void IntroClass::HideMakerLogo(float) {
    if (Kivo::Sprite* logo = MakerLogo()) logo->SetVisible(false);
}
void IntroClass::ShowEngineLogo(float) { ShowTransparent(EngineLogo()); }
void IntroClass::FadeInEngineLogo(float) { AddOpacity(EngineLogo(), kFadeStep); }
void IntroClass::EndEngineLogoFadeIn(float) { LevelSteps::EndFadeIn(EngineLogo()); }
void IntroClass::FadeOutEngineLogo(float) { AddOpacity(EngineLogo(), -kFadeStep); }

void IntroClass::ShowBlackLoading(float) {
    Kivo::Sprite* black = BlackLoading();
    ShowTransparent(black);
    // The Z order is raised to 1.0 here and set again on every fade step.
    if (black) black->SetZOrder(1.0f);
}

void IntroClass::FadeInBlackLoading(float) {
    if (Kivo::Sprite* black = BlackLoading()) {
        black->SetOpacity(black->GetOpacity() + kFadeStep);
        black->SetZOrder(1.0f);
    }
}

void IntroClass::FinishIntro(float) {
    // Only the number changes; the move to level 1 happens wherever the game reads levelNumber.
    if (MyGame* game = MyGame::GetMyGame()) game->levelNumber = 1;
}

bool IntroClass::IsMakerLogoTransparent(float) {
    const Kivo::Sprite* logo = MakerLogo();
    // Returns false when the logo is absent, so the fade-out's end is judged only on a sprite that
    // exists.
    return logo && logo->GetOpacity() <= 0.0f;
}

bool IntroClass::IsEngineLogoTransparent(float) {
    const Kivo::Sprite* logo = EngineLogo();
    return logo && logo->GetOpacity() <= 0.0f;
}

bool IntroClass::IsBlackLoadingOpaque(float) {
    const Kivo::Sprite* black = BlackLoading();
    return black && black->GetOpacity() >= 1.0f;
}

// Serves the table's rows that move on without waiting for anything.
bool IntroClass::AlwaysTrue(float) { return true; }
