// Game saves: the input is a file of the save folder that the running MyGame
// loads (LoadGame, served at the next step), so the game's own save record
// and every game class's record are read. Whatever it holds, the game comes
// out of the frame with a level and keeps stepping, saving and loading. The
// Game opens a window: run under a display server (xvfb-run -a).
//
// The seeds are saves of the harness's own game, written by MyGame:
//   GAME_SAVE_WRITE_SEEDS=<source>/fuzz/corpus/game_save fuzz/fuzz_game_save
// (in the build folder) writes them and exits.

#include "Collision_Actor.h"
#include "Collision_DynamicObject.h"
#include "Core_SmartPointer.h"
#include "EmptyGameLevels.h"
#include "FuzzSaveGames.h"
#include "Game_BoxClass.h"
#include "Game_CameraClass.h"
#include "Game_LevelNames.h"
#include "Game_MyGame.h"
#include "Game_PlayerClass.h"
#include "Game_TileClass.h"
#include "Kivo_FindObject.h"
#include "Kivo_Layer.h"
#include "Kivo_Level.h"
#include "Kivo_LevelFactory.h"
#include "Kivo_Viewport.h"
#include "Math_Random.h"
#include "PAL_Process.h"
#include "Physics_Force.h"
#include "Physics_MassProperties.h"
#include "Script_LuaScript.h"
#include "SquareActor.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using Core::SmartPointer;

constexpr float kDt = 1.0f / 60.0f;

// The game's eleven levels, empty but for "level1": the player and a box
// with collision objects and bodies, a tile, and the level camera in a
// viewport.
class Factory : public Kivo::LevelFactory {
public:
    std::uint32_t GetLevelsCount() override { return kGameLevelCount; }
    SmartPointer<Kivo::Level> CreateLevel(std::uint32_t index) override {
        SmartPointer<Kivo::Level> level = CreateEmptyGameLevel(index);
        if (!level) return level;
        SmartPointer<Kivo::Layer> layer(ENGINE_NEW Kivo::Layer(0.0f));
        layer->SetCollisionProperties({-100.0f, -100.0f}, 400, 400, 50);
        level->AddLayer(layer);
        Kivo::Game* game = Kivo::Game::GetGame();
        if (index != 1 || !game) return level;
        Collision2D::CollisionActor* actor = TestSupport::AddSquareActor(*game);
        const Kivo::Sprite::AnimationList none;
        SmartPointer<Kivo::Sprite> bodies[] = {SmartPointer<Kivo::Sprite>(ENGINE_NEW PlayerClass(none)),
                                               SmartPointer<Kivo::Sprite>(ENGINE_NEW BoxClass(none))};
        const char* names[] = {"player", "box01"};
        for (int i = 0; i < 2; ++i) {
            Kivo::Sprite& sprite = *bodies[i];
            sprite.SetName(names[i]);
            sprite.SetPosition(static_cast<float>(i) * 3.0f, 5.0f);
            sprite.SetCollisionActorIndex(0);
            sprite.AddCollision(TestSupport::MakeDynamicObject(actor), layer->GetLayerCollision());
            std::vector<SmartPointer<Physics2D::Force>> forces;
            forces.emplace_back(ENGINE_NEW Physics2D::GravityForce(Math::Vector2D(0.0f, -1.0f), 9.8f));
            sprite.AddPhysicalProperties(Physics2D::MassProperties(1.0f, 0.0f, {}), forces);
            layer->AddGameObject(&sprite);
        }
        SmartPointer<TileClass> tile(ENGINE_NEW TileClass(none));
        tile->SetName("tile01");
        layer->AddGameObject(tile.Get());
        SmartPointer<CameraClass> camera(ENGINE_NEW CameraClass(40.0f));
        camera->SetName("camera0");
        layer->AddGameObject(camera.Get());
        camera->MakeActiveListener();
        SmartPointer<Kivo::Viewport> viewport(ENGINE_NEW Kivo::Viewport(0, 0, 160, 120));
        viewport->SetCamera(camera.Get());
        level->AddViewport(viewport);
        return level;
    }
    bool GetLevelIndex(const Core::String& name, std::uint32_t* index) override {
        std::uint32_t found = 0;
        if (!index || !FindGameLevelIndex(name.View(), found)) return false;
        *index = found;
        return true;
    }
};

MyGame* g_game = nullptr;

void WriteSeeds(const std::string& folder) {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
    seeds.push_back({"level1-start.bin", FuzzSupport::SaveAndRead(*g_game, "start", kDt)});
    for (int i = 0; i < 20; ++i) g_game->Step(kDt);
    seeds.push_back({"level1-falling.bin", FuzzSupport::SaveAndRead(*g_game, "falling", kDt)});
    // The level camera in the middle of a shake (its machine run as a level
    // script runs it).
    if (CameraClass* camera = Kivo::FindObject<CameraClass>(Core::String("camera0")); camera && camera->shakeSM) {
        for (int i = 0; i < 5; ++i) camera->shakeSM->UpdateWithOwner(kDt);
        seeds.push_back({"level1-shaking.bin", FuzzSupport::SaveAndRead(*g_game, "shaking", kDt)});
    }
    g_game->GoToLevel(kStoryRoomLevelIndex);
    g_game->Step(kDt);
    seeds.push_back({"storyroom-empty.bin", FuzzSupport::SaveAndRead(*g_game, "storyroom", kDt)});
    FuzzSupport::WriteSeedsAndExit(folder, seeds);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PAL::SetExecutableDirectoryForTesting(FuzzSupport::ScratchFolder().c_str());
    // Reachable for the whole run: the game is made once.
    g_game = new MyGame(SmartPointer<Kivo::LevelFactory>(ENGINE_NEW Factory()), {160, 120, 60, 0, false, false}, 1);
    g_game->LockFrameRate(false);
    g_game->Update();
    // The level flow would ask for the intro at its first update: parked in
    // its level select, it leaves the game on the level the harness builds.
    if (g_game->LevelSM) g_game->LevelSM->ChangeState("Cheat");
    g_game->Step(kDt);
    if (const char* folder = std::getenv("GAME_SAVE_WRITE_SEEDS")) WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1u << 16) return 0;
    const std::uint32_t randomState = Math::GetRandomState();
    FuzzSupport::LoadSaveInput(*g_game, data, size, kDt);
    // The game goes back to a known state: level 1 built afresh.
    g_game->GoToLevel(1u);
    g_game->Step(kDt);
    if (!g_game->GetCurrentLevel() || g_game->GetCurrentLevelIndex() != 1u) std::abort();
    if (Script::GetLuaScriptCount() != 0) std::abort();
    Math::SetRandomState(randomState);
    return 0;
}
