#pragma once
// Level1Class: the level class of level 1, which is also the title screen.
// Its one machine, menuSM, runs the title menu (the fade from black, the
// three buttons, the option menu, the question before quitting, the start
// with thunder and lightning), then the opening cut-scene (skippable with
// RETURN) and the first tutorial hints. Every frame the level also makes two
// rain drops above "camera0", asks for a restart when the player has fallen
// below y -200, keeps the tutorial hints above the player and turns the
// title's gears. Registered by its bare name; the level factory places it.
//
// Keys are read through MyGame's gameplay-key check: the title and the
// cut-scene ignore them while the option menu is open.

#include "Game_LevelFrame.h"
#include "Game_SharedMachineSteps.h"

class Level1Class : public GameLevel, public SharedMachineSteps {
    CORE_DECLARE_CLASS_NO_CLONE(Level1Class)
public:
    // Engine key codes of the title's keys.
    static constexpr int kKeyReturn = 9;
    static constexpr int kKeyI = 61;
    static constexpr int kKeyW = 75;
    static constexpr int kKeyS = 71;
    static constexpr int kKeyUp = 33;
    static constexpr int kKeyDown = 35;
    // Below this y (strictly) the player has fallen out of the level.
    static constexpr float kFallLimitY = -200.0f;

    Level1Class();
    ~Level1Class() override;

    // The level's record, then menuSM (flashCounter is not written).
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;
    // Seeds the random source from the clock, zeroes the flash counter and
    // dims the three title buttons.
    void OnStart() override;
    // Rain, fall test, hints, gears, then menuSM.
    void Update(float dt) override;

    void SpawnRain();
    void CheckFall();
    void PlaceTutorialHints();
    void TurnGears();
    // One frame of START's lightning on "whiteScreen".
    void FlashLightning();
    // The title fading in: menuSM in STAR (also before its first update,
    // which enters it).
    bool IsTitleFadingIn() const;

    static const Kivo::StateMachineNames<Level1Class>& MachineNames();

    // ---- menuSM: the title menu
    void EnterStar(float dt);
    void UpdateStar(float dt);
    void ExitStar(float dt);
    void LightStartButton(float dt);
    void DimStartButton(float dt);
    void LightOptionButton(float dt);
    void DimOptionButton(float dt);
    void LightExitButton(float dt);
    void DimExitButton(float dt);
    void EnterGoToOption(float dt);
    void EnterSetupYouSure(float dt);
    void UpdateSetupYouSure(float dt);
    void UpdateDesetupYouSure(float dt);
    // The question's panel, veil and gear gone, however far the fade got.
    void ExitDesetupYouSure(float dt);
    void QuitGame(float dt);
    void EnterStart(float dt);
    void UpdateStart(float dt);
    // The title's buttons and the lightning gone, however far they faded.
    void ExitStart(float dt);
    // ---- menuSM: the cut-scene
    void EnterChapterSplash(float dt);
    void EnterChapterSplashGone(float dt);
    void UpdateChapterSplashGone(float dt);
    void EnterShakings(float dt);
    void UpdateShakings(float dt);
    void ExitShakings(float dt);
    void EnterWakingUp(float dt);
    void ExitWakingUp(float dt);
    void UpdateCameraZoomOut(float dt);
    // ---- menuSM: the skip
    void UpdateTimeToSkip(float dt);
    void EnterStillSkipping(float dt);
    void UpdateStillSkipping(float dt);
    void ExitStillSkipping(float dt);
    void UpdateFinishingSkip(float dt);
    // ---- menuSM: the tutorial
    void EnterGameStartAndControls(float dt);
    void UpdateGameStartAndControls(float dt);
    void FadeOutTutorialHint(float dt);
    void UpdateJumpControlFadeIn(float dt);
    void UpdateActionControlFadeIn(float dt);
    void UpdateActionControlFadeOut(float dt);

    // ---- menuSM's conditions
    bool IsBlackFadeDone(float dt);
    bool IsWhiteFadeDone(float dt);
    bool IsOptionMenuClosed(float dt);
    bool IsYouSureMenuOpaque(float dt);
    bool IsReturnTriggered(float dt);
    bool IsPlayerTouchingExit(float dt);
    bool IsPlayerTouchingJumpTrigger(float dt);
    bool IsPlayerMoving(float dt);
    bool IsPlayerJumped(float dt);
    bool IsPlayerAnimationEnded(float dt);
    bool IsCameraZoomedOut(float dt);
    bool IsShakeEnded(float dt);
    // The menu keys through the gameplay-key check (these hide the shared
    // steps' own, which read the keyboard also while the option menu is open).
    bool IsMenuUpTriggered(float dt = 0.0f);
    bool IsMenuDownTriggered(float dt = 0.0f);
    bool IsMenuSelectTriggered(float dt = 0.0f);

    // ---- fields
    int flashCounter = 0;
    MachineRef<Level1Class> menuSM;
};
