/*
 * Implements the collision body of one animated object: choosing its actor's shapes, holding its
 * start and end poses, preparing each step's placed shapes, answering pose-at-fraction queries,
 * collecting broad-phase candidates, and cloning, saving and loading. SetCollisionActor sizes the
 * world shape lists for the actor's largest frames. SetCurrentCollisionFrame and the pose setters
 * only store values. PrepareStep then resolves the frame, measures the motion, picks the sub-step
 * count and places rectangles and shapes at both poses. The tests read that state through the
 * fraction helpers, and CommitPose makes the end pose the next start pose. Every placement goes
 * through Place, so shapes at any fraction agree with the prepared ones.
 */
#include "Collision_DynamicObject.h"

#include <cmath>
#include <cstring>

#include "Core_File.h"
#include "Math_Matrix3.h"

namespace Collision2D {

namespace {
// R p + t with R a rotation matrix, evaluated as the engine's matrices do
// (m0 x + m1 y + m2).
Math::Point2D RotateAndMove(const Math::Point2D& p, const Math::Matrix3& r, float tx, float ty) {
    // Only the rotation entries m[0], m[1], m[3] and m[4] are read; the translation comes from tx
    // and ty, not from the matrix.
    return {r.m[0] * p.x + r.m[1] * p.y + tx, r.m[3] * p.x + r.m[4] * p.y + ty};
}

// Builds a new rotation on each call, for callers whose angle changes from call to call.
Math::Point2D RotateAndMove(const Math::Point2D& p, float degrees, float tx, float ty) {
    return RotateAndMove(p, Math::Matrix3::Rotation(degrees), tx, ty);
}
}  // namespace

// The candidate list starts with kCandidateGrowth zeroed entries, matching the default
// candidateCapacity_ of the same value.
DynamicObject::DynamicObject() : candidates_(static_cast<std::size_t>(kCandidateGrowth), 0) { type = kTypeDynamic; }

DynamicObject::~DynamicObject() {
    Core::ForgetScriptHandles(this);
    results_.Reset();
}

int DynamicObject::PushToLua(lua_State* state) { return Core::PushScriptObject(state, this, "DynamicObject"); }

void DynamicObject::ClearWorldLists() {
    oldLineSegments_.clear();
    currentLineSegments_.clear();
    testLineSegments_.clear();
    oldCircles_.clear();
    currentCircles_.clear();
    testCircles_.clear();
    oldHotSpots_.clear();
    currentHotSpots_.clear();
    testHotSpots_.clear();
}

void DynamicObject::SetCollisionActor(CollisionActor* actor, std::int32_t animation, std::int32_t frame) {
    // Cleared first because the loops below append with push_back; without this the lists would
    // keep the previous actor's entries ahead of the new ones.
    ClearWorldLists();
    // The local lists keep their length but no longer point into the old
    // actor, which may be gone.
    for (auto& p : localLineSegments_) p = nullptr;
    for (auto& p : localCircles_) p = nullptr;
    for (auto& p : localHotSpots_) p = nullptr;
    actor_ = actor;
    // With a null actor the current frame is null and the rectangles keep their old values.
    currentFrame_ = actor ? actor->GetFrame(animation, frame) : nullptr;
    if (currentFrame_) {
        const KivRect& r = currentFrame_->GetBoundingRectangle(kNoFlip);
        // All four rectangles get the NoFlip local rectangle as it stands, not yet placed at the
        // position.
        oldBoundingRectangle_ = currentBoundingRectangle_ = sweptBoundingRectangle_ = stepBoundingRectangle_ = r;
    }
    if (!actor) return;
    // For each shape kind, picks the frame with the most entries across all animations. Ties keep
    // the frame found first because the comparison is strict; with frames of 2, 3 and 3 segments
    // the second frame is picked.
    const CollisionFrame* mostSegments = nullptr;
    const CollisionFrame* mostCircles = nullptr;
    const CollisionFrame* mostHotSpots = nullptr;
    for (const CollisionAnimation* a : actor->animations) {
        if (!a) continue;
        for (const CollisionFrame* f : a->frames) {
            if (!f) continue;
            if (!f->lineSegments.empty() && (!mostSegments || f->lineSegments.size() > mostSegments->lineSegments.size()))
                mostSegments = f;
            if (!f->circles.empty() && (!mostCircles || f->circles.size() > mostCircles->circles.size()))
                mostCircles = f;
            if (!f->hotSpots.empty() && (!mostHotSpots || f->hotSpots.size() > mostHotSpots->hotSpots.size()))
                mostHotSpots = f;
        }
    }
    if (mostSegments)
        for (const DynamicCollisionLineSegment* s : mostSegments->lineSegments) {
            // Each of the three lists gets the same unplaced NoFlip shapes; only their count
            // matters, since PrepareStep overwrites them with placed shapes.
            oldLineSegments_.push_back(s->Variant(kNoFlip));
            currentLineSegments_.push_back(s->Variant(kNoFlip));
            testLineSegments_.push_back(s->Variant(kNoFlip));
        }
    if (mostCircles)
        for (const DynamicCollisionCircle* c : mostCircles->circles) {
            oldCircles_.push_back(c->Variant(kNoFlip));
            currentCircles_.push_back(c->Variant(kNoFlip));
            testCircles_.push_back(c->Variant(kNoFlip));
        }
    if (mostHotSpots)
        for (const DynamicCollisionHotSpot* h : mostHotSpots->hotSpots) {
            oldHotSpots_.push_back(h->Variant(kNoFlip));
            currentHotSpots_.push_back(h->Variant(kNoFlip));
            testHotSpots_.push_back(h->Variant(kNoFlip));
        }
}

void DynamicObject::SetCanCollid(std::int32_t z, bool flag) {
    // Only the low 8 bits of z are used: 256 maps to entry 0 and -1 maps to 255, which is past the
    // 255 entries and is ignored.
    const std::uint32_t entry = static_cast<std::uint32_t>(z) & 0xFFu;
    if (entry < kCanCollideEntries) canCollide_[entry] = flag ? 1 : 0;
}

bool DynamicObject::GetCanCollid(std::int32_t z) const {
    // Uses the same masking as SetCanCollid, so any z whose low byte is 255 reads false.
    const std::uint32_t entry = static_cast<std::uint32_t>(z) & 0xFFu;
    return entry < kCanCollideEntries && canCollide_[entry] != 0;
}

// Only stores the choice; PrepareStep looks up the frame and its flip variant.
void DynamicObject::SetCurrentCollisionFrame(std::int32_t animation, std::int32_t frame, bool horizontalFlip,
                                             bool verticalFlip) {
    currentAnimation_ = animation;
    currentFrameIndex_ = frame;
    horizontalFlip_ = horizontalFlip ? 1 : 0;
    verticalFlip_ = verticalFlip ? 1 : 0;
}

void DynamicObject::ResetMotion() {
    oldPosition_ = position_;
    oldOrientation_ = orientation_;
    if (currentFrame_)
        ComputeBoundingRectangle(currentFrame_->GetBoundingRectangle(kNoFlip), currentBoundingRectangle_, position_.x,
                                 position_.y, orientation_);
    deltaPosition_ = Math::Vector2D();
    deltaOrientation_ = 0.0f;
}

bool DynamicObject::SetCollisionThickness(float f) {
    // On refusal the stored thickness is left as it was.
    if (!IsFinite(f)) return Refuse("a collision thickness that is not finite");
    collisionThickness_ = f;
    return true;
}

bool DynamicObject::SetPosition(const Math::Point2D& p) {
    // Stored position = given position - offset: offset (2, 3) and p (10, 10) store (8, 7). Both
    // are checked because subtracting two finite values can still overflow to infinity.
    const Math::Point2D stored = p - Math::Vector2D(offset_.x, offset_.y);
    if (!IsFinite(p) || !IsFinite(stored)) return Refuse("a position that is not finite");
    position_ = stored;
    return true;
}

bool DynamicObject::SetOldPosition(const Math::Point2D& p) {
    const Math::Point2D stored = p - Math::Vector2D(offset_.x, offset_.y);
    if (!IsFinite(p) || !IsFinite(stored)) return Refuse("an old position that is not finite");
    oldPosition_ = stored;
    return true;
}

bool DynamicObject::SetOrientation(float degrees) {
    if (!IsFinite(degrees)) return Refuse("an orientation that is not finite");
    orientation_ = degrees;
    return true;
}

bool DynamicObject::SetOldOrientation(float degrees) {
    if (!IsFinite(degrees)) return Refuse("an old orientation that is not finite");
    oldOrientation_ = degrees;
    return true;
}

bool DynamicObject::SetOffset(const Math::Point2D& o) {
    // Computed before any change so that a refusal leaves the position and offset untouched. The
    // pivot (stored + offset) stays put: stored (8, 7) with offset (2, 3) has pivot (10, 10), and
    // a new offset (5, 5) stores (5, 5), whose pivot is still (10, 10).
    const Math::Point2D moved(position_.x + (offset_.x - o.x), position_.y + (offset_.y - o.y));
    if (!IsFinite(o) || !IsFinite(moved)) return Refuse("an offset that is not finite");
    position_.x += offset_.x - o.x;
    position_.y += offset_.y - o.y;
    offset_ = o;
    return true;
}

bool DynamicObject::SetTestPosition(const Math::Point2D& p) {
    if (!IsFinite(p)) return Refuse("a test position that is not finite");
    testPosition_ = p;
    return true;
}

bool DynamicObject::SetBoundingRectangle(const KivRect& r) {
    if (!IsFinite(r)) return Refuse("a bounding rectangle that is not finite");
    boundingRectangle_ = r;
    return true;
}

int DynamicObject::GetFlipVariant() const {
    if (horizontalFlip_ && verticalFlip_) return kHVFlip;
    if (horizontalFlip_) return kHFlip;
    if (verticalFlip_) return kVFlip;
    return kNoFlip;
}

Math::Point2D DynamicObject::Place(const Math::Point2D& p, const Math::Point2D& position, float degrees) const {
    return Place(p, position, Math::Matrix3::Rotation(degrees));
}

Math::Point2D DynamicObject::Place(const Math::Point2D& p, const Math::Point2D& position,
                                   const Math::Matrix3& rotation) const {
    // Turns p about the pivot: p is taken relative to the offset, rotated, then moved by position
    // + offset. At 0 degrees with p (2, 0), position (5, 5) and offset (1, 0), local is (1, 0) and
    // the result is (7, 5), which is p + position.
    const Math::Point2D local(p.x - offset_.x, p.y - offset_.y);
    return RotateAndMove(local, rotation, position.x + offset_.x, position.y + offset_.y);
}

DynamicObject::Pose DynamicObject::PoseAtFraction(float t) const {
    // The rotation is built once here, so placing many points at the same t does not rebuild it.
    return {GetPositionAtFraction(t), Math::Matrix3::Rotation(GetOrientationAtFraction(t))};
}

bool DynamicObject::PrepareStep() {
    // Cleared before any early return, so a step the object sits out leaves no stale contacts or
    // candidates.
    results_.Reset();
    candidateCount_ = 0;
    // The frame is looked up again from the stored indices at every step. A null result makes the
    // frame counts read 0.
    currentFrame_ = actor_ ? actor_->GetFrame(currentAnimation_, currentFrameIndex_) : nullptr;
    if (!currentFrame_) return false;
    const CollisionFrame& frame = *currentFrame_;
    // A frame whose rectangle is not finite cannot be placed (nor saved).
    if (!IsFinite(frame.GetBoundingRectangle(GetFlipVariant()))) {
        currentFrame_ = nullptr;
        return false;
    }

    // A travel too long for a float cannot be swept: the object jumps.
    if (!IsFinite(position_ - oldPosition_) || !IsFinite(orientation_ - oldOrientation_)) {
        oldPosition_ = position_;
        oldOrientation_ = orientation_;
    }
    moving_ = (position_ != oldPosition_ || orientation_ != oldOrientation_) ? 1 : 0;
    deltaPosition_ = position_ - oldPosition_;
    deltaOrientation_ = orientation_ - oldOrientation_;

    // Adding 0.5 before truncating rounds the larger measure to the nearest whole number. A travel
    // of 2.6 gives 3.1, so 3 steps; at rest both measures are 0.5, so 1 step. A turn of 10 degrees
    // with a travel of 3.2 gives 10.5, so 10 steps unless the maximum is lower.
    const float byDistance = deltaPosition_.Length() + 0.5f;
    const float byTurn = std::fabs(deltaOrientation_) + 0.5f;
    const float larger = byDistance > byTurn ? byDistance : byTurn;
    // A maximum below 1 is treated as 1, so the step count is always at least 1.
    const std::int32_t maximum = MaximumInterpolationValue > 1 ? MaximumInterpolationValue : 1;
    if (!(larger >= 1.0f))
        interpolationSteps_ = 1;  // NaN too
    else if (larger >= static_cast<float>(maximum))
        interpolationSteps_ = maximum;
    else
        interpolationSteps_ = static_cast<std::int32_t>(larger);
    // interpolationSteps_ is at least 1 here, so the division is defined.
    const float r = 1.0f / static_cast<float>(interpolationSteps_);
    stepDeltaPosition_ = deltaPosition_ * r;
    stepDeltaOrientation_ = deltaOrientation_ * r;

    const std::size_t nSegments = frame.lineSegments.size();
    const std::size_t nCircles = frame.circles.size();
    const std::size_t nHotSpots = frame.hotSpots.size();
    // The local lists only grow. Entries past the current frame's counts are not rewritten, which
    // is why only the first GetFrame*Count() entries are meaningful.
    if (localLineSegments_.size() < nSegments) localLineSegments_.resize(nSegments, nullptr);
    if (localCircles_.size() < nCircles) localCircles_.resize(nCircles, nullptr);
    if (localHotSpots_.size() < nHotSpots) localHotSpots_.resize(nHotSpots, nullptr);
    // The world lists are sized for the actor's largest frames; a frame that
    // grew since the actor was set widens them once.
    auto widen = [](auto& a, auto& b, auto& c, std::size_t n) {
        if (a.size() < n) a.resize(n);
        if (b.size() < n) b.resize(n);
        if (c.size() < n) c.resize(n);
    };
    widen(oldLineSegments_, currentLineSegments_, testLineSegments_, nSegments);
    widen(oldCircles_, currentCircles_, testCircles_, nCircles);
    widen(oldHotSpots_, currentHotSpots_, testHotSpots_, nHotSpots);

    const int variant = GetFlipVariant();
    // Pointers into the chosen flip variants owned by the frame; they are only valid while the
    // actor's frames exist.
    for (std::size_t i = 0; i < nSegments; ++i) localLineSegments_[i] = &frame.lineSegments[i]->Variant(variant);
    for (std::size_t i = 0; i < nCircles; ++i) localCircles_[i] = &frame.circles[i]->Variant(variant);
    for (std::size_t i = 0; i < nHotSpots; ++i) localHotSpots_[i] = &frame.hotSpots[i]->Variant(variant);
    // boundingRectangle_ holds the unplaced local rectangle of the variant; the three rectangles
    // below are placed from it.
    boundingRectangle_ = frame.GetBoundingRectangle(variant);

    ComputeBoundingRectangle(boundingRectangle_, oldBoundingRectangle_, oldPosition_.x, oldPosition_.y,
                             oldOrientation_);
    ComputeBoundingRectangle(boundingRectangle_, currentBoundingRectangle_, position_.x, position_.y, orientation_);
    // The swept rectangle is the union of the placed start and end rectangles, covering the whole
    // step's travel.
    UniteRectangles(oldBoundingRectangle_, currentBoundingRectangle_, sweptBoundingRectangle_);

    // Each of the two rotations is built once and shared by every shape placed at that pose.
    const Math::Matrix3 oldRotation = Math::Matrix3::Rotation(oldOrientation_);
    const Math::Matrix3 rotation = Math::Matrix3::Rotation(orientation_);
    for (std::size_t i = 0; i < nSegments; ++i) {
        const Math::LineSegment2D& s = *localLineSegments_[i];
        // The test lists are not touched here; only the start and end shapes are placed.
        oldLineSegments_[i] = Math::LineSegment2D(Place(s.GetPointA(), oldPosition_, oldRotation),
                                                  Place(s.GetPointB(), oldPosition_, oldRotation));
        currentLineSegments_[i] =
            Math::LineSegment2D(Place(s.GetPointA(), position_, rotation), Place(s.GetPointB(), position_, rotation));
    }
    for (std::size_t i = 0; i < nCircles; ++i) {
        const Math::Circle2D& c = *localCircles_[i];
        // The radius is copied unchanged because a rotation does not scale.
        oldCircles_[i] = Math::Circle2D(Place(c.GetCenter(), oldPosition_, oldRotation), c.GetRadius());
        currentCircles_[i] = Math::Circle2D(Place(c.GetCenter(), position_, rotation), c.GetRadius());
    }
    // The end pose is rebuilt as old + delta rather than read from position_, so the hot spots
    // match GetPointAtFraction at t = 1 even where rounding differs.
    const Math::Point2D endPosition = oldPosition_ + deltaPosition_;
    const Math::Matrix3 endRotation = Math::Matrix3::Rotation(oldOrientation_ + deltaOrientation_);
    for (std::size_t i = 0; i < nHotSpots; ++i) {
        oldHotSpots_[i] = Place(*localHotSpots_[i], oldPosition_, oldRotation);
        currentHotSpots_[i] = Place(*localHotSpots_[i], endPosition, endRotation);
    }
    // Shapes placed that far out leave the floats: the object sits this step
    // out rather than carry infinities into the tests.
    bool finite = IsFinite(sweptBoundingRectangle_);
    for (std::size_t i = 0; finite && i < nSegments; ++i)
        finite = IsFinite(oldLineSegments_[i].GetPointA()) && IsFinite(oldLineSegments_[i].GetPointB()) &&
                 IsFinite(currentLineSegments_[i].GetPointA()) && IsFinite(currentLineSegments_[i].GetPointB());
    for (std::size_t i = 0; finite && i < nCircles; ++i)
        finite = IsFinite(oldCircles_[i].GetCenter()) && IsFinite(currentCircles_[i].GetCenter());
    for (std::size_t i = 0; finite && i < nHotSpots; ++i)
        finite = IsFinite(oldHotSpots_[i]) && IsFinite(currentHotSpots_[i]);
    if (!finite) {
        // Dropping the frame makes the frame counts read 0, so no test walks these shapes.
        currentFrame_ = nullptr;
        return false;
    }
    return true;
}

// The deltas are left as they are until the next PrepareStep recomputes them.
void DynamicObject::CommitPose() {
    oldPosition_ = position_;
    oldOrientation_ = orientation_;
}

// t = 0 gives the old position and t = 1 gives old + delta.
Math::Point2D DynamicObject::GetPositionAtFraction(float t) const { return oldPosition_ + deltaPosition_ * t; }

float DynamicObject::GetOrientationAtFraction(float t) const { return oldOrientation_ + deltaOrientation_ * t; }

Math::Point2D DynamicObject::GetPointAtFraction(const Math::Point2D& point, float t) const {
    return Place(point, GetPositionAtFraction(t), GetOrientationAtFraction(t));
}

// Adds the offset so that the result is the rotation centre used by Place.
Math::Point2D DynamicObject::GetPivotAtFraction(float t) const {
    const Math::Point2D p = GetPositionAtFraction(t);
    return {p.x + offset_.x, p.y + offset_.y};
}

// q is a vector measured from the pivot: it is rotated by the turn up to t, then moved by the
// travel up to t.
Math::Point2D DynamicObject::AdvancePointByFraction(const Math::Point2D& q, float t) const {
    const Math::Vector2D move = deltaPosition_ * t;
    return RotateAndMove(q, deltaOrientation_ * t, move.x, move.y);
}

Math::Point2D DynamicObject::RetreatPointByFraction(const Math::Point2D& q, float t) const {
    // Applies the rotation by the negated angle first, then adds the negated move.
    const Math::Vector2D move = -deltaPosition_ * t;
    return RotateAndMove(q, -deltaOrientation_ * t, move.x, move.y);
}

KivRect DynamicObject::GetBoundingRectangleAtFraction(float t) const {
    const Math::Point2D p = GetPositionAtFraction(t);
    KivRect out;
    // Rebuilt from the local rectangle at each call rather than interpolated between the old and
    // current rectangles.
    ComputeBoundingRectangle(boundingRectangle_, out, p.x, p.y, GetOrientationAtFraction(t));
    return out;
}

std::int32_t DynamicObject::GetFrameLineSegmentCount() const {
    // Zero after a PrepareStep that dropped the frame.
    return currentFrame_ ? static_cast<std::int32_t>(currentFrame_->lineSegments.size()) : 0;
}
std::int32_t DynamicObject::GetFrameCircleCount() const {
    return currentFrame_ ? static_cast<std::int32_t>(currentFrame_->circles.size()) : 0;
}
std::int32_t DynamicObject::GetFrameHotSpotCount() const {
    return currentFrame_ ? static_cast<std::int32_t>(currentFrame_->hotSpots.size()) : 0;
}

Math::Point2D DynamicObject::GetCurrentHotSpot(std::int32_t index) const {
    // The index is masked to its low byte the same way as the can-collide table, so 256 reads
    // entry 0. An index past the list returns a default point.
    const std::size_t entry = static_cast<std::uint32_t>(index) & 0xFFu;
    return entry < currentHotSpots_.size() ? currentHotSpots_[entry] : Math::Point2D();
}

void DynamicObject::AddCandidate(std::int32_t slot) {
    // A linear scan drops duplicates, so each slot appears at most once per step.
    for (std::int32_t i = 0; i < candidateCount_; ++i)
        if (candidates_[static_cast<std::size_t>(i)] == slot) return;
    // Needed after Load, which sizes the vector to count + 1 rather than to the capacity.
    if (candidates_.size() <= static_cast<std::size_t>(candidateCount_))
        candidates_.resize(static_cast<std::size_t>(candidateCount_) + 1, 0);
    candidates_[static_cast<std::size_t>(candidateCount_)] = slot;
    ++candidateCount_;
    // The capacity grows by kCandidateGrowth when the count reaches it. On a fresh object the
    // fifth add raises the capacity from 5 to 10 and widens the vector to 10.
    if (candidateCount_ >= candidateCapacity_) {
        candidateCapacity_ += kCandidateGrowth;
        if (candidates_.size() < static_cast<std::size_t>(candidateCapacity_))
            candidates_.resize(static_cast<std::size_t>(candidateCapacity_), 0);
    }
}

void DynamicObject::SetGridRange(std::int32_t minColumn, std::int32_t maxColumn, std::int32_t minRow,
                                 std::int32_t maxRow) {
    minColumn_ = minColumn;
    maxColumn_ = maxColumn;
    minRow_ = minRow;
    maxRow_ = maxRow;
}

DynamicObject* DynamicObject::Clone() const {
    // The copy does not get the results, the slot, the sweep scratch lists or the pose-setter
    // checks; the values are assigned directly.
    auto* copy = new DynamicObject();
    copy->owner = owner;
    copy->zCollision_ = zCollision_;
    copy->oldPosition_ = oldPosition_;
    copy->position_ = position_;
    copy->testPosition_ = testPosition_;
    copy->offset_ = offset_;
    copy->oldOrientation_ = oldOrientation_;
    copy->orientation_ = orientation_;
    copy->sparePosition_ = sparePosition_;
    copy->spareOrientation_ = spareOrientation_;
    copy->deltaPosition_ = deltaPosition_;
    copy->deltaOrientation_ = deltaOrientation_;
    copy->stepDeltaPosition_ = stepDeltaPosition_;
    copy->stepDeltaOrientation_ = stepDeltaOrientation_;
    copy->updateOnIdle_ = updateOnIdle_;
    copy->moving_ = moving_;
    copy->interpolationSteps_ = interpolationSteps_;
    std::memcpy(copy->canCollide_, canCollide_, sizeof(canCollide_));
    copy->SetGridRange(minColumn_, maxColumn_, minRow_, maxRow_);
    copy->candidates_ = candidates_;
    copy->candidateCapacity_ = candidateCapacity_;
    copy->candidateCount_ = candidateCount_;
    copy->collisionType_ = collisionType_;
    copy->collisionThickness_ = collisionThickness_;
    copy->boundingRectangleCheckingTileMap_ = boundingRectangleCheckingTileMap_;
    // This sets the current frame to animation 0, frame 0. The indices copied next make the
    // following PrepareStep pick the original's frame, and the copy's local lists stay empty until
    // then.
    copy->SetCollisionActor(actor_, 0, 0);
    copy->currentAnimation_ = currentAnimation_;
    copy->currentFrameIndex_ = currentFrameIndex_;
    copy->horizontalFlip_ = horizontalFlip_;
    copy->verticalFlip_ = verticalFlip_;
    return copy;
}

void DynamicObject::Save(Core::File& file) const {
    // The field order here must match Load exactly.
    SaveBase(file);
    file << currentAnimation_ << currentFrameIndex_ << MaximumInterpolationValue << slot_ << zCollision_;
    oldPosition_.Save(file);
    position_.Save(file);
    testPosition_.Save(file);
    file << oldOrientation_ << orientation_;
    sparePosition_.Save(file);
    file << spareOrientation_ << deltaPosition_ << deltaOrientation_ << stepDeltaPosition_ << stepDeltaOrientation_
         << updateOnIdle_;
    // Only the lengths of the local lists are written, since their pointers cannot be saved.
    file << static_cast<std::int32_t>(localLineSegments_.size()) << static_cast<std::int32_t>(localCircles_.size())
         << static_cast<std::int32_t>(localHotSpots_.size());
    boundingRectangle_.Save(file);
    file << horizontalFlip_ << verticalFlip_ << moving_ << interpolationSteps_;
    file.Write(canCollide_, kCanCollideEntries);
    file << minColumn_ << maxColumn_ << minRow_ << maxRow_ << candidateCapacity_ << candidateCount_;
    // Only candidateCount_ entries are written; the capacity goes in as a number.
    for (std::int32_t i = 0; i < candidateCount_; ++i) file << candidates_[static_cast<std::size_t>(i)];
    file << collisionType_ << collisionThickness_;
    results_.Save(file);
    file << boundingRectangleCheckingTileMap_;
}

bool DynamicObject::Load(Core::File& file) {
    LoadBudget budget(file);
    // The reads below fill members directly, so after a failure the object may be half loaded and
    // should not be used.
    if (!LoadBase(file, kTypeDynamic)) return false;
    std::int32_t maximum = 0;
    file >> currentAnimation_ >> currentFrameIndex_;
    // Read into a local and applied only at the end, so a failed load leaves
    // MaximumInterpolationValue unchanged.
    if (!ReadInt(file, maximum, 2, kMaxInterpolationCap)) return false;
    file >> slot_ >> zCollision_;
    if (file.HasFailed()) return false;
    // 255 is refused because SetZCollision never stores it.
    if (zCollision_ == 255) {
        file.SetFailed();
        return false;
    }
    oldPosition_.Load(file);
    position_.Load(file);
    testPosition_.Load(file);
    file >> oldOrientation_ >> orientation_;
    sparePosition_.Load(file);
    file >> spareOrientation_ >> deltaPosition_ >> deltaOrientation_ >> stepDeltaPosition_ >> stepDeltaOrientation_ >>
        updateOnIdle_;
    if (!RequireFinite(file, IsFinite(oldPosition_) && IsFinite(position_) && IsFinite(testPosition_) &&
                                 IsFinite(oldOrientation_) && IsFinite(orientation_) && IsFinite(sparePosition_) &&
                                 IsFinite(spareOrientation_) && IsFinite(deltaPosition_) &&
                                 IsFinite(deltaOrientation_) && IsFinite(stepDeltaPosition_) &&
                                 IsFinite(stepDeltaOrientation_)))
        return false;
    std::int32_t nSegments = 0, nCircles = 0, nHotSpots = 0;
    if (!ReadInt(file, nSegments, 0, kMaxLocalEntries) || !ReadInt(file, nCircles, 0, kMaxLocalEntries) ||
        !ReadInt(file, nHotSpots, 0, kMaxLocalEntries))
        return false;
    // The sum is widened to 64 bits, and the allocation is charged against the budget before it is
    // made.
    if (!LoadBudget::Charge(file, static_cast<std::uint64_t>(nSegments) + nCircles + nHotSpots, sizeof(void*)))
        return false;
    // Filled with nulls; PrepareStep points them at the frame's shapes again.
    localLineSegments_.assign(static_cast<std::size_t>(nSegments), nullptr);
    localCircles_.assign(static_cast<std::size_t>(nCircles), nullptr);
    localHotSpots_.assign(static_cast<std::size_t>(nHotSpots), nullptr);
    boundingRectangle_.Load(file);
    file >> horizontalFlip_ >> verticalFlip_ >> moving_;
    // Must be at least 1, because PrepareStep and the sub-step fractions divide by it.
    if (!ReadInt(file, interpolationSteps_, 1, kMaxInterpolationCap)) return false;
    file.Read(canCollide_, kCanCollideEntries);
    file >> minColumn_ >> maxColumn_ >> minRow_ >> maxRow_;
    // The capacity is bounded by kMaxCandidates and the count by the capacity just read.
    if (!ReadInt(file, candidateCapacity_, 0, kMaxCandidates) ||
        !ReadBoundedCount(file, candidateCount_, candidateCapacity_, 4))
        return false;
    // The candidates read and one spare; the saved capacity is kept as a
    // number and its room made as candidates are added.
    if (!LoadBudget::Charge(file, static_cast<std::uint64_t>(candidateCount_) + 1, 4)) return false;
    // One spare entry beyond the count; AddCandidate widens the vector further when it is needed.
    candidates_.assign(static_cast<std::size_t>(candidateCount_) + 1, 0);
    for (std::int32_t i = 0; i < candidateCount_; ++i) file >> candidates_[static_cast<std::size_t>(i)];
    file >> collisionType_ >> collisionThickness_;
    if (!RequireFinite(file, IsFinite(collisionThickness_)) || !results_.Load(file)) return false;
    file >> boundingRectangleCheckingTileMap_;
    if (file.HasFailed()) return false;
    // The loaded object has no owner until the caller sets one.
    owner = nullptr;
    MaximumInterpolationValue = maximum;
    return true;
}

}  // namespace Collision2D
