// A toy network game for the two-process test, run under the test mode. Its
// role comes from KIVO_TOY_ROLE (host or client), the host's listen port
// from KIVO_TOY_PORT and the discovery port from KIVO_TOY_DISCOVERY.
//
// The host registers the prototype "Crate", hosts with three crates, and
// once a client has joined moves them one unit right each frame. After
// kHostFrames frames with the client it switches to level 1; when the client
// has left it switches to level 2 (its exit_on_level). The client joins,
// follows the crates' states on level 0 and the host's level switch (its
// exit_on_level is 1). Both print what they saw on stdout when they end; a
// failure to host or join, or a lost session, ends the run with status 5.

#include "Core_SmartPointer.h"
#include "Engine_Application.h"
#include "Kivo_Game.h"
#include "Kivo_GameObject.h"
#include "Kivo_KivBroadcast.h"
#include "Kivo_KivNet.h"
#include "Kivo_KivPlayer.h"
#include "Kivo_Layer.h"
#include "Kivo_Level.h"
#include "Kivo_LevelFactory.h"
#include "Kivo_TestMode.h"
#include "Network_Address.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kHostFrames = 300;
constexpr int kCrates = 3;
constexpr int kFailureStatus = 5;

int PortFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : 0;
}

class ToyFactory : public Kivo::LevelFactory {
public:
    std::uint32_t GetLevelsCount() override { return 3; }
    Core::SmartPointer<Kivo::Level> CreateLevel(std::uint32_t index) override {
        Core::SmartPointer<Kivo::Level> level(ENGINE_NEW Kivo::Level());
        level->SetName(("level" + std::to_string(index)).c_str());
        level->AddLayer(Core::SmartPointer<Kivo::Layer>(ENGINE_NEW Kivo::Layer(0.0f)));
        return level;
    }
    void Reset() override {}
    bool GetLevelIndex(const Core::String& name, std::uint32_t* index) override {
        for (std::uint32_t i = 0; i < GetLevelsCount(); ++i)
            if (name.ToStdString() == "level" + std::to_string(i)) {
                *index = i;
                return true;
            }
        return false;
    }
};

class NetworkToy : public Kivo::Game {
public:
    explicit NetworkToy(bool host)
        : Game(Core::SmartPointer<Kivo::LevelFactory>(ENGINE_NEW ToyFactory()), {320, 240, 60, 0, false, false}, 0),
          host_(host) {}

    ~NetworkToy() override {
        if (host_)
            std::printf("host: joined %d moved %d left %d\n", joined_ ? 1 : 0, moved_, left_ ? 1 : 0);
        else
            std::printf("client: crates %zu updates %d max_x %.0f level %u\n", lastX_.size(), updates_, maxX_,
                        static_cast<unsigned>(GetCurrentLevelIndex()));
        std::fflush(stdout);
    }

    void OnUpdate(float) override {
        if (!started_) {
            started_ = true;
            if (!Start()) Fail("could not start the network game");
            return;
        }
        if (host_) HostFrame();
        else ClientFrame();
    }

    void OnPlayerJoined(Kivo::KivPlayer* player) override {
        if (host_ && player != GetNetwork()->GetLocalPlayer()) joined_ = true;
    }
    void OnPlayerLeft(Kivo::KivPlayer* player) override {
        if (!host_ || player == GetNetwork()->GetLocalPlayer()) return;
        left_ = true;
        if (moved_ >= kHostFrames) GoToLevel(2u);
        else Fail("the client left early");
    }
    void OnSessionLost() override {
        if (!host_ && GetCurrentLevelIndex() == 0) Fail("the session was lost");
    }

private:
    bool Start() {
        Core::SmartPointer<Kivo::GameObject> prototype(ENGINE_NEW Kivo::GameObject());
        prototype->SetName("crate");
        if (!GetNetwork()->AddBaseNetObject(prototype.Get(), "Crate")) return false;
        prototype_ = prototype;
        const int port = PortFromEnvironment("KIVO_TOY_PORT");
        SetNetworkPorts(PortFromEnvironment("KIVO_TOY_DISCOVERY"), host_ ? port : 0);
        if (host_) {
            if (!HostNetworkGame("Smoke", "host", "", 2)) return false;
            Kivo::Layer* layer = GetCurrentLevel()->GetLayer(0u);
            for (int i = 0; i < kCrates; ++i) {
                Kivo::GameObject* crate = layer->AddNetworkGameObject("Crate");
                if (!crate) return false;
                crate->SetPosition(Math::Point2D(0.0f, 10.0f * static_cast<float>(i)));
                crates_.push_back(crate);
            }
            std::printf("hosting\n");
            std::fflush(stdout);
            return true;
        }
        if (!NetworkStart("smoke")) return false;
        Kivo::KivBroadcast session;
        session.address = Network::Kiv_Address("127.0.0.1", port);
        // The host's objects come with the full list; the objects it makes
        // later reach a client that has had the list.
        return JoinNetworkGame("client", session, "") && GetNetwork()->RequestObjectList();
    }

    void HostFrame() {
        if (!joined_ || GetCurrentLevelIndex() != 0 || moved_ >= kHostFrames) return;
        for (Kivo::GameObject* crate : crates_) {
            Math::Point2D p = crate->GetPosition();
            p.x += 1.0f;
            crate->SetPosition(p);
        }
        if (++moved_ == kHostFrames) {
            crates_.clear();
            GoToLevel(1u);
        }
    }

    // Counts the crates' position changes seen on level 0.
    void ClientFrame() {
        if (GetCurrentLevelIndex() != 0) return;
        for (const auto& object : GetNetwork()->GetNetObjects()) {
            if (!object || object->GetName().ToStdString() != "crate") continue;
            const float x = object->GetPosition().x;
            auto [it, added] = lastX_.emplace(object.Get(), x);
            if (!added && it->second != x) ++updates_;
            it->second = x;
            if (x > maxX_) maxX_ = x;
        }
    }

    void Fail(const char* why) {
        std::fprintf(stderr, "%s: %s\n", host_ ? "host" : "client", why);
        Engine::Application::Exit(kFailureStatus);
    }

    bool host_;
    bool started_ = false;
    bool joined_ = false;
    bool left_ = false;
    int moved_ = 0;
    Core::SmartPointer<Kivo::GameObject> prototype_;
    std::vector<Kivo::GameObject*> crates_;
    std::map<const Kivo::GameObject*, float> lastX_;
    int updates_ = 0;
    float maxX_ = 0.0f;
};

}  // namespace

Core::SmartPointer<Engine::Application> CreateApplication(const char*) {
    if (!Kivo::TestMode::ConfigureFromEnvironment()) return nullptr;
    const char* role = std::getenv("KIVO_TOY_ROLE");
    const std::string name = role ? role : "";
    if (name != "host" && name != "client") {
        std::fprintf(stderr, "KIVO_TOY_ROLE must be host or client\n");
        return nullptr;
    }
    return Core::SmartPointer<Engine::Application>(ENGINE_NEW NetworkToy(name == "host"));
}
