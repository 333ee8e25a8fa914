#pragma once
// Fixtures of the framework tests: a call log, objects and levels that write
// their hooks into it, a three-level factory, and a real Kivo::Game (window,
// renderer, engines) in a small window under the test command's display
// server, with its executable directory in a temporary folder.

#include "Collision_Actor.h"
#include "Core_SmartPointer.h"
#include "Engine_Node.h"
#include "Kivo_Camera.h"
#include "Kivo_Game.h"
#include "Kivo_GameObject.h"
#include "Kivo_Layer.h"
#include "Kivo_Level.h"
#include "Kivo_LevelFactory.h"
#include "Kivo_Viewport.h"
#include "TestFiles.h"

#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace KivoTest {

using Core::SmartPointer;

// Every hook of the fixtures below appends one entry.
inline std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}
inline void Write(const std::string& entry) { Log().push_back(entry); }
// The entries so far; the log starts again empty.
inline std::vector<std::string> TakeLog() {
    std::vector<std::string> log;
    log.swap(Log());
    return log;
}

inline std::string FormatDt(float dt) {
    std::ostringstream out;
    out << dt;
    return out.str();
}

// A game object that logs its hooks as "<name> <hook>".
class RecordingObject : public Kivo::GameObject {
public:
    explicit RecordingObject(const char* name, float z = 0.0f) {
        SetName(name);
        SetZOrder(z);
    }
    void OnStart() override {
        Write(Tag("OnStart"));
        if (onStart) onStart(*this);
    }
    void OnEnd() override { Write(Tag("OnEnd")); }
    void OnUpdate(float) override {
        Write(Tag("OnUpdate"));
        ages.push_back(GetAge());
        if (onUpdate) onUpdate(*this);
    }
    void AfterUpdate(float) override { Write(Tag("AfterUpdate")); }
    void BeforePhysics(float) override { Write(Tag("BeforePhysics")); }
    void ApplyModulationColor(float) override { ++colourPushes; }
    void Detach() override {
        ++detaches;
        GameObject::Detach();
    }

    std::string Tag(const char* hook) const { return GetName().ToStdString() + " " + hook; }

    std::vector<float> ages;
    int colourPushes = 0;
    int detaches = 0;
    std::function<void(RecordingObject&)> onUpdate;
    std::function<void(RecordingObject&)> onStart;
};

// A scene leaf that logs the scene-graph update and the drawing walk.
class LoggingNode : public Engine::Node {
public:
    void Update(float dt) override {
        if (onUpdate) onUpdate();
        Write("scene-graph update");
        Node::Update(dt);
    }
    void DrawTree() override { Write("render"); }
    std::function<void()> onUpdate;
};

class TestLevel : public Kivo::Level {
public:
    void OnStart() override {
        Write(GetName().ToStdString() + " OnStart");
        if (onStart) onStart();
    }
    void OnEnd() override { Write(GetName().ToStdString() + " OnEnd"); }
    void Update(float) override { Write("level Update"); }
    std::function<void()> onStart;
};

// Level i is named "level<i>": one layer with the objects "b" (created
// first, in front) and "a", a camera in a viewport, and one collision actor.
class TestFactory : public Kivo::LevelFactory {
public:
    explicit TestFactory(std::uint32_t count = 3) : count(count) {}

    std::uint32_t GetLevelsCount() override { return count; }
    SmartPointer<Kivo::Level> CreateLevel(std::uint32_t index) override {
        ++builds;
        Write("create " + std::to_string(index));
        if (refused.count(index)) return nullptr;
        SmartPointer<TestLevel> level(ENGINE_NEW TestLevel());
        level->SetName(("level" + std::to_string(index)).c_str());
        if (onStart) level->onStart = onStart;
        SmartPointer<Kivo::Layer> layer(ENGINE_NEW Kivo::Layer(0.0f));
        level->AddLayer(layer);
        for (const auto& [name, z] : {std::pair<const char*, float>{"b", 5.0f}, {"a", -5.0f}}) {
            SmartPointer<RecordingObject> object(ENGINE_NEW RecordingObject(name, z));
            firstIds.push_back(object->GetID());
            layer->AddGameObject(object.Get());
        }
        if (Kivo::Game* game = Kivo::Game::GetGame()) game->AddCollisionAsset(new Collision2D::CollisionActor());
        return level;
    }
    void Reset() override { Write("factory reset"); }
    bool GetLevelIndex(const Core::String& name, std::uint32_t* index) override {
        for (std::uint32_t i = 0; i < count; ++i)
            if (name.ToStdString() == "level" + std::to_string(i)) {
                *index = i;
                return true;
            }
        return false;
    }

    std::uint32_t count;
    std::set<std::uint32_t> refused;
    int builds = 0;
    std::vector<std::uint32_t> firstIds;
    std::function<void()> onStart;
};

// A small windowed game whose executable directory is a temporary folder.
class TestGame : public Kivo::Game {
public:
    explicit TestGame(const SmartPointer<Kivo::LevelFactory>& factory, std::uint32_t start = 0)
        : Game(factory, Settings(), start) {}

    static Engine::ApplicationSettings Settings() { return {320, 240, 60, 0, false, false}; }

    void OnStart() override { Write("game OnStart"); }
    void OnEnd() override { Write("game OnEnd"); }
    void OnUpdate(float dt) override {
        Write("game OnUpdate " + FormatDt(dt));
        if (onUpdate) onUpdate();
    }
    void OnPostCollision(float) override {
        if (onPostCollision) onPostCollision();
        Write("game OnPostCollision");
    }
    bool OnPlayerConnecting(Kivo::KivPlayer*) override {
        Write("OnPlayerConnecting");
        return acceptPlayers;
    }
    void OnConnectionResult(std::int32_t result) override { Write("OnConnectionResult " + std::to_string(result)); }
    void OnSessionJoined() override { Write("OnSessionJoined"); }
    void OnSessionStarted() override { Write("OnSessionStarted"); }
    void OnSessionLost() override { Write("OnSessionLost"); }
    void OnPlayerJoined(Kivo::KivPlayer*) override { Write("OnPlayerJoined"); }
    void OnPlayerLeft(Kivo::KivPlayer*) override { Write("OnPlayerLeft"); }
    void OnTextMessage(std::int32_t sender, const Core::String& text) override {
        Write("OnTextMessage " + std::to_string(sender) + " " + text.ToStdString());
    }
    void OnDataMessage(Kivo::KivPlayer*, std::int32_t value, std::int32_t size, const void*) override {
        Write("OnDataMessage " + std::to_string(value) + " " + std::to_string(size));
    }

    bool acceptPlayers = true;
    std::function<void()> onUpdate;
    std::function<void()> onPostCollision;
};

// A collision actor of one animation of one frame (a 2 x 2 bounding
// rectangle about the origin), handed to the game, which deletes it.
inline Collision2D::CollisionActor* AddOneFrameActor(Kivo::Game& game) {
    auto* actor = new Collision2D::CollisionActor();
    auto* animation = new Collision2D::CollisionAnimation();
    auto* frame = new Collision2D::CollisionFrame();
    frame->SetBoundingRectangle(Collision2D::KivRect(1, -1, 1, -1), false);
    animation->AddCollisionFrame(frame);
    actor->AddCollisionAnimation(animation);
    game.AddCollisionAsset(actor);
    return actor;
}

// The executable directory in a temporary folder for the life of a test.
struct GameFolder {
    TestSupport::TempFolder folder{"kivo"};
    TestSupport::ExecutableDirectory directory{folder.Str()};
};

}  // namespace KivoTest
