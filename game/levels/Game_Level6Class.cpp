#include "Game_Level6Class.h"

#include "Game_MyGame.h"
#include "Game_PlayerClass.h"
#include "Game_StateMachineTables.h"
#include "Game_TileClass.h"
#include "Kivo_Layer.h"
#include "Kivo_Random.h"
#include "Kivo_Sprite.h"
#include "Math_Random.h"
#include "Math_Vector2D.h"

#include <vector>

CORE_IMPLEMENT_CLASS_NO_CLONE(Level6Class, "Level6Class")

namespace {

const MachineSlot<Level6Class> kLevel6Machines[] = {{"FISHIESSM", &Level6Class::fishiesSM}};
const MachineHolder<Level6Class> kLevel6Holder(kLevel6Machines);

// The picture-swapping tiles, in the order the level looks at them, with the
// frame each shows in a restart frame.
struct SwapTile {
    const char* name;
    int restartFrame;
};
constexpr SwapTile kSwapTiles[] = {
    {"tile12", Level6Class::kPictureFrame},
    {"tile08", Level6Class::kMirrorFrame},
    {"tile03", Level6Class::kPictureFrame},
};

// A copy of `master` at (x, y), moving at `velocity`, living `lifetime`
// seconds at depth `z`, added shown to `layer`. Null when there is no layer
// or the copy is not a sprite.
Kivo::Sprite* AddCopy(const Kivo::Sprite& master, Kivo::Layer* layer, float x, float y, const Math::Vector2D& velocity,
                      float lifetime, float z) {
    if (!layer) return nullptr;
    Core::SmartPointer<Core::Object> object(master.Clone());
    auto* copy = dynamic_cast<Kivo::Sprite*>(object.Get());
    if (!copy) return nullptr;
    copy->SetPositionY(y);
    copy->SetPositionX(x);
    copy->SetVelocity(velocity);
    copy->SetLifeTime(lifetime);
    copy->SetZOrder(z);
    layer->AddGameObject(copy, false, nullptr);
    copy->SetVisible(true);
    return copy;
}

}  // namespace

const Kivo::StateMachineNames<Level6Class>& Level6Class::MachineNames() {
    using L = Level6Class;
    static const std::vector<Kivo::StateCallbackName<L>> callbacks = {{"EnterFish", &L::EnterFish}};
    static const std::vector<Kivo::StateConditionName<L>> conditions = {{"AlwaysTrue", &L::AlwaysTrue}};
    static const Kivo::StateMachineNames<L> names{callbacks, conditions};
    return names;
}

Level6Class::Level6Class() { kLevel6Holder.Build(*this, GameMachineTable("Level6Class"), MachineNames()); }

Level6Class::~Level6Class() { fishiesSM = nullptr; }

void Level6Class::Save(Core::File& file) { SaveLevelAndMachines(*this, kLevel6Holder, file); }

void Level6Class::Load(Core::File& file) { LoadLevelAndMachines(*this, kLevel6Holder, file); }

void Level6Class::OnStart() { Math::SeedRandomFromClock(); }

void Level6Class::Update(float dt) {
    if (fishiesSM) fishiesSM->UpdateWithOwner(dt);
    for (const SwapTile& swap : kSwapTiles)
        if (TileClass* tile = FindLevelObject<TileClass>(swap.name)) ShowTurnAsPicture(*tile);
    if (IsRestartFrame()) {
        for (const SwapTile& swap : kSwapTiles)
            if (TileClass* tile = FindLevelObject<TileClass>(swap.name)) tile->SetCurrentFrameIndex(swap.restartFrame);
    }
    const PlayerClass* player = FindLevelObject<PlayerClass>("player");
    if (player && player->GetPositionY() < kFallLimitY)
        if (MyGame* game = MyGame::GetMyGame()) game->RequestRestart();
}

void Level6Class::ShowTurnAsPicture(TileClass& tile) {
    if (!(tile.GetRotationAngle() >= 90.0f)) return;
    const int frame = tile.GetCurrentFrameIndex();
    if (frame == kPictureFrame)
        tile.SetCurrentFrameIndex(kMirrorFrame);
    else if (frame == kMirrorFrame)
        tile.SetCurrentFrameIndex(kPictureFrame);
    tile.SetRotationAngle(0.0f);
    // A tile that started turned (tile08, when it started before the level's
    // first update, as in a first frame with the game paused) keeps the
    // converted pose as its start: its restart would otherwise put it back at
    // 90 degrees after the level has set its restart picture, and the next
    // update would swap that picture into the other one.
    if (tile.startAngle >= 90.0f) tile.startAngle = 0.0f;
}

void Level6Class::SpawnSeaLife() {
    Kivo::Layer* play = GetLayersCount() > kPlayLayer ? GetLayer(kPlayLayer) : nullptr;
    Kivo::Layer* backdrop = GetLayersCount() > kBackdropLayer ? GetLayer(kBackdropLayer) : nullptr;

    if (const Kivo::Sprite* fish = FindLevelObject<Kivo::Sprite>("masterFish")) {
        for (const float speed : {-15.0f, -10.0f}) {
            const float y = 200.0f - static_cast<float>(Kivo::DrawRandom() % 3200);
            AddCopy(*fish, play, 3000.0f, y, Math::Vector2D(speed, 0.0f), 40.0f, 0.5f);
        }
    }
    if (const Kivo::Sprite* bubble = FindLevelObject<Kivo::Sprite>("masterBubble")) {
        const bool right = Kivo::RandomIntegerInRange(0, 1) == 1;
        const float rise = static_cast<float>(Kivo::RandomIntegerInRange(5, 10));
        const float scale = Kivo::RandomFloatInRange(0.1f, 1.0f);
        if (Kivo::Sprite* copy = AddCopy(*bubble, backdrop, right ? 1103.0f : 850.0f, right ? -1400.0f : -1850.0f,
                                         Math::Vector2D(0.0f, rise), 40.0f, 0.149f))
            copy->SetScale(scale, scale);
    }
    if (const Kivo::Sprite* jelly = FindLevelObject<Kivo::Sprite>("masterJelly")) {
        if (Kivo::RandomIntegerInRange(1, 5) != 3) return;
        const float x = Kivo::RandomFloatInRange(-1445.0f, 2200.0f);
        const float rise = static_cast<float>(Kivo::RandomIntegerInRange(8, 10));
        const float z = Kivo::RandomIntegerInRange(0, 1) == 1 ? -0.1f : 1.1f;
        const float scale = Kivo::RandomFloatInRange(0.5f, 1.0f);
        if (Kivo::Sprite* copy = AddCopy(*jelly, play, x, -2100.0f, Math::Vector2D(0.0f, rise), 50.0f, z))
            copy->SetScale(scale, scale);
    }
}

void Level6Class::EnterFish(float) { SpawnSeaLife(); }

bool Level6Class::AlwaysTrue(float) { return true; }
