// The collision step of one layer: every dynamic object is prepared, the
// pairs whose swept rectangles share a grid cell are tested, every object is
// tested against the static shapes of the cells it covers and against the
// tile maps, and the end poses become the next step's start poses.

#include "Collision_DynamicObject.h"
#include "Collision_Layer.h"
#include "Collision_Shapes.h"
#include "Collision_TileMap.h"

#include <utility>

namespace Collision2D {

// Each phase runs over every object before the next phase begins, so pairing reads swept
// rectangles only after every PrepareStep, and CommitPose runs only after every test of the step.
void CollisionLayer::Update(float dt) {
    // Preparation, then the tiles' own animation (the only use of dt: motion
    // is measured from the poses).
    for (std::int32_t i = 1; i < dynamicObjectsNumber_; ++i)
        if (DynamicObject* object = GetDynamicObject(i)) object->PrepareStep();
    for (std::int32_t i = 1; i < tileMapsNumber_; ++i)
        if (TileMap* map = GetTileMap(i)) map->UpdateTiles(dt);

    // When the grid is not built, objects are neither registered nor paired and the static-shape
    // pass is skipped; the tile maps are still tested.
    const bool gridBuilt = grid_.IsBuilt();
    if (gridBuilt) {
        for (std::int32_t column = 0; column < grid_.GetColumns(); ++column)
            for (std::int32_t row = 0; row < grid_.GetRows(); ++row) grid_.ClearDynamicObjects(column, row);

        // Registration: each object in the cells of its swept rectangle.
        for (std::int32_t i = 1; i < dynamicObjectsNumber_; ++i) {
            DynamicObject* object = GetDynamicObject(i);
            // Objects without a current frame are skipped in every phase that follows.
            if (!object || !object->GetCurrentFrame()) continue;
            const KivRect& swept = object->GetSweptBoundingRectangle();
            std::int32_t c0, r0, c1, r1;
            grid_.PointToCell(swept.left, swept.bottom, c0, r0);
            grid_.PointToCell(swept.right, swept.top, c1, r1);
            // The swaps keep the ranges ascending even when the swept rectangle is inverted; the
            // stored range also drives the static-shape pass below.
            if (c1 < c0) std::swap(c0, c1);
            if (r1 < r0) std::swap(r0, r1);
            object->SetGridRange(c0, c1, r0, r1);
            for (std::int32_t column = c0; column <= c1; ++column)
                for (std::int32_t row = r0; row <= r1; ++row) grid_.AddDynamicObject(column, row, i);
        }

        // Pairing: the lower index's can-collide table decides; the pair goes
        // to a moving object first, then to one tested at rest.
        for (std::int32_t column = 0; column < grid_.GetColumns(); ++column) {
            for (std::int32_t row = 0; row < grid_.GetRows(); ++row) {
                const GridIdList& list = grid_.Cell(column, row).dynamicObjects;
                // Registration runs in ascending index after every cell has been cleared, so
                // within a cell `ia` is always the lower index. A pair that shares several cells
                // is met in each of them, and this loop does not skip pairs already met.
                for (std::int32_t l = 0; l < list.count; ++l) {
                    const std::int32_t ia = list.items[static_cast<std::size_t>(l)];
                    DynamicObject* a = GetDynamicObject(ia);
                    if (!a) continue;
                    for (std::int32_t m = l + 1; m < list.count; ++m) {
                        const std::int32_t ib = list.items[static_cast<std::size_t>(m)];
                        DynamicObject* b = GetDynamicObject(ib);
                        if (!b || ib == ia) continue;
                        if (!a->GetCanCollid(b->GetZ_Collision())) continue;
                        if (!RectanglesOverlap(a->GetSweptBoundingRectangle(), b->GetSweptBoundingRectangle()))
                            continue;
                        // A pair whose objects are both at rest and neither updates when idle gets
                        // no candidate.
                        if (a->IsMoving())
                            a->AddCandidate(ib);
                        else if (b->IsMoving())
                            b->AddCandidate(ia);
                        else if (a->GetUpdateOnIdle())
                            a->AddCandidate(ib);
                        else if (b->GetUpdateOnIdle())
                            b->AddCandidate(ia);
                    }
                }
            }
        }
    }

    // Pair tests.
    for (std::int32_t i = 1; i < dynamicObjectsNumber_; ++i) {
        DynamicObject* object = GetDynamicObject(i);
        if (!object || !object->GetCurrentFrame()) continue;
        for (std::int32_t k = 0; k < object->GetCandidateCount(); ++k) {
            DynamicObject* other = GetDynamicObject(object->GetCandidate(k));
            if (!other || other == object) continue;
            // Collision type 0 tests rectangles only, and type 1 uses the full test unless the
            // other object is type 0. Any other type tests nothing here.
            if (object->GetCollisionType() == 0)
                object->CollideBoundingRectangles(*other, layerIndex_);
            else if (object->GetCollisionType() == 1 && other->GetCollisionType() != 0)
                object->CollideWithDynamicObject(*other, layerIndex_);
            else if (object->GetCollisionType() == 1)
                object->CollideBoundingRectangles(*other, layerIndex_);
        }
    }

    // Static shapes and tile maps.
    for (std::int32_t i = 1; i < dynamicObjectsNumber_; ++i) {
        DynamicObject* object = GetDynamicObject(i);
        if (!object || !object->GetCurrentFrame()) continue;
        const bool moving = object->IsMoving();
        // Only moving objects and those that update when idle meet static shapes.
        if (gridBuilt && (moving || object->GetUpdateOnIdle())) {
            // Every object's pass starts with no shape marked, moving or at
            // rest, so one object's pass never hides a shape from the next.
            for (std::int32_t s = 1; s < circlesNumber_; ++s)
                if (StaticCollisionCircle* circle = GetStaticCircle(s)) circle->SetTested(false);
            for (std::int32_t s = 1; s < lineSegmentsNumber_; ++s)
                if (StaticCollisionLineSegment* segment = GetStaticLineSegment(s)) segment->SetTested(false);
            // A type-0 object still marks the shapes it meets as tested but runs no shape test on
            // them.
            const bool shapes = object->GetCollisionType() != 0;
            for (std::int32_t column = object->GetMinColumn(); column <= object->GetMaxColumn(); ++column) {
                for (std::int32_t row = object->GetMinRow(); row <= object->GetMaxRow(); ++row) {
                    const GridCell& cell = grid_.Cell(column, row);
                    for (const std::int32_t s : cell.staticCircles) {
                        StaticCollisionCircle* circle = GetStaticCircle(s);
                        // The tested mark lets a shape filed in several of the object's cells be
                        // tested once for this object.
                        if (!circle || circle->IsTested() || !object->GetCanCollid(circle->GetZ_Collision())) continue;
                        if (shapes) {
                            if (moving)
                                object->SweepAgainstStaticCircle(*circle, layerIndex_);
                            else
                                object->TouchStaticCircle(*circle, layerIndex_);
                        }
                        circle->SetTested(true);
                    }
                    for (const std::int32_t s : cell.staticLineSegments) {
                        StaticCollisionLineSegment* segment = GetStaticLineSegment(s);
                        if (!segment || segment->IsTested() || !object->GetCanCollid(segment->GetZ_Collision()))
                            continue;
                        if (shapes) {
                            if (moving)
                                object->SweepAgainstStaticLineSegment(*segment, layerIndex_);
                            else
                                object->TouchStaticLineSegment(*segment, layerIndex_);
                        }
                        segment->SetTested(true);
                    }
                }
            }
        }
        // Tile maps are tested whether or not the grid is built and whether or not the object
        // moves; `m` tells the map its own index.
        for (std::int32_t m = 1; m < tileMapsNumber_; ++m) {
            TileMap* map = GetTileMap(m);
            if (!map || !object->GetCanCollid(map->GetZ_Collision())) continue;
            if (!RectanglesOverlap(map->GetCurrentBoundingRectangle(), object->GetSweptBoundingRectangle())) continue;
            map->TestDynamicObject(*object, layerIndex_, m);
        }
    }

    // The end poses are committed last, so every test of this step reads the same start poses.
    for (std::int32_t i = 1; i < dynamicObjectsNumber_; ++i) {
        DynamicObject* object = GetDynamicObject(i);
        if (object && object->GetCurrentFrame()) object->CommitPose();
    }
}

}  // namespace Collision2D
