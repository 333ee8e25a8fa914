#include <gtest/gtest.h>

#include <cmath>

#include "Collision_SweptTests.h"

namespace {

using namespace Collision2D;
using Math::Point2D;
using Math::Vector2D;

// The recording rules, step by step on one record: each row is one call and
// the state it leaves (best fraction, point count, the slot just written).
TEST(ContactRecorderTest, RecordingRules) {
    LNS_C record;
    ContactRecorder rec(record, 3.0f);
    enum Kind { kTimed, kStart, kStartAtMost, kTangent, kSliding, kPair };
    struct Row {
        Kind kind;
        float value;  // fraction or depth
        float best;
        std::int32_t n;
        float x;  // x of the last point written (-1: nothing new)
    };
    const Row rows[] = {
        {kTimed, 0.5f, 0.5f, 1, 1},
        {kTimed, 0.5f, 0.5f, 2, 2},
        {kTimed, 0.7f, 0.5f, 2, -1},  // later: ignored
        {kTimed, 0.3f, 0.3f, 1, 4},   // earlier: the list restarts
        {kTimed, NAN, 0.3f, 1, -1},   // not a number: nothing
        {kTangent, 0, 0.3f, 1, -1},   // fraction 1 is later than 0.3
        {kSliding, 0, 0.3f, 2, 7},    // sliding is never discarded
        {kPair, 0.3f, 0.3f, 4, 9},
        {kSliding, 0, 0.3f, 4, 10},   // saturated: slot 3 is overwritten
        {kStart, 3.0f, 0.3f, 4, -1},  // not below the limit 3
        {kStart, 2.0f, 0.0f, 1, 12},  // a start contact: best 0, one point
        {kStartAtMost, 2.0f, 0.0f, 2, 13},  // at the new limit 2: still taken
        {kStart, 2.0f, 0.0f, 2, -1},  // strict: not below 2
        {kTimed, 0.0f, 0.0f, 3, 15},
    };
    float x = 0;
    for (const Row& r : rows) {
        x += 1;
        const Point2D p(x, 0);
        switch (r.kind) {
            case kTimed: rec.Timed(r.value, p, {0, 1}, 0); break;
            case kStart: rec.Start(r.value, p, {0, 1}, 0); break;
            case kStartAtMost: rec.StartAtMost(r.value, p, {0, 1}, 0); break;
            case kTangent: rec.Tangent(p, {0, 1}, 0); break;
            case kSliding: rec.Sliding(p, {0, 1}, 0); break;
            case kPair:
                x += 1;
                rec.TimedPair(r.value, {x - 1, 0}, {x, 0}, {0, 1}, 0);
                break;
        }
        EXPECT_EQ(rec.best, r.best) << x;
        ASSERT_EQ(record.numberOfIntersectedPoints, r.n) << x;
        if (r.x >= 0) {
            EXPECT_EQ(record.contactPoint[r.n - 1].x, r.x) << x;
            EXPECT_EQ(r.x, x) << "row numbering";
        }
    }
    EXPECT_TRUE(rec.found);
    EXPECT_EQ(rec.dmax, 2.0f);
}

TEST(ContactRecorderTest, UserIdsGoToTheArrayOfTheOwnShape) {
    CIR_C record;
    ContactRecorder rec(record, 1.0f);
    rec.SetOwnShape(false, 11);
    rec.Timed(0.5f, {1, 0}, {0, 1}, 0);
    rec.SetOwnShape(true, 21);
    rec.Timed(0.5f, {2, 0}, {0, 1}, 0);
    EXPECT_EQ(record.myLineSegmentUserId[0], 11);
    EXPECT_EQ(record.myCircleUserId[0], static_cast<std::int32_t>(NoUserId));
    EXPECT_EQ(record.myCircleUserId[1], 21);
    EXPECT_EQ(record.myLineSegmentUserId[1], static_cast<std::int32_t>(NoUserId));
}

}  // namespace
