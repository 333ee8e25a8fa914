/*
 * Runs the game. The constructor builds the scene graph and the collision, physics, sound and
 * network engines, and records this game in g_game for the static Current accessors. Update builds
 * the current level when none exists, then calls Step with the time measured since the previous
 * frame, or with a fixed step in test mode. Step handles replays, save and level requests, input
 * and the update hook, then runs the level, physics, collision, network, transform and drawing
 * passes in that order. Shutdown tears everything down once.
 */
#include "Kivo_Game.h"

#include "Audio_SoundEngine.h"
#include "Collision_Actor.h"
#include "Collision_Engine.h"
#include "Core_Clock.h"
#include "Engine_SceneGraph.h"
#include "Gui_HUD.h"
#include "Kivo_GameObject.h"
#include "Kivo_KivNet.h"
#include "Kivo_KivPlayer.h"
#include "Kivo_NetMessage.h"
#include "Kivo_TestMode.h"
#include "PAL_FileSystem.h"
#include "PAL_NativePath.h"
#include "PAL_Process.h"
#include "Physics_PhysicsEngine.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Kivo {

namespace {

// Holds the single current game. The constructor sets it, and the destructor clears it only if it
// still points at the game being destroyed.
Game* g_game = nullptr;
// Shared by every game instead of being kept per instance. It is read and written through the
// static Set/GetOneWayCollision.
bool g_oneWayCollision = false;

// The upper bound for SetMasterVolume; larger volumes are clamped to it.
constexpr float kMaximumMasterVolume = 10.0f;
constexpr int kStreamingIntervalMs = 30;
constexpr int kDistanceModelInverseClamped = 2;

}  // namespace

Game::Game(const Core::SmartPointer<LevelFactory>& factory, const Engine::ApplicationSettings& settings,
           std::uint32_t startingLevelIndex, const Engine::RenderingParts& parts)
    : RenderingApplication(settings, parts) {
    hud_ = std::make_unique<GUI::HUD>();
    g_game = this;
    factory_ = factory;
    lastTime_ = Core::GetTime();
    frameTime_ = 0.0;
    sceneGraph_ = ENGINE_NEW Engine::SceneGraph(GetRenderer().Get());
    // The test mode may override the starting level. The result is then checked against the level
    // count and falls back to 0, so 7 with 5 levels starts at level 0.
    startingLevelIndex = TestMode::StartingLevel(startingLevelIndex, GetLevelsCount());
    startingLevelIndex_ = startingLevelIndex < GetLevelsCount() ? startingLevelIndex : 0;
    currentLevelIndex_ = startingLevelIndex_;
    collisionEngine_ = std::make_unique<Collision2D::CollisionEngine>();
    physicsEngine_ = ENGINE_NEW Physics2D::PhysicsEngine();
    // The physics engine calls BuildContactList, passing this game as its data, when it refreshes
    // its contact list.
    physicsEngine_->SetContactListUpdate(&Game::BuildContactList);
    physicsEngine_->SetContactListUpdateData(this);
    soundEngine_ = std::make_unique<Audio::SoundEngine>();
    // Without a sound device the game runs silently, and says so once.
    if (!soundEngine_->Initialize(-1, kStreamingIntervalMs))
        std::fprintf(stderr, "No sound device could be opened: the game plays silently.\n");
    soundEngine_->SetDistanceModel(kDistanceModelInverseClamped);
    network_ = std::make_unique<KivNet>();
    // Negative sizes in the settings are stored as 0.
    resolutionWidth_ = static_cast<std::uint32_t>(std::max(settings.width, 0));
    resolutionHeight_ = static_cast<std::uint32_t>(std::max(settings.height, 0));
    // Saving into a missing folder would fail.
    const Core::String saves = GetDirectory() + "\\Saves";
    if (!PAL::CreateDirectory(saves.c_str()))
        std::fprintf(stderr, "Kivo::Game: cannot create %s\n", PAL::NativePath(saves.c_str()).c_str());
    TestMode::OnGameConstructed(*this);
}

Game::~Game() {
    // Shutdown returns at once if it has already run.
    Shutdown();
    if (g_game == this) g_game = nullptr;
}

Game* Game::GetGame() { return g_game; }

Collision2D::CollisionEngine* Game::CurrentCollisionEngine() { return g_game ? g_game->GetCollisionEngine() : nullptr; }

Physics2D::PhysicsEngine* Game::CurrentPhysicsEngine() { return g_game ? g_game->GetPhysicsEngine() : nullptr; }

Audio::SoundEngine* Game::CurrentSoundEngine() { return g_game ? g_game->GetSoundEngine() : nullptr; }

Engine::SceneGraph* Game::CurrentSceneGraph() { return g_game ? g_game->GetSceneGraph() : nullptr; }

// ---- the frame

void Game::Update() {
    // A test run whose settings the game cannot honour ends before its
    // first frame.
    if (TestMode::IsStartUpRefused()) return;
    // A level is built whenever level_ is empty, but never after shutdown. The game's OnStart runs
    // only the first time a level is built, while the level's OnStart runs for every level.
    if (!level_ && !shutDown_) {
        level_ = BuildLevelOrFallBack(currentLevelIndex_, 0, false);
        if (level_) {
            if (!started_) {
                started_ = true;
                OnStart();
            }
            level_->OnStart();
        }
        // The time spent building the level is not part of a frame.
        lastTime_ = Core::GetTime();
    }
    if (TestMode::IsActive()) {
        // A fixed frame time; the first frame only builds the level. Frames
        // step (and count towards the budget) even when no level could be
        // built.
        if (firstFrameDone_) {
            Step(TestMode::BeginStep());
            TestMode::EndStep(*this);
        }
        firstFrameDone_ = true;
        frameTime_ = 1000.0 / 60.0;
        return;
    }
    // A zero frame time skips the step, as happens on the first frame after construction.
    // Otherwise 16.7 ms becomes a dt of 0.0167 seconds.
    const float dt = static_cast<float>(frameTime_ / 1000.0);
    if (dt != 0.0f) Step(dt);
    const double now = Core::GetTime();
    frameTime_ = now - lastTime_;
    lastTime_ = now;
}

void Game::Step(float dt) {
    assert(std::isfinite(dt) && dt >= 0.0f);
    // Release builds drop a bad dt instead of stepping with it.
    if (!std::isfinite(dt) || dt < 0.0f || shutDown_) return;

    WritePendingReplay();
    ReadPendingReplay();
    ProcessSaveLoadRequests();
    // The request is reset after save and load requests are processed and before the level change.
    request_ = kRequestIdle;
    ChangeLevel();

    // While replaying, the mouse is not polled. Recorded input is injected instead, and the
    // injection may change dt.
    if (!replaying_ && GetMouse()) GetMouse()->Update();
    if (GetKeyboard()) GetKeyboard()->Update();
    if (replaying_) InjectReplayInput(&dt);
    hud_->Update(dt);
    // Only live input is recorded, never replayed input.
    if (recording_ && !replaying_) CaptureReplayInput(dt);
    OnUpdate(dt);

    // The test mode may skip the drawing.
    const bool render = TestMode::ShouldDrawFrame();
    // Held for the rest of the frame: nothing below may take it away.
    const Core::SmartPointer<Level> level = level_;
    // Read once: a switch OnUpdate turns makes the whole frame paused or not.
    const bool paused = paused_;
    if (level) {
        level->UpdateLayers(dt, paused);
        // A paused frame still updates layers, network, transforms and drawing, but it skips the
        // after-update, physics and collision passes.
        if (!paused) {
            level->AfterUpdatePass(dt);
            level->BeforePhysicsPass(dt);
            physicsEngine_->Update(dt);
            collisionEngine_->Update(dt);
            // OnPostCollision runs between the collision step and the physics post-collision
            // update, so the game sees this step's collision results before that update.
            OnPostCollision(dt);
            physicsEngine_->PostCollisionUpdate(dt);
        }
        network_->ResetRemoteKeyboards(dt);
        network_->Update(dt);
        RefreshOnlineSessions();
        level->UpdateTransforms();
        sceneGraph_->MakeCurrentAndUpdate(dt);
        if (render) {
            if (level->GetClearBackBuffer()) sceneGraph_->ClearBackBuffer(level->GetClearColor());
            level->Render(dt);
        }
    }
    // The HUD is drawn even when there is no level.
    if (render) hud_->Render();
}

// The list is rebuilt every frame from the discovered sessions, keeping only those with this
// game's network id.
void Game::RefreshOnlineSessions() {
    onlineSessions_.clear();
    for (const KivBroadcast& session : network_->GetDiscoveredSessions())
        if (session.networkId == network_->GetNetworkId()) onlineSessions_.push_back(session);
}

// Returned pointers are valid only until the next Step rebuilds the list.
const KivBroadcast* Game::GetOnlineSession(std::size_t index) const {
    return index < onlineSessions_.size() ? &onlineSessions_[index] : nullptr;
}

void Game::Shutdown() {
    // The destructor calls this as well; the flag makes every later call do nothing.
    if (shutDown_) return;
    shutDown_ = true;
    hud_.reset();
    if (network_) network_->Shutdown();
    // Game objects end first, then the level's OnEnd and the game's OnEnd hook run, and finally
    // the level is cleared.
    if (level_) {
        level_->EndGameObjects();
        level_->OnEnd();
        OnEnd();
        level_->Clear();
        level_ = nullptr;
    }
    ClearCollisionAssets();
    factory_ = nullptr;
    replayFrames_.clear();
    // Managed objects are let go while the engines still exist: a game
    // object among them that nobody else holds takes its collision object
    // and rigid body out of them.
    managed_.Clear();
    network_.reset();
    // Asked before the device closes: the wave writer of a test run stops
    // its device when a write fails, and finishes the file as it closes.
    const bool soundDeviceWorked = soundEngine_ && soundEngine_->IsInitialised() && !soundEngine_->IsDeviceLost();
    soundEngine_.reset();
    physicsEngine_ = nullptr;
    collisionEngine_.reset();
    TestMode::OnGameShutDown(soundDeviceWorked);
}

void Game::AddManagedObject(Core::Object* object, const Core::String& name) {
    // The game itself is never added to its own managed list.
    if (object != this) managed_.Add(object, name);
}

// ---- hooks

bool Game::OnContact(GameObject* a, GameObject* b, float* restitution, float* friction) {
    (void)a;
    (void)b;
    // These are the contact defaults a game gets unless it overrides the hook. Either output
    // pointer may be null.
    if (restitution) *restitution = 0.3f;
    if (friction) *friction = 0.5f;
    return true;
}

// Messages go to whichever game g_game points at. The return is false for a refused message and
// true for one that was handled or ignored.
bool Game::DispatchNetworkEvent(NetMessage* message) {
    Game* game = g_game;
    if (!game || !message) return false;
    // A message whose class does not carry what its kind needs is refused.
    const auto player = [message]() -> KivPlayer* {
        const auto* m = dynamic_cast<NetPlayerMessage*>(message);
        return m ? m->player : nullptr;
    };
    switch (message->GetKind()) {
    case NetMessage::kSessionStarted:
        game->OnSessionStarted();
        return true;
    case NetMessage::kSessionJoined:
        game->OnSessionJoined();
        return true;
    case NetMessage::kJoinRequest:
        if (!dynamic_cast<NetPlayerMessage*>(message)) return false;
        return game->OnPlayerConnecting(player());
    case NetMessage::kJoinAnswer: {
        const auto* m = dynamic_cast<NetDataMessage*>(message);
        if (!m) return false;
        std::int32_t answer = 0;
        // A missing payload leaves answer at 0. The first four bytes are copied one by one, so no
        // alignment is assumed.
        if (m->data) std::memcpy(&answer, m->data, sizeof(answer));
        // Only refusals (negative) and 0 pass; anything positive reads as 0.
        game->OnConnectionResult(answer <= 0 ? answer : 0);
        return true;
    }
    case NetMessage::kPlayerJoined:
        if (!dynamic_cast<NetPlayerMessage*>(message)) return false;
        game->OnPlayerJoined(player());
        return true;
    case NetMessage::kPlayerLeft:
        if (!dynamic_cast<NetPlayerMessage*>(message)) return false;
        game->OnPlayerLeft(player());
        return true;
    case NetMessage::kTextMessage: {
        const auto* m = dynamic_cast<NetTextMessage*>(message);
        if (!m) return false;
        // -1 stands for a message that has no sender.
        game->OnTextMessage(m->sender ? m->sender->GetId() : -1, m->text);
        return true;
    }
    case NetMessage::kDataMessage: {
        const auto* m = dynamic_cast<NetDataMessage*>(message);
        if (!m) return false;
        game->OnDataMessage(m->sender, m->value, m->size, m->data);
        return true;
    }
    // A client clears its net objects before the hook and restarts discovery after it, so
    // OnSessionLost sees the cleared state. A server does neither.
    case NetMessage::kSessionLost: {
        KivNet* network = game->network_.get();
        const bool client = network && !network->IsServer();
        if (client) network->ClearNetObjects();
        game->OnSessionLost();
        if (client) network->StartDiscovery();
        return true;
    }
    // Any other kind counts as handled.
    default:
        return true;
    }
}

// ---- folders and names

Core::String Game::GetDirectory() { return Core::String(PAL::GetExecutableDirectory()); }

Core::String Game::GetExecutableName() { return Core::String(PAL::GetExecutableName()); }

Core::String Game::GetExecutableNameNoExtension() { return RemoveExeExtension(GetExecutableName()); }

// The check is case-sensitive: "game.exe" loses 4 characters and becomes "game", while "GAME.EXE"
// comes back unchanged.
Core::String Game::RemoveExeExtension(const Core::String& name) {
    if (!name.EndsWith(".exe")) return name;
    return Core::String(name.View().substr(0, name.size() - 4));
}

namespace {

constexpr std::string_view kGameSavedEnding = "_GAMESAVED";
constexpr std::string_view kReplayDataEnding = "_REPLAYDATA";

// Only the name is upper-cased, so `ending` must be written in capitals. For example,
// "slot1_gamesaved" matches "_GAMESAVED".
bool EndsWithIgnoringCase(const std::string& name, std::string_view ending) {
    if (name.size() < ending.size()) return false;
    for (std::size_t i = 0; i < ending.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(name[name.size() - ending.size() + i])) != ending[i]) return false;
    return true;
}

// The plain files of the save folder, in listing order; hidden names (the
// nearest thing Linux has to a system file) are left out.
std::vector<std::string> ListSaveFolder() {
    const std::string folder = (Game::GetDirectory() + "\\Saves").ToStdString();
    std::vector<std::string> names;
    PAL::ListDirectory(folder.c_str(), names);
    std::vector<std::string> files;
    for (const std::string& name : names) {
        // Empty names and names that start with a dot are skipped before any file check.
        if (name.empty() || name[0] == '.') continue;
        const std::string path = folder + "\\" + name;
        if (PAL::IsDirectory(path.c_str()) || PAL::IsSystemFile(path.c_str())) continue;
        files.push_back(name);
    }
    return files;
}

}  // namespace

std::vector<Core::String> Game::GetSavedGames() {
    std::vector<Core::String> out;
    // Saved games are the remaining files. Names ending in either marker, in any letter case, are
    // left out.
    for (const std::string& name : ListSaveFolder())
        if (!EndsWithIgnoringCase(name, kGameSavedEnding) && !EndsWithIgnoringCase(name, kReplayDataEnding))
            out.emplace_back(name);
    return out;
}

std::vector<Core::String> Game::GetReplayFiles() {
    std::vector<Core::String> out;
    for (const std::string& name : ListSaveFolder())
        if (EndsWithIgnoringCase(name, kReplayDataEnding))
            out.emplace_back(std::string_view(name).substr(0, name.size() - kReplayDataEnding.size()));
    return out;
}

// ---- window and sound

void Game::SetTitle(const Core::String& title) { GetWindow().SetTitle(title.c_str()); }

Core::String Game::GetTitle() { return Core::String(GetWindow().GetTitle()); }

void Game::SetIcon(const Core::String& path) { GetWindow().SetIcon(path.c_str()); }

Core::String Game::GetIcon() { return Core::String(GetWindow().GetIconPath()); }

void Game::SetMasterVolume(float volume) {
    assert(std::isfinite(volume));
    if (!std::isfinite(volume) || !soundEngine_) return;
    // Finite volumes are clamped to the range 0 to 10, so 12 becomes 10 and -1 becomes 0. Without
    // a sound engine nothing changes.
    soundEngine_->SetMasterVolume(std::clamp(volume, 0.0f, kMaximumMasterVolume));
}

// Without a sound engine the volume reads as 0.
float Game::GetMasterVolume() const { return soundEngine_ ? soundEngine_->GetMasterVolume() : 0.0f; }

// ---- contacts

void Game::SetOneWayCollision(bool oneWay) { g_oneWayCollision = oneWay; }

bool Game::GetOneWayCollision() { return g_oneWayCollision; }

}  // namespace Kivo
