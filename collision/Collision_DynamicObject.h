#pragma once
// Collision2D::DynamicObject: the collision body of one animated game object.
// It knows its pose at the start and the end of the step, the collision
// actor whose frames give its shapes, whom it may collide with, how it is
// tested, and the contact records of the last step.
//
// Poses. Positions are stored positions (given positions minus `offset`);
// the shapes turn about the pivot, stored position + offset:
//   W(P, a)(p) = (P + offset) + R(a)(p - offset).
// The same placement serves the per-step preparation and the pose
// operations that the tests use, so shapes placed at fraction t always agree
// with the prepared start and end shapes.

#include <cstdint>

#include "Collision_Actor.h"
#include "Collision_Common.h"
#include "Collision_KivRect.h"
#include "Collision_Results.h"
#include "Collision_SweptTests.h"
#include "Core_Base.h"
#include "Core_Scriptable.h"
#include "Math_Circle2D.h"
#include "Math_LineSegment2D.h"
#include "Math_Matrix3.h"
#include "Math_Point2D.h"

namespace Core {
class File;
}

namespace Collision2D {

class StaticCollisionCircle;
class StaticCollisionLineSegment;
class ShapeContact;

class DynamicObject final : public MainCollisionObject, public Core::Base, public Core::Scriptable {
public:
    static constexpr int kCanCollideEntries = 255;
    static constexpr std::int32_t kCandidateGrowth = 5;
    // Largest local list length and candidate capacity a saved object may name.
    static constexpr std::int32_t kMaxLocalEntries = 4096;
    static constexpr std::int32_t kMaxCandidates = kMaxDynamicIndex + kCandidateGrowth;

    DynamicObject();
    DynamicObject(const DynamicObject&) = delete;
    DynamicObject& operator=(const DynamicObject&) = delete;
    ~DynamicObject();

    int PushToLua(lua_State* state) override;

    // ---- set-up

    // Rebuilds the world lists for `actor` (sized for its largest frames) and
    // takes frame `frame` of animation `animation` as the current frame (none
    // when there is no such frame). The current animation and frame indices
    // are not changed.
    void SetCollisionActor(CollisionActor* actor, std::int32_t animation, std::int32_t frame);
    CollisionActor* GetCollisionActor() const { return actor_; }
    CollisionFrame* GetCurrentFrame() const { return currentFrame_; }

    // 255 is stored as 254.
    void SetZCollision(std::uint8_t z) { zCollision_ = z == 255 ? 254 : z; }
    std::uint8_t GetZ_Collision() const { return zCollision_; }
    // Entry z (modulo 256); z 255 has no entry.
    void SetCanCollid(std::int32_t z, bool flag);
    bool GetCanCollid(std::int32_t z) const;
    void SetCollisionType(std::uint8_t t) { collisionType_ = t; }
    std::uint8_t GetCollisionType() const { return collisionType_; }
    // Refuses (false, value unchanged) a thickness that is not finite.
    bool SetCollisionThickness(float f);
    float GetCollisionThickness() const { return collisionThickness_; }
    void SetUpdateOnIdle(bool flag) { updateOnIdle_ = flag ? 1 : 0; }
    bool GetUpdateOnIdle() const { return updateOnIdle_ != 0; }
    void SetBoundingRectangleCheckingTileMap(bool flag) { boundingRectangleCheckingTileMap_ = flag ? 1 : 0; }
    bool GetBoundingRectangleCheckingTileMap() const { return boundingRectangleCheckingTileMap_ != 0; }

    // Takes effect at the next preparation.
    void SetCurrentCollisionFrame(std::int32_t animation, std::int32_t frame, bool horizontalFlip, bool verticalFlip);
    std::int32_t GetCurrentAnimation() const { return currentAnimation_; }
    std::int32_t GetCurrentFrameIndex() const { return currentFrameIndex_; }
    bool GetHorizontalFlip() const { return horizontalFlip_ != 0; }
    bool GetVerticalFlip() const { return verticalFlip_ != 0; }

    // Makes the current pose the start pose (a jump, not swept) and places the
    // current frame's NoFlip rectangle; without a current frame only the pose
    // is reset.
    void ResetMotion();

    // ---- pose

    // Each pose setter refuses (false; the object keeps its last good pose) a
    // value that is not finite or whose stored form would not be.
    bool SetPosition(const Math::Point2D& p);
    bool SetOldPosition(const Math::Point2D& p);
    bool SetOrientation(float degrees);
    bool SetOldOrientation(float degrees);
    // Moves the stored position by old offset - new offset (seen as motion by
    // the next step); the old position stays.
    bool SetOffset(const Math::Point2D& o);

    const Math::Point2D& GetPosition() const { return position_; }
    const Math::Point2D& GetOldPosition() const { return oldPosition_; }
    const Math::Point2D& GetOffset() const { return offset_; }
    float GetOrientation() const { return orientation_; }
    float GetOldOrientation() const { return oldOrientation_; }
    const Math::Point2D& GetTestPosition() const { return testPosition_; }
    bool SetTestPosition(const Math::Point2D& p);

    // ---- per-step state

    // Resets the results and the candidates, then (when the object has a
    // current frame) picks the frame and flip variant, measures the motion,
    // derives the sub-steps and places the rectangles and shapes at both
    // poses. False when the object takes no part in this step. A motion too
    // long for a float is taken as a jump (no sweep), and an object whose
    // shapes do not land on finite points takes no part.
    bool PrepareStep();
    // The end pose becomes the next step's start pose.
    void CommitPose();

    bool IsMoving() const { return moving_ != 0; }
    std::int32_t GetInterpolationSteps() const { return interpolationSteps_; }
    const Math::Vector2D& GetDeltaPosition() const { return deltaPosition_; }
    float GetDeltaOrientation() const { return deltaOrientation_; }
    const Math::Vector2D& GetStepDeltaPosition() const { return stepDeltaPosition_; }
    float GetStepDeltaOrientation() const { return stepDeltaOrientation_; }

    // pose(t): a point given in the object's local frame, placed at fraction t
    // of this step's motion, W(oldPosition + dP t, oldOrientation + da t)(p).
    Math::Point2D GetPointAtFraction(const Math::Point2D& point, float t) const;
    // The pivot (stored position + offset) at fraction t. back and fwd act on
    // vectors measured from it.
    Math::Point2D GetPivotAtFraction(float t) const;
    // The stored position and the orientation at fraction t.
    Math::Point2D GetPositionAtFraction(float t) const;
    float GetOrientationAtFraction(float t) const;
    // fwd(q, t) = R(da t) q + dP t.
    Math::Point2D AdvancePointByFraction(const Math::Point2D& q, float t) const;
    // back(q, t) = R(-da t) q - dP t.
    Math::Point2D RetreatPointByFraction(const Math::Point2D& q, float t) const;
    // The local bounding rectangle placed at the pose of fraction t (stored
    // position, orientation), rebuilt from the local rectangle.
    KivRect GetBoundingRectangleAtFraction(float t) const;

    // The chosen flip variant (kNoFlip..kVFlip) of the last preparation.
    int GetFlipVariant() const;

    // Rectangles.
    const KivRect& GetBoundingRectangle() const { return boundingRectangle_; }
    // Refuses (false) a side that is not finite.
    bool SetBoundingRectangle(const KivRect& r);
    KivRect GetCurrentBoundingRectangle() const { return currentBoundingRectangle_; }
    const KivRect& GetOldBoundingRectangle() const { return oldBoundingRectangle_; }
    const KivRect& GetSweptBoundingRectangle() const { return sweptBoundingRectangle_; }
    KivRect& StepBoundingRectangle() { return stepBoundingRectangle_; }

    // Shapes of the current frame (chosen variant), and in the world. Only
    // the first `GetFrameLineSegmentCount()` (etc.) entries belong to the
    // current frame.
    std::int32_t GetFrameLineSegmentCount() const;
    std::int32_t GetFrameCircleCount() const;
    std::int32_t GetFrameHotSpotCount() const;
    const PoolVector<const Math::LineSegment2D*>& GetLocalLineSegments() const { return localLineSegments_; }
    const PoolVector<const Math::Circle2D*>& GetLocalCircles() const { return localCircles_; }
    const PoolVector<const Math::Point2D*>& GetLocalHotSpots() const { return localHotSpots_; }
    const PoolVector<Math::LineSegment2D>& GetOldLineSegments() const { return oldLineSegments_; }
    const PoolVector<Math::LineSegment2D>& GetCurrentLineSegments() const { return currentLineSegments_; }
    PoolVector<Math::LineSegment2D>& TestLineSegments() { return testLineSegments_; }
    const PoolVector<Math::Circle2D>& GetOldCircles() const { return oldCircles_; }
    const PoolVector<Math::Circle2D>& GetCurrentCircles() const { return currentCircles_; }
    PoolVector<Math::Circle2D>& TestCircles() { return testCircles_; }
    const PoolVector<Math::Point2D>& GetOldHotSpots() const { return oldHotSpots_; }
    const PoolVector<Math::Point2D>& GetCurrentHotSpots() const { return currentHotSpots_; }
    PoolVector<Math::Point2D>& TestHotSpots() { return testHotSpots_; }
    // Entry index (modulo 256) of the current hot spots, or (0, 0).
    Math::Point2D GetCurrentHotSpot(std::int32_t index) const;

    // Broad phase.
    void AddCandidate(std::int32_t slot);
    std::int32_t GetCandidateCount() const { return candidateCount_; }
    std::int32_t GetCandidateCapacity() const { return candidateCapacity_; }
    std::int32_t GetCandidate(std::int32_t i) const { return candidates_[static_cast<std::size_t>(i)]; }
    void SetGridRange(std::int32_t minColumn, std::int32_t maxColumn, std::int32_t minRow, std::int32_t maxRow);
    std::int32_t GetMinColumn() const { return minColumn_; }
    std::int32_t GetMaxColumn() const { return maxColumn_; }
    std::int32_t GetMinRow() const { return minRow_; }
    std::int32_t GetMaxRow() const { return maxRow_; }

    std::int32_t GetSlot() const { return slot_; }
    void SetSlot(std::int32_t slot) { slot_ = slot; }

    CollisionResults& GetResults() { return results_; }
    const CollisionResults& GetResults() const { return results_; }

    // ---- tests against static shapes

    // Swept tests of a moving object: the step is divided into its
    // interpolation sub-steps and the first sub-step in which any of the
    // current frame's shapes touches the static shape yields one contact
    // record (static-circle or static-segment list of the results).
    void SweepAgainstStaticCircle(const StaticCollisionCircle& shape, const std::uint8_t& layer);
    void SweepAgainstStaticLineSegment(const StaticCollisionLineSegment& shape, const std::uint8_t& layer);
    // Resting tests of an object that did not move: the shapes at the old
    // pose are classified against the static shape once.
    void TouchStaticLineSegment(const StaticCollisionLineSegment& shape, const std::uint8_t& layer);
    void TouchStaticCircle(const StaticCollisionCircle& shape, const std::uint8_t& layer);

    // ---- tests against another dynamic object
    //
    // Each call compares the current frames of this object (A) and `other`
    // (B) in one sub-step and writes contact sub-records into the current
    // dynamic-geometry record of each (the record at the count of their
    // dynamic-geometry list): a contact with the other's segment goes to
    // `lineSegments`, one with its circle to `circles`. The caller completes
    // and commits both records. `best` is the earliest fraction of the
    // sub-step found so far for that object (2 for none; shared by the tests
    // of one sub-step); `found` is set when the object touched the other in
    // this call. Sub-step c runs from (c - 1)/steps to c/steps.

    // Both objects moved in this step: A's segments against B's segments, A's
    // segments against B's circles, A's circles against B's circles. A moves
    // first against B held at its start shape; while A has found nothing B
    // then moves against A held at its end shape.
    void SweepLineSegmentsBothMoving(DynamicObject& other, std::int32_t c, float& best, float& otherBest,
                                     std::int32_t steps, bool& found, bool& otherFound);
    void SweepLineSegmentsAgainstCirclesBothMoving(DynamicObject& other, std::int32_t c, float& best,
                                                   float& otherBest, std::int32_t steps, bool& found,
                                                   bool& otherFound);
    void SweepCirclesBothMoving(DynamicObject& other, std::int32_t c, float& best, float& otherBest,
                                std::int32_t steps, bool& found, bool& otherFound);
    // Only A moved (over its own interpolation steps); B's shapes stay at its
    // old pose and B gets a mirrored copy of A's contact. True when A touched.
    bool SweepLineSegmentsOneMoving(DynamicObject& other, std::int32_t c, float& best);
    bool SweepLineSegmentsAgainstCirclesOneMoving(DynamicObject& other, std::int32_t c, float& best);
    bool SweepCirclesAgainstLineSegmentsOneMoving(DynamicObject& other, std::int32_t c, float& best);
    bool SweepCirclesOneMoving(DynamicObject& other, std::int32_t c, float& best);

    // ---- pair dispatch of the collision step (this object owns the pair)

    // Both of collision type 1: sweeps the two frames shape by shape over the
    // sub-steps (both moving, only this one moving, or, with update-on-idle,
    // at rest) and on a contact completes and commits the current
    // dynamic-geometry record of each object.
    void CollideWithDynamicObject(DynamicObject& other, std::uint8_t layer);
    // The two boxes, rebuilt from the local rectangles at each sub-step's
    // pose; the first overlap gives each object a rectangle record.
    void CollideBoundingRectangles(DynamicObject& other, std::uint8_t layer);

    // ---- fixed-pose tests between two dynamic objects that did not move

    // Each pair of this object's shapes and the other's (world shapes at the
    // old poses) that meets gets a sub-record in both objects' current
    // dynamic-geometry records: in this object's list named after the other's
    // shape kind, and in the other's with the normals negated and the user
    // ids exchanged. True when any sub-record was written.
    bool TouchLineSegments(DynamicObject& other, const std::uint8_t& layer);
    bool TouchLineSegmentsAgainstCircles(DynamicObject& other, const std::uint8_t& layer);
    bool TouchCirclesAgainstLineSegments(DynamicObject& other, const std::uint8_t& layer);
    bool TouchCircles(DynamicObject& other, const std::uint8_t& layer);

    // The frame's shape i (chosen variant) placed at fraction t.
    Math::LineSegment2D LineSegmentAtFraction(std::size_t i, float t) const;
    Math::Circle2D CircleAtFraction(std::size_t i, float t) const;

    // ---- copy, save, load

    // A copy with empty results, slot 0 and the same actor; see the field
    // list in the source.
    DynamicObject* Clone() const;

    // 410 bytes + 4 per candidate + the results.
    void Save(Core::File& file) const;
    // Loads into a new object. Restores MaximumInterpolationValue; false on a
    // short or corrupt stream.
    bool Load(Core::File& file);

private:
    // Fills the record's identity and pose at fraction `best` of sub-step
    // `s` and commits it when it holds a point.
    template <typename Shape>
    void FinishStaticRecord(ShapeContact& record, const Shape& shape, std::uint32_t kindBase, std::uint8_t layer,
                            float time, bool circleList);

    // W(position, degrees)(p).
    Math::Point2D Place(const Math::Point2D& p, const Math::Point2D& position, float degrees) const;
    Math::Point2D Place(const Math::Point2D& p, const Math::Point2D& position, const Math::Matrix3& rotation) const;

    // The pose of fraction t worked out once (its rotation built once) for
    // placing many points: Place(p, PoseAtFraction(t)) equals
    // GetPointAtFraction(p, t).
    struct Pose {
        Math::Point2D position;
        Math::Matrix3 rotation;
    };
    Pose PoseAtFraction(float t) const;
    Math::Point2D Place(const Math::Point2D& p, const Pose& pose) const { return Place(p, pose.position, pose.rotation); }
    Math::LineSegment2D Place(const Math::LineSegment2D& s, const Pose& pose) const {
        return {Place(s.GetPointA(), pose), Place(s.GetPointB(), pose)};
    }
    // The frame's segments of sub-step `s` in world space: the moving
    // segments (start, end, end of step, normals and travels; the end shapes
    // also become the test segments).
    // `depthLimit` bounds the depth limit of the tests' sink. Returns the
    // union of the segments' reach boxes.
    Box PlaceMovingSegments(const SubStep& s, float depthLimit);
    // This object's moving segments' start (`atStart`) or end shapes, as
    // fixed segments seen from the other object's sub-step `from`. Returns the
    // unions of their boxes and of their reach boxes.
    void PlaceFixedSegments(const SubStep& from, bool atStart, float depthLimit, Box& boxes, Box& reaches);
    void ClearWorldLists();

    std::int32_t slot_ = 0;
    std::uint8_t zCollision_ = 0;
    Math::Point2D oldPosition_;
    Math::Point2D position_;
    Math::Point2D testPosition_;
    Math::Point2D offset_;
    float oldOrientation_ = 0.0f;
    float orientation_ = 0.0f;
    Math::Point2D sparePosition_;
    float spareOrientation_ = 0.0f;
    Math::Vector2D deltaPosition_;
    float deltaOrientation_ = 0.0f;
    Math::Vector2D stepDeltaPosition_;
    float stepDeltaOrientation_ = 0.0f;
    std::uint8_t updateOnIdle_ = 0;
    CollisionActor* actor_ = nullptr;
    CollisionFrame* currentFrame_ = nullptr;
    PoolVector<const Math::LineSegment2D*> localLineSegments_;
    PoolVector<const Math::Circle2D*> localCircles_;
    PoolVector<const Math::Point2D*> localHotSpots_;
    KivRect boundingRectangle_;
    std::int32_t currentAnimation_ = 0;
    std::int32_t currentFrameIndex_ = 0;
    std::uint8_t horizontalFlip_ = 0;
    std::uint8_t verticalFlip_ = 0;
    KivRect oldBoundingRectangle_{0, 0, 1, 1};
    KivRect currentBoundingRectangle_{0, 0, 1, 1};
    KivRect sweptBoundingRectangle_{0, 0, 1, 1};
    KivRect stepBoundingRectangle_{0, 0, 1, 1};
    PoolVector<Math::LineSegment2D> oldLineSegments_, currentLineSegments_, testLineSegments_;
    PoolVector<Math::Circle2D> oldCircles_, currentCircles_, testCircles_;
    PoolVector<Math::Point2D> oldHotSpots_, currentHotSpots_, testHotSpots_;
    // Scratch of the pair sweeps, one entry per segment of the frame.
    PoolVector<MovingSegment> movingSegments_;
    PoolVector<FixedSegment> fixedSegments_;
    std::uint8_t moving_ = 0;
    std::int32_t interpolationSteps_ = 10;
    std::uint8_t canCollide_[kCanCollideEntries] = {};
    std::int32_t minColumn_ = 0, maxColumn_ = 0, minRow_ = 0, maxRow_ = 0;
    PoolVector<std::int32_t> candidates_;  // candidateCapacity_ entries
    std::int32_t candidateCapacity_ = kCandidateGrowth;
    std::int32_t candidateCount_ = 0;
    std::uint8_t collisionType_ = 0;
    float collisionThickness_ = 0.0f;
    CollisionResults results_;
    std::uint8_t boundingRectangleCheckingTileMap_ = 1;
};

}  // namespace Collision2D
