// Save games: the input is a file of the save folder that a running Game
// loads (LoadGame, served at the next step). Whatever it holds, the game must
// come out of the frame with a level and keep stepping, saving and loading.
// The Game opens a window: run under a display server (xvfb-run -a).
//
// The seeds are saves of the harness's own game, written by the framework:
//   KIVO_SAVE_GAME_WRITE_SEEDS=<source>/fuzz/corpus/kivo_save_game fuzz/fuzz_kivo_save_game
// (in the build folder) writes them and exits.

#include "Collision_Actor.h"
#include "Collision_DynamicObject.h"
#include "Collision_Engine.h"
#include "Core_SmartPointer.h"
#include "FuzzSaveGames.h"
#include "Kivo_Camera.h"
#include "Kivo_Game.h"
#include "Kivo_GameObject.h"
#include "Kivo_Layer.h"
#include "Kivo_Level.h"
#include "Kivo_LevelFactory.h"
#include "Kivo_ParticleSystem.h"
#include "Kivo_Viewport.h"
#include "Math_Random.h"
#include "PAL_Process.h"
#include "Physics_Force.h"
#include "Physics_MassProperties.h"
#include "Script_LuaScript.h"
#include "SquareActor.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using Core::SmartPointer;

constexpr float kDt = 1.0f / 60.0f;

using TestSupport::AddSquareActor;

// Level 0: boxes (plain game objects) with collision objects and bodies, a
// camera in a viewport, a particle system; level 1: an empty layer.
class Factory : public Kivo::LevelFactory {
public:
    std::uint32_t GetLevelsCount() override { return 2; }
    SmartPointer<Kivo::Level> CreateLevel(std::uint32_t index) override {
        SmartPointer<Kivo::Level> level(ENGINE_NEW Kivo::Level());
        level->SetName(index == 0 ? "level0" : "level1");
        SmartPointer<Kivo::Layer> layer(ENGINE_NEW Kivo::Layer(0.0f));
        layer->SetCollisionProperties({-100.0f, -100.0f}, 400, 400, 50);
        level->AddLayer(layer);
        Kivo::Game* game = Kivo::Game::GetGame();
        if (index != 0 || !game) return level;
        Collision2D::CollisionActor* actor = AddSquareActor(*game);
        for (int i = 0; i < 3; ++i) {
            SmartPointer<Kivo::GameObject> box(ENGINE_NEW Kivo::GameObject());
            box->SetName("box");
            box->SetPosition(static_cast<float>(i) * 3.0f, 5.0f);
            auto* dynamic = new Collision2D::DynamicObject();
            dynamic->SetCollisionActor(actor, 0, 0);
            dynamic->SetCollisionType(1);
            dynamic->SetZCollision(1);
            dynamic->SetCanCollid(1, true);
            box->AddCollision(dynamic, layer->GetLayerCollision());
            std::vector<SmartPointer<Physics2D::Force>> forces;
            forces.emplace_back(ENGINE_NEW Physics2D::GravityForce(Math::Vector2D(0.0f, -1.0f), 9.8f));
            box->AddPhysicalProperties(Physics2D::MassProperties(1.0f, 0.0f, {}), forces);
            layer->AddGameObject(box.Get());
        }
        SmartPointer<Kivo::Camera> camera(ENGINE_NEW Kivo::Camera());
        layer->AddGameObject(camera.Get());
        camera->MakeActiveListener();
        SmartPointer<Kivo::Viewport> viewport(ENGINE_NEW Kivo::Viewport(0, 0, 160, 120));
        viewport->SetCamera(camera.Get());
        level->AddViewport(viewport);
        SmartPointer<Kivo::ParticleSystem> sparks(ENGINE_NEW Kivo::ParticleSystem("", 8, 32.0f, {0.0f, -9.8f}));
        sparks->SetEmitter(ENGINE_NEW Kivo::PointEmitter({0.0f, 0.0f}, 0.0f, 360.0f));
        layer->AddGameObject(sparks.Get());
        return level;
    }
    void Reset() override {}
    bool GetLevelIndex(const Core::String&, std::uint32_t*) override { return false; }
};

Kivo::Game* g_game = nullptr;

void WriteSeeds(const std::string& folder) {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
    seeds.push_back({"level0-start.bin", FuzzSupport::SaveAndRead(*g_game, "start", kDt)});
    for (int i = 0; i < 20; ++i) g_game->Step(kDt);
    seeds.push_back({"level0-falling.bin", FuzzSupport::SaveAndRead(*g_game, "falling", kDt)});
    // Saves taken during a recording: its start state, and one in the
    // middle of it (both carry the recording flag).
    g_game->ReplayRecordingStart("rec");
    g_game->Step(kDt);
    {
        std::ifstream in(FuzzSupport::SaveFilePath("rec_gameSaved"), std::ios::binary);
        seeds.push_back({"level0-recording-start.bin",
                         {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}});
    }
    for (int i = 0; i < 5; ++i) g_game->Step(kDt);
    seeds.push_back({"level0-recording.bin", FuzzSupport::SaveAndRead(*g_game, "recording", kDt)});
    g_game->ReplayRecordingStop();
    g_game->Step(kDt);
    // A box carrying a mounted one: the children's poses and their
    // collision objects' actors travel too.
    {
        Kivo::Layer::ObjectList boxes;
        g_game->GetCurrentLevel()->GetLayer(0u)->GetGameObjectsByName("box", boxes);
        if (boxes.size() >= 2) boxes[0]->Mount(boxes[1].Get());
        g_game->Step(kDt);
        seeds.push_back({"level0-mounted.bin", FuzzSupport::SaveAndRead(*g_game, "mounted", kDt)});
    }
    g_game->GoToLevel(1u);
    g_game->Step(kDt);
    seeds.push_back({"level1-empty.bin", FuzzSupport::SaveAndRead(*g_game, "empty", kDt)});
    FuzzSupport::WriteSeedsAndExit(folder, seeds);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PAL::SetExecutableDirectoryForTesting(FuzzSupport::ScratchFolder().c_str());
    // Reachable for the whole run: the game is made once.
    g_game = new Kivo::Game(SmartPointer<Kivo::LevelFactory>(ENGINE_NEW Factory()), {160, 120, 60, 0, false, false}, 0);
    g_game->Update();
    g_game->Step(kDt);
    if (const char* folder = std::getenv("KIVO_SAVE_GAME_WRITE_SEEDS")) WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1u << 16) return 0;
    const std::uint32_t randomState = Math::GetRandomState();
    FuzzSupport::LoadSaveInput(*g_game, data, size, kDt);
    // The game goes back to a known state.
    g_game->RestartLevel();
    g_game->GoToLevel(0u);
    g_game->Step(kDt);
    if (!g_game->GetCurrentLevel()) std::abort();
    // The fresh level runs no script: every script the loaded game made
    // went with it.
    if (Script::GetLuaScriptCount() != 0) std::abort();
    Math::SetRandomState(randomState);
    return 0;
}
