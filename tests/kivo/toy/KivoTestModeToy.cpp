// A toy game for the test mode's process tests. Level 0: a player walks
// right while Right is held and jumps on Space; a spark wanders by the random
// source; when the player reaches the exit the game goes to level 1. Level 1
// is empty. Prints the opened sound device's name (and the OpenAL
// configuration it was opened under, when one is set) on stdout. With
// KIVO_TOY_FIRST_FRAME naming a file, creates it (empty) in its first
// update: the start is over, and a signal takes the shut-down.
//
// Run with the argument "driver", a driver steers it: it holds Right for
// frame 11 only, asks for frame 8 to be drawn, loads textures in frames 4, 6
// and 8, clears each frame to a colour of its own number, and prints a line
// per frame: "frame <n> x <player x> drawn <0|1> loads <count> pixel
// <r> <g> <b> step <s>" (the pixel read back when the frame was drawn, else
// -1s; the step the game was last updated with, in seconds).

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
#include "Renderer_IRenderer.h"
#include "Renderer_TextureCache.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

constexpr int kKeyRight = 34;
constexpr float kExitX = 200.0f;
float lastStep = 0.0f;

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
        lastStep = dt;
        if (const char* marker = std::getenv("KIVO_TOY_FIRST_FRAME"); marker && !firstFrameMarked_) {
            firstFrameMarked_ = true;
            if (std::FILE* file = std::fopen(marker, "wb")) std::fclose(file);
        }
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
    bool firstFrameMarked_ = false;
};

// The clear colour of frame `frame`: red and green carry its number.
Math::Color FrameColour(std::uint64_t frame) {
    return Math::Color(static_cast<float>(frame % 16) * 16.0f / 255.0f, static_cast<float>(frame / 16 % 16) * 16.0f / 255.0f,
                       0.5f);
}

class ToyDriver : public Kivo::TestMode::Driver {
public:
    void AfterStep(Kivo::Game& game) override {
        const std::uint64_t frame = Kivo::TestMode::GetFrame();
        float x = -1.0f;
        if (Kivo::Level* level = game.GetCurrentLevel()) {
            Kivo::Layer::ObjectList objects;
            level->GetLayer(0u)->GetGameObjectsByName("player", objects);
            if (!objects.empty()) x = objects.front()->GetPosition().x;
        }
        int pixel[3] = {-1, -1, -1};
        if (Kivo::TestMode::WasFrameDrawn()) {
            const std::vector<std::uint8_t> rgb = game.GetRenderer()->ReadPixels();
            for (int i = 0; i < 3 && rgb.size() >= 3; ++i) pixel[i] = rgb[static_cast<std::size_t>(i)];
        }
        // Loads: "a" twice in frame 4 (one load), "a" again while it lives
        // and "b" let go at once in frame 6, "b" again in frame 8.
        if (frame == 4) {
            a_ = Renderer::GetTexture("toy_a.png", false);
            a_ = Renderer::GetTexture("toy_a.png", false);
        }
        if (frame == 6) {
            Renderer::GetTexture("toy_a.png", false);
            Renderer::GetTexture("toy_b.png", false);
        }
        if (frame == 8) Renderer::GetTexture("toy_b.png", false);
        const Renderer::TextureCache* cache = Renderer::TextureCache::GetCurrent();
        std::printf("frame %llu x %g drawn %d loads %llu pixel %d %d %d step %.9g\n", static_cast<unsigned long long>(frame),
                    static_cast<double>(x), Kivo::TestMode::WasFrameDrawn() ? 1 : 0,
                    static_cast<unsigned long long>(cache ? cache->GetLoadCount() : 0), pixel[0], pixel[1], pixel[2],
                    static_cast<double>(lastStep));
        std::fflush(stdout);

        Kivo::TestMode::SetDriverKey(Input::GetVirtualKey(kKeyRight), frame == 10);
        if (frame == 7) Kivo::TestMode::RequestDrawnFrame();
        if (Kivo::Level* level = game.GetCurrentLevel()) {
            level->SetClearBackBuffer(true);
            level->SetClearColor(FrameColour(frame + 1));
        }
    }

private:
    Core::SmartPointer<Renderer::ITexture> a_;
};

ToyDriver g_driver;

}  // namespace

Core::SmartPointer<Engine::Application> CreateApplication(const char* commandLine) {
    if (!Kivo::TestMode::ConfigureFromEnvironment()) return nullptr;
    if (commandLine && std::string_view(commandLine) == "driver") Kivo::TestMode::SetDriver(&g_driver);
    return Core::SmartPointer<Engine::Application>(ENGINE_NEW ToyGame());
}
