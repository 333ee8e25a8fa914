#pragma once
// Contact records and the per-object results buffer. Lists never shrink and
// always hold at least one spare record past their count: a test fills the
// record at the count in place, then commits it.

#include <cstdint>

#include "Collision_Common.h"
#include "Collision_KivRect.h"
#include "Math_Point2D.h"
#include "Math_Vector2D.h"

namespace Core {
class File;
class Object;
}  // namespace Core

namespace Collision2D {

// Largest list size (records held) a saved buffer may name.
inline constexpr std::int32_t kMaxRecordBuffer = 4096;
// Largest growth step a saved buffer may name.
inline constexpr std::int32_t kMaxDeltaBuffer = 1 << 12;

// The common head of the contact records with shapes.
class COLLISION_C {
public:
    COLLISION_C() = default;
    COLLISION_C(const COLLISION_C&) = default;
    COLLISION_C& operator=(const COLLISION_C&) = default;

    // 20 bytes: id, contact position, contact orientation, penetration.
    virtual void Save(Core::File& file) const;
    virtual bool Load(Core::File& file);

    std::uint32_t id = 0;
    Math::Point2D contactPosition;
    float contactOrientation = 0.0f;
    float penetrationDistance = 0.0f;
};

// A contact found by bounding rectangles alone.
struct BRECT_C {
    // 32 bytes: id, rectangle, contact position, contact orientation.
    void Save(Core::File& file) const;
    bool Load(Core::File& file);

    Core::Object* otherOwner = nullptr;
    std::uint32_t id = 0;
    KivRect rectangleIntersection;
    Math::Point2D contactPosition;
    float contactOrientation = 0.0f;
};

// The shared layout of circle and line-segment contacts.
class ShapeContact : public COLLISION_C {
public:
    ShapeContact();
    ShapeContact(const ShapeContact&) = default;
    ShapeContact& operator=(const ShapeContact&) = default;
    ~ShapeContact() = default;

    // 124 bytes: the head, four slots (point, normal, my circle's user id, my
    // segment's user id), the point count and the other shape's user id.
    void Save(Core::File& file) const override;
    bool Load(Core::File& file) override;

    Core::Object* otherOwner = nullptr;
    Math::Point2D contactPoint[4];
    Math::Vector2D normal[4];
    std::int32_t numberOfIntersectedPoints = 0;
    std::uint32_t userId = 0;
    std::int32_t myCircleUserId[4];
    std::int32_t myLineSegmentUserId[4];
};

class CIR_C final : public ShapeContact {};
class LNS_C final : public ShapeContact {};

// Grows `list` by `delta` default records and `buffer` by delta once the count
// has reached the buffer size. A loaded list holds only the records its
// content needs (its spare records past the count are made when first
// reached), so a record at index `count` is made here when missing.
template <typename List, typename Count>
inline void CommitRecord(List& list, Count& count, Count& buffer, Count delta) {
    ++count;
    if (count >= buffer) {
        list.resize(list.size() + static_cast<std::size_t>(delta));
        buffer += delta;
    }
    if (list.size() <= static_cast<std::size_t>(count)) list.resize(static_cast<std::size_t>(count) + 1);
}

// Contacts between this object's shapes and another dynamic object's.
class DGEO_C final : public COLLISION_C {
public:
    DGEO_C();
    DGEO_C(const DGEO_C&) = default;
    DGEO_C& operator=(const DGEO_C&) = default;
    ~DGEO_C() = default;

    void CommitLineSegment() { CommitRecord(lineSegments, currentLineSegmentsNumber, buffer_LineSegments, deltaBuffer); }
    void CommitCircle() { CommitRecord(circles, currentCirclesNumber, buffer_Circles, deltaBuffer); }

    // The head; buffer, count and records of the segments, then of the
    // circles; the growth step.
    void Save(Core::File& file) const override;
    bool Load(Core::File& file) override;

    Core::Object* otherOwner = nullptr;
    PoolVector<LNS_C> lineSegments;
    PoolVector<CIR_C> circles;
    std::int32_t currentLineSegmentsNumber = 0;
    std::int32_t currentCirclesNumber = 0;
    std::int32_t deltaBuffer = 5;
    std::int32_t buffer_LineSegments = 5;
    std::int32_t buffer_Circles = 5;
};

struct TMAP_DATA_BASE {
    // 17 bytes: id, cell x, cell y, side, hot spot.
    void Save(Core::File& file) const;
    bool Load(Core::File& file);

    std::uint8_t id = 0;
    std::int32_t cellX = 0;
    std::int32_t cellY = 0;
    std::int32_t collisionSide = 0;
    std::int32_t hotSpotIndex = 0;
};

struct TMAP_DATA : TMAP_DATA_BASE {
    // 37 bytes: the base fields, position, normal, Z angle.
    void Save(Core::File& file) const;
    bool Load(Core::File& file);

    Math::Point2D position;
    Math::Vector2D normal;
    float zAngle = 0.0f;
};

// A contact with a tile map: the cells touched.
class TMAP_C final : public COLLISION_C {
public:
    TMAP_C();
    TMAP_C(const TMAP_C&) = default;
    TMAP_C& operator=(const TMAP_C&) = default;
    ~TMAP_C() = default;

    void AddNewEntry(const TMAP_DATA& entry);
    void AddStaticEntry(std::uint8_t id, std::int32_t cellX, std::int32_t cellY, std::int32_t collisionSide,
                        std::int32_t hotSpotIndex);

    // The head; growth step, the two counts, the two buffer sizes; the
    // current new entries, then the current static entries.
    void Save(Core::File& file) const override;
    bool Load(Core::File& file) override;

    Core::Object* otherOwner = nullptr;
    std::uint32_t deltaBuffer = 5;
    std::uint32_t currentNewIdsNumber = 0;
    std::uint32_t currentStaticIdsNumber = 0;
    std::uint32_t buffer_NewIds = 20;
    std::uint32_t buffer_StaticIds = 20;
    PoolVector<TMAP_DATA> newEntries;
    PoolVector<TMAP_DATA_BASE> staticEntries;
};

// The contact records one dynamic object's last collision step left.
class CollisionResults {
public:
    CollisionResults();
    // Lists without their default records, for a buffer about to be loaded.
    struct Empty {};
    explicit CollisionResults(Empty) {}
    CollisionResults(const CollisionResults&) = default;
    CollisionResults& operator=(const CollisionResults&) = default;
    CollisionResults(CollisionResults&&) = default;
    CollisionResults& operator=(CollisionResults&&) = default;
    ~CollisionResults() = default;

    void CommitBoundingRectangle() {
        CommitRecord(boundingRectangles, currentBoundingRectanglesNumber, buffer_BoundingRectangles, deltaBuffer);
    }
    void CommitDynamicGeometry() {
        CommitRecord(dynamicGeometries, currentDynamicGeometriesNumber, buffer_DynamicGeometries, deltaBuffer);
    }
    void CommitCircle() { CommitRecord(circles, currentCirclesNumber, buffer_Circles, deltaBuffer); }
    void CommitLineSegment() { CommitRecord(lineSegments, currentLineSegmentsNumber, buffer_LineSegments, deltaBuffer); }
    void CommitTileMap() { CommitRecord(tileMaps, currentTileMapsNumber, buffer_TileMaps, deltaBuffer); }

    // The record a test fills next (at the count).
    BRECT_C& NextBoundingRectangle() { return boundingRectangles[static_cast<std::size_t>(currentBoundingRectanglesNumber)]; }
    DGEO_C& NextDynamicGeometry() { return dynamicGeometries[static_cast<std::size_t>(currentDynamicGeometriesNumber)]; }
    CIR_C& NextCircle() { return circles[static_cast<std::size_t>(currentCirclesNumber)]; }
    LNS_C& NextLineSegment() { return lineSegments[static_cast<std::size_t>(currentLineSegmentsNumber)]; }
    TMAP_C& NextTileMap() { return tileMaps[static_cast<std::size_t>(currentTileMapsNumber)]; }

    // Counts back to 0; clears the user ids and point counts listed for the
    // start of a step. Spare records keep everything else.
    void Reset();
    // True when any list holds a record.
    bool HasAnyContact() const;

    // Per list (rectangles, dynamic geometries, circles, segments, tile
    // maps): buffer size, count, the records; then both growth steps.
    void Save(Core::File& file) const;
    // All or nothing: on failure the buffer is unchanged.
    bool Load(Core::File& file);

    PoolVector<BRECT_C> boundingRectangles;
    PoolVector<DGEO_C> dynamicGeometries;
    PoolVector<CIR_C> circles;
    PoolVector<LNS_C> lineSegments;
    PoolVector<TMAP_C> tileMaps;
    std::int32_t buffer_BoundingRectangles = 5;
    std::int32_t buffer_DynamicGeometries = 5;
    std::int32_t buffer_Circles = 5;
    std::int32_t buffer_LineSegments = 5;
    std::int32_t buffer_TileMaps = 20;
    std::int32_t currentBoundingRectanglesNumber = 0;
    std::int32_t currentDynamicGeometriesNumber = 0;
    std::int32_t currentCirclesNumber = 0;
    std::int32_t currentLineSegmentsNumber = 0;
    std::int32_t currentTileMapsNumber = 0;
    std::int32_t deltaBuffer = 5;
    std::int32_t deltaBuffer_TileMaps = 20;
};

}  // namespace Collision2D
