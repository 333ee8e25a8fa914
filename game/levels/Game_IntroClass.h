#pragma once
// IntroClass: the level class of the intro. The maker's logo and then the
// engine's logo fade in for three seconds each and fade out again; black then
// fades in and the intro hands over to level 1 (MyGame::levelNumber 1). A
// logo's fade-out starts from fully shown at any frame rate.
// RETURN skips straight to the black fade. Registered by its bare name; the
// level factory places it.

#include "Game_LevelFrame.h"

class IntroClass : public GameLevel {
    CORE_DECLARE_CLASS_NO_CLONE(IntroClass)
public:
    IntroClass();
    ~IntroClass() override;

    void Save(Core::File& file) override;
    void Load(Core::File& file) override;
    void Update(float dt) override;

    // IntroSM's steps (names of its rows).
    void ShowMakerLogo(float dt);
    void FadeInMakerLogo(float dt);
    // Entering a logo's fade-out: the logo at least fully shown, whatever
    // its timed fade-in reached.
    void EndMakerLogoFadeIn(float dt);
    void FadeOutMakerLogo(float dt);
    void HideMakerLogo(float dt);
    void ShowEngineLogo(float dt);
    void FadeInEngineLogo(float dt);
    void EndEngineLogoFadeIn(float dt);
    void FadeOutEngineLogo(float dt);
    void ShowBlackLoading(float dt);
    void FadeInBlackLoading(float dt);
    void FinishIntro(float dt);
    bool IsMakerLogoTransparent(float dt);
    bool IsEngineLogoTransparent(float dt);
    bool IsBlackLoadingOpaque(float dt);
    bool AlwaysTrue(float dt);

    MachineRef<IntroClass> introSM;
};
