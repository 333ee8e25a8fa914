#pragma once
// MyLevelFactory: the game's level source. It knows the eleven levels by
// index and name (0 "Intro", 1 to 9 "level1" to "level9", 10 "storyroom")
// and builds one on request: first the 160 collision actors (registered with
// the game), then the level's builder: the level object of the level's own
// class, its jukebox, layers, cameras and viewport, and the layers' objects
// from a set of content tables (Game_ContentTable.h), each layer ending with
// its static collision file. OnLevelBuilt(L) is the build's last step.
//
// Every field is a plain pointer to something the game or the level owns:
// it describes the level last built and dangles once that level is gone,
// until Reset clears it. Main thread only.

#include "Core_SmartPointer.h"
#include "Core_String.h"
#include "Game_ContentTable.h"
#include "Kivo_LevelFactory.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Collision2D {
class CollisionActor;
}
namespace Kivo {
class Camera;
class GameObject;
class JukeBox;
class Layer;
class Level;
class Viewport;
}  // namespace Kivo

class MyLevelFactory : public Kivo::LevelFactory {
public:
    static constexpr std::uint32_t kLevelsCount = 11;  // kGameLevelCount
    static constexpr std::uint32_t kActorsCount = 160;
    static constexpr std::uint32_t kLayersCount = 4;

    // Builds from `tables` (the game's content by default); the set must
    // outlive the factory.
    explicit MyLevelFactory(const GameContent::ContentTableSet& tables = GameContent::GameContentTables());

    std::uint32_t GetLevelsCount() override { return kLevelsCount; }
    // The actors first, whatever the index; then level `index`, or none for
    // an index outside 0..10.
    Core::SmartPointer<Kivo::Level> CreateLevel(std::uint32_t index) override;
    // Every field but the actors, and every object slot, back to null.
    void Reset() override;
    // Exact comparison with the eleven names; a miss leaves *index as it was.
    bool GetLevelIndex(const Core::String& name, std::uint32_t* index) override;

    // The level's name ("Intro", "level1" .. "level9", "storyroom"); null
    // outside 0..10.
    static const char* GetLevelName(std::uint32_t index);

    // Builds actors 0..159 into `collisionActors`, each registered with the
    // running game (which owns it from then on).
    void BuildAllCollisionActors();

    // The object the row at `slot` of the tables built last; null after a
    // reset or when the slot is out of range.
    Kivo::GameObject* GetObjectSlot(std::uint32_t slot) const {
        return slot < objectSlots_.size() ? objectSlots_[slot] : nullptr;
    }
    std::uint32_t GetObjectSlotsCount() const { return static_cast<std::uint32_t>(objectSlots_.size()); }
    const GameContent::ContentTableSet& GetTables() const { return tables_; }

    // Every picture the tables of level `index` name (strips, particle
    // textures, fonts' atlases) as full paths, each once, in table order.
    std::vector<std::string> LevelPictures(std::uint32_t index) const;

    // ---- the factory record

    Collision2D::CollisionActor* collisionActors[kActorsCount] = {};
    Kivo::Camera* introCamera = nullptr;
    Kivo::Camera* level1Camera = nullptr;
    Kivo::Camera* menuCamera = nullptr;
    Kivo::Camera* level2Camera = nullptr;
    Kivo::Camera* level3Camera = nullptr;
    Kivo::Camera* level4Camera = nullptr;
    Kivo::Camera* level5Camera = nullptr;
    Kivo::Camera* level6Camera = nullptr;
    Kivo::Camera* level7Camera = nullptr;
    Kivo::Camera* level8Camera = nullptr;
    Kivo::Camera* level9Camera = nullptr;
    Kivo::Camera* storyRoomCamera = nullptr;
    Kivo::Viewport* viewport = nullptr;
    Kivo::Layer* layers[kLayersCount] = {};
    Kivo::JukeBox* level1JukeBox = nullptr;
    Kivo::JukeBox* jukeBox = nullptr;
    Kivo::Level* levels[kLevelsCount] = {};

protected:
    // The level builder of `index` (0..10).
    Core::SmartPointer<Kivo::Level> BuildLevel(std::uint32_t index);
    // The jukebox builder of level `index` (1..10).
    void BuildJukeBox(std::uint32_t index);
    // The layer builder: the layer's rows, then its collision file.
    void BuildLayer(std::uint32_t level, std::uint32_t layer);
    // The layer's static collision file, read into `layers[layer]`.
    virtual void LoadLayerCollision(std::uint32_t level, std::uint32_t layer);

    // The recipes (Game_ContentRecipes.cpp), each storing its object in
    // `slot` and adding it to `layers[layer]`.
    void CreateSprite(const GameContent::ContentRow& row, std::uint32_t layer, std::uint32_t slot);
    void CreateText(const GameContent::ContentRow& row, std::uint32_t layer, std::uint32_t slot);
    void CreateSound(const GameContent::ContentRow& row, std::uint32_t layer, std::uint32_t slot);
    void CreateParticleSystem(const GameContent::ContentRow& row, std::uint32_t layer, std::uint32_t slot);

private:
    const GameContent::ContentTableSet& tables_;
    std::vector<Kivo::GameObject*> objectSlots_;
};

// Whether this program simulates the level's objects itself: not a network
// game, or its host. Asked anew by every step that depends on it.
bool ContentHostTest();
