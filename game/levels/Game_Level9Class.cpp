/*
 * Plays the credits as a walk. Three machines, built from the game's machine table under the
 * level's name and bound to the callbacks and conditions below, run first in every update, and the
 * player is then pushed right while walkingIn holds. The machines call the background steps, which
 * show one sprite after another and cross-fade them at a parallax speed measured from anchors
 * taken at each start. They also call the credit steps, which fade groups of texts in and out as
 * chains. StopPlayer ends the walk; RaiseLevelNumber and the Return key raise MyGame's level
 * number.
 */
#include "Game_Level9Class.h"

#include "Game_LevelSteps.h"
#include "Game_MyGame.h"
#include "Game_PlayerClass.h"
#include "Game_StateMachineTables.h"
#include "Input_Keys.h"
#include "Kivo_Sprite.h"
#include "Kivo_Text.h"

#include <array>
#include <string>

CORE_IMPLEMENT_CLASS_NO_CLONE(Level9Class, "Level9Class")

namespace {

// Opacity change per call of the background cross-fades. The credit chains use k times it (k 2
// gives 0.008, k 8 gives 0.032) and the closing line four times it (0.016).
constexpr float kFadeStep = 0.004f;
// A background moves 1 unit for each 1.5 the player walks past its anchor, and then sits 300 to
// the right of that (see BackgroundX).
constexpr float kParallaxDivisor = 1.5f;
constexpr float kParallaxOffset = 300.0f;
// Set as the player's moveX in every walking frame, before AddMoveForce.
constexpr int kWalkPush = 200;
constexpr float kFallLimit = -500.0f;
// The Return key raises the level number only while the player's x is at most this.
constexpr float kWalkEnd = 10000.0f;
// Opacity added per call to the skip hint's text and key; it is not scaled by fadeStep.
constexpr float kSkipHintStep = 0.01f;
// The forest pair around the formula's x.
constexpr float kForest1Shift = 200.0f - 250.0f;
// With these shifts, forest1 sits 50 left of the formula's x and forest2 1450 right of it: with
// the formula at 1700, they land at 1650 and 3150.
constexpr float kForest2Shift = 200.0f + 1250.0f;

// These are the machines' names in the table; Update steps the three in this same order through
// its own list.
const MachineSlot<Level9Class> kLevel9Machines[] = {{"backgroundSM", &Level9Class::backgroundSM},
                                                    {"CreditsSM", &Level9Class::creditsSM},
                                                    {"EventSM", &Level9Class::eventSM}};
const MachineHolder<Level9Class> kLevel9Holder(kLevel9Machines);

const Kivo::StateCallbackName<Level9Class> kCallbacks[] = {
    {"StartCheeseBackground", &Level9Class::StartCheeseBackground},
    {"PlaceCheeseBackground", &Level9Class::PlaceCheeseBackground},
    {"StartOceanBackground", &Level9Class::StartOceanBackground},
    {"CrossFadeToOcean", &Level9Class::CrossFadeToOcean},
    {"StartDesertBackground", &Level9Class::StartDesertBackground},
    {"CrossFadeToDesert", &Level9Class::CrossFadeToDesert},
    {"StartVolcanoBackground", &Level9Class::StartVolcanoBackground},
    {"CrossFadeToVolcano", &Level9Class::CrossFadeToVolcano},
    {"StartIceBackground", &Level9Class::StartIceBackground},
    {"CrossFadeToIce", &Level9Class::CrossFadeToIce},
    {"StartVinesBackground", &Level9Class::StartVinesBackground},
    {"CrossFadeToVines", &Level9Class::CrossFadeToVines},
    {"StartForestBackground", &Level9Class::StartForestBackground},
    {"CrossFadeToForest", &Level9Class::CrossFadeToForest},
    {"EndCrossFadeToOcean", &Level9Class::EndCrossFadeToOcean},
    {"EndCrossFadeToDesert", &Level9Class::EndCrossFadeToDesert},
    {"EndCrossFadeToVolcano", &Level9Class::EndCrossFadeToVolcano},
    {"EndCrossFadeToIce", &Level9Class::EndCrossFadeToIce},
    {"EndCrossFadeToVines", &Level9Class::EndCrossFadeToVines},
    {"ShowSkipHint", &Level9Class::ShowSkipHint},
    {"FadeInSkipHint", &Level9Class::FadeInSkipHint},
    {"FadeInPresident", &Level9Class::FadeInPresident},
    {"FadeInInstructors", &Level9Class::FadeInInstructors},
    {"FadeOutPresidentAndInstructors", &Level9Class::FadeOutPresidentAndInstructors},
    {"FadeInDevelopmentTeam", &Level9Class::FadeInDevelopmentTeam},
    {"FadeOutDevelopmentTeam", &Level9Class::FadeOutDevelopmentTeam},
    {"FadeInThanks", &Level9Class::FadeInThanks},
    {"FadeOutThanks", &Level9Class::FadeOutThanks},
    {"FadeInClosingLine", &Level9Class::FadeInClosingLine},
    {"FadeOutClosingLine", &Level9Class::FadeOutClosingLine},
    {"HidePresidentAndInstructors", &Level9Class::HidePresidentAndInstructors},
    {"HideDevelopmentTeam", &Level9Class::HideDevelopmentTeam},
    {"HideThanks", &Level9Class::HideThanks},
    {"StopPlayer", &Level9Class::StopPlayer},
    {"RaiseLevelNumber", &Level9Class::RaiseLevelNumber},
};
// Each IsPlayerPast or HasPlayerReached entry instantiates the template for its x. Past is strict
// (x > N) and Reached includes N, so at x exactly 1000 IsPlayerPast1000 is false.
const Kivo::StateConditionName<Level9Class> kConditions[] = {
    {"IsPlayerPast1000", &Level9Class::IsPlayerPast<1000>},
    {"IsPlayerPast2000", &Level9Class::IsPlayerPast<2000>},
    {"IsPlayerPast4000", &Level9Class::IsPlayerPast<4000>},
    {"IsPlayerPast5500", &Level9Class::IsPlayerPast<5500>},
    {"IsPlayerPast7000", &Level9Class::IsPlayerPast<7000>},
    {"IsPlayerPast9000", &Level9Class::IsPlayerPast<9000>},
    {"HasPlayerReached300", &Level9Class::HasPlayerReached<300>},
    {"HasPlayerReached800", &Level9Class::HasPlayerReached<800>},
    {"HasPlayerReached1700", &Level9Class::HasPlayerReached<1700>},
    {"HasPlayerReached2500", &Level9Class::HasPlayerReached<2500>},
    {"HasPlayerReached3750", &Level9Class::HasPlayerReached<3750>},
    {"HasPlayerReached5000", &Level9Class::HasPlayerReached<5000>},
    {"HasPlayerReached10000", &Level9Class::HasPlayerReached<10000>},
    {"IsLastThanksOpaque", &Level9Class::IsLastThanksOpaque},
    {"IsLastThanksTransparent", &Level9Class::IsLastThanksTransparent},
    {"IsClosingLineOpaque", &Level9Class::IsClosingLineOpaque},
    {"IsPlayerAnimationEnded", &Level9Class::IsPlayerAnimationEnded},
    {"AlwaysTrue", &Level9Class::AlwaysTrue},
};
const Kivo::StateMachineNames<Level9Class> kNames{kCallbacks, kConditions};

// Each lookup goes by name on every call and may return null; every caller below checks the result
// before use. Background also serves the enterkey sprite.
PlayerClass* Player() { return FindLevelObject<PlayerClass>("player"); }
Kivo::Sprite* Background(const char* name) { return FindLevelObject<Kivo::Sprite>(name); }
Kivo::Text* CreditsText(const char* name) { return FindLevelObject<Kivo::Text>(name); }

// The texts of each group, in the order they fade.
constexpr const char* kPresident[] = {"stennick0", "stennick1"};
constexpr const char* kInstructors[] = {"instructor0", "instructor1", "instructor2"};
// The two groups joined in fading order, so the fade-out of the president and instructors runs as
// one chain of five.
constexpr const char* kPresidentAndInstructors[] = {"stennick0", "stennick1", "instructor0", "instructor1",
                                                    "instructor2"};
constexpr const char* kDevelopmentTeam[] = {"devTeam0", "devTeam1", "devTeam11", "devTeam2",
                                            "devTeam21", "devTeam3", "devTeam31"};
constexpr int kThanksCount = 30;
// Builds sThanks1 to sThanks30. The strings must live here because kThanks keeps pointers into
// them, and kThanks must stay declared after this array so that these are built first.
const std::array<std::string, kThanksCount> kThanksNames = [] {
    std::array<std::string, kThanksCount> names;
    for (int i = 0; i < kThanksCount; ++i) names[static_cast<std::size_t>(i)] = "sThanks" + std::to_string(i + 1);
    return names;
}();
const std::array<const char*, kThanksCount> kThanks = [] {
    std::array<const char*, kThanksCount> names{};
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = kThanksNames[i].c_str();
    return names;
}();
// The last text of the thanks chain, so the two thanks conditions wait for the whole chain to
// finish fading.
constexpr const char* kLastThanks = "sThanks30";
constexpr const char* kClosingLine = "thank";

// Element count of a name array, taken from its type at compile time.
template <std::size_t N>
constexpr int Count(const char* const (&)[N]) {
    return static_cast<int>(N);
}

// The target of a fade-out: opacity 0 for every text of the group that is
// still above it.
void HideGroup(const char* const* names, int count) {
    for (int i = 0; i < count; ++i) LevelSteps::EndFadeOut(CreditsText(names[i]));
}

}  // namespace

// The fields start at OnStart's values (a level made by a load gets no
// OnStart).
Level9Class::Level9Class() { kLevel9Holder.Build(*this, GameMachineTable("Level9Class"), kNames); }

Level9Class::~Level9Class() {
    eventSM = nullptr;
    creditsSM = nullptr;
    backgroundSM = nullptr;
}

void Level9Class::Save(Core::File& file) { SaveLevelAndMachines(*this, kLevel9Holder, file); }

// After a load, walkingIn is rebuilt from EventSM: it is true only while that machine's current
// state is Idle. A failed read or a missing EventSM leaves it as constructed.
void Level9Class::Load(Core::File& file) {
    LoadLevelAndMachines(*this, kLevel9Holder, file);
    // The walk is not saved: it goes on until the stop at the end.
    if (!file.HasFailed() && eventSM) walkingIn = eventSM->GetCurrent() == eventSM->FindState("Idle");
}

// Restores the walk and the parallax settings. The anchors start at 0, so the first background
// start makes previousAnchorX 0 and anchorX the player's x.
void Level9Class::OnStart() {
    walkingIn = true;
    fadeStep = kFadeStep;
    parallaxDivisor = kParallaxDivisor;
    anchorX = 0.0f;
    previousAnchorX = 0.0f;
    parallaxOffset = kParallaxOffset;
}

// The machines run before the walk push, so a StopPlayer reached in this frame's machine step
// already spares the player this frame's push.
void Level9Class::Update(float dt) {
    PlayerClass* player = Player();
    for (const MachineRef<Level9Class>* machine : {&backgroundSM, &creditsSM, &eventSM})
        if (*machine) (*machine)->UpdateWithOwner(dt);

    if (walkingIn) {
        if (!player) return;
        // Input stays locked while walking, and StopPlayer does not unlock it.
        player->inputLocked = true;
        player->moveX = kWalkPush;
        player->AddMoveForce();
        player->SetCurrentAnimationName(Core::String("PLAYER_WALKING"));
    }
    if (!player) return;

    MyGame* game = MyGame::GetMyGame();
    // Falling strictly below y -500 asks MyGame for a restart in every frame it lasts.
    if (player->GetPositionY() < kFallLimit && game) game->RequestRestart();
    // Return skips ahead by raising the level number, but only up to x 10000; each frame in which
    // the key is triggered adds one.
    if (player->GetPositionX() <= kWalkEnd && game && game->IsGameKeyTriggered(Input::Key::Return))
        ++game->levelNumber;
}

// ---- the fade chain

void Level9Class::FadeChain(std::initializer_list<const char*> names, Fade direction, int k) {
    // Passes the list's storage on. The list lives only for the call, which is enough because the
    // overload keeps no pointer.
    FadeChain(names.begin(), static_cast<int>(names.size()), direction, k);
}

void Level9Class::FadeChain(const char* const* names, int count, Fade direction, int k) {
    const float step = static_cast<float>(k) * fadeStep;
    const Kivo::Text* before = nullptr;
    for (int i = 0; i < count; ++i) {
        Kivo::Text* text = CreditsText(names[i]);
        // A missing text is skipped without breaking the chain: the next one waits on the last
        // text that was found.
        if (!text) continue;
        const float opacity = text->GetOpacity();
        if (direction == Fade::kIn) {
            // The test is made before the step, so opacity can end up to one step above 1 (or
            // below 0 when fading out) before it stops changing.
            if ((!before || before->GetOpacity() >= 0.5f) && opacity <= 1.0f) text->SetOpacity(opacity + step);
        } else {
            if ((!before || before->GetOpacity() <= 0.5f) && opacity >= 0.0f) text->SetOpacity(opacity - step);
        }
        before = text;
    }
}

// ---- backgrounds

float Level9Class::BackgroundX(float playerX, float anchor, bool withAnchor) const {
    // Worked with anchor 1000 and player x 1600: with the anchor, 1000 + 600 / 1.5 + 300 = 1700;
    // without it, 400 + 300 = 700.
    return (withAnchor ? anchor : 0.0f) + (playerX - anchor) / parallaxDivisor + parallaxOffset;
}

// Called at every background start. The outgoing background then keeps previousAnchorX, the anchor
// it was placed by, and the incoming one takes the player's current x. Without a player, both
// anchors stay as they are.
void Level9Class::MoveAnchors() {
    if (const PlayerClass* player = Player()) {
        previousAnchorX = anchorX;
        anchorX = player->GetPositionX();
    }
}

// The incoming background starts shown but fully transparent, and CrossFade then raises it.
void Level9Class::StartBackground(const char* name) {
    MoveAnchors();
    if (Kivo::Sprite* background = Background(name)) {
        background->SetVisible(true);
        background->SetOpacity(0.0f);
    }
}

void Level9Class::FadeOutBackground(Kivo::GameObject& outgoing, float playerX, bool withAnchor) {
    // Stops once opacity is below 0, which can take one step past 0. Until then it is placed with
    // previousAnchorX, so it keeps moving as it did while it was the incoming one.
    if (outgoing.GetOpacity() < 0.0f) return;
    outgoing.SetPositionX(BackgroundX(playerX, previousAnchorX, withAnchor));
    outgoing.SetOpacity(outgoing.GetOpacity() - fadeStep);
}

// Makes one call per frame of the cross-fade. The incoming background follows the current anchor
// and gains fadeStep; the outgoing one is placed and faded by FadeOutBackground. Nothing happens
// unless both sprites and the player exist.
void Level9Class::CrossFade(const char* incoming, const char* outgoing, bool outgoingWithAnchor) {
    Kivo::Sprite* in = Background(incoming);
    Kivo::Sprite* out = Background(outgoing);
    const PlayerClass* player = Player();
    if (!in || !out || !player) return;
    const float x = player->GetPositionX();
    in->SetPositionX(BackgroundX(x, anchorX, true));
    in->SetOpacity(in->GetOpacity() + fadeStep);
    FadeOutBackground(*out, x, outgoingWithAnchor);
}

void Level9Class::EndCrossFade(const char* incoming, const char* outgoing) {
    LevelSteps::EndFadeIn(Background(incoming));
    LevelSteps::EndFadeOut(Background(outgoing));
}

// Cheese is the first background: it is shown at full opacity at once, with no fade-in.
void Level9Class::StartCheeseBackground(float) {
    MoveAnchors();
    if (Kivo::Sprite* cheese = Background("cheese")) {
        cheese->SetVisible(true);
        cheese->SetOpacity(1.0f);
    }
}

// Placed without the anchor, the same way the ocean cross-fade places it while it fades out.
void Level9Class::PlaceCheeseBackground(float) {
    Kivo::Sprite* cheese = Background("cheese");
    const PlayerClass* player = Player();
    if (cheese && player) cheese->SetPositionX(BackgroundX(player->GetPositionX(), anchorX, false));
}

void Level9Class::StartOceanBackground(float) { StartBackground("ocean"); }
// false because cheese was placed without the anchor, so its fade-out keeps that placement; the
// other cross-fades leave the third argument at its default.
void Level9Class::CrossFadeToOcean(float) { CrossFade("ocean", "cheese", false); }
void Level9Class::StartDesertBackground(float) { StartBackground("desert"); }
void Level9Class::CrossFadeToDesert(float) { CrossFade("desert", "ocean"); }
void Level9Class::StartVolcanoBackground(float) { StartBackground("volcano"); }
void Level9Class::CrossFadeToVolcano(float) { CrossFade("volcano", "desert"); }
void Level9Class::StartIceBackground(float) { StartBackground("ice"); }
void Level9Class::CrossFadeToIce(float) { CrossFade("ice", "volcano"); }
void Level9Class::StartVinesBackground(float) { StartBackground("vines"); }
void Level9Class::CrossFadeToVines(float) { CrossFade("vines", "ice"); }
// Only moves the anchors; unlike the other starts, it neither shows the forest sprites nor sets
// their opacity.
void Level9Class::StartForestBackground(float) { MoveAnchors(); }
void Level9Class::EndCrossFadeToOcean(float) { EndCrossFade("ocean", "cheese"); }
void Level9Class::EndCrossFadeToDesert(float) { EndCrossFade("desert", "ocean"); }
void Level9Class::EndCrossFadeToVolcano(float) { EndCrossFade("volcano", "desert"); }
void Level9Class::EndCrossFadeToIce(float) { EndCrossFade("ice", "volcano"); }
void Level9Class::EndCrossFadeToVines(float) { EndCrossFade("vines", "ice"); }

// The forest pair comes in at shifts around one formula x while vines fades out with the anchor.
// All four objects are needed, or the frame does nothing.
void Level9Class::CrossFadeToForest(float) {
    Kivo::Sprite* forest1 = Background("forest1");
    Kivo::Sprite* forest2 = Background("forest2");
    Kivo::Sprite* vines = Background("vines");
    const PlayerClass* player = Player();
    if (!forest1 || !forest2 || !vines || !player) return;
    const float x = player->GetPositionX();
    const float formula = BackgroundX(x, anchorX, true);
    forest1->SetPositionX(formula + kForest1Shift);
    forest2->SetPositionX(formula + kForest2Shift);
    forest1->SetOpacity(forest1->GetOpacity() + fadeStep);
    forest2->SetOpacity(forest1->GetOpacity() + fadeStep);
    FadeOutBackground(*vines, x, true);
}

template <int N>
bool Level9Class::IsPlayerPast(float) {
    const PlayerClass* player = Player();
    return player && player->GetPositionX() > static_cast<float>(N);
}

// ---- credits

void Level9Class::ShowSkipHint(float) {
    // Both hint parts are required; if either is missing, neither is shown.
    Kivo::Text* text = CreditsText("skipText");
    Kivo::Sprite* key = Background("enterkey");
    if (!text || !key) return;
    text->SetVisible(true);
    key->SetVisible(true);
}

void Level9Class::FadeInSkipHint(float) {
    Kivo::Text* text = CreditsText("skipText");
    Kivo::Sprite* key = Background("enterkey");
    if (!text || !key) return;
    // Each part stops gaining once it is above 1, and can end up to 0.01 over it.
    for (Kivo::GameObject* object : {static_cast<Kivo::GameObject*>(text), static_cast<Kivo::GameObject*>(key)})
        if (object->GetOpacity() <= 1.0f) object->SetOpacity(object->GetOpacity() + kSkipHintStep);
}

void Level9Class::FadeInPresident(float) { FadeChain(kPresident, Count(kPresident), Fade::kIn, 2); }
void Level9Class::FadeInInstructors(float) { FadeChain(kInstructors, Count(kInstructors), Fade::kIn, 2); }
void Level9Class::FadeOutPresidentAndInstructors(float) {
    FadeChain(kPresidentAndInstructors, Count(kPresidentAndInstructors), Fade::kOut, 2);
}
void Level9Class::FadeInDevelopmentTeam(float) {
    FadeChain(kDevelopmentTeam, Count(kDevelopmentTeam), Fade::kIn, 2);
}
void Level9Class::FadeOutDevelopmentTeam(float) {
    FadeChain(kDevelopmentTeam, Count(kDevelopmentTeam), Fade::kOut, 2);
}
// The thirty thanks fade as one chain at four times the speed of the other groups (0.032 per
// call).
void Level9Class::FadeInThanks(float) { FadeChain(kThanks.data(), kThanksCount, Fade::kIn, 8); }
void Level9Class::FadeOutThanks(float) { FadeChain(kThanks.data(), kThanksCount, Fade::kOut, 8); }

// The closing line fades on its own, not as part of a chain.
void Level9Class::FadeInClosingLine(float) {
    Kivo::Text* text = CreditsText(kClosingLine);
    if (text && text->GetOpacity() <= 1.0f) text->SetOpacity(text->GetOpacity() + 4.0f * fadeStep);
}

void Level9Class::FadeOutClosingLine(float) {
    Kivo::Text* text = CreditsText(kClosingLine);
    if (text && text->GetOpacity() >= 0.0f) text->SetOpacity(text->GetOpacity() - 4.0f * fadeStep);
}

void Level9Class::HidePresidentAndInstructors(float) {
    HideGroup(kPresidentAndInstructors, Count(kPresidentAndInstructors));
}
void Level9Class::HideDevelopmentTeam(float) { HideGroup(kDevelopmentTeam, Count(kDevelopmentTeam)); }
void Level9Class::HideThanks(float) { HideGroup(kThanks.data(), kThanksCount); }

template <int N>
bool Level9Class::HasPlayerReached(float) {
    const PlayerClass* player = Player();
    return player && player->GetPositionX() >= static_cast<float>(N);
}

// Opaque and transparent are tested with >= 1 and <= 0, which the chain's overshoot lets the last
// text reach.
bool Level9Class::IsLastThanksOpaque(float) {
    const Kivo::Text* text = CreditsText(kLastThanks);
    return text && text->GetOpacity() >= 1.0f;
}

bool Level9Class::IsLastThanksTransparent(float) {
    const Kivo::Text* text = CreditsText(kLastThanks);
    return text && text->GetOpacity() <= 0.0f;
}

bool Level9Class::IsClosingLineOpaque(float) {
    const Kivo::Text* text = CreditsText(kClosingLine);
    return text && text->GetOpacity() >= 1.0f;
}

// ---- the stop at the end

void Level9Class::StopPlayer(float) {
    // The sleep animation is played with looping turned off, after the current one is stopped;
    // IsPlayerAnimationEnded then reports its end.
    if (PlayerClass* player = Player()) {
        player->SetLoop(false);
        player->Stop();
        player->SetCurrentAnimationName(Core::String("PLAYER_SLEEP"));
        player->Play(true);
    }
    // Ends the push in Update even when there is no player. After a load, it is rebuilt from
    // EventSM's state rather than kept.
    walkingIn = false;
}

// Raises the level number by one per call, as the Return key does.
void Level9Class::RaiseLevelNumber(float) {
    if (MyGame* game = MyGame::GetMyGame()) ++game->levelNumber;
}

bool Level9Class::IsPlayerAnimationEnded(float) {
    const PlayerClass* player = Player();
    return player && player->IsEndOfAnimation();
}

bool Level9Class::AlwaysTrue(float) { return true; }
