// Kivo::Game: save games, served at step 3 of the frame.

#include "Kivo_Game.h"

#include "Audio_SoundEngine.h"
#include "Collision_Actor.h"
#include "Collision_DynamicObject.h"
#include "Collision_Engine.h"
#include "Core_Clock.h"
#include "Core_DiskFile.h"
#include "Core_MemoryFile.h"
#include "Gui_Graphics.h"
#include "Gui_HUD.h"
#include "Kivo_Camera.h"
#include "Kivo_GameObject.h"
#include "Kivo_KivNet.h"
#include "Math_Random.h"
#include "PAL_NativePath.h"
#include "Physics_PhysicsEngine.h"

#include <cmath>
#include <cstdio>

namespace Kivo {

namespace {

// The smallest stream that can be a save: the asset count, the collision
// engine's layer count and a level reference's presence byte.
constexpr std::uint64_t kSmallestSave = 4 + 4 + 1;
// Far beyond any save of a level; a larger file is not read into memory.
constexpr std::uint64_t kLargestSave = 256u * 1024u * 1024u;

// The whole file, or false when it does not open or cannot be read whole.
bool ReadWholeFile(const Core::String& path, std::vector<unsigned char>& bytes) {
    Core::DiskFile file(path.View(), Core::DiskFile::kRead);
    if (file.HasFailed()) return false;
    const std::uint64_t size = file.GetRemaining();
    if (size > kLargestSave) {
        std::fprintf(stderr, "Kivo::Game: %s is too large to be a saved game\n", PAL::NativePath(path.c_str()).c_str());
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    if (size > 0) file.Read(bytes.data(), static_cast<std::uint32_t>(size));
    return !file.HasFailed();
}

// What can be told without touching the running game: the stream is long
// enough to be a save and its asset count fits in it.
bool LooksLikeSave(const std::vector<unsigned char>& bytes) {
    if (bytes.size() < kSmallestSave) return false;
    Core::MemoryFile probe(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    std::uint32_t count = 0;
    return Core::ReadCount(probe, count, sizeof(std::int32_t));
}

}  // namespace

Core::String Game::SavePath(const Core::String& name) { return GetDirectory() + "\\Saves\\" + name; }

bool Game::RequestFile(std::int32_t request, const Core::String& name, Core::String& path) {
    if (network_ && network_->IsNetworkGame()) return false;
    if (!GUI::IsPlainName(name.View())) {
        std::fprintf(stderr, "Kivo::Game: \"%s\" is not a save name\n", name.c_str());
        return false;
    }
    request_ = request;
    path = SavePath(name);
    return true;
}

void Game::SaveGame(const Core::String& name) { RequestFile(kRequestSave, name, savePath_); }

void Game::LoadGame(const Core::String& name) { RequestFile(kRequestLoad, name, loadPath_); }

void Game::ProcessSaveLoadRequests() {
    switch (request_) {
    case kRequestSave:
        SaveToFile(savePath_);
        savePath_ = Core::String();
        break;
    case kRequestLoad:
        if (recording_ && !replaying_) {
            std::fprintf(stderr, "Kivo::Game: the recording of the replay \"%s\" is discarded: a saved game was loaded\n",
                         replayName_.c_str());
            recording_ = false;
            replayFrames_.clear();
        }
        LoadFromFile(loadPath_);
        loadPath_ = Core::String();
        break;
    case kRequestReplayStart: {
        // A playback whose end could not bring back the state from before it
        // does not start.
        const bool saved = SaveToFile(savePath_);
        savePath_ = Core::String();
        const LoadResult result = saved ? LoadFromFile(loadPath_) : LoadResult::kNotOpened;
        loadPath_ = Core::String();
        // Only a start state that loaded whole is played from.
        if (result != LoadResult::kLoaded) {
            replaying_ = false;
            replayFrames_.clear();
        } else {
            recording_ = false;
        }
        break;
    }
    default:
        break;
    }
}

bool Game::SaveToFile(const Core::String& path) {
    if (path.empty()) return false;
    Core::DiskFile file(path.View(), Core::DiskFile::kWrite);
    if (!file.HasFailed()) {
        Save(file);
        file.Close();
    }
    if (file.HasFailed()) {
        std::fprintf(stderr, "Kivo::Game: the game could not be saved to %s\n", PAL::NativePath(path.c_str()).c_str());
        return false;
    }
    return true;
}

Game::LoadResult Game::LoadFromFile(const Core::String& path) {
    std::vector<unsigned char> bytes;
    if (path.empty() || !ReadWholeFile(path, bytes)) return LoadResult::kNotOpened;
    if (!LooksLikeSave(bytes)) {
        std::fprintf(stderr, "Kivo::Game: %s is not a saved game\n", PAL::NativePath(path.c_str()).c_str());
        return LoadResult::kRefused;
    }
    const std::uint32_t levelIndex = currentLevelIndex_;
    PrepareLoad();
    bool failed = false;
    {
        Core::MemoryFile file(std::move(bytes));
        Load(file);
        failed = file.HasFailed() || !level_ || !physicsEngine_;
    }
    LoadResult result = LoadResult::kLoaded;
    if (failed) {
        std::fprintf(stderr, "Kivo::Game: %s is damaged; level %u starts again\n",
                     PAL::NativePath(path.c_str()).c_str(), static_cast<unsigned>(levelIndex));
        // What the stream built so far goes; the level it came from is built
        // afresh, as a restart would.
        if (level_) {
            level_->Clear();
            level_ = nullptr;
        }
        if (!physicsEngine_) physicsEngine_ = ENGINE_NEW Physics2D::PhysicsEngine();
        physicsEngine_->SetContactListUpdate(&Game::BuildContactList);
        physicsEngine_->SetContactListUpdateData(this);
        hud_->Reset();
        ResetEnginesForSwitch();
        switchPending_ = false;
        level_ = BuildLevelOrFallBack(levelIndex, 0, true);
        if (level_) level_->OnStart();
        result = LoadResult::kRebuilt;
    }
    // The load's duration is not part of the next frame.
    lastTime_ = Core::GetTime();
    return result;
}

void Game::PrepareLoad() {
    TearDownLevel();
    ClearCollisionAssets();
    if (factory_) factory_->Reset();
    GameObject::ResetIdCounter();
    switchPending_ = false;
    lastTime_ = Core::GetTime();
}

void Game::Save(Core::File& file) {
    file << static_cast<std::uint32_t>(collisionAssets_.size());
    for (const Collision2D::CollisionActor* actor : collisionAssets_) actor->Save(file);
    collisionEngine_->Save(file);
    file << level_;
    file << frameTime_;
    file << resolutionWidth_ << resolutionHeight_ << currentLevelIndex_ << startingLevelIndex_ << nextLevelIndex_;
    file << switchPending_ << GetOneWayCollision() << recording_;
    hud_->Save(file);
    file << GetTitle();
    Camera::SaveActiveCamera(&file);
    file << static_cast<std::int32_t>(GameObject::GetIdCounter());
    const bool ownCallback = physicsEngine_->GetContactListUpdate() == &Game::BuildContactList;
    const bool ownData = physicsEngine_->GetContactListUpdateData() == this;
    file << static_cast<std::int32_t>(ownCallback ? 1 : 0) << static_cast<std::int32_t>(ownData ? 1 : 0);
    file << physicsEngine_;
    // The random source, so that a replay starting here draws the same
    // numbers as the recording did.
    file << Math::GetRandomState();
    const CollisionActorLinks links = GatherCollisionActorLinks(level_.Get(), collisionAssets_);
    file << static_cast<std::uint32_t>(links.size());
    for (const auto& [id, asset] : links) file << id << asset;
}

void Game::Load(Core::File& file) {
    std::uint32_t count = 0;
    if (!Core::ReadCount(file, count, sizeof(std::int32_t))) return;
    ClearCollisionAssets();
    for (std::uint32_t i = 0; i < count; ++i) collisionAssets_.push_back(new Collision2D::CollisionActor());
    for (Collision2D::CollisionActor* actor : collisionAssets_)
        if (!actor->Load(file)) {
            file.SetFailed();
            return;
        }
    if (!collisionEngine_->Load(file)) {
        file.SetFailed();
        return;
    }
    Core::SmartPointer<Level> level;
    file >> level;
    if (file.HasFailed()) {
        // Whatever part of a level was read is never started; it lets go of
        // its engine objects here.
        if (level) level->Clear();
        return;
    }
    level_ = level;

    // The scalar fields are taken only once the whole stream has been read.
    double frameTime = 0.0;
    std::uint32_t width = 0, height = 0, current = 0, starting = 0, next = 0;
    bool switchPending = false, oneWay = false, recording = false;
    file >> frameTime >> width >> height >> current >> starting >> next;
    file >> switchPending >> oneWay >> recording;
    const std::uint32_t levels = GetLevelsCount();
    if (!std::isfinite(frameTime) || frameTime < 0.0 || current >= levels || starting >= levels ||
        (switchPending && next >= levels))
        file.SetFailed();
    if (file.HasFailed()) return;
    hud_->Load(file);
    Core::String title;
    file >> title;
    if (file.HasFailed()) return;
    Camera::LoadActiveCamera(&file);
    std::int32_t idCounter = 0, ownCallback = 0, ownData = 0;
    file >> idCounter >> ownCallback >> ownData;
    // A counter below an id read would hand that id out again.
    if (idCounter < 0 || static_cast<std::uint32_t>(idCounter) < GameObject::GetLargestReadId()) file.SetFailed();
    Core::SmartPointer<Physics2D::PhysicsEngine> engine;
    file >> engine;
    std::uint32_t randomState = 0;
    file >> randomState;
    std::uint32_t linkCount = 0;
    Core::ReadCount(file, linkCount, 2 * sizeof(std::uint32_t));
    CollisionActorLinks links;
    for (std::uint32_t i = 0; i < linkCount && !file.HasFailed(); ++i) {
        std::uint32_t id = 0, asset = 0;
        file >> id >> asset;
        const Collision2D::MainCollisionObject* object = collisionEngine_->GetObject(id);
        if (asset >= collisionAssets_.size() || !object || object->GetType() != Collision2D::kTypeDynamic)
            file.SetFailed();
        links.emplace_back(id, asset);
    }
    if (file.HasFailed() || !engine) {
        file.SetFailed();
        return;
    }

    physicsEngine_ = engine;
    physicsEngine_->SetContactListUpdate(ownCallback == 1 ? &Game::BuildContactList : nullptr);
    physicsEngine_->SetContactListUpdateData(ownData == 1 ? this : nullptr);
    LinkRigidBodyCallbacks(*physicsEngine_, level_.Get());
    LinkCollisionObjects(level_.Get(), links, collisionAssets_);
    frameTime_ = frameTime;
    resolutionWidth_ = width;
    resolutionHeight_ = height;
    currentLevelIndex_ = current;
    startingLevelIndex_ = starting;
    nextLevelIndex_ = next;
    switchPending_ = switchPending;
    SetOneWayCollision(oneWay);
    // Only a recording started in this run records: the flag is read and
    // left alone.
    (void)recording;
    SetTitle(title);
    GameObject::SetIdCounter(static_cast<std::uint32_t>(idCounter));
    Math::SetRandomState(randomState);
}

}  // namespace Kivo
