#pragma once
// Level9Class: the level class of level 9, the last level, which ends the
// game with the credits. Registered by its bare name; the level factory
// places it.
//
// The player does not steer here: every frame the level locks its keys and
// pushes it to the right ("PLAYER_WALKING"). Three machines run, in this
// order:
//   - backgroundSM: seven backgrounds that cross-fade as the player passes
//     x 1000, 2000, 4000, 5500, 7000 and 9000 (strictly greater). A new
//     background starts at opacity 0 at the player's x (its anchor) and moves
//     at 1 / parallaxDivisor of the player's travel, parallaxOffset to the
//     right; it gains fadeStep an update without an upper bound while the one
//     before it loses fadeStep until its first opacity below 0, where it
//     stops and is no longer moved. "cheese" (the first) is placed without
//     the anchor; the last background is the pair "forest1" (50 left of the
//     formula) and "forest2" (1450 right of it, one step ahead in opacity).
//     When the next threshold ends a cross-fade that has not run its course
//     (the old background fades out from wherever its own fade-in left it,
//     and a slow machine steps fewer updates over the same walk), the new
//     background is made opaque and the old one transparent.
//   - CreditsSM: the credits texts of the HUD fade in and out in groups as
//     the player walks (300, 800, 1700, 2500, 3750, 5000), the thanks and the
//     closing line then by time. A group fades as a chain (FadeChain). A
//     fade-out state leaves its whole group at opacity 0 when it ends, so a
//     fade-out cut short by the next group leaves nothing over it.
//   - EventSM: at x 10000 or more the player stops and plays "PLAYER_SLEEP"
//     once; when it has played, MyGame::levelNumber is raised once, and the
//     level flow takes the game to its ending.
// RETURN (the gameplay-key check) raises levelNumber once per press while
// the player's x is 10000 or less. A fall below y -500 asks for a restart;
// the level has no restart step of its own, so its machines, backgrounds and
// `walkingIn` keep their state.
//
// The level keeps no pointer to any object: each step finds what it needs by
// name and skips what is missing.
//
// Save record: Kivo::Level's, then backgroundSM, CreditsSM and EventSM. The
// plain fields are not saved: a level made by a load (which gets no OnStart)
// starts from OnStart's values, and walks on while EventSM has not stopped
// the player; the anchors of a cross-fade under way start again from 0.

#include "Game_LevelFrame.h"

#include <initializer_list>

class Level9Class : public GameLevel {
    CORE_DECLARE_CLASS_NO_CLONE(Level9Class)
public:
    Level9Class();
    ~Level9Class() override;

    void Save(Core::File& file) override;
    void Load(Core::File& file) override;
    void OnStart() override;
    void Update(float dt) override;

    // ---- the fade chain of the credits

    enum class Fade { kIn, kOut };
    // Steps the chain of `names` by k x fadeStep in `direction`. Fading in,
    // the first text gains the step while its opacity is 1 or less, each
    // next one while the text before it (after this update's change) is at
    // 0.5 or more and its own opacity is 1 or less; fading out the same
    // downwards (first while at 0 or more; the next while the one before is
    // at 0.5 or less and its own is 0 or more). Opacities are not clamped. A
    // text that does not exist is skipped: the next one is held to the last
    // text of the chain that exists (the first that exists leads).
    void FadeChain(std::initializer_list<const char*> names, Fade direction, int k);
    void FadeChain(const char* const* names, int count, Fade direction, int k);

    // ---- backgroundSM (names of its rows)

    void StartCheeseBackground(float dt);
    void PlaceCheeseBackground(float dt);
    void StartOceanBackground(float dt);
    void CrossFadeToOcean(float dt);
    void StartDesertBackground(float dt);
    void CrossFadeToDesert(float dt);
    void StartVolcanoBackground(float dt);
    void CrossFadeToVolcano(float dt);
    void StartIceBackground(float dt);
    void CrossFadeToIce(float dt);
    void StartVinesBackground(float dt);
    void CrossFadeToVines(float dt);
    void StartForestBackground(float dt);
    void CrossFadeToForest(float dt);
    // Exit steps: a cross-fade cut short by the next threshold ends at its
    // target, the new background at least opaque and the old one at opacity
    // 0 (the last one, the forest, runs to the end of the level).
    void EndCrossFadeToOcean(float dt);
    void EndCrossFadeToDesert(float dt);
    void EndCrossFadeToVolcano(float dt);
    void EndCrossFadeToIce(float dt);
    void EndCrossFadeToVines(float dt);
    // The player exists and its x is greater than N.
    template <int N>
    bool IsPlayerPast(float dt);

    // ---- CreditsSM

    void ShowSkipHint(float dt);
    void FadeInSkipHint(float dt);
    void FadeInPresident(float dt);
    void FadeInInstructors(float dt);
    void FadeOutPresidentAndInstructors(float dt);
    void FadeInDevelopmentTeam(float dt);
    void FadeOutDevelopmentTeam(float dt);
    void FadeInThanks(float dt);
    void FadeOutThanks(float dt);
    void FadeInClosingLine(float dt);
    void FadeOutClosingLine(float dt);
    // Exit steps of the fade-outs: whatever the chain had left of the group
    // goes to opacity 0, so the next group starts on a clear screen.
    void HidePresidentAndInstructors(float dt);
    void HideDevelopmentTeam(float dt);
    void HideThanks(float dt);
    // The player exists and its x is N or more.
    template <int N>
    bool HasPlayerReached(float dt);
    bool IsLastThanksOpaque(float dt);
    bool IsLastThanksTransparent(float dt);
    bool IsClosingLineOpaque(float dt);

    // ---- EventSM

    void StopPlayer(float dt);
    void RaiseLevelNumber(float dt);
    bool IsPlayerAnimationEnded(float dt);

    bool AlwaysTrue(float dt);

    // Set by OnStart (and by the constructor to the same values).
    bool walkingIn = true;
    float fadeStep = 0.004f;
    float parallaxDivisor = 1.5f;
    float anchorX = 0.0f;
    float previousAnchorX = 0.0f;
    float parallaxOffset = 300.0f;

    MachineRef<Level9Class> backgroundSM;
    MachineRef<Level9Class> creditsSM;
    MachineRef<Level9Class> eventSM;

private:
    // Where a background stands for an anchor: anchor + travel / divisor +
    // offset ("cheese" leaves the anchor out).
    float BackgroundX(float playerX, float anchor, bool withAnchor) const;
    // previousAnchorX = anchorX, anchorX = the player's x (when it exists).
    void MoveAnchors();
    // The anchors, then `name` visible at opacity 0.
    void StartBackground(const char* name);
    // `incoming` in, `outgoing` out; nothing unless both and the player exist.
    void CrossFade(const char* incoming, const char* outgoing, bool outgoingWithAnchor = true);
    // The outgoing half of a cross-fade: until its first opacity below 0.
    void FadeOutBackground(Kivo::GameObject& outgoing, float playerX, bool withAnchor);
    // The end of a cross-fade: `incoming` at opacity 1 unless above it,
    // `outgoing` at 0 unless below it.
    void EndCrossFade(const char* incoming, const char* outgoing);
};
