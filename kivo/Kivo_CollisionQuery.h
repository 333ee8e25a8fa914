#pragma once
// Kivo::CollisionQuery: a read-only handle on the contact records one dynamic
// collision object's last collision step left (Collision2D::CollisionResults),
// valid until the next collision step. A null handle (no collision object, or
// not a dynamic one) answers 0, null or false to everything.
//
// Record getters take an index below the matching count; an index outside
// it answers null.

#include "Collision_Results.h"
#include "Core_String.h"

#include <cstdint>
#include <vector>

namespace Kivo {

class GameObject;

class CollisionQuery {
public:
    CollisionQuery() = default;
    explicit CollisionQuery(Collision2D::CollisionResults* results) : results_(results) {}

    bool IsNull() const { return results_ == nullptr; }
    Collision2D::CollisionResults* GetResults() const { return results_; }

    // Shape contacts with other dynamic objects (shapes) or their
    // bounding-rectangle contacts.
    std::int32_t GetNumberOfCollidedSprites(bool shapes) const;
    std::int32_t GetNumberOfCollidedCircles() const;
    std::int32_t GetNumberOfCollidedLineSegments() const;
    std::int32_t GetNumberOfCollidedTileMaps() const;

    const Collision2D::DGEO_C* GetCollidedSprite(std::int32_t index) const;
    const Collision2D::BRECT_C* GetCollidedSpriteRectangle(std::int32_t index) const;
    const Collision2D::CIR_C* GetCollidedCircle(std::int32_t index) const;
    const Collision2D::LNS_C* GetCollidedLineSegment(std::int32_t index) const;
    const Collision2D::TMAP_C* GetCollidedTileMap(std::int32_t index) const;

    // The game object owning the dynamic object the record names (looked up
    // by its id in the current game's collision engine); null when that
    // object is gone or has no game-object owner.
    GameObject* GetCollidedSpriteOwner(std::int32_t index, bool shapes) const;
    // The game object owning the tile map that tile-map contact `index`
    // names; null when that tile map is gone or has no game-object owner.
    GameObject* GetCollidedTileMapOwner(std::int32_t index) const;
    // One of this step's contacts names an existing object whose owner is
    // called `name`.
    bool IsCollidedWithSprite(const Core::String& name, bool shapes) const;
    // A segment (circle) of another object with that user id touched this
    // one in one of this step's shape contacts.
    bool IsCollidedWithSpriteLineSegment(std::int32_t userId) const;
    bool IsCollidedWithSpriteCircle(std::int32_t userId) const;
    // A static segment (circle) with that user id touched this object.
    bool IsCollidedWithLineSegment(std::int32_t userId) const;
    bool IsCollidedWithCircle(std::int32_t userId) const;
    bool IsCollidedWithTileMap(const Core::String& name) const;
    // This object's own segment (circle) with user id `myId` took part in a
    // contact this step; the two-argument forms also need the other shape's
    // user id to be `otherId`.
    bool IsMyLineSegmentCollided(std::int32_t myId) const;
    bool IsMyLineSegmentCollided(std::int32_t myId, std::int32_t otherId) const;
    bool IsMyCircleCollided(std::int32_t myId) const;
    bool IsMyCircleCollided(std::int32_t myId, std::int32_t otherId) const;

    // Tile-map entry filters over tile-map contact `tileMap`: the indices,
    // from `start` to the end of the list's count, of the entries whose
    // fields match every active criterion (id 255, a negative hot spot,
    // cell x or cell y, and a side of 0 match anything). Empty without
    // results or for a contact index outside the count.
    struct TileEntryFilter {
        std::uint8_t id = 255;
        std::int32_t hotSpotIndex = -1;
        std::int32_t cellX = -1;
        std::int32_t cellY = -1;
        std::int32_t collisionSide = 0;
    };
    std::vector<std::uint8_t> GetTileMapNewEntries(const TileEntryFilter& filter, std::int32_t tileMap,
                                                   std::int32_t start) const;
    std::vector<std::uint8_t> GetTileMapStaticEntries(const TileEntryFilter& filter, std::int32_t tileMap,
                                                      std::int32_t start) const;

private:
    bool IsCollidedWithSpriteShape(bool segment, std::int32_t userId) const;
    bool IsMyShapeCollided(bool segment, std::int32_t myId, bool withOther, std::int32_t otherId) const;

    Collision2D::CollisionResults* results_ = nullptr;
};

}  // namespace Kivo
