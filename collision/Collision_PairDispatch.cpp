// The pair tests of the collision step that start from the object owning a
// pair: the shape dispatch between two frame-shaped objects and the
// rectangle test.

#include "Collision_DynamicObject.h"

namespace Collision2D {

namespace {

void SetPose(DGEO_C& record, const DynamicObject& object, float t) {
    record.contactPosition = object.GetPointAtFraction({0, 0}, t);
    record.contactOrientation = object.GetOrientationAtFraction(t);
}

void SetOldPose(DGEO_C& record, const DynamicObject& object) {
    record.contactPosition = object.GetOldPosition();
    record.contactOrientation = object.GetOldOrientation();
}

// The id packs the other object's slot offset by kDynamicBase, together with the layer and the
// object's GetZ_Collision value.
CollisionObjectId IdOf(const DynamicObject& object, std::uint8_t layer) {
    return PackCollisionObjectId(kDynamicBase + static_cast<std::uint32_t>(object.GetSlot()), layer,
                                 object.GetZ_Collision());
}

// Names the other object in each record and commits them, A's first. A
// record without any sub-record (a contact that was found but could not be
// placed) holds no contact and is not committed.
void FinishPair(DynamicObject& a, DGEO_C& ra, DynamicObject& b, DGEO_C& rb, std::uint8_t layer) {
    ra.id = IdOf(b, layer);
    ra.otherOwner = b.GetOwner();
    rb.id = IdOf(a, layer);
    rb.otherOwner = a.GetOwner();
    if (ra.currentLineSegmentsNumber + ra.currentCirclesNumber > 0) a.GetResults().CommitDynamicGeometry();
    if (rb.currentLineSegmentsNumber + rb.currentCirclesNumber > 0) b.GetResults().CommitDynamicGeometry();
}

}  // namespace

void DynamicObject::CollideWithDynamicObject(DynamicObject& other, std::uint8_t layer) {
    // Objects without a current frame, and an object paired with itself, reserve no records.
    if (!currentFrame_ || !other.currentFrame_ || &other == this) return;
    DynamicObject& b = other;
    // Both records are reserved before any test runs and are committed only through FinishPair.
    // The sub-record counts are zeroed because the next record can still hold counts from an
    // earlier use.
    DGEO_C& ra = results_.NextDynamicGeometry();
    DGEO_C& rb = b.results_.NextDynamicGeometry();
    ra.currentLineSegmentsNumber = ra.currentCirclesNumber = 0;
    rb.currentLineSegmentsNumber = rb.currentCirclesNumber = 0;

    if (IsMoving() && b.IsMoving()) {
        // The larger step count is used, so both objects are tested at the same sub-step
        // boundaries.
        const std::int32_t n =
            interpolationSteps_ > b.interpolationSteps_ ? interpolationSteps_ : b.interpolationSteps_;
        const float f = 1.0f / static_cast<float>(n);
        for (std::int32_t c = 1; c <= n; ++c) {
            // A start of 2 lies above every sub-step fraction in 0..1, so the first usable contact
            // a test reports becomes the best.
            float bestA = 2.0f, bestB = 2.0f;
            bool hitA = false, hitB = false;
            bool foundA = false, foundB = false;
            // Each test writes its own found flags, and the sweeps check them to skip B's half of
            // a pair. Clearing them after each test keeps one test's contact from suppressing the
            // next test or its mirroring. The hit flags keep the running result.
            auto collect = [&] {
                hitA = hitA || foundA;
                hitB = hitB || foundB;
                foundA = foundB = false;
            };
            SweepLineSegmentsBothMoving(b, c, bestA, bestB, n, foundA, foundB);
            collect();
            SweepLineSegmentsAgainstCirclesBothMoving(b, c, bestA, bestB, n, foundA, foundB);
            collect();
            // The roles are swapped here: B's segments are swept against A's circles, so the best
            // fractions and found flags are passed in B, A order.
            b.SweepLineSegmentsAgainstCirclesBothMoving(*this, c, bestB, bestA, n, foundB, foundA);
            collect();
            SweepCirclesBothMoving(b, c, bestA, bestB, n, foundA, foundB);
            collect();
            if (hitA) {
                // For example, with n = 4, c = 2 and bestA = 0.5, t = 0.25 * (1 + 0.5) = 0.375 of
                // the whole step.
                const float t = f * (static_cast<float>(c - 1) + bestA);
                SetPose(ra, *this, t);
                // An object with no contact of its own is posed at the other object's contact
                // time.
                if (!hitB) SetPose(rb, b, t);
            }
            if (hitB) {
                const float t = f * (static_cast<float>(c - 1) + bestB);
                SetPose(rb, b, t);
                if (!hitA) SetPose(ra, *this, t);
            }
            // The first sub-step with any contact settles the pair, and later sub-steps are not
            // tested.
            if (hitA || hitB) {
                FinishPair(*this, ra, b, rb, layer);
                return;
            }
        }
        return;
    }

    if (IsMoving()) {
        // At least one sub-step is tested even when interpolationSteps_ is 0 or less.
        const std::int32_t n = interpolationSteps_ > 0 ? interpolationSteps_ : 1;
        const float f = 1.0f / static_cast<float>(n);
        for (std::int32_t c = 1; c <= n; ++c) {
            float best = 2.0f;
            bool hit = SweepLineSegmentsOneMoving(b, c, best);
            hit = SweepLineSegmentsAgainstCirclesOneMoving(b, c, best) || hit;
            hit = SweepCirclesAgainstLineSegmentsOneMoving(b, c, best) || hit;
            hit = SweepCirclesOneMoving(b, c, best) || hit;
            if (hit) {
                // B did not move, so it keeps its pose from before the step.
                SetPose(ra, *this, f * (static_cast<float>(c - 1) + best));
                SetOldPose(rb, b);
                FinishPair(*this, ra, b, rb, layer);
                return;
            }
        }
        return;
    }

    // This path is reached whenever this object did not move, whether or not B moved. The touch
    // tests run only when GetUpdateOnIdle is set.
    if (!GetUpdateOnIdle()) return;
    bool hit = TouchLineSegments(b, layer);
    hit = TouchLineSegmentsAgainstCircles(b, layer) || hit;
    hit = TouchCirclesAgainstLineSegments(b, layer) || hit;
    hit = TouchCircles(b, layer) || hit;
    if (!hit) return;
    SetOldPose(ra, *this);
    SetOldPose(rb, b);
    FinishPair(*this, ra, b, rb, layer);
}

void DynamicObject::CollideBoundingRectangles(DynamicObject& other, std::uint8_t layer) {
    if (&other == this) return;
    DynamicObject& b = other;
    // The step rectangles start at the pre-step boxes. Each sub-step without overlap advances
    // them, so after a hit they hold the last boxes that did not overlap.
    stepBoundingRectangle_ = oldBoundingRectangle_;
    b.stepBoundingRectangle_ = b.oldBoundingRectangle_;
    std::int32_t n = interpolationSteps_ > b.interpolationSteps_ ? interpolationSteps_ : b.interpolationSteps_;
    if (n < 1) n = 1;
    const float f = 1.0f / static_cast<float>(n);
    for (std::int32_t i = 1; i <= n; ++i) {
        // Fractions run i/n and end at 1, so the start pose is never tested. For example, n = 3
        // tests 1/3, 2/3 and 1.
        const float t = static_cast<float>(i) * f;
        testPosition_ = GetPointAtFraction({0, 0}, t);
        b.testPosition_ = b.GetPointAtFraction({0, 0}, t);
        // Each box is rebuilt from the local rectangle at the sub-step's pose,
        // so a turning object turns its box about itself.
        const KivRect boxA = GetBoundingRectangleAtFraction(t);
        const KivRect boxB = b.GetBoundingRectangleAtFraction(t);
        KivRect overlap;
        if (!IntersectRectangles(boxA, boxB, overlap)) {
            stepBoundingRectangle_ = boxA;
            b.stepBoundingRectangle_ = boxB;
            continue;
        }
        // The first overlapping sub-step commits one record for each object and ends the test.
        // Each record holds the shared overlap and that object's own pose.
        BRECT_C& ra = results_.NextBoundingRectangle();
        BRECT_C& rb = b.results_.NextBoundingRectangle();
        ra.rectangleIntersection = rb.rectangleIntersection = overlap;
        ra.id = IdOf(b, layer);
        rb.id = IdOf(*this, layer);
        ra.contactPosition = testPosition_;
        rb.contactPosition = b.testPosition_;
        ra.contactOrientation = GetOrientationAtFraction(t);
        rb.contactOrientation = b.GetOrientationAtFraction(t);
        ra.otherOwner = b.GetOwner();
        rb.otherOwner = GetOwner();
        results_.CommitBoundingRectangle();
        b.results_.CommitBoundingRectangle();
        return;
    }
}

}  // namespace Collision2D
