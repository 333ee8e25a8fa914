#pragma once
// Collision2D::CollisionLayer: the collision objects of one framework layer
// (only objects of one layer ever meet). Four arrays, one per kind, whose
// indices become the objects' identifiers; index 0 is never used and each
// number is the next unused index.

#include <cstdint>

#include "Collision_Common.h"
#include "Collision_Grid.h"
#include "Collision_KivRect.h"
#include "Core_Scriptable.h"
#include "Math_Point2D.h"

namespace Core {
class File;
class Object;
}  // namespace Core

namespace Collision2D {

class DynamicObject;
class StaticCollisionCircle;
class StaticCollisionLineSegment;
class TileMap;

class CollisionLayer final : public Core::Scriptable {
public:
    static constexpr std::int32_t kDynamicGrowth = 25;
    static constexpr std::int32_t kStaticGrowth = 10;

    // A new layer: index from LayerCounter (then incremented) and the default
    // grid, built at once: origin (0, 0), 640 x 480, 6 columns, 4 rows, cell 100.
    CollisionLayer();
    // A layer to load into: everything comes from the stream.
    struct ForLoading {};
    explicit CollisionLayer(ForLoading);
    CollisionLayer(const CollisionLayer&) = delete;
    CollisionLayer& operator=(const CollisionLayer&) = delete;
    ~CollisionLayer();

    int PushToLua(lua_State* state) override;

    // Stores the object by its type code and returns its identifier; 0 for
    // another code, a full band, a static shape without its geometry or a
    // dynamic object or tile map at a position that is not finite (the caller
    // then keeps the object).
    CollisionObjectId AddObject(MainCollisionObject* object, const Math::Point2D& position);
    // A copy of the object the low 16 bits name; 0 when they name none.
    CollisionObjectId CloneObject(std::uint32_t kindAndIndex, const Math::Point2D& position, Core::Object* owner);

    // Each empties the entry and lists the index in that kind's free list.
    // Freed dynamic indices are reused first-in, first-out; freed static and
    // tile-map indices are never reused.
    void RemoveDynamicObject(std::int32_t index);
    void RemoveStaticCircle(std::int32_t index);
    void RemoveStaticLineSegment(std::int32_t index);
    void RemoveTileMap(std::int32_t index);
    // Deletes every static shape; the static numbers go back to 1 and their
    // free lists and grid entries are emptied.
    void RemoveStaticObjects();

    bool SetGrid(const Math::Point2D& origin, std::int32_t width, std::int32_t height, std::int32_t rows,
                 std::int32_t columns, std::int32_t cellSize);
    CollisionGrid& GetGrid() { return grid_; }
    const CollisionGrid& GetGrid() const { return grid_; }

    // One collision step.
    void Update(float dt);

    // The object at an index, or null (index out of range or empty entry).
    DynamicObject* GetDynamicObject(std::int32_t index) const;
    StaticCollisionCircle* GetStaticCircle(std::int32_t index) const;
    StaticCollisionLineSegment* GetStaticLineSegment(std::int32_t index) const;
    TileMap* GetTileMap(std::int32_t index) const;

    std::int32_t GetDynamicObjectsNumber() const { return dynamicObjectsNumber_; }
    std::int32_t GetCirclesNumber() const { return circlesNumber_; }
    std::int32_t GetLineSegmentsNumber() const { return lineSegmentsNumber_; }
    std::int32_t GetTileMapsNumber() const { return tileMapsNumber_; }
    std::int32_t GetDynamicObjectsCapacity() const { return static_cast<std::int32_t>(dynamicObjects_.size()); }
    const PoolVector<std::int32_t>& GetFreeDynamicSlots() const { return freeDynamicSlots_; }
    std::uint8_t GetLayerIndex() const { return layerIndex_; }

    void Save(Core::File& file) const;
    // Loads into a layer built for loading; false on a short or corrupt
    // stream (the caller discards the layer).
    bool Load(Core::File& file);

private:
    void FileStaticCircle(std::int32_t index);
    void FileStaticLineSegment(std::int32_t index);
    template <typename T>
    static void Grow(PoolVector<T*>& array, std::int32_t number, std::int32_t growth);

    PoolVector<DynamicObject*> dynamicObjects_;
    PoolVector<StaticCollisionCircle*> staticCircles_;
    PoolVector<StaticCollisionLineSegment*> staticLineSegments_;
    PoolVector<TileMap*> tileMaps_;
    std::int32_t dynamicObjectsNumber_ = 1;
    std::int32_t circlesNumber_ = 1;
    std::int32_t lineSegmentsNumber_ = 1;
    std::int32_t tileMapsNumber_ = 1;
    std::uint8_t layerIndex_ = 0;
    KivRect reservedRectangle_;
    Math::Point2D reservedPoint_;
    PoolVector<std::int32_t> freeDynamicSlots_;
    PoolVector<std::int32_t> freeCircleSlots_;
    PoolVector<std::int32_t> freeLineSegmentSlots_;
    PoolVector<std::int32_t> freeTileMapSlots_;
    CollisionGrid grid_;
};

}  // namespace Collision2D
