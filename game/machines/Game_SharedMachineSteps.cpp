/*
 * Thin steps over name lookups. The anonymous helpers share the placing, hiding and scale of the
 * answer buttons. PlayMenuClick and IsKeyTriggered are free functions declared in the header, so
 * other callers can use them outside the machine steps.
 */
#include "Game_SharedMachineSteps.h"

#include "Core_String.h"
#include "Input_Keyboard.h"
#include "Kivo_FindObject.h"
#include "Kivo_Game.h"
#include "Kivo_Sound.h"
#include "Kivo_Sprite.h"

namespace {

// This scale is applied to both axes of every shown answer button.
constexpr float kAnswerScale = 0.8f;

Kivo::Sprite* FindSprite(const char* name) { return Kivo::FindObject<Kivo::Sprite>(Core::String(name)); }

void MoveGear(float x, float y) {
    // The gear moves only when "optionGear" exists. The answer button is handled by its own
    // lookup, whatever the gear's lookup found.
    if (Kivo::Sprite* gear = FindSprite("optionGear")) gear->SetPosition(x, y);
}

void ShowAnswer(const char* name, float x, float y) {
    if (Kivo::Sprite* button = FindSprite(name)) {
        button->SetVisible(true);
        button->SetOpacity(1.0f);
        button->SetPosition(x, y);
        button->SetScale(kAnswerScale, kAnswerScale);
    }
}

void HideButton(const char* name) {
    if (Kivo::Sprite* button = FindSprite(name)) {
        button->SetVisible(false);
        // The opacity goes back to 1 while the button is hidden. The click below plays even when
        // the button is missing.
        button->SetOpacity(1.0f);
    }
    PlayMenuClick();
}

}  // namespace

void PlayMenuClick() {
    if (Kivo::Sound* click = Kivo::FindObject<Kivo::Sound>(Core::String("menuSwitchSound"))) {
        // Stopping first makes a click pressed during a playing click start again from its
        // beginning instead of being dropped.
        click->Stop();
        click->Play();
    }
}

bool IsKeyTriggered(int key) {
    const Kivo::Game* game = Kivo::Game::GetGame();
    if (!game) return false;
    const auto& keyboard = game->GetKeyboard();
    // The keyboard is tested before use, so a game without one reads every key as not triggered.
    return keyboard && keyboard->IsTriggered(key);
}

bool SharedMachineSteps::IsBlackLoadOpaque(float) {
    const Kivo::Sprite* black = FindSprite("blackLoad");
    // The test is at least 1, not equal to 1, so a fade that overshoots still counts as done. The
    // transparent test below matches it at 0 or less.
    return black && black->GetOpacity() >= 1.0f;
}

bool SharedMachineSteps::IsBlackLoadTransparent(float) {
    const Kivo::Sprite* black = FindSprite("blackLoad");
    return black && black->GetOpacity() <= 0.0f;
}

void SharedMachineSteps::ShowResumeButton(float) {
    MoveGear(-93.0f, -34.0f);
    ShowAnswer("resumeButton", -1.0f, -35.0f);
}

void SharedMachineSteps::ShowMenuButton(float) {
    MoveGear(-93.0f, -68.0f);
    ShowAnswer("menuButton", -1.0f, -72.0f);
}

void SharedMachineSteps::HideResumeButton(float) { HideButton("resumeButton"); }

void SharedMachineSteps::HideMenuButton(float) { HideButton("menuButton"); }

void SharedMachineSteps::DoNothingOneArgument(float) {}

// Both keys are read in every call, and either one triggered this frame is enough.
bool SharedMachineSteps::IsMenuDownTriggered(float) { return IsKeyTriggered(GameKey::S) || IsKeyTriggered(GameKey::Down); }

bool SharedMachineSteps::IsMenuUpTriggered(float) { return IsKeyTriggered(GameKey::W) || IsKeyTriggered(GameKey::Up); }

bool SharedMachineSteps::IsMenuSelectTriggered(float) {
    return IsKeyTriggered(GameKey::Return) || IsKeyTriggered(GameKey::I);
}

bool SharedMachineSteps::AlwaysTrue(float) { return true; }
