/*
 * Tests the game's collision actor data by building every actor and checking it against expected
 * tables, chosen frames and geometric rules. BuiltActors collects the actors handed to the
 * BuildAllCollisionActors sink and frees each one with DestroyCollisionActor when it goes out of
 * scope. Describe turns one flip variant of a frame into text so whole frames can be compared as
 * strings. Count totals an actor's animations, frames and shapes, and SaveAll serialises actors
 * into one memory buffer so that separate builds can be compared byte for byte. The tests cover
 * totals, per-actor rows, frame contents, mirror rules, user ids, sink order, single-actor builds
 * and rebuilding.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CollisionActorsExpected.h"
#include "Collision_Actor.h"
#include "Core_MemoryFile.h"
#include "Game_CollisionActors.h"

namespace {

using Collision2D::CollisionActor;
using Collision2D::CollisionFrame;
using Collision2D::kHFlip;
using Collision2D::kHVFlip;
using Collision2D::kNoFlip;
using Collision2D::kVFlip;
using Collision2D::KivRect;
using GameData::kCollisionActorCount;

// All actors, built through the sink and freed with the engine's routine.
struct BuiltActors {
    // The sink's index argument is ignored, so an actor's position in the vector is its arrival
    // order; the sink-order test checks that this order is 0 to 159, which makes the position
    // equal to the index.
    BuiltActors() {
        GameData::BuildAllCollisionActors([this](int, CollisionActor* actor) { actors.push_back(actor); });
    }
    // Each stored pointer is destroyed exactly once here; copying is deleted below so that two
    // objects can never free the same actors.
    ~BuiltActors() {
        for (CollisionActor* actor : actors) Collision2D::DestroyCollisionActor(actor);
    }
    BuiltActors(const BuiltActors&) = delete;
    BuiltActors& operator=(const BuiltActors&) = delete;

    // at() throws std::out_of_range for a bad actor index, and a null frame from GetFrame (a
    // missing animation or frame) is turned into the same exception, so a bad lookup fails the
    // test instead of dereferencing null.
    const CollisionFrame& Frame(int actor, int animation, int frame) const {
        const CollisionFrame* f = actors.at(actor)->GetFrame(animation, frame);
        if (!f) throw std::out_of_range("no such collision frame");
        return *f;
    }

    std::vector<CollisionActor*> actors;
};

// Formats with %g, so 24.0f gives "24" and 0.01f gives "0.01". Zero is special-cased because
// negating 0 yields -0, which %g prints as "-0"; without this a mirrored 0 would never match the
// expected text.
std::string Number(float v) {
    if (v == 0.0f) return "0";  // a mirrored 0 is -0
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

// One flip variant of a frame as text: "rect T L R B; seg AX AY BX BY ID;
// circle X Y R ID; hot X Y", shapes in their list order.
std::string Describe(const CollisionFrame& frame, int flip = kNoFlip) {
    // The rectangle is printed in the order top, left, right, bottom, which is also KivRect's
    // constructor order as the mirror checks below use it.
    const KivRect& r = frame.GetBoundingRectangle(flip);
    std::string text = "rect " + Number(r.top) + " " + Number(r.left) + " " + Number(r.right) + " " + Number(r.bottom);
    // Variant(flip) gives the shape as seen in that flip, while the user id is read from the shape
    // itself and so is printed the same in all four variants.
    for (const auto* s : frame.lineSegments) {
        const auto& v = s->Variant(flip);
        text += "; seg " + Number(v.GetPointA().x) + " " + Number(v.GetPointA().y) + " " + Number(v.GetPointB().x) +
                " " + Number(v.GetPointB().y) + " " + std::to_string(s->GetUserId());
    }
    for (const auto* c : frame.circles) {
        const auto& v = c->Variant(flip);
        text += "; circle " + Number(v.GetCenter().x) + " " + Number(v.GetCenter().y) + " " + Number(v.GetRadius()) +
                " " + std::to_string(c->GetUserId());
    }
    for (const auto* h : frame.hotSpots) {
        const auto& v = h->Variant(flip);
        text += "; hot " + Number(v.x) + " " + Number(v.y);
    }
    return text;
}

// Actors are saved in vector order into one MemoryFile and the bytes are copied out; two equal
// results mean the same actors in the same order serialise identically.
std::vector<unsigned char> SaveAll(const std::vector<CollisionActor*>& actors) {
    Core::MemoryFile file;
    for (const CollisionActor* actor : actors) actor->Save(file);
    return std::vector<unsigned char>(file.GetData(), file.GetData() + file.GetSize());
}

struct Totals {
    int animations = 0, frames = 0, segments = 0, circles = 0, hotSpots = 0;
};

// Walks every animation and every frame, adding each frame's segment, circle and hot-spot counts,
// so shapes repeated in several frames are counted once per frame.
Totals Count(const CollisionActor& actor) {
    Totals t;
    for (const auto* animation : actor.animations) {
        ++t.animations;
        for (const CollisionFrame* frame : animation->frames) {
            ++t.frames;
            t.segments += static_cast<int>(frame->lineSegments.size());
            t.circles += static_cast<int>(frame->circles.size());
            t.hotSpots += static_cast<int>(frame->hotSpots.size());
        }
    }
    return t;
}

TEST(CollisionActors, Totals) {
    BuiltActors built;
    // The build must produce exactly 160 actors, one per entry, before any total is meaningful.
    ASSERT_EQ(built.actors.size(), 160u);
    Totals all;
    int rectangleOnly = 0, withShapes = 0;
    for (const CollisionActor* actor : built.actors) {
        const Totals t = Count(*actor);
        all.animations += t.animations;
        all.frames += t.frames;
        all.segments += t.segments;
        all.circles += t.circles;
        all.hotSpots += t.hotSpots;
        // A bool added to an int counts 1 or 0, so withShapes counts actors with at least one
        // segment, circle or hot spot, and rectangleOnly counts actors with a single frame and no
        // shapes.
        const bool shapes = t.segments + t.circles + t.hotSpots > 0;
        withShapes += shapes;
        rectangleOnly += t.frames == 1 && !shapes;
    }
    EXPECT_EQ(all.animations, 192);
    EXPECT_EQ(all.frames, 452);
    EXPECT_EQ(all.segments, 472);
    EXPECT_EQ(all.circles, 187);
    EXPECT_EQ(all.hotSpots, 2);
    // 112 rectangle-only plus 21 with shapes leaves 160 - 133 = 27 actors that have several frames
    // but only rectangles.
    EXPECT_EQ(rectangleOnly, 112);
    EXPECT_EQ(withShapes, 21);
}

// Every actor against its row of the design's actor tables: strips and frame
// counts, the first frame's rectangle, and its shape totals.
TEST(CollisionActors, EveryActorMatchesItsRow) {
    BuiltActors built;
    const auto& rows = CollisionActorsExpected::Rows();
    // Every actor index needs a row, so the expected table and the actor count must have the same
    // size.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kCollisionActorCount));
    const GameData::CollisionActorTable& table = GameData::kCollisionActorTable;
    for (const auto& row : rows) {
        SCOPED_TRACE("actor " + std::to_string(row.index));
        ASSERT_LT(row.index, static_cast<int>(built.actors.size()));
        const CollisionActor& actor = *built.actors[row.index];
        ASSERT_EQ(actor.animations.size(), row.frames.size());
        // An actor's animations are stored contiguously in the flat animation table starting at
        // firstAnimation, so animation i of the actor is entry firstAnimation + i there.
        const GameData::ActorEntry& entry = table.actors[row.index];
        ASSERT_EQ(entry.animationCount, row.strips.size());
        for (std::size_t i = 0; i < row.frames.size(); ++i) {
            EXPECT_EQ(actor.animations[i]->frames.size(), static_cast<std::size_t>(row.frames[i])) << "animation " << i;
            EXPECT_STREQ(table.animations[entry.firstAnimation + i].strip, row.strips[i]);
        }
        // Only the NoFlip rectangle of frame 0 in animation 0 is compared; the other frames are
        // covered by the later tests.
        const KivRect& first = built.Frame(row.index, 0, 0).GetBoundingRectangle(kNoFlip);
        EXPECT_EQ(first, KivRect(row.rectangle[0], row.rectangle[1], row.rectangle[2], row.rectangle[3]));
        const Totals t = Count(actor);
        EXPECT_EQ(t.segments, row.segments);
        EXPECT_EQ(t.circles, row.circles);
        EXPECT_EQ(t.hotSpots, row.hotSpots);
    }
}

// The outlines of the rotating tiles and the other actors whose frames differ,
// segments counted frame by frame.
TEST(CollisionActors, SegmentsFrameByFrame) {
    // Each row lists segment counts for every frame of animation 0, so comparing the vectors
    // checks the frame count as well as each count.
    struct Row {
        int actor;
        std::vector<int> segments;  // per frame of animation 0
    };
    const std::vector<Row> rows = {
        {14, {1, 0}},
        {17, {0, 10, 0}},
        {37, {4, 4, 4}},
        {59, {4, 4, 4, 4}},
        {69, {8, 14, 4, 8, 12, 16, 16}},
        {70, {4}},
        {71, {4, 4}},
        {85, {4, 4, 8, 8}},
        {103, {4, 36, 20, 6, 20, 32, 36}},
        {119, {4, 11, 10}},
        {138, {8, 12, 4, 8}},
        {142, {4}},
    };
    BuiltActors built;
    for (const Row& row : rows) {
        // GetAnimation can return null, which is asserted before its frames are read.
        const auto* animation = built.actors.at(row.actor)->GetAnimation(0);
        ASSERT_NE(animation, nullptr);
        std::vector<int> got;
        for (const CollisionFrame* frame : animation->frames) got.push_back(static_cast<int>(frame->lineSegments.size()));
        EXPECT_EQ(got, row.segments) << "actor " << row.actor;
    }
}

// Where a transcription goes wrong: each row names frames of an actor and
// what they hold (the whole frame when `exact`, else a part of it), or the
// frames of another actor's animation that they must equal frame for frame.
struct TrapRow {
    // Label shown by SCOPED_TRACE for the row's failures.
    const char* what;
    int actor, animation;
    // An empty list is expanded to indices 0 up to the animation's frame count before checking.
    std::vector<int> frames;  // empty: every frame of the animation
    // Non-null text is compared with the NoFlip description, either whole or as a substring
    // depending on exact.
    const char* expected;     // null: compare with the source animation
    bool exact;
    // Used only when expected is null; -1 means no source.
    int sourceActor = -1, sourceAnimation = -1;
};

TEST(CollisionActors, TranscriptionTraps) {
    // Text of a rectangle reaching 250 units from the centre on every side, shared by several rows
    // below.
    const char* const square = "rect 250 -250 250 -250";
    // Shared by rows for actor 126's walking animation and actor 157, which hold the same walking
    // frame.
    const char* const walking = "rect 25 -25 24 -25; seg 19 7 17 -15 0; circle 1 -11 12 0";
    const std::vector<TrapRow> rows = {
        // Rectangles that vary by frame or animation.
        {"rain frame 0", 14, 0, {0}, "rect 7 -2 2 -7; seg 1 -6 -1 -6 0", true},
        {"rain frame 1: a unit taller, no segment", 14, 0, {1}, "rect 7 -2 2 -8", true},
        {"key frames 0 and 2", 19, 0, {0, 2}, "rect 46 -46 46 -46", true},
        {"key frames 1, 3, 4", 19, 0, {1, 3, 4}, "rect 46 -46 47 -47", true},
        {"tutorial movement", 24, 0, {}, "rect 95 -143 143 -95", true},
        {"tutorial jump", 24, 1, {}, "rect 95 -143 143 -95", true},
        {"tutorial action", 24, 2, {}, "rect 57 -60 60 -57", true},
        {"tutorial action, second panel", 73, 2, {}, "rect 57 -60 60 -57", true},
        {"tutorial restart", 73, 3, {}, "rect 48 -48 48 -48", true},
        {"level 4 tiles frames 2 and 4 have top 102", 69, 0, {2, 4}, "rect 102 -250 250 -250;", false},
        {"level 4 tiles other frames", 69, 0, {0, 1, 3, 5, 6}, "rect 250 -250 250 -250;", false},
        {"energy path frame 0", 122, 0, {0}, "rect 62 -151 151 -62", true},
        {"energy path frame 1 a unit lower", 122, 0, {1}, "rect 62 -151 151 -63", true},
        {"energy path second animation", 122, 1, {}, "rect 62 -151 151 -62", true},
        {"energy path 127 frame 1", 127, 0, {1}, "rect 62 -151 151 -63", true},
        {"player 23 sleeping: circle at -1", 23, 0, {}, "rect 25 -25 24 -25; circle -1 -11 12 0", true},
        {"player 23 climbing", 23, 5, {}, "rect 25 -25 25 -25; circle 1 -11 12 0", true},
        {"player 23 entering the door", 23, 6, {}, "rect 25 -25 25 -25; circle 1 -11 12 0", true},
        {"player 126 dying", 126, 4, {}, "rect 25 -25 25 -25; circle 1 -11 12 0", true},
        {"player 126 walking", 126, 0, {}, walking, true},
        {"player 143 sleeping", 143, 5, {}, "rect 25 -25 24 -25; seg 23 13 13 -20 1; circle 1 -11 12 0", true},
        {"player 154 entering the door", 154, 3, {}, "rect 25 -25 25 -25; circle 1 -11 12 0", true},
        // Shapes in some animations or frames only.
        {"exit: circles only in EXIT", 13, 0, {}, "rect 50 -25 25 -50; circle 0 -25 24 0; circle 0 23 23 0", true},
        {"exit opening: rectangle only", 13, 1, {}, "rect 50 -25 25 -50", true},
        {"exit closing: rectangle only", 13, 2, {}, "rect 50 -25 25 -50", true},
        {"energy source frame 0", 71, 0, {0},
         "rect 25 -50 50 -25; seg -49 -6 49 -6 0; seg -49 -24 -49 -6 0; seg -49 -24 49 -24 0; seg 49 -6 49 -24 0", true},
        {"energy source frame 1: -12 in place of -6", 71, 0, {1},
         "rect 25 -50 50 -25; seg -49 -12 49 -12 0; seg -49 -24 -49 -12 0; seg -49 -24 49 -24 0; seg 49 -12 49 -24 0",
         true},
        {"level 6 tile frame 0 (prose)", 103, 0, {0},
         "rect 250 -250 250 -250; seg -249 249 249 249 0; seg -249 -150 -249 249 0; seg 249 249 249 -150 0; "
         "seg 249 -150 -249 -150 0",
         true},
        {"level 6 tile frame 3 (prose)", 103, 0, {3},
         "rect 250 -250 250 -250; seg 200 249 200 200 0; seg 200 200 249 200 0; seg 249 200 249 -249 0; "
         "seg 249 -249 -249 -249 0; seg -249 -249 -249 249 0; seg -249 249 200 249 0",
         true},
        // Odd literals kept as they are.
        {"(-82, 248)", 69, 0, {0}, "; seg -250 249 -82 249 0; seg -82 248 -50 150 0;", false},
        {"(250, 30)", 59, 0, {2}, "; seg 249 200 249 25 0; seg 250 30 0 30 0", false},
        {"(200, 150) to (250, 150)", 103, 0, {6}, "; seg 200 150 250 150 0; seg 249 150 249 -249 0;", false},
        // End points in the order written.
        {"box square", 70, 0, {0},
         "rect 26 -26 26 -26; seg -25 25 25 25 0; seg 25 25 25 -25 0; seg 25 -25 -25 -25 0; seg -25 -25 -25 25 0", true},
        {"level 1 tile: only frame 1 has segments", 17, 0, {0, 2}, square, true},
        {"level 1 tile frame 1 starts", 17, 0, {1}, "rect 250 -250 250 -250; seg 0 50 249 50 0; seg 0 0 0 50 0;", false},
        {"bullet", 120, 0, {}, "rect 15 -15 15 -15; circle 0 -1 11 1", true},
        {"sentry", 121, 0, {}, "rect 32 -32 32 -32; hot 28 2", true},
        {"shadow: a walking frame", 157, 0, {}, walking, true},
        // Frames reused frame for frame.
        {"39 walking as 23's", 39, 0, {}, nullptr, true, 23, 1},
        {"39 idle as 23's", 39, 1, {}, nullptr, true, 23, 3},
        {"39 jump as 23's", 39, 2, {}, nullptr, true, 23, 4},
        {"39 climbing as 23's", 39, 3, {}, nullptr, true, 23, 5},
        {"39 entering as 23's", 39, 4, {}, nullptr, true, 23, 6},
        {"126 walking as 143's", 126, 0, {}, nullptr, true, 143, 0},
        {"126 idle as 143's", 126, 1, {}, nullptr, true, 143, 1},
        {"126 jump as 143's", 126, 2, {}, nullptr, true, 143, 2},
        {"126 climbing as 143's", 126, 3, {}, nullptr, true, 143, 3},
        {"126 entering as 143's", 126, 5, {}, nullptr, true, 143, 4},
        {"154 walking as 143's", 154, 0, {}, nullptr, true, 143, 0},
        {"154 idle as 143's", 154, 1, {}, nullptr, true, 143, 1},
        {"154 jump as 143's", 154, 2, {}, nullptr, true, 143, 2},
        {"154 entering as 143's", 154, 3, {}, nullptr, true, 143, 4},
        {"157 as 143's walking", 157, 0, {}, nullptr, true, 143, 0},
    };
    // One build serves every row; each row reports through its own trace label.
    BuiltActors built;
    for (const TrapRow& row : rows) {
        SCOPED_TRACE(row.what);
        const auto* animation = built.actors.at(row.actor)->GetAnimation(row.animation);
        ASSERT_NE(animation, nullptr);
        // A copy, so filling in the full frame list leaves the row itself untouched.
        std::vector<int> frames = row.frames;
        if (frames.empty())
            for (int f = 0; f < static_cast<int>(animation->frames.size()); ++f) frames.push_back(f);
        for (int f : frames) {
            const std::string got = Describe(built.Frame(row.actor, row.animation, f));
            // A source row compares frame f with frame f of the source animation; if the source
            // has fewer frames, Frame throws and the test fails.
            if (row.expected == nullptr) {
                // Every variant, so a reused frame is the same in all four.
                for (int flip = 0; flip < 4; ++flip)
                    EXPECT_EQ(Describe(built.Frame(row.actor, row.animation, f), flip),
                              Describe(built.Frame(row.sourceActor, row.sourceAnimation, f), flip))
                        << "frame " << f;
            } else if (row.exact) {
                // Exact rows must match the whole NoFlip description, shapes in list order.
                EXPECT_EQ(got, row.expected) << "frame " << f;
            } else {
                // Partial texts start or end with a separator, so "rect 102 -250 250 -250;"
                // matches only a rectangle followed by a shape and cannot match a longer number
                // such as -2500.
                EXPECT_NE(got.find(row.expected), std::string::npos) << "frame " << f << ": " << got;
            }
        }
    }
}

// Chosen shapes in their four variants, by the collision engine's rules:
// rectangles and points mirrored, a segment's ends exchanged by a single
// mirror and kept by the turn through both axes.
TEST(CollisionActors, FlipVariantsOfChosenShapes) {
    // The variants array is indexed by the loop's flip value 0 to 3, in the order named on the
    // field.
    struct Row {
        const char* what;
        int actor, animation, frame;
        const char* variants[4];  // NoFlip, HVFlip, HFlip, VFlip
    };
    // Example from the first row: segment 19 7 17 -15 under HFlip negates x and swaps the ends,
    // giving -17 -15 -19 7, while HVFlip negates both coordinates in place, giving -19 -7 -17 15.
    const std::vector<Row> rows = {
        {"player 23 walking",
         23, 1, 0,
         {"rect 25 -25 24 -25; seg 19 7 17 -15 0; circle 1 -11 12 0",
          "rect 25 -24 25 -25; seg -19 -7 -17 15 0; circle -1 11 12 0",
          "rect 25 -24 25 -25; seg -17 -15 -19 7 0; circle -1 -11 12 0",
          "rect 25 -25 24 -25; seg 17 15 19 -7 0; circle 1 11 12 0"}},
        {"player 23 waking",
         23, 2, 14,
         {"rect 25 -25 24 -25; seg 23 13 13 -20 1; circle 1 -11 12 0",
          "rect 25 -24 25 -25; seg -23 -13 -13 20 1; circle -1 11 12 0",
          "rect 25 -24 25 -25; seg -13 -20 -23 13 1; circle -1 -11 12 0",
          "rect 25 -25 24 -25; seg 13 20 23 -13 1; circle 1 11 12 0"}},
        {"player 143 sleeping",
         143, 5, 7,
         {"rect 25 -25 24 -25; seg 23 13 13 -20 1; circle 1 -11 12 0",
          "rect 25 -24 25 -25; seg -23 -13 -13 20 1; circle -1 11 12 0",
          "rect 25 -24 25 -25; seg -13 -20 -23 13 1; circle -1 -11 12 0",
          "rect 25 -25 24 -25; seg 13 20 23 -13 1; circle 1 11 12 0"}},
        {"sentry frame 1",
         121, 0, 1,
         {"rect 32 -32 32 -32; hot 28 2", "rect 32 -32 32 -32; hot -28 -2", "rect 32 -32 32 -32; hot -28 2",
          "rect 32 -32 32 -32; hot 28 -2"}},
        {"second activation wave",
         22, 0, 0,
         {"rect 187 -187 188 -188", "rect 188 -188 187 -187", "rect 187 -188 187 -188", "rect 188 -187 188 -187"}},
        {"exit door",
         13, 0, 1,
         {"rect 50 -25 25 -50; circle 0 -25 24 0; circle 0 23 23 0",
          "rect 50 -25 25 -50; circle 0 25 24 0; circle 0 -23 23 0",
          "rect 50 -25 25 -50; circle 0 -25 24 0; circle 0 23 23 0",
          "rect 50 -25 25 -50; circle 0 25 24 0; circle 0 -23 23 0"}},
        {"level 4 tile frame 2",
         69, 0, 2,
         {"rect 102 -250 250 -250; seg -249 -249 -249 100 0; seg 249 -249 -249 -249 0; seg 249 100 249 -249 0; "
          "seg -249 100 249 100 0",
          "rect 250 -250 250 -102; seg 249 249 249 -100 0; seg -249 249 249 249 0; seg -249 -100 -249 249 0; "
          "seg 249 -100 -249 -100 0",
          "rect 102 -250 250 -250; seg 249 100 249 -249 0; seg 249 -249 -249 -249 0; seg -249 -249 -249 100 0; "
          "seg -249 100 249 100 0",
          "rect 250 -250 250 -102; seg -249 -100 -249 249 0; seg -249 249 249 249 0; seg 249 249 249 -100 0; "
          "seg 249 -100 -249 -100 0"}},
    };
    BuiltActors built;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Frame throws if the row names a frame that does not exist, which fails the test with the
        // row's trace.
        const CollisionFrame& frame = built.Frame(row.actor, row.animation, row.frame);
        for (int flip = 0; flip < 4; ++flip) EXPECT_EQ(Describe(frame, flip), row.variants[flip]) << "variant " << flip;
    }
}

// No shape is added without its mirrored variants: every frame of every
// actor, in each variant, is its NoFlip frame mirrored.
TEST(CollisionActors, EveryShapeIsAddedWithItsMirrors) {
    // Checks all frames of all actors, so any shape whose mirrored variants were built differently
    // from its NoFlip form is caught, not only the chosen ones.
    BuiltActors built;
    for (std::size_t k = 0; k < built.actors.size(); ++k) {
        for (const auto* animation : built.actors[k]->animations) {
            for (const CollisionFrame* frame : animation->frames) {
                // The trace holds the full NoFlip description, so a failure shows the whole frame.
                SCOPED_TRACE("actor " + std::to_string(k) + ": " + Describe(*frame));
                const KivRect& r = frame->GetBoundingRectangle(kNoFlip);
                // Turning through both axes swaps and negates opposite edges: rect 25 -25 24 -25
                // becomes top 25, left -24, right 25, bottom -25.
                EXPECT_EQ(frame->GetBoundingRectangle(kHVFlip), KivRect(-r.bottom, -r.right, -r.left, -r.top));
                EXPECT_EQ(frame->GetBoundingRectangle(kHFlip), KivRect(r.top, -r.right, -r.left, r.bottom));
                EXPECT_EQ(frame->GetBoundingRectangle(kVFlip), KivRect(-r.bottom, r.left, r.right, -r.top));
                for (const auto* s : frame->lineSegments) {
                    const Math::Point2D a = s->Variant(kNoFlip).GetPointA(), b = s->Variant(kNoFlip).GetPointB();
                    // Both coordinates negate and the ends keep their order under HVFlip.
                    EXPECT_EQ(s->Variant(kHVFlip), Math::LineSegment2D(-a.x, -a.y, -b.x, -b.y));
                    // A horizontal mirror negates x and exchanges the ends, so the segment's
                    // direction is reversed.
                    EXPECT_EQ(s->Variant(kHFlip), Math::LineSegment2D(-b.x, b.y, -a.x, a.y));
                    // A vertical mirror negates y and likewise exchanges the ends.
                    EXPECT_EQ(s->Variant(kVFlip), Math::LineSegment2D(b.x, -b.y, a.x, -a.y));
                }
                // Only circle centres are checked; radii are not compared across variants.
                for (const auto* c : frame->circles) {
                    const Math::Point2D p = c->Variant(kNoFlip).GetCenter();
                    EXPECT_EQ(c->Variant(kHVFlip).GetCenter(), Math::Point2D(-p.x, -p.y));
                    EXPECT_EQ(c->Variant(kHFlip).GetCenter(), Math::Point2D(-p.x, p.y));
                    EXPECT_EQ(c->Variant(kVFlip).GetCenter(), Math::Point2D(p.x, -p.y));
                }
                for (const auto* h : frame->hotSpots) {
                    const Math::Point2D p = h->Variant(kNoFlip);
                    EXPECT_EQ(h->Variant(kHVFlip), Math::Point2D(-p.x, -p.y));
                    EXPECT_EQ(h->Variant(kHFlip), Math::Point2D(-p.x, p.y));
                    EXPECT_EQ(h->Variant(kVFlip), Math::Point2D(p.x, -p.y));
                }
            }
        }
    }
}

// User id 1 on the single segment of every frame of actor 23's waking and
// actor 143's sleeping animations and on the bullet's circle; 0 elsewhere.
TEST(CollisionActors, UserIds) {
    // Every frame of every actor is scanned; the result lists are in actor, animation and frame
    // order.
    BuiltActors built;
    std::vector<std::string> segmentOnes, circleOnes;
    int otherIds = 0;
    for (std::size_t k = 0; k < built.actors.size(); ++k) {
        const auto& animations = built.actors[k]->animations;
        for (std::size_t a = 0; a < animations.size(); ++a) {
            for (std::size_t f = 0; f < animations[a]->frames.size(); ++f) {
                const CollisionFrame& frame = *animations[a]->frames[f];
                // Location as "actor/animation"; frames are not named, so each frame holding a
                // match adds one more entry.
                const std::string where = std::to_string(k) + "/" + std::to_string(a);
                for (const auto* s : frame.lineSegments) {
                    // The frame's segment count is appended, so "of 1" shows that the id-1 segment
                    // is the frame's only segment.
                    if (s->GetUserId() == 1) segmentOnes.push_back(where + " of " +
                                                                   std::to_string(frame.lineSegments.size()));
                    // Any id other than 0 or 1 on a segment or circle is counted here and must
                    // total zero.
                    otherIds += s->GetUserId() != 0 && s->GetUserId() != 1;
                }
                for (const auto* c : frame.circles) {
                    if (c->GetUserId() == 1) circleOnes.push_back(where);
                    otherIds += c->GetUserId() != 0 && c->GetUserId() != 1;
                }
            }
        }
    }
    // 15 entries for actor 23's animation 2 come before 15 for actor 143's animation 5, matching
    // the scan order; each entry is one frame.
    std::vector<std::string> expected(15, "23/2 of 1");
    expected.insert(expected.end(), 15, "143/5 of 1");
    EXPECT_EQ(segmentOnes, expected);
    // Only one circle, in actor 120's animation 0, carries id 1.
    EXPECT_EQ(circleOnes, std::vector<std::string>{"120/0"});
    EXPECT_EQ(otherIds, 0);
}

// The sink gets actors 0 to 159 in order, each complete when it arrives.
TEST(CollisionActors, SinkReceivesEachActorCompleteInIndexOrder) {
    const auto& rows = CollisionActorsExpected::Rows();
    std::vector<int> order;
    std::vector<CollisionActor*> actors;
    // A failed ASSERT inside the lambda returns only from the lambda, so building continues with
    // later actors.
    GameData::BuildAllCollisionActors([&](int index, CollisionActor* actor) {
        order.push_back(index);
        // The actor is stored before any assertion, so it is still freed at the end even when a
        // check in this call fails.
        actors.push_back(actor);
        ASSERT_NE(actor, nullptr);
        ASSERT_LT(static_cast<std::size_t>(index), rows.size());
        // Complete now, not later: every animation with all its frames.
        const auto& row = rows[index];
        ASSERT_EQ(actor->animations.size(), row.frames.size()) << "actor " << index;
        for (std::size_t i = 0; i < row.frames.size(); ++i)
            EXPECT_EQ(actor->animations[i]->frames.size(), static_cast<std::size_t>(row.frames[i]));
        EXPECT_EQ(Count(*actor).segments, row.segments) << "actor " << index;
    });
    std::vector<int> expected;
    for (int k = 0; k < kCollisionActorCount; ++k) expected.push_back(k);
    // Indices must arrive once each and in ascending order, the property BuiltActors relies on.
    EXPECT_EQ(order, expected);

    ASSERT_FALSE(actors.empty());
    const CollisionActor& black = *actors[0];
    ASSERT_EQ(black.animations.size(), 1u);
    ASSERT_EQ(black.animations[0]->frames.size(), 1u);
    const CollisionFrame& frame = *black.animations[0]->frames[0];
    // Actor 0's only rectangle is symmetric about both axes, so every flip variant gives the same
    // text.
    EXPECT_EQ(Describe(frame), "rect 384 -640 640 -384");
    for (int flip = 0; flip < 4; ++flip) EXPECT_EQ(Describe(frame, flip), "rect 384 -640 640 -384");
    // Actors are freed here directly because they were not collected by BuiltActors.
    for (CollisionActor* actor : actors) Collision2D::DestroyCollisionActor(actor);
}

TEST(CollisionActors, OneActorAtATimeAndNoneOutOfRange) {
    BuiltActors built;
    // Building all actors at once is the reference that single builds must reproduce byte for
    // byte.
    const std::vector<unsigned char> all = SaveAll(built.actors);
    std::vector<CollisionActor*> single;
    // BuildCollisionActor builds one actor by index; every index is built and saved in order.
    for (int k = 0; k < kCollisionActorCount; ++k) single.push_back(GameData::BuildCollisionActor(k));
    EXPECT_EQ(SaveAll(single), all);
    for (CollisionActor* actor : single) Collision2D::DestroyCollisionActor(actor);

    // An index out of range is a caller's fault: caught in debug builds,
    // answered with no actor otherwise.
    for (int index : {-1, kCollisionActorCount}) {
        CollisionActor* actor = nullptr;
        // In debug builds the statement runs in a death-test child that must die with a message
        // matching "index", so the assignment never reaches this process; otherwise it runs here,
        // must not die, and must return null. Either way actor stays null.
        EXPECT_DEBUG_DEATH(actor = GameData::BuildCollisionActor(index), "index");
        EXPECT_EQ(actor, nullptr);
    }
    GameData::BuildAllCollisionActors({});  // builds nothing, so leaks nothing
}

// Every level creation rebuilds the actors: build, free, build again gives the
// same bytes (the sanitizer build checks that nothing leaks).
TEST(CollisionActors, BuildFreeBuildGivesTheSameData) {
    std::vector<unsigned char> first;
    {
        BuiltActors built;
        first = SaveAll(built.actors);
    }
    BuiltActors again;
    EXPECT_EQ(SaveAll(again.actors), first);
    // Requires more than 64 bytes per frame on average over the 452 frames, over 28928 bytes, so
    // two empty or near-empty outputs cannot pass as equal.
    EXPECT_GT(first.size(), 452u * 64u);
}

}  // namespace
