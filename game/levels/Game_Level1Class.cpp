/*
 * Runs level 1: the title menu, the opening cut-scene, its skip and the movement tutorial, all in
 * order of the menuSM machine built from the "Level1Class" table. Each frame Update first does the
 * level's own work (rain, fall restart, hint placement, gear turning) and then steps the machine.
 * The machine's callbacks and conditions are registered in MachineNames, along with the shared
 * step lists. Objects are found by name on each use, and a step skips whatever is absent. The
 * steps share state through MyGame's whiteFade, menuOpen and inPlayableLevel flags, the player's
 * inputLocked, and the camera's followDisabled, shakeLimit and shake machine.
 */
#include "Game_Level1Class.h"

#include "Engine_Application.h"
#include "Game_CameraClass.h"
#include "Game_FadeSteps.h"
#include "Game_LevelSteps.h"
#include "Game_MyGame.h"
#include "Game_PlayerClass.h"
#include "Game_RainClass.h"
#include "Game_StateMachineTables.h"
#include "Kivo_Camera.h"
#include "Kivo_CollisionQuery.h"
#include "Kivo_Layer.h"
#include "Kivo_Random.h"
#include "Kivo_Sound.h"
#include "Kivo_Sprite.h"
#include "Kivo_Text.h"
#include "Kivo_Viewport.h"
#include "Math_Random.h"

#include <vector>

CORE_IMPLEMENT_CLASS_NO_CLONE(Level1Class, "Level1Class")

namespace {

const MachineSlot<Level1Class> kLevel1Machines[] = {{"menuSM", &Level1Class::menuSM}};
const MachineHolder<Level1Class> kLevel1Holder(kLevel1Machines);

// Buttons are tinted rather than faded: the selected one is full white, the others are at a fifth
// of full brightness.
const Math::Color kLit(1.0f, 1.0f, 1.0f, 1.0f);
const Math::Color kDimmed(0.2f, 0.2f, 0.2f, 1.0f);

// These groups let a loop dim, hide or fade each set of objects together.
constexpr const char* kTitleButtons[] = {"startButton", "optionButton", "exitButton"};
constexpr const char* kTitlePictures[] = {"titleSplash", "gear01", "gear02", "gear03"};
constexpr const char* kSkipHints[] = {"enterkey", "skipText"};

Kivo::Sprite* NamedSprite(const char* name) { return FindLevelObject<Kivo::Sprite>(name); }
Kivo::GameObject* Named(const char* name) { return FindLevelObject<Kivo::GameObject>(name); }
PlayerClass* Player() { return FindLevelObject<PlayerClass>("player"); }
CameraClass* GameCamera() { return FindLevelObject<CameraClass>("camera0"); }

void AddOpacity(Kivo::GameObject* object, float step) {
    if (object) object->SetOpacity(object->GetOpacity() + step);
}
// The step taken only while the opacity is at most 1 (fading in) or at
// least 0 (fading out).
void FadeInUpToOne(Kivo::GameObject* object, float step) {
    // The test comes before the step, so the last step can overshoot: at 0.95 with a step of 0.1,
    // opacity reaches 1.05 and then stays there.
    if (object && object->GetOpacity() <= 1.0f) object->SetOpacity(object->GetOpacity() + step);
}
void FadeOutDownToZero(Kivo::GameObject* object, float step) {
    // In the same way, 0.05 faded by 0.1 ends at -0.05.
    if (object && object->GetOpacity() >= 0.0f) object->SetOpacity(object->GetOpacity() - step);
}
// The end of a fade-out its state's time cut short: hidden too.
void EndFadedOut(Kivo::GameObject* object) {
    // LevelSteps settles the opacity first; the object is hidden afterwards.
    LevelSteps::EndFadeOut(object);
    if (object) object->SetVisible(false);
}
void SetColor(const char* name, const Math::Color& color) {
    if (Kivo::GameObject* object = Named(name)) object->SetModulationColor(color);
}
void Hide(const char* name) {
    if (Kivo::GameObject* object = Named(name)) object->SetVisible(false);
}
void PlaySound(const char* name) {
    if (Kivo::Sound* sound = FindLevelObject<Kivo::Sound>(name)) sound->Play(false);
}
void DestroyObject(const char* name) {
    if (Kivo::GameObject* object = Named(name)) object->Destroy();
}
// "camera0" becomes the camera of the level's first viewport.
void ViewThroughGameCamera(Kivo::Level& level, CameraClass& camera) {
    // Without a viewport, nothing changes.
    if (level.GetViewportsCount() > 0)
        if (Kivo::Viewport* viewport = level.GetViewport(0)) viewport->SetCamera(&camera);
}
void MoveCameraToPlayer() {
    CameraClass* camera = GameCamera();
    PlayerClass* player = Player();
    // Puts the camera at the player's position, so play starts with the player in view of the
    // camera.
    if (camera && player) camera->SetPosition(player->GetPosition());
}
// Shown, one fade step, and "movementTutorial" on the animation given.
void FadeInHint(const char* name, const char* animation = nullptr) {
    Kivo::Sprite* hint = NamedSprite(name);
    if (!hint) return;
    if (animation) hint->SetCurrentAnimationName(Core::String(animation));
    hint->SetVisible(true);
    // The 0.05 step is taken every frame with no upper limit.
    hint->SetOpacity(hint->GetOpacity() + 0.05f);
}
// Hidden once transparent, else one fade step.
void FadeOutHint(const char* name) {
    Kivo::Sprite* hint = NamedSprite(name);
    if (!hint) return;
    // Opacity is tested before stepping, so the hint is hidden one frame after its opacity reaches
    // zero or goes below it.
    if (hint->GetOpacity() <= 0.0f)
        hint->SetVisible(false);
    else
        hint->SetOpacity(hint->GetOpacity() - 0.05f);
}
// The action hint's frame: both hints fade in, shifted from where Update put
// them this frame; the bubble shrinks.
void ShowActionHint(float hintShiftY) {
    if (Kivo::Sprite* hint = NamedSprite("movementTutorial")) {
        hint->SetCurrentAnimationName(Core::String("TUTORIAL_ACTION"));
        hint->SetVisible(true);
        hint->SetOpacity(hint->GetOpacity() + 0.05f);
        if (hintShiftY != 0.0f) hint->SetPositionY(hint->GetPositionY() + hintShiftY);
        // PlaceTutorialHints runs before the machine each frame and resets both positions, so
        // these shifts are offsets and do not add up across frames. With a shift of -60, the hint
        // ends at the player's x+24, y+94, and the bubble at x+24, y+83.
        hint->SetPositionX(hint->GetPositionX() - 20.0f);
    }
    if (Kivo::Sprite* bubble = NamedSprite("thoughtBubble")) {
        bubble->SetVisible(true);
        // The scale is set, not multiplied, so repeated frames keep it at 0.85.
        bubble->SetScale(0.85f, 0.85f);
        bubble->SetOpacity(bubble->GetOpacity() + 0.05f);
        bubble->SetPositionX(bubble->GetPositionX() - 20.0f);
        bubble->SetPositionY(bubble->GetPositionY() - 40.0f);
    }
}

bool KeyTriggered(int key) {
    const MyGame* game = MyGame::GetMyGame();
    return game && game->IsGameKeyTriggered(key);
}

bool PlayerTouches(const char* name) {
    const PlayerClass* player = Player();
    return player && player->GetCollisionQuery().IsCollidedWithSprite(Core::String(name), false);
}

}  // namespace

// The function-local statics build both lists once, on the first call; the shared step lists are
// appended after the class's own entries.
const Kivo::StateMachineNames<Level1Class>& Level1Class::MachineNames() {
    using L = Level1Class;
    static const std::vector<Kivo::StateCallbackName<L>> callbacks = [] {
        std::vector<Kivo::StateCallbackName<L>> list = {
            {"EnterStar", &L::EnterStar},
            {"UpdateStar", &L::UpdateStar},
            {"ExitStar", &L::ExitStar},
            {"LightStartButton", &L::LightStartButton},
            {"DimStartButton", &L::DimStartButton},
            {"LightOptionButton", &L::LightOptionButton},
            {"DimOptionButton", &L::DimOptionButton},
            {"LightExitButton", &L::LightExitButton},
            {"DimExitButton", &L::DimExitButton},
            {"EnterGoToOption", &L::EnterGoToOption},
            {"EnterSetupYouSure", &L::EnterSetupYouSure},
            {"UpdateSetupYouSure", &L::UpdateSetupYouSure},
            {"UpdateDesetupYouSure", &L::UpdateDesetupYouSure},
            {"ExitDesetupYouSure", &L::ExitDesetupYouSure},
            {"QuitGame", &L::QuitGame},
            {"EnterStart", &L::EnterStart},
            {"UpdateStart", &L::UpdateStart},
            {"ExitStart", &L::ExitStart},
            {"EnterChapterSplash", &L::EnterChapterSplash},
            {"EnterChapterSplashGone", &L::EnterChapterSplashGone},
            {"UpdateChapterSplashGone", &L::UpdateChapterSplashGone},
            {"EnterShakings", &L::EnterShakings},
            {"UpdateShakings", &L::UpdateShakings},
            {"ExitShakings", &L::ExitShakings},
            {"EnterWakingUp", &L::EnterWakingUp},
            {"ExitWakingUp", &L::ExitWakingUp},
            {"UpdateCameraZoomOut", &L::UpdateCameraZoomOut},
            {"UpdateTimeToSkip", &L::UpdateTimeToSkip},
            {"EnterStillSkipping", &L::EnterStillSkipping},
            {"UpdateStillSkipping", &L::UpdateStillSkipping},
            {"ExitStillSkipping", &L::ExitStillSkipping},
            {"UpdateFinishingSkip", &L::UpdateFinishingSkip},
            {"EnterGameStartAndControls", &L::EnterGameStartAndControls},
            {"UpdateGameStartAndControls", &L::UpdateGameStartAndControls},
            {"FadeOutTutorialHint", &L::FadeOutTutorialHint},
            {"UpdateJumpControlFadeIn", &L::UpdateJumpControlFadeIn},
            {"UpdateActionControlFadeIn", &L::UpdateActionControlFadeIn},
            {"UpdateActionControlFadeOut", &L::UpdateActionControlFadeOut},
        };
        for (const auto& shared : SharedStepCallbacks<L>()) list.push_back(shared);
        return list;
    }();
    static const std::vector<Kivo::StateConditionName<L>> conditions = [] {
        std::vector<Kivo::StateConditionName<L>> list = {
            {"IsBlackFadeDone", &L::IsBlackFadeDone},
            {"IsWhiteFadeDone", &L::IsWhiteFadeDone},
            {"IsOptionMenuClosed", &L::IsOptionMenuClosed},
            {"IsYouSureMenuOpaque", &L::IsYouSureMenuOpaque},
            {"IsReturnTriggered", &L::IsReturnTriggered},
            {"IsPlayerTouchingExit", &L::IsPlayerTouchingExit},
            {"IsPlayerTouchingJumpTrigger", &L::IsPlayerTouchingJumpTrigger},
            {"IsPlayerMoving", &L::IsPlayerMoving},
            {"IsPlayerJumped", &L::IsPlayerJumped},
            {"IsPlayerAnimationEnded", &L::IsPlayerAnimationEnded},
            {"IsCameraZoomedOut", &L::IsCameraZoomedOut},
            {"IsShakeEnded", &L::IsShakeEnded},
        };
        // The menu keys resolve to this class's gameplay-key versions.
        for (const auto& shared : SharedStepConditions<L>()) list.push_back(shared);
        return list;
    }();
    static const Kivo::StateMachineNames<L> names{callbacks, conditions};
    return names;
}

// MachineNames supplies the name lists that Build binds to the table's rows.
Level1Class::Level1Class() { kLevel1Holder.Build(*this, GameMachineTable("Level1Class"), MachineNames()); }

Level1Class::~Level1Class() { menuSM = nullptr; }

void Level1Class::Save(Core::File& file) { SaveLevelAndMachines(*this, kLevel1Holder, file); }

void Level1Class::Load(Core::File& file) { LoadLevelAndMachines(*this, kLevel1Holder, file); }

void Level1Class::OnStart() {
    // The clock seed is taken again at each start. flashCounter goes back to 0, so the first
    // lightning frame is a full flash. All buttons start dimmed, and EnterStar lights the start
    // button.
    Math::SeedRandomFromClock();
    flashCounter = 0;
    for (const char* button : kTitleButtons) SetColor(button, kDimmed);
}

void Level1Class::Update(float dt) {
    // The hints are placed before the machine runs, so the machine's hint steps move them from
    // this frame's place.
    SpawnRain();
    CheckFall();
    PlaceTutorialHints();
    TurnGears();
    if (menuSM) menuSM->UpdateWithOwner(dt);
}

void Level1Class::SpawnRain() {
    RainClass* master = FindLevelObject<RainClass>("masterRain");
    const Kivo::Camera* camera = FindLevelObject<Kivo::Camera>("camera0");
    // Rain goes into the second layer. With no master drop, no camera or no second layer, nothing
    // spawns.
    Kivo::Layer* layer = GetLayersCount() > 1 ? GetLayer(1) : nullptr;
    if (!master || !camera || !layer) return;
    struct Drop {
        float angle, velocityX, velocityY;
    };
    // Each frame spawns two drops, each a clone of masterRain with its own angle and velocity.
    static constexpr Drop kDrops[] = {{-30.0f, -40.0f, -50.0f}, {-25.0f, -35.0f, -45.0f}};
    for (const Drop& d : kDrops) {
        Core::SmartPointer<Core::Object> copy(master->Clone());
        auto* drop = dynamic_cast<RainClass*>(copy.Get());
        // A clone that is not a RainClass is skipped.
        if (!drop) continue;
        drop->SetPositionY(camera->GetPositionY() + 1000.0f);
        // Drops start 1000 above the camera's Y and 0 to 1999 to the right of its X, with a
        // 10-unit lifetime.
        drop->SetPositionX(camera->GetPositionX() + static_cast<float>(Kivo::DrawRandom() % 2000));
        drop->SetRotationAngle(d.angle);
        drop->SetVelocity(Math::Vector2D(d.velocityX, d.velocityY));
        drop->SetLifeTime(10.0f);
        layer->AddGameObject(drop, false, nullptr);
    }
}

void Level1Class::CheckFall() { LevelSteps::RestartWhenPlayerBelow(kFallLimitY); }

void Level1Class::PlaceTutorialHints() {
    const PlayerClass* player = Player();
    if (!player) return;
    const float x = player->GetPositionX();
    const float y = player->GetPositionY();
    // The hint and the bubble follow the player each frame: 44 along X, and 154 and 123 along Y.
    if (Kivo::GameObject* hint = Named("movementTutorial")) {
        hint->SetPositionX(x + 44.0f);
        hint->SetPositionY(y + 154.0f);
    }
    if (Kivo::GameObject* bubble = Named("thoughtBubble")) {
        bubble->SetPositionX(x + 44.0f);
        bubble->SetPositionY(y + 123.0f);
    }
}

void Level1Class::TurnGears() {
    Kivo::GameObject* gears[] = {Named("gear01"), Named("gear02"), Named("gear03")};
    static constexpr float kTurns[] = {0.5f, -0.5f, 0.5f};
    // The gears turn only when all three exist; the middle one turns opposite to the other two,
    // 0.5 per frame.
    if (!gears[0] || !gears[1] || !gears[2]) return;
    for (int i = 0; i < 3; ++i) gears[i]->SetRotationAngle(gears[i]->GetRotationAngle() + kTurns[i]);
}

void Level1Class::FlashLightning() {
    Kivo::GameObject* flash = Named("whiteScreen");
    // Without whiteScreen, the counter stays at 0.
    if (!flash) {
        flashCounter = 0;
        return;
    }
    flash->SetVisible(true);
    flash->SetOpacity(flashCounter % 300 == 0 ? 1.0f : flash->GetOpacity() - 0.5f);
    flash->SetOpacity(flashCounter % 100 == 0 ? 1.0f : flash->GetOpacity() - 0.5f);
    ++flashCounter;
}

// ---- the title menu

void Level1Class::EnterStar(float) {
    const MyGame* game = MyGame::GetMyGame();
    // whiteFade chooses which veil the title fades out of. With whiteFade set, black is cleared
    // and raised so the white veil does the fading; otherwise the white veil is cleared and black
    // does it.
    if (game && game->whiteFade) {
        if (Kivo::GameObject* black = Named("blackLoad")) {
            black->SetOpacity(0.0f);
            black->SetZOrder(1.0f);
        }
    } else if (Kivo::GameObject* white = Named("whiteLoad")) {
        white->SetOpacity(0.0f);
    }
    SetColor("startButton", kLit);
}

void Level1Class::UpdateStar(float) {
    if (Kivo::GameObject* black = Named("blackLoad")) {
        black->SetZOrder(1.0f);
        // Both veils fade by 0.005 a frame, so going from 1 to 0 takes 200 frames. Meanwhile the
        // player is held asleep with input locked on each frame of the state.
        FadeOutDownToZero(black, 0.005f);
    }
    FadeOutDownToZero(Named("whiteLoad"), 0.005f);
    if (PlayerClass* player = Player()) {
        player->SetCurrentAnimationName(Core::String("PLAYER_SLEEPING"));
        player->inputLocked = true;
    }
}

void Level1Class::ExitStar(float) {
    // inPlayableLevel stays false from here until EnterGameStartAndControls sets it again.
    if (MyGame* game = MyGame::GetMyGame()) game->inPlayableLevel = false;
}

void Level1Class::LightStartButton(float) { SetColor("startButton", kLit); }
void Level1Class::LightOptionButton(float) { SetColor("optionButton", kLit); }
void Level1Class::LightExitButton(float) { SetColor("exitButton", kLit); }

void Level1Class::DimStartButton(float) {
    SetColor("startButton", kDimmed);
    // Every dim step also plays the menu click.
    PlayMenuClick();
}
void Level1Class::DimOptionButton(float) {
    SetColor("optionButton", kDimmed);
    PlayMenuClick();
}
void Level1Class::DimExitButton(float) {
    SetColor("exitButton", kDimmed);
    PlayMenuClick();
}

void Level1Class::EnterGoToOption(float) {
    PlayMenuClick();
    // menuOpen is raised here, and IsOptionMenuClosed waits until it drops again.
    if (MyGame* game = MyGame::GetMyGame()) game->menuOpen = true;
}

void Level1Class::EnterSetupYouSure(float) {
    if (Kivo::GameObject* question = Named("youSureMenu")) {
        question->SetVisible(true);
        question->SetOpacity(0.0f);
    }
    if (Kivo::GameObject* gear = Named("optionGear")) {
        gear->SetVisible(true);
        gear->SetOpacity(0.0f);
        gear->SetZOrder(0.4f);
        // The gear sits at a fixed -93, -34, with the same Z order of 0.4 as the two buttons.
        gear->SetPosition(-93.0f, -34.0f);
    }
    for (const char* name : {"resumeButton", "menuButton"})
        if (Kivo::GameObject* button = Named(name)) button->SetZOrder(0.4f);
}

void Level1Class::UpdateSetupYouSure(float) {
    // At 0.1 a frame the question becomes opaque in about 10 frames, which IsYouSureMenuOpaque
    // waits for.
    for (const char* name : {"youSureMenu", "optionGear", "greyOverlay"}) FadeInUpToOne(Named(name), 0.1f);
}

void Level1Class::UpdateDesetupYouSure(float) {
    // Fading out goes at half the fade-in's rate, 0.05 a frame.
    for (const char* name : {"greyOverlay", "youSureMenu", "optionGear"}) FadeOutDownToZero(Named(name), 0.05f);
}

// The fade's half second is too short for it below 40 frames a second. The
// veil is only made transparent: the option menu shows and hides it itself,
// and the question only fades it.
void Level1Class::ExitDesetupYouSure(float) {
    EndFadedOut(Named("youSureMenu"));
    EndFadedOut(Named("optionGear"));
    LevelSteps::EndFadeOut(Named("greyOverlay"));
}

void Level1Class::QuitGame(float) {
    PlayMenuClick();
    Engine::Application::Exit();
}

void Level1Class::EnterStart(float) {
    PlaySound("shockBGM");
    PlaySound("thunderSound");
    PlayMenuClick();
}

void Level1Class::UpdateStart(float) {
    // At 0.01 a frame, the buttons take 100 frames to go from 1 to 0, with lightning flashing all
    // the while.
    for (const char* button : kTitleButtons) AddOpacity(Named(button), -0.01f);
    FlashLightning();
}

// START's 2.9 s take the buttons' fade only so far below 35 frames a second,
// and may end on a flash.
void Level1Class::ExitStart(float) {
    for (const char* button : kTitleButtons) EndFadedOut(Named(button));
    EndFadedOut(Named("whiteScreen"));
}

// ---- the cut-scene

void Level1Class::EnterChapterSplash(float) {
    if (Kivo::GameObject* black = Named("blackLoad")) {
        black->SetZOrder(1.0f);
        black->SetVisible(true);
        black->SetOpacity(1.0f);
    }
    if (Kivo::Text* chapter = FindLevelObject<Kivo::Text>("chapterText")) {
        chapter->SetZOrder(1.1f);
        chapter->SetVisible(false);
        // The chapter text sits above the black (1.1 against 1.0) but stays hidden, parked at
        // 9999, 9999.
        chapter->SetPosition(9999.0f, 9999.0f);
        chapter->SetText(Core::String("\"Divuv\""));
    }
    // The title pictures are hidden while the screen is fully black.
    for (const char* name : kTitlePictures) Hide(name);
}

void Level1Class::EnterChapterSplashGone(float) {
    if (CameraClass* camera = GameCamera()) {
        // The camera stops following, becomes viewport 0's camera and zooms to 0.5.
        // UpdateCameraZoomOut then adds 0.005 a frame, so IsCameraZoomedOut sees 1 after 100
        // frames.
        camera->followDisabled = true;
        ViewThroughGameCamera(*this, *camera);
        camera->SetScale(0.5f, 0.5f);
    }
    for (const char* name : kSkipHints)
        if (Kivo::GameObject* hint = Named(name)) {
            hint->SetOpacity(0.0f);
            hint->SetVisible(true);
        }
}

void Level1Class::UpdateChapterSplashGone(float) {
    if (Kivo::GameObject* black = Named("blackLoad")) {
        black->SetOpacity(black->GetOpacity() - 0.01f);
        black->SetZOrder(1.0f);
    }
    for (const char* name : kSkipHints) FadeInUpToOne(Named(name), 0.005f);
}

void Level1Class::EnterShakings(float) {
    // Chapter_Splash_Gone's 5 s clear the black (0.01 a frame) only from 20
    // frames a second up, and bring the skip hint in (0.005 a frame) only
    // from 40 up.
    LevelSteps::EndFadeOut(Named("blackLoad"));
    for (const char* name : kSkipHints) LevelSteps::EndFadeIn(Named(name));
    PlaySound("startEngineSound");
    // The shake machine is stepped only from UpdateShakings, and IsShakeEnded waits for
    // shakeAmount to reach 0.
    if (CameraClass* camera = GameCamera()) camera->shakeLimit = 200;
}

void Level1Class::UpdateShakings(float dt) {
    if (CameraClass* camera = GameCamera())
        if (camera->shakeSM) camera->shakeSM->UpdateWithOwner(dt);
    AddOpacity(Named("chapterText"), -0.005f);
}

void Level1Class::ExitShakings(float) { MoveCameraToPlayer(); }

void Level1Class::EnterWakingUp(float) {
    if (PlayerClass* player = Player()) {
        player->SetCurrentAnimationName(Core::String("PLAYER_WAKING"));
        // With looping off, IsPlayerAnimationEnded can see the waking animation end; ExitWakingUp
        // turns looping back on.
        player->SetLoop(false);
    }
    DestroyObject("sleepMark");
}

void Level1Class::ExitWakingUp(float) {
    if (PlayerClass* player = Player()) {
        player->SetLoop(true);
        player->SetCurrentAnimationName(Core::String("PLAYER_IDLE"));
    }
}

void Level1Class::UpdateCameraZoomOut(float) {
    if (CameraClass* camera = GameCamera())
        camera->SetScale(camera->GetScaleX() + 0.005f, camera->GetScaleY() + 0.005f);
    for (const char* name : kSkipHints) FadeOutDownToZero(Named(name), 0.01f);
}

// ---- the skip

void Level1Class::UpdateTimeToSkip(float) {
    if (Kivo::GameObject* black = Named("blackLoad"); black && black->GetOpacity() <= 1.0f) {
        // The skip fades the black in at FadeStep::kSkip while its opacity is at most 1, keeping
        // it on top.
        black->SetOpacity(black->GetOpacity() + FadeStep::kSkip);
        black->SetZOrder(1.0f);
    }
    for (const char* name : kSkipHints) FadeOutDownToZero(Named(name), 0.05f);
    AddOpacity(Named("chapterText"), -0.01f);
}

void Level1Class::EnterStillSkipping(float) {
    // Sets the level up as the finished cut-scene would leave it: pictures hidden, sleepMark gone,
    // camera at scale 1 on the viewport, buttons transparent and hints hidden.
    for (const char* name : kTitlePictures) Hide(name);
    DestroyObject("sleepMark");
    if (CameraClass* camera = GameCamera()) {
        camera->SetScale(1.0f, 1.0f);
        ViewThroughGameCamera(*this, *camera);
    }
    for (const char* button : kTitleButtons)
        if (Kivo::GameObject* object = Named(button)) object->SetOpacity(0.0f);
    for (const char* name : kSkipHints) Hide(name);
}

void Level1Class::UpdateStillSkipping(float) { AddOpacity(Named("chapterText"), -0.05f); }

void Level1Class::ExitStillSkipping(float) {
    MoveCameraToPlayer();
    if (PlayerClass* player = Player()) {
        player->SetCurrentAnimationName(Core::String("PLAYER_IDLE"));
        player->SetLoop(true);
    }
}

void Level1Class::UpdateFinishingSkip(float) {
    // The black fades at 0.005 only while above 0, so it stops at or just below zero.
    if (Kivo::GameObject* black = Named("blackLoad"); black && black->GetOpacity() > 0.0f) {
        black->SetOpacity(black->GetOpacity() - 0.005f);
        black->SetZOrder(1.0f);
    }
    AddOpacity(Named("chapterText"), -0.05f);
}

// ---- the tutorial

void Level1Class::EnterGameStartAndControls(float) {
    // Control passes to the player, and the camera follows again.
    if (PlayerClass* player = Player()) player->inputLocked = false;
    if (CameraClass* camera = GameCamera()) camera->followDisabled = false;
    if (MyGame* game = MyGame::GetMyGame()) game->inPlayableLevel = true;
}

void Level1Class::UpdateGameStartAndControls(float) {
    FadeInHint("movementTutorial");
    FadeInHint("thoughtBubble");
}

void Level1Class::FadeOutTutorialHint(float) {
    FadeOutHint("movementTutorial");
    FadeOutHint("thoughtBubble");
}

void Level1Class::UpdateJumpControlFadeIn(float) {
    FadeInHint("movementTutorial", "TUTORIAL_JUMP");
    FadeInHint("thoughtBubble");
}

void Level1Class::UpdateActionControlFadeIn(float) { ShowActionHint(-60.0f); }

// Fading out and in again in one update: the action hint stays.
void Level1Class::UpdateActionControlFadeOut(float) {
    // The -60 puts the hint at the player's y+94, as in the action fade-in. FadeOutHint takes 0.05
    // off each opacity and ShowActionHint adds it back, so the net opacity is unchanged.
    if (Kivo::GameObject* hint = Named("movementTutorial")) hint->SetPositionY(hint->GetPositionY() - 60.0f);
    FadeOutHint("movementTutorial");
    FadeOutHint("thoughtBubble");
    ShowActionHint(0.0f);
}

// True only while the machine is in STAR, the title's fade.
bool Level1Class::IsTitleFadingIn() const { return menuSM && menuSM->GetCurrent() == menuSM->FindState("STAR"); }

// ---- conditions

bool Level1Class::IsBlackFadeDone(float) {
    const Kivo::GameObject* black = Named("blackLoad");
    const MyGame* game = MyGame::GetMyGame();
    // Black counts only with whiteFade off and white only with it on, so the two conditions are
    // never true at once.
    return black && black->GetOpacity() <= 0.0f && !(game && game->whiteFade);
}

bool Level1Class::IsWhiteFadeDone(float) {
    const Kivo::GameObject* white = Named("whiteLoad");
    const MyGame* game = MyGame::GetMyGame();
    return white && white->GetOpacity() <= 0.0f && game && game->whiteFade;
}

bool Level1Class::IsOptionMenuClosed(float) {
    const MyGame* game = MyGame::GetMyGame();
    // With no game, the menu counts as closed.
    return !(game && game->menuOpen);
}

bool Level1Class::IsYouSureMenuOpaque(float) {
    const Kivo::GameObject* question = Named("youSureMenu");
    return question && question->GetOpacity() >= 1.0f;
}

bool Level1Class::IsReturnTriggered(float) { return KeyTriggered(kKeyReturn); }
// Either key of each pair counts: W or Up, S or Down, Return or I.
bool Level1Class::IsMenuUpTriggered(float) { return KeyTriggered(kKeyW) || KeyTriggered(kKeyUp); }
bool Level1Class::IsMenuDownTriggered(float) { return KeyTriggered(kKeyS) || KeyTriggered(kKeyDown); }
bool Level1Class::IsMenuSelectTriggered(float) { return KeyTriggered(kKeyReturn) || KeyTriggered(kKeyI); }

bool Level1Class::IsPlayerTouchingExit(float) { return PlayerTouches("exit"); }
bool Level1Class::IsPlayerTouchingJumpTrigger(float) { return PlayerTouches("jumpTrigger"); }

bool Level1Class::IsPlayerMoving(float) {
    const PlayerClass* player = Player();
    return player && player->moving;
}

bool Level1Class::IsPlayerJumped(float) {
    const PlayerClass* player = Player();
    return player && player->jumped;
}

bool Level1Class::IsPlayerAnimationEnded(float) {
    const PlayerClass* player = Player();
    return player && player->IsEndOfAnimation();
}

bool Level1Class::IsCameraZoomedOut(float) {
    const Kivo::GameObject* camera = Named("camera0");
    // The zoom ends once camera0's X scale reaches 1.
    return camera && camera->GetScaleX() >= 1.0f;
}

bool Level1Class::IsShakeEnded(float) {
    const CameraClass* camera = GameCamera();
    return camera && camera->shakeAmount == 0;
}
