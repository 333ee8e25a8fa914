#pragma once
// Collision2D::CollisionEngine: the single entry point of the collision
// engine. It owns the layers, hands out packed identifiers, reaches objects
// through them, steps the layers once a frame, and writes and reads the
// whole collision world as one block of the game save.
//
// Every per-object operation first unpacks the identifier. One whose layer
// does not exist, whose index is 0, which falls into the no-object or a
// reserved band, or whose entry is empty names no object: the operation does
// nothing and returns its no-object result (null, false, 0).

#include <cstdint>

#include "Collision_Common.h"
#include "Collision_KivRect.h"
#include "Collision_Layer.h"
#include "Core_Scriptable.h"
#include "Math_Point2D.h"

namespace Core {
class File;
class Object;
}  // namespace Core

namespace Collision2D {

class CollisionResults;

class CollisionEngine final : public Core::Scriptable {
public:
    static constexpr std::int32_t kMaxLayers = 256;
    static constexpr std::int32_t kMinimumCellSize = 50;

    CollisionEngine() = default;
    CollisionEngine(const CollisionEngine&) = delete;
    CollisionEngine& operator=(const CollisionEngine&) = delete;
    ~CollisionEngine();

    int PushToLua(lua_State* state) override;

    // ---- layers and world

    // A new layer; returns its position. -1 once the 256 layer indices are
    // taken.
    int AddLayer();
    // Cell size raised to 50; width / cellSize + 1 columns and height /
    // cellSize + 1 rows. False, with the old grid kept, for an unknown layer,
    // a negative size, an origin that is not finite or a grid the layer
    // refuses (more cells than a grid may have).
    bool SetLayerGrid(unsigned layer, const Math::Point2D& origin, int width, int height, int cellSize);
    void Update(float dt);
    // Destroys every layer and resets LayerCounter and the static and
    // tile-map id counters.
    void Clear();
    void RemoveStaticObjects(unsigned layer);
    int GetLayerCount() const { return static_cast<int>(layers_.size()); }
    CollisionLayer* GetLayer(int index) const;

    // ---- objects by identifier

    // The layer takes the object and returns its identifier; 0 (the caller
    // keeps the object) for an unknown layer, an unknown type code or a full
    // band.
    CollisionObjectId AddObject(MainCollisionObject* object, int layer, const Math::Point2D& position);
    CollisionObjectId CloneObject(CollisionObjectId id, const Math::Point2D& position, Core::Object* owner);
    void RemoveObject(CollisionObjectId id);
    MainCollisionObject* GetObject(CollisionObjectId id) const;
    CollisionResults* GetCollisionResults(CollisionObjectId id) const;
    bool ObjectInCollision(CollisionObjectId id) const;
    // The pose setters: false when the identifier names no object of a kind
    // that takes the value, or when the object refuses it (a value that is not
    // finite); the object then keeps its last good pose.
    bool SetObjectPosition(CollisionObjectId id, const Math::Point2D& point);
    bool SetObjectOldPosition(CollisionObjectId id, const Math::Point2D& point);
    bool SetObjectOrientation(CollisionObjectId id, float degrees);
    bool SetObjectOldOrientation(CollisionObjectId id, float degrees);
    bool SetObjectOffset(CollisionObjectId id, const Math::Point2D& point);
    // Returns the object's identifier packed with its new Z (0 for no object).
    CollisionObjectId SetObjectZCollision(CollisionObjectId id, std::uint8_t z);
    bool SetObjectBoundingRectangle(CollisionObjectId id, const KivRect& rectangle);
    // Zero sides for identifiers that name neither a dynamic object nor a
    // tile map.
    KivRect GetObjectBoundingRectangle(CollisionObjectId id) const;
    KivRect GetCurrentObjectBoundingRectangle(CollisionObjectId id) const;

    // ---- save and load

    // i32 layer count, then every layer.
    void Save(Core::File& file) const;
    // Appends the saved layers. On a short or corrupt stream returns false
    // and leaves the engine cleared (no half world) with the interpolation
    // bound as it was.
    bool Load(Core::File& file);

private:
    struct Target {
        CollisionLayer* layer = nullptr;
        std::int32_t type = kTypeNone;
        std::int32_t index = 0;
        MainCollisionObject* object = nullptr;
    };
    Target Find(CollisionObjectId id) const;

    PoolVector<CollisionLayer*> layers_;
};

}  // namespace Collision2D
