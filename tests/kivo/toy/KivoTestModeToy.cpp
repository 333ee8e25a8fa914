// A toy game for the test mode's process tests. Level 0: a player walks
// right while Right is held and jumps on Space; a spark wanders by the random
// source; when the player reaches the exit the game goes to level 1. Level 1
// is empty. Prints the opened sound device's name (and the OpenAL
// configuration it was opened under, when one is set) on stdout.

#include "Audio_SoundEngine.h"
#include "Core_SmartPointer.h"
#include "Engine_Application.h"
#include "Input_Keys.h"
#include "Kivo_Game.h"
#include "Kivo_GameObject.h"
#include "Kivo_Layer.h"
#include "Kivo_Level.h"
#include "Kivo_LevelFactory.h"
#include "Kivo_Random.h"
#include "Kivo_TestMode.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kKeyRight = 34;
constexpr float kExitX = 200.0f;

class ToyFactory : public Kivo::LevelFactory {
public:
    std::uint32_t GetLevelsCount() override { return 2; }
    Core::SmartPointer<Kivo::Level> CreateLevel(std::uint32_t index) override {
        Core::SmartPointer<Kivo::Level> level(ENGINE_NEW Kivo::Level());
        level->SetName(index == 0 ? "level0" : "level1");
        Core::SmartPointer<Kivo::Layer> layer(ENGINE_NEW Kivo::Layer(0.0f));
        level->AddLayer(layer);
        if (index == 0) {
            for (const char* name : {"player", "spark"}) {
                Core::SmartPointer<Kivo::GameObject> object(ENGINE_NEW Kivo::GameObject());
                object->SetName(name);
                layer->AddGameObject(object.Get());
            }
        }
        return level;
    }
    void Reset() override {}
    bool GetLevelIndex(const Core::String& name, std::uint32_t* index) override {
        if (name.ToStdString() == "level1") *index = 1;
        else if (name.ToStdString() == "level0") *index = 0;
        else return false;
        return true;
    }
};

class ToyGame : public Kivo::Game {
public:
    ToyGame() : Game(Core::SmartPointer<Kivo::LevelFactory>(ENGINE_NEW ToyFactory()), {320, 240, 60, 0, false, false}, 0) {
        std::printf("sound device: %s\n", GetSoundEngine()->GetDeviceName().c_str());
        if (const char* conf = std::getenv("ALSOFT_CONF")) std::printf("audio configuration: %s\n", conf);
        std::fflush(stdout);
    }

    void OnUpdate(float dt) override {
        Kivo::Level* level = GetCurrentLevel();
        if (!level || GetCurrentLevelIndex() != 0) return;
        // Queued objects too: in frame 1 they enter the layer after this hook.
        Kivo::Layer::ObjectList objects;
        level->GetLayer(0u)->GetGameObjectsByName("player", objects);
        level->GetLayer(0u)->GetGameObjectsByName("spark", objects);
        const Input::Keyboard& keys = *GetKeyboard();
        for (const auto& object : objects) {
            Math::Point2D p = object->GetPosition();
            if (object->GetName().ToStdString() == "player") {
                if (keys.IsPressed(kKeyRight)) p.x += 1.0f;
                if (keys.IsTriggered(Input::Key::Space) && p.y == 0.0f) velocity_ = 4.0f;
                p.y += velocity_;
                velocity_ -= 60.0f * dt * 0.2f;
                if (p.y <= 0.0f) {
                    p.y = 0.0f;
                    velocity_ = 0.0f;
                }
                object->SetPosition(p);
                if (p.x >= kExitX) GoToLevel("level1");
            } else {
                p.x += static_cast<float>(Kivo::RandomInteger(3) - 1);
                object->SetPosition(p);
            }
        }
    }

private:
    float velocity_ = 0.0f;
};

}  // namespace

Core::SmartPointer<Engine::Application> CreateApplication(const char*) {
    if (!Kivo::TestMode::ConfigureFromEnvironment()) return nullptr;
    return Core::SmartPointer<Engine::Application>(ENGINE_NEW ToyGame());
}
