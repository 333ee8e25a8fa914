// MyGame's frame hook and the steps of its three machines: the level flow
// (LevelSM), the restart fade (restartSM) and the option menu (optionMenuSM).
// Every object is looked up by name when a step needs it; a missing object
// skips that step.

#include "Game_MyGame.h"

#include "Game_FadeSteps.h"
#include "Game_Level1Class.h"
#include "Game_LevelNames.h"
#include "Game_LevelSteps.h"
#include "Game_PlayerClass.h"
#include "Kivo_FindObject.h"
#include "Kivo_Sound.h"
#include "Kivo_Sprite.h"
#include "Kivo_Text.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kMaxVolumeStep = 5;
constexpr float kVolumePerStep = 0.2f;
constexpr float kVolumeEase = 0.01f;
constexpr float kDimmedVolume = 0.1f;

constexpr float kLevelFade = FadeStep::kLevel;        // level fades, the ending's texts, the menu's fade to black
constexpr float kMenuFade = FadeStep::kMenu;          // the menu's panel and the restart's fade to black
constexpr float kOverlayFade = FadeStep::kOverlay;    // the grey overlay fading in
constexpr float kQuestionFade = FadeStep::kQuestion;  // the confirmation panel
constexpr float kMutedBarOpacity = 0.3f;

Kivo::Sprite* FindSprite(const char* name) { return Kivo::FindObject<Kivo::Sprite>(Core::String(name)); }
Kivo::Text* FindText(const char* name) { return Kivo::FindObject<Kivo::Text>(Core::String(name)); }
PlayerClass* FindPlayer() { return Kivo::FindObject<PlayerClass>(Core::String("player")); }

void AddOpacity(Kivo::GameObject* object, float delta) {
    if (object) object->SetOpacity(object->GetOpacity() + delta);
}
// Steps the opacity only while it is at most `limit` (fading in) ...
void AddOpacityUpTo(Kivo::GameObject* object, float delta, float limit) {
    if (object && object->GetOpacity() <= limit) AddOpacity(object, delta);
}
// ... or at least `limit` (fading out).
void SubtractOpacityDownTo(Kivo::GameObject* object, float delta, float limit) {
    if (object && object->GetOpacity() >= limit) AddOpacity(object, -delta);
}
void SetZOrder(Kivo::GameObject* object, float z) {
    if (object) object->SetZOrder(z);
}
void Show(Kivo::GameObject* object, float z) {
    if (!object) return;
    object->SetZOrder(z);
    object->SetVisible(true);
}
void Hide(Kivo::GameObject* object) {
    if (object) object->SetVisible(false);
}
void SetOpacity(Kivo::GameObject* object, float opacity) {
    if (object) object->SetOpacity(opacity);
}
void MoveGear(float x, float y) {
    if (Kivo::Sprite* gear = FindSprite("optionGear")) gear->SetPosition(x, y);
}
bool IsOpacityAtLeast(const Kivo::GameObject* object, float opacity) {
    return object && object->GetOpacity() >= opacity;
}
bool IsOpacityAtMost(const Kivo::GameObject* object, float opacity) {
    return object && object->GetOpacity() <= opacity;
}

// Whether `machine` is in one of the states named.
bool IsInState(const MachineRef<MyGame>& machine, std::initializer_list<const char*> states) {
    if (!machine) return false;
    for (const char* state : states)
        if (machine->GetCurrent() == machine->FindState(state)) return true;
    return false;
}

// Under an open menu the black cover lies just below its grey overlay (0.1).
constexpr float kCoverUnderMenu = 0.05f;

// The option menu's lines that fade together.
constexpr const char* kMenuLines[] = {"optionMenu", "optionGear", "volumeBar", "muteTick", "fullscreenTick"};

// While it is open the menu lies above everything else of its layer (the
// credits' names of level 9 among them): its pictures are lifted by this
// much when it opens and put back when it goes.
constexpr float kMenuLift = 3.0f;
constexpr const char* kMenuPictures[] = {"greyOverlay", "optionMenu", "optionGear",   "volumeBar", "muteTick",
                                         "fullscreenTick", "resumeButton", "menuButton", "youSureMenu"};

// How far the menu's pictures are lifted now (the panel tells).
float MenuLift() {
    const Kivo::Sprite* panel = FindSprite("optionMenu");
    return panel && panel->GetZOrder() >= kMenuLift ? kMenuLift : 0.0f;
}

void LiftMenu(bool up) {
    const float change = up ? kMenuLift - MenuLift() : -MenuLift();
    if (change == 0.0f) return;
    for (const char* name : kMenuPictures)
        if (Kivo::Sprite* sprite = FindSprite(name)) sprite->SetZOrder(sprite->GetZOrder() + change);
}

// The puzzle grid of levels 2 to 9, in cells of 500 units.
struct Grid {
    int columns;
    int rows;
};
constexpr Grid kGrids[] = {{3, 1}, {2, 2}, {3, 2}, {3, 3}, {3, 4}, {3, 3}, {3, 3}, {2, 2}};

// What the tiles of levels 2, 3 and 6 carry; the other levels wire their
// tiles in their own OnStart.
struct TileWiring {
    int level;
    int tile;
    std::array<const char*, 4> names;  // null ends the list
};
constexpr TileWiring kWiring[] = {
    {2, 1, {"device01"}},
    {3, 1, {"device01"}},
    {3, 2, {"device02"}},
    {3, 7, {"exit"}},
    {6, 7, {"exit"}},
    {6, 8, {"device01", "device02", "ladder06", "ladder07"}},
    {6, 12, {"ladder01", "ladder03", "ladder04"}},
    {6, 13, {"device03", "ladder05"}},
    {6, 17, {"device04"}},
};

// The chapter titles, for `levelNumber` 2 to 12.
constexpr const char* kChapterTexts[] = {
    "\"Denial\"", "\"Pain\"",       "\"Guilt\"",      "\"Anger\"",      "\"The Upward Turn\"", "\"Hope\"",
    "\"Loneliness\"", "\"Reflection\"", "\"Bargaining\"", "\"Acceptance\"", "\"Full Circle\"",
};
constexpr int kFirstChapter = 2;

bool IsVolumeDownTriggered() { return IsKeyTriggered(GameKey::A) || IsKeyTriggered(GameKey::Left); }
bool IsVolumeUpTriggered() { return IsKeyTriggered(GameKey::D) || IsKeyTriggered(GameKey::Right); }

}  // namespace

// ---- the name table of the game's machines

const Kivo::StateMachineNames<MyGame>& MyGame::MachineNames() {
    static const std::vector<Kivo::StateCallbackName<MyGame>> callbacks = [] {
        std::vector<Kivo::StateCallbackName<MyGame>> list = {
            {"EnterIntro", &MyGame::EnterIntro},
            {"EnterLevel1", &MyGame::EnterLevel1},
            {"EnterLevel2", &MyGame::EnterLevel<2>},
            {"EnterLevel3", &MyGame::EnterLevel<3>},
            {"EnterLevel4", &MyGame::EnterLevel<4>},
            {"EnterLevel5", &MyGame::EnterLevel<5>},
            {"EnterLevel6", &MyGame::EnterLevel<6>},
            {"EnterLevel7", &MyGame::EnterLevel<7>},
            {"EnterLevel8", &MyGame::EnterLevel<8>},
            {"EnterLevel9", &MyGame::EnterLevel<9>},
            {"EnterStoryRoom", &MyGame::EnterStoryRoom},
            {"GoBackToLevel1", &MyGame::GoBackToLevel1},
            {"FadeInLevel", &MyGame::FadeInLevel},
            {"FadeInStoryRoom", &MyGame::FadeInStoryRoom},
            {"EndRoomFadeIn", &MyGame::EndRoomFadeIn},
            {"StartLevelFadeOut", &MyGame::StartLevelFadeOut},
            {"UpdateLevelFadeOut", &MyGame::UpdateLevelFadeOut},
            {"StartStoryRoomFadeOut", &MyGame::StartStoryRoomFadeOut},
            {"UpdateStoryRoomFadeOut", &MyGame::UpdateStoryRoomFadeOut},
            {"StartEndingFade", &MyGame::StartEndingFade},
            {"UpdateEndingFade", &MyGame::UpdateEndingFade},
            {"FadeOutEnding", &MyGame::FadeOutEnding},
            {"ClearStoryExitReached", &MyGame::ClearStoryExitReached},
            {"StopFading", &MyGame::StopFading},
            {"FadeInAfterRestart", &MyGame::FadeInAfterRestart},
            {"HideBlackLoad", &MyGame::HideBlackLoad},
            {"ClearPlayerHit", &MyGame::ClearPlayerHit},
            {"EndRestartPoses", &MyGame::EndRestartPoses},
            {"StartRestartFade", &MyGame::StartRestartFade},
            {"UpdateRestartFade", &MyGame::UpdateRestartFade},
            {"BeginRestartPoses", &MyGame::BeginRestartPoses},
            {"EndRestart", &MyGame::EndRestart},
            {"CloseOptionMenu", &MyGame::CloseOptionMenu},
            {"OpenOptionMenu", &MyGame::OpenOptionMenu},
            {"FadeInOptionMenu", &MyGame::FadeInOptionMenu},
            {"SelectVolumeLine", &MyGame::SelectVolumeLine},
            {"UpdateVolumeLine", &MyGame::UpdateVolumeLine},
            {"LeaveVolumeLine", &MyGame::LeaveVolumeLine},
            {"SelectMuteLine", &MyGame::SelectMuteLine},
            {"UpdateMuteLine", &MyGame::UpdateMuteLine},
            {"PlayMenuSwitchSound", &MyGame::PlayMenuSwitchSound},
            {"SelectFullScreenLine", &MyGame::SelectFullScreenLine},
            {"UpdateFullScreenLine", &MyGame::UpdateFullScreenLine},
            {"SelectResumeLine", &MyGame::SelectResumeLine},
            {"SelectTitleMenuLine", &MyGame::SelectTitleMenuLine},
            {"OpenQuestion", &MyGame::OpenQuestion},
            {"FadeInQuestion", &MyGame::FadeInQuestion},
            {"SelectResumeAnswer", &MyGame::SelectResumeAnswer},
            {"StartMenuFadeOut", &MyGame::StartMenuFadeOut},
            {"UpdateMenuFadeOut", &MyGame::UpdateMenuFadeOut},
            {"ReturnToTitleMenu", &MyGame::ReturnToTitleMenu},
            {"FadeOutOptionMenu", &MyGame::FadeOutOptionMenu},
            {"HideOptionMenu", &MyGame::HideOptionMenu},
        };
        for (const auto& shared : SharedStepCallbacks<MyGame>()) list.push_back(shared);
        return list;
    }();
    static const std::vector<Kivo::StateConditionName<MyGame>> conditions = [] {
        std::vector<Kivo::StateConditionName<MyGame>> list = {
            {"IsNumpad1Triggered", &MyGame::IsNumpadTriggered<1>},
            {"IsNumpad2Triggered", &MyGame::IsNumpadTriggered<2>},
            {"IsNumpad3Triggered", &MyGame::IsNumpadTriggered<3>},
            {"IsNumpad4Triggered", &MyGame::IsNumpadTriggered<4>},
            {"IsNumpad5Triggered", &MyGame::IsNumpadTriggered<5>},
            {"IsNumpad6Triggered", &MyGame::IsNumpadTriggered<6>},
            {"IsNumpad7Triggered", &MyGame::IsNumpadTriggered<7>},
            {"IsNumpad8Triggered", &MyGame::IsNumpadTriggered<8>},
            {"IsNumpad9Triggered", &MyGame::IsNumpadTriggered<9>},
            {"IsLevelNumber1", &MyGame::IsLevelNumber<1>},
            {"IsLevelNumber2", &MyGame::IsLevelNumber<2>},
            {"IsLevelNumber3", &MyGame::IsLevelNumber<3>},
            {"IsLevelNumber4", &MyGame::IsLevelNumber<4>},
            {"IsLevelNumber5", &MyGame::IsLevelNumber<5>},
            {"IsLevelNumber6", &MyGame::IsLevelNumber<6>},
            {"IsLevelNumber7", &MyGame::IsLevelNumber<7>},
            {"IsLevelNumber8", &MyGame::IsLevelNumber<8>},
            {"IsLevelNumber9", &MyGame::IsLevelNumber<9>},
            {"IsLevelNumber10", &MyGame::IsLevelNumber<10>},
            {"IsBlackLoadOpaqueForLevel2", &MyGame::IsBlackLoadOpaqueForLevel<2>},
            {"IsBlackLoadOpaqueForLevel3", &MyGame::IsBlackLoadOpaqueForLevel<3>},
            {"IsBlackLoadOpaqueForLevel4", &MyGame::IsBlackLoadOpaqueForLevel<4>},
            {"IsBlackLoadOpaqueForLevel5", &MyGame::IsBlackLoadOpaqueForLevel<5>},
            {"IsBlackLoadOpaqueForLevel6", &MyGame::IsBlackLoadOpaqueForLevel<6>},
            {"IsBlackLoadOpaqueForLevel7", &MyGame::IsBlackLoadOpaqueForLevel<7>},
            {"IsBlackLoadOpaqueForLevel8", &MyGame::IsBlackLoadOpaqueForLevel<8>},
            {"IsBlackLoadOpaqueForLevel9", &MyGame::IsBlackLoadOpaqueForLevel<9>},
            {"IsStoryExitReached", &MyGame::IsStoryExitReached},
            {"IsLastTextOpaque", &MyGame::IsLastTextOpaque},
            {"IsLastTextTransparent", &MyGame::IsLastTextTransparent},
            {"IsRestartRequested", &MyGame::IsRestartRequested},
            {"IsMenuOpen", &MyGame::IsMenuOpen},
            {"IsOptionMenuOpaque", &MyGame::IsOptionMenuOpaque},
            {"IsOptionMenuTransparent", &MyGame::IsOptionMenuTransparent},
            {"IsMenuDownInPlayableLevel", &MyGame::IsMenuDownInPlayableLevel},
            {"IsMenuUpInPlayableLevel", &MyGame::IsMenuUpInPlayableLevel},
        };
        for (const auto& shared : SharedStepConditions<MyGame>()) list.push_back(shared);
        return list;
    }();
    static const Kivo::StateMachineNames<MyGame> names{callbacks, conditions};
    return names;
}

// ---- the frame hook

void MyGame::OnUpdate(float dt) {
    if (LevelSM) LevelSM->UpdateWithOwner(dt);
    // Objects take a restart only in their own updates, which stand still
    // while the menu is open: the fade waits with them.
    if (restartSM && !menuOpen) restartSM->UpdateWithOwner(dt);

    if (IsKeyTriggered(GameKey::F12)) AutoToggleFullScreen();

    // (Not while a level is being left either: the restart's fade back in
    // would work against the fade that leaves.)
    if (const PlayerClass* player = FindPlayer(); player && !player->usingDevice && IsGameKeyTriggered(GameKey::R) &&
                                                  IsRestartKeyLevelInView() && !IsLevelBeingLeft())
        RequestRestart();

    UpdateVolume();

    if (Kivo::Sprite* tick = FindSprite("fullscreenTick")) tick->SetVisible(IsFullScreen());

    if (IsKeyTriggered(GameKey::Escape)) {
        // Once the menu fades out to the title menu the return is
        // committed: closing the menu then would strand the level with
        // `leavingLevel` set.
        if (!IsInState(optionMenuSM, {"FADEOUT", "GOBACK"})) {
            if (menuOpen) {
                if (optionMenuSM) optionMenuSM->ChangeState("DEINIT");
            } else if (inPlayableLevel && !IsLevelBeingLeft() && !IsTitleFadingIn()) {
                menuOpen = true;
            }
        }
        PlayMenuClick();
    }

    if (optionMenuSM) optionMenuSM->UpdateWithOwner(dt);

    // The level select builds the next level under nothing the player cannot
    // see: not under the open menu (made of this level's pictures, it would
    // stay open and unseen over the next, its fade-in waiting behind it), nor
    // while a level is being left (the fade would stop where it is).
    if (IsKeyTriggered(GameKey::F11) && LevelSM && !menuOpen && !IsLevelBeingLeft()) LevelSM->ChangeState("Cheat");

    // The world stands still behind the open menu.
    SetPaused(menuOpen);
}

bool MyGame::IsRestartKeyLevelInView() const {
    // By the level in view, not by `levelNumber` alone: RETURN in level 9
    // raises the number for the ending, and while the level select waits
    // level 9 stays in view with a number that is no level's.
    const Kivo::Level* level = GetCurrentLevel();
    std::uint32_t index = 0;
    if (!level) return false;
    const Core::String& name = level->GetName();
    if (!FindGameLevelIndex(std::string_view(name.data(), name.size()), index)) return false;
    const int shown = index == kStoryRoomLevelIndex ? levelNumber : static_cast<int>(index);
    return shown >= kFirstRestartLevel && shown <= kLastRestartLevel;
}

bool MyGame::IsTitleFadingIn() const {
    const auto* title = dynamic_cast<const Level1Class*>(GetCurrentLevel());
    return title && title->IsTitleFadingIn();
}

bool MyGame::IsLevelBeingLeft() const {
    // A menu opened now would be built of the pictures of the level that is
    // going: the next level's are hidden, and its fade-in waits behind the
    // menu, unseen, for as long as the player waits.
    return IsLevelSwitchPending() || IsLevelFadingOut();
}

bool MyGame::IsLevelFadingOut() const {
    return IsInState(LevelSM, {"LEVEL_FADE_OUT", "Story_room_fade_out", "LEVEL_9_FADE_OUT", "last_fade_out",
                               "WENEEDTOGOBACK"});
}

void MyGame::UpdateVolume() {
    const auto volume = [this] { return GetMasterVolume(); };
    const float target = static_cast<float>(kVolumePerStep * volumeStep);
    Kivo::Sprite* muteTick = FindSprite("muteTick");
    if (!muted && !fading) {
        if (volume() <= target) SetMasterVolume(volume() + kVolumeEase);
        if (volume() >= target) SetMasterVolume(volume() - kVolumeEase);
        Hide(muteTick);
        if (volume() <= 0.0f) muted = true;
    } else if (!muted && fading && !leavingLevel) {
        Hide(muteTick);
        if (volume() >= kDimmedVolume) SetMasterVolume(volume() - kVolumeEase);
        if (volume() <= kDimmedVolume) SetMasterVolume(volume() + kVolumeEase);
    } else if (muted && fading) {
        if (volume() >= 0.0f) SetMasterVolume(volume() - kVolumeEase);
    }
    if (muted && muteTick) muteTick->SetVisible(true);
    if (fading && leavingLevel && volume() >= 0.0f) SetMasterVolume(volume() - kVolumeEase);
    if (Kivo::Sprite* bar = FindSprite("volumeBar")) bar->SetCurrentFrameIndex(volumeStep, false);
}

const char* MyGame::ChapterText(int number) {
    const int index = number - kFirstChapter;
    if (index < 0 || index >= static_cast<int>(std::size(kChapterTexts))) return nullptr;
    return kChapterTexts[index];
}

// ---- LevelSM

void MyGame::EnterIntro(float) {
    GoToLevel(Core::String("Intro"));
    leavingLevel = false;
    levelNumber = 0;
}

void MyGame::EnterLevel1(float) {
    GoToLevel(Core::String("level1"));
    // The easing brings the music back up.
    SetMasterVolume(0.0f);
    Kivo::Sprite* black = FindSprite("blackLoad");
    Kivo::Sprite* white = FindSprite("whiteLoad");
    SetOpacity(white, whiteFade ? 1.0f : 0.0f);
    SetZOrder(black, 1.0f);
    SetOpacity(black, whiteFade ? 0.0f : 1.0f);
    levelNumber = 1;
    leavingLevel = false;
}

template <int N>
void MyGame::EnterLevel(float) {
    ClearNameTables();
    GoToLevel(Core::String(("level" + std::to_string(N)).c_str()));
    for (const TileWiring& wiring : kWiring) {
        if (wiring.level != N) continue;
        NameRow* row = TileObjectNames(wiring.tile);
        for (std::size_t slot = 0; row && slot < wiring.names.size() && wiring.names[slot]; ++slot)
            (*row)[slot] = wiring.names[slot];
    }
    leavingLevel = false;
    gridColumns = kGrids[N - 2].columns;
    gridRows = kGrids[N - 2].rows;
    levelNumber = N;
    inPlayableLevel = true;
}

void MyGame::EnterStoryRoom(float) {
    GoToLevel(Core::String("storyroom"));
    fading = false;
}

void MyGame::GoBackToLevel1(float) { GoToLevel(Core::String("level1")); }

void MyGame::FadeInLevel(float) {
    if (menuOpen) return;
    // The restart's black hold keeps the screen black while the objects go
    // back to their start poses.
    if (restartState == 1) return;
    Kivo::Sprite* black = FindSprite("blackLoad");
    if (!black) return;
    black->SetZOrder(1.0f);
    if (black->GetOpacity() > 0.0f) AddOpacity(black, -kLevelFade);
}

void MyGame::FadeInStoryRoom(float) {
    Kivo::Sprite* black = FindSprite("blackLoad");
    // (It fades on under an open menu, staying below it.)
    if (!menuOpen) SetZOrder(black, 1.0f);
    SubtractOpacityDownTo(black, kLevelFade, 0.0f);
}

void MyGame::EndRoomFadeIn(float) {
    // F11 cuts the fade-in short, and the level select fades nothing: the
    // room is shown whole while it waits for its key. (A door, the ending or
    // the menu's return take the cover over from where it is; a restart's
    // own fades end it.)
    if (!LevelSM || LevelSM->GetPending() != LevelSM->FindState("Cheat") || restartBusy) return;
    LevelSteps::EndFadeOut(FindSprite("blackLoad"));
}

void MyGame::StartLevelFadeOut(float) {
    Show(FindSprite("blackLoad"), 1.0f);
    fading = true;
}

void MyGame::UpdateLevelFadeOut(float) {
    Kivo::Sprite* black = FindSprite("blackLoad");
    SetZOrder(black, 1.0f);
    AddOpacityUpTo(black, kLevelFade, 1.0f);
}

void MyGame::StartStoryRoomFadeOut(float) {
    Show(FindSprite("blackLoad"), 1.0f);
    if (Kivo::Text* chapter = FindText("chapterText")) {
        chapter->SetZOrder(1.1f);
        chapter->SetVisible(false);
        chapter->SetPosition(-350.0f, 100.0f);
        if (const char* text = ChapterText(levelNumber)) chapter->SetText(Core::String(text));
    }
}

void MyGame::UpdateStoryRoomFadeOut(float) {
    Kivo::Sprite* black = FindSprite("blackLoad");
    SetZOrder(black, 2.0f);
    AddOpacityUpTo(black, kLevelFade, 1.0f);
    fading = true;
    leavingLevel = true;
    if (levelNumber == 4) {
        Kivo::Text* hint = FindText("restartText");
        Show(hint, 2.1f);
        AddOpacityUpTo(hint, kLevelFade, 1.0f);
    }
}

void MyGame::StartEndingFade(float) {
    fading = true;
    Show(FindSprite("blackLoad"), 1.0f);
    Show(FindText("last"), 1.1f);
    Show(FindSprite("copyright"), 1.1f);
}

void MyGame::UpdateEndingFade(float) {
    Kivo::Sprite* black = FindSprite("blackLoad");
    if (!black) return;
    black->SetZOrder(1.0f);
    AddOpacityUpTo(black, kLevelFade, 1.0f);
    if (black->GetOpacity() >= 1.0f) {
        AddOpacityUpTo(FindText("last"), kLevelFade, 1.0f);
        AddOpacityUpTo(FindSprite("copyright"), kLevelFade, 1.0f);
    }
}

void MyGame::FadeOutEnding(float) {
    SubtractOpacityDownTo(FindText("last"), kLevelFade, 0.0f);
    SubtractOpacityDownTo(FindSprite("copyright"), kLevelFade, 0.0f);
}

void MyGame::ClearStoryExitReached(float) { storyExitReached = false; }

void MyGame::StopFading(float) { fading = false; }

// (Not while the menu is open: a level select begun before it waits.)
template <int N>
bool MyGame::IsNumpadTriggered(float) {
    return !menuOpen && IsKeyTriggered(GameKey::Numpad0 + N);
}

template <int N>
bool MyGame::IsLevelNumber(float) {
    return levelNumber == N;
}

template <int N>
bool MyGame::IsBlackLoadOpaqueForLevel(float dt) {
    return levelNumber == N && IsBlackLoadOpaque(dt);
}

bool MyGame::IsStoryExitReached(float) { return storyExitReached; }

bool MyGame::IsLastTextOpaque(float) { return IsOpacityAtLeast(FindText("last"), 1.0f); }

bool MyGame::IsLastTextTransparent(float) { return IsOpacityAtMost(FindText("last"), 0.0f); }

// ---- restartSM

void MyGame::FadeInAfterRestart(float) {
    // A door, the story room's door or the ending takes the cover over: the
    // fade back in ends where it is (working against the fade that leaves,
    // neither would ever end, and the level would stay dim for good).
    if (IsLevelFadingOut()) {
        if (restartSM) restartSM->ChangeState("standby");
        return;
    }
    Kivo::Sprite* black = FindSprite("blackLoad");
    if (!black) return;
    black->SetZOrder(1.0f);
    if (black->GetOpacity() > 0.0f) AddOpacity(black, -kLevelFade);
}

// (A cover handed to a fade that leaves the level stays shown: that fade
// shows it over the level until the next level is built.)
void MyGame::HideBlackLoad(float) {
    Kivo::Sprite* black = FindSprite("blackLoad");
    if (IsOpacityAtMost(black, 0.0f)) Hide(black);
}

void MyGame::ClearPlayerHit(float) {
    if (PlayerClass* player = FindPlayer()) player->hit = false;
}

void MyGame::EndRestartPoses(float) {
    if (restartState == 1) restartState = 0;
}

void MyGame::StartRestartFade(float) { Show(FindSprite("blackLoad"), 1.0f); }

void MyGame::UpdateRestartFade(float) {
    Kivo::Sprite* black = FindSprite("blackLoad");
    if (black && black->GetOpacity() < 1.0f) AddOpacity(black, kMenuFade);
}

void MyGame::BeginRestartPoses(float) {
    if (restartState == 2) restartState = 1;
}

void MyGame::EndRestart(float) { restartBusy = false; }

bool MyGame::IsRestartRequested(float) { return restartState == 2; }

// ---- optionMenuSM

void MyGame::CloseOptionMenu(float) {
    menuOpen = false;
    fading = false;
    if (inPlayableLevel)
        if (PlayerClass* player = FindPlayer()) player->inputLocked = false;
}

void MyGame::OpenOptionMenu(float) {
    for (const char* name : {"optionMenu", "greyOverlay", "volumeBar", "optionGear"}) {
        if (Kivo::Sprite* sprite = FindSprite(name)) {
            sprite->SetVisible(true);
            sprite->SetOpacity(0.0f);
        }
    }
    MoveGear(-278.0f, 171.0f);
    SetOpacity(FindSprite("muteTick"), 0.0f);
    SetOpacity(FindSprite("fullscreenTick"), 0.0f);
    if (inPlayableLevel)
        if (Kivo::Sprite* panel = FindSprite("optionMenu")) panel->SetCurrentFrameIndex(1, false);
    if (PlayerClass* player = FindPlayer()) player->inputLocked = true;
    LiftMenu(true);
    // A fade-in or a restart's fade under way waits behind the menu (the
    // story room's goes on under it): its black cover goes below the menu,
    // which is seen whole. The fades raise it again once the menu has closed
    // (a restart with its fade back in).
    if (Kivo::Sprite* black = FindSprite("blackLoad"); black && black->GetVisible() && black->GetOpacity() > 0.0f)
        black->SetZOrder(kCoverUnderMenu);
}

void MyGame::FadeInOptionMenu(float) {
    for (const char* name : {"optionMenu", "optionGear", "muteTick", "fullscreenTick"})
        AddOpacity(FindSprite(name), kMenuFade);
    Kivo::Sprite* bar = FindSprite("volumeBar");
    if (bar && (!muted || bar->GetOpacity() <= kMutedBarOpacity)) AddOpacity(bar, kMenuFade);
    AddOpacityUpTo(FindSprite("greyOverlay"), kOverlayFade, 1.0f);
}

void MyGame::SelectVolumeLine(float) {
    MoveGear(-278.0f, 171.0f);
    // The music plays at its set volume while the player adjusts it.
    fading = false;
}

void MyGame::UpdateVolumeLine(float) {
    const auto changeStep = [this](int delta) {
        volumeStep += delta;
        muted = false;
        SetOpacity(FindSprite("volumeBar"), 1.0f);
    };
    if (IsVolumeDownTriggered() && volumeStep > 0) changeStep(-1);
    if (IsVolumeUpTriggered() && volumeStep < kMaxVolumeStep) changeStep(+1);
}

void MyGame::LeaveVolumeLine(float) {
    fading = true;
    PlayMenuClick();
}

void MyGame::SelectMuteLine(float) { MoveGear(-97.0f, -41.0f); }

void MyGame::UpdateMuteLine(float) {
    if (!IsMenuSelectTriggered()) return;
    Kivo::Sprite* bar = FindSprite("volumeBar");
    if (!bar) return;
    bar->SetOpacity(muted ? 1.0f : kMutedBarOpacity);
    muted = !muted;
}

void MyGame::PlayMenuSwitchSound(float) { PlayMenuClick(); }

void MyGame::SelectFullScreenLine(float) { MoveGear(-213.0f, -108.0f); }

void MyGame::UpdateFullScreenLine(float) {
    if (IsMenuSelectTriggered()) AutoToggleFullScreen();
}

void MyGame::SelectResumeLine(float) {
    // Outside a playable level the title-menu line is missing and the
    // resume line sits lower.
    const bool playable = inPlayableLevel;
    MoveGear(playable ? -125.0f : -127.0f, playable ? -164.0f : -217.0f);
    if (Kivo::Sprite* resume = FindSprite("resumeButton")) {
        resume->SetVisible(true);
        resume->SetOpacity(1.0f);
        resume->SetPositionY(playable ? -169.0f : -221.0f);
        resume->SetScale(1.0f, 1.0f);
    }
}

void MyGame::SelectTitleMenuLine(float) {
    MoveGear(-125.0f, -217.0f);
    if (Kivo::Sprite* button = FindSprite("menuButton")) {
        button->SetVisible(true);
        button->SetOpacity(1.0f);
        button->SetPosition(-3.0f, -219.0f);
        button->SetScale(1.0f, 1.0f);
    }
}

void MyGame::OpenQuestion(float) {
    if (Kivo::Sprite* question = FindSprite("youSureMenu")) {
        question->SetVisible(true);
        question->SetOpacity(0.0f);
    }
    for (const char* name : {"optionGear", "resumeButton", "menuButton"})
        SetZOrder(FindSprite(name), 0.4f + MenuLift());
}

void MyGame::FadeInQuestion(float) { AddOpacityUpTo(FindSprite("youSureMenu"), kQuestionFade, 1.0f); }

void MyGame::SelectResumeAnswer(float dt) {
    // The question's half second holds fewer frames on a slow machine than
    // its fade-in needs: once it offers its answers it is fully shown.
    if (Kivo::Sprite* question = FindSprite("youSureMenu");
        question && question->GetVisible() && question->GetOpacity() < 1.0f)
        question->SetOpacity(1.0f);
    ShowResumeButton(dt);
}

void MyGame::StartMenuFadeOut(float) {
    // The black rises over the menu as it fades.
    LiftMenu(false);
    Show(FindSprite("blackLoad"), 1.0f);
    leavingLevel = true;
    fading = true;
}

void MyGame::UpdateMenuFadeOut(float) {
    AddOpacityUpTo(FindSprite("blackLoad"), kLevelFade, 1.0f);
    SetMasterVolume(GetMasterVolume() - kVolumeEase);
    for (const char* name : kMenuLines) AddOpacity(FindSprite(name), -kMenuFade);
    SubtractOpacityDownTo(FindSprite("youSureMenu"), kMenuFade, 0.0f);
    SubtractOpacityDownTo(FindSprite("greyOverlay"), kMenuFade, 0.0f);
}

void MyGame::ReturnToTitleMenu(float) {
    fading = false;
    if (LevelSM) LevelSM->ChangeState("LEVEL1");
    GoToLevel(Core::String("level1"));
    inPlayableLevel = false;
}

void MyGame::FadeOutOptionMenu(float) {
    for (const char* name : kMenuLines) AddOpacity(FindSprite(name), -kMenuFade);
    SubtractOpacityDownTo(FindSprite("greyOverlay"), kMenuFade, 0.0f);
    SubtractOpacityDownTo(FindSprite("youSureMenu"), kMenuFade, 0.0f);
    if (GetMasterVolume() < static_cast<float>(volumeStep) / kMaxVolumeStep)
        SetMasterVolume(GetMasterVolume() + kVolumeEase);
}

void MyGame::HideOptionMenu(float) {
    // The question goes with the panel: left faintly visible (its fade-out
    // outlasts the panel's), it would lie over the game and the next menu.
    for (const char* name : {"optionMenu", "optionGear", "volumeBar", "greyOverlay", "youSureMenu"}) {
        if (Kivo::Sprite* sprite = FindSprite(name)) {
            sprite->SetVisible(false);
            sprite->SetOpacity(0.0f);
        }
    }
    SetOpacity(FindSprite("muteTick"), 0.0f);
    SetOpacity(FindSprite("fullscreenTick"), 0.0f);
    LiftMenu(false);
}

bool MyGame::IsMenuOpen(float) { return menuOpen; }

bool MyGame::IsOptionMenuOpaque(float) { return IsOpacityAtLeast(FindSprite("optionMenu"), 1.0f); }

bool MyGame::IsOptionMenuTransparent(float) { return IsOpacityAtMost(FindSprite("optionMenu"), 0.0f); }

bool MyGame::IsMenuDownInPlayableLevel(float dt) { return inPlayableLevel && IsMenuDownTriggered(dt); }

bool MyGame::IsMenuUpInPlayableLevel(float dt) { return inPlayableLevel && IsMenuUpTriggered(dt); }
