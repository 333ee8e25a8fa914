// Particle emitters: each kind's positions and directions for chosen draws,
// the rectangle's edge frequencies over a seeded run, and Save, Load and
// Clone through memory files, with damaged records refused.

#include "Kivo_ParticleEmitter.h"

#include "Core_ClassRegistry.h"
#include "Core_MemoryFile.h"
#include "Core_SmartPointer.h"
#include "Kivo_Random.h"
#include "Math_Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using Core::SmartPointer;
using Kivo::ParticleEmitter;

// Converts the degree angles in the emitter cases to radians when building expected directions, so
// the expectations use the same single-precision step as the values they are compared with.
constexpr float kRadiansPerDegree = 0.017453292f;

// The starting position and direction are values none of the shapes below produce, so a caller can
// tell whether the emitter wrote to them at all; draws records how many scripted draws one
// emission used.
struct Emission {
    Math::Point2D position{1234.0f, -1234.0f};
    Math::Vector2D direction{-7.0f, 7.0f};
    std::size_t draws = 0;
};

// The scripted draws exist only for this one call, so each emission starts at the head of its own
// list. The count read back covers this emission alone and is what the cases compare with the
// length of their list. The time step is one sixtieth of a second.
Emission Emit(ParticleEmitter& emitter, std::vector<int> draws) {
    Emission out;
    Kivo::ScopedRandomDraws fake(draws);
    emitter.GetPositionAndDirection(1.0f / 60.0f, out.position, out.direction);
    out.draws = fake.GetDrawCount();
    return out;
}

// One row of the exact-emission table: a factory for a fresh emitter, the draws it is fed, and the
// position and direction expected from them.
struct EmitCase {
    const char* name;
    std::function<SmartPointer<ParticleEmitter>()> make;
    std::vector<int> draws;
    Math::Point2D position;
    Math::Vector2D direction;
};

// Used both as an absolute tolerance and, for positions, as a relative one scaled by the expected
// coordinate.
const float kTiny = 1e-6f;

TEST(ParticleEmitter, EachKindGivesTheExactPositionAndDirection) {
    // Computed in double and then rounded to float, this is the fraction a middle draw of 16384
    // out of 32767 maps to. For the line from (0, 0) to (0, -8) it gives y ≈ -4.0001 rather than
    // exactly -4.
    const float half = static_cast<float>(16384 / 32767.0);
    // The rows show how the draws are read. A draw of 0 gives the start of a range and 32767 gives
    // its end, so a point emitter with angles 45 to 180 points at 45 for draw 0. The circle
    // reaches a full turn of 6.2831855 rad at the top draw. The disk takes its radius draw before
    // its angle draw. The rectangle's first draw picks the edge and its second draw places the
    // point along it, and the direction is that edge's outward normal. The filled rectangle takes
    // one draw for its axis and then one each for x and y. A line's direction is perpendicular to
    // it, and it is (0, 0) when A = B.
    const std::vector<EmitCase> cases = {
        {"point, angles 90 to 90", [] { return SmartPointer<ParticleEmitter>(ENGINE_NEW Kivo::PointEmitter({3, 4}, 90, 90)); },
         {12345}, {3, 4}, {std::cos(90 * kRadiansPerDegree), std::sin(90 * kRadiansPerDegree)}},
        {"point, top of its range", [] { return SmartPointer<ParticleEmitter>(ENGINE_NEW Kivo::PointEmitter({0, 0}, 0, 180)); },
         {32767}, {0, 0}, {std::cos(180 * kRadiansPerDegree), std::sin(180 * kRadiansPerDegree)}},
        {"point, bottom of its range", [] { return SmartPointer<ParticleEmitter>(ENGINE_NEW Kivo::PointEmitter({0, 0}, 45, 180)); },
         {0}, {0, 0}, {std::cos(45 * kRadiansPerDegree), std::sin(45 * kRadiansPerDegree)}},
        {"line, far end", [] { return SmartPointer<ParticleEmitter>(ENGINE_NEW Kivo::LineEmitter({0, 0}, {10, 0})); },
         {32767}, {10, 0}, {0, 1}},
        {"line, middle, slanted", [] { return SmartPointer<ParticleEmitter>(ENGINE_NEW Kivo::LineEmitter({0, 0}, {0, -8})); },
         {16384}, {0, -8 * half}, {1, 0}},
        {"line with A = B", [] { return SmartPointer<ParticleEmitter>(ENGINE_NEW Kivo::LineEmitter({5, 6}, {5, 6})); },
         {20000}, {5, 6}, {0, 0}},
        {"circle at angle 0", [] { return SmartPointer<ParticleEmitter>(ENGINE_NEW Kivo::CircleEmitter({5, 5}, 2)); },
         {0}, {7, 5}, {1, 0}},
        {"circle at a full turn", [] { return SmartPointer<ParticleEmitter>(ENGINE_NEW Kivo::CircleEmitter({5, 5}, 2)); },
         {32767}, {5 + 2 * std::cos(6.2831855f), 5 + 2 * std::sin(6.2831855f)}, {std::cos(6.2831855f), std::sin(6.2831855f)}},
        {"disk at its rim (radius first, then angle)", [] { return SmartPointer<ParticleEmitter>(ENGINE_NEW Kivo::DiskEmitter({-1, 1}, 10)); },
         {32767, 0}, {9, 1}, {1, 0}},
        {"disk at its centre keeps the angle's direction", [] { return SmartPointer<ParticleEmitter>(ENGINE_NEW Kivo::DiskEmitter({-1, 1}, 10)); },
         {0, 32767}, {-1, 1}, {std::cos(6.2831855f), std::sin(6.2831855f)}},
        // (10, 20, 100, 50): corners (10, 20), (110, 20), (110, 70), (10, 70).
        {"rectangle bottom edge", [] { return SmartPointer<ParticleEmitter>(ENGINE_NEW Kivo::RectangleEmitter(10, 20, 100, 50)); },
         {0, 32767}, {110, 20}, {0, -1}},
        {"rectangle right edge", [] { return SmartPointer<ParticleEmitter>(ENGINE_NEW Kivo::RectangleEmitter(10, 20, 100, 50)); },
         {10923, 32767}, {110, 70}, {1, 0}},
        {"rectangle top edge", [] { return SmartPointer<ParticleEmitter>(ENGINE_NEW Kivo::RectangleEmitter(10, 20, 100, 50)); },
         {21845, 0}, {110, 70}, {0, 1}},
        {"rectangle left edge", [] { return SmartPointer<ParticleEmitter>(ENGINE_NEW Kivo::RectangleEmitter(10, 20, 100, 50)); },
         {32767, 16384}, {10, 70 - 50 * half}, {-1, 0}},
        {"filled rectangle (edge, x, y)", [] { return SmartPointer<ParticleEmitter>(ENGINE_NEW Kivo::FilledRectangleEmitter(-575, 230, 3500, 10)); },
         {0, 0, 32767}, {-575, 240}, {0, -1}},
        {"filled rectangle, far corner, left axis", [] { return SmartPointer<ParticleEmitter>(ENGINE_NEW Kivo::FilledRectangleEmitter(-575, 230, 3500, 10)); },
         {32767, 32767, 0}, {2925, 230}, {-1, 0}},
    };
    for (const EmitCase& c : cases) {
        SCOPED_TRACE(c.name);
        SmartPointer<ParticleEmitter> emitter = c.make();
        const Emission out = Emit(*emitter, c.draws);
        // The kinds use different numbers of draws: one each for point, line and circle, two each
        // for disk and rectangle, and three for the filled rectangle. Any extra or missing read
        // fails here.
        EXPECT_EQ(out.draws, c.draws.size());
        // The relative part gives large coordinates, such as 2925 for the far corner of the filled
        // rectangle, slack in proportion to their size, where float spacing is far coarser than
        // kTiny.
        EXPECT_NEAR(out.position.x, c.position.x, std::abs(c.position.x) * kTiny + kTiny);
        EXPECT_NEAR(out.position.y, c.position.y, std::abs(c.position.y) * kTiny + kTiny);
        // Directions are unit length or zero, so an absolute tolerance is enough.
        EXPECT_NEAR(out.direction.x, c.direction.x, kTiny);
        EXPECT_NEAR(out.direction.y, c.direction.y, kTiny);
    }
}

// The plain base class has no shape, so the sentinels from Emission must come back untouched and
// no draw may be taken.
TEST(ParticleEmitter, AnUnscriptedBaseEmitterWritesAndDrawsNothing) {
    ParticleEmitter emitter;
    const Emission out = Emit(emitter, {});
    EXPECT_EQ(out.position, (Math::Point2D{1234.0f, -1234.0f}));
    EXPECT_EQ(out.direction, (Math::Vector2D{-7.0f, 7.0f}));
    EXPECT_EQ(out.draws, 0u);
    // Turning scripting on without a script instance must behave the same as before: no write and
    // no draw.
    emitter.SetScripted(true);  // scripted, but no script instance
    const Emission scripted = Emit(emitter, {});
    EXPECT_EQ(scripted.position, out.position);
    EXPECT_EQ(scripted.draws, 0u);
    // Nothing is checked after this call. It only has to return normally with scripting on and no
    // script.
    emitter.Update(0.5f);
}

// The global random state is saved before seeding and restored afterwards, so the fixed seed here
// does not change the sequence other tests see.
TEST(ParticleEmitter, SeededRunsStayInsideTheirShapes) {
    const std::uint32_t saved = Math::GetRandomState();
    Math::SeedRandom(31337);
    Kivo::FilledRectangleEmitter filled(-575, 230, 3500, 10);
    Kivo::DiskEmitter disk({0, 0}, 10);
    // Five thousand draws per shape. The filled rectangle must keep x in [-575, -575 + 3500 =
    // 2925] and y in [230, 240]. The disk must stay within radius 10 plus float slack, and its
    // directions must be unit length.
    for (int i = 0; i < 5000; ++i) {
        Math::Point2D p;
        Math::Vector2D d;
        filled.GetPositionAndDirection(0.0f, p, d);
        ASSERT_GE(p.x, -575.0f);
        ASSERT_LE(p.x, 2925.0f);
        ASSERT_GE(p.y, 230.0f);
        ASSERT_LE(p.y, 240.0f);
        disk.GetPositionAndDirection(0.0f, p, d);
        ASSERT_LE(std::hypot(p.x, p.y), 10.0f + 1e-4f);
        ASSERT_NEAR(std::hypot(d.x, d.y), 1.0f, 1e-5f);
    }
    Math::SetRandomState(saved);
}

// On a 100 by 100 square, the test expects the bottom and left edges to each get a sixth of the
// emissions and the right and top edges to each get a third.
TEST(ParticleEmitter, RectangleEdgesComeOneSixthOneThirdOneThirdOneSixth) {
    const std::uint32_t saved = Math::GetRandomState();
    Math::SeedRandom(60000);
    Kivo::RectangleEmitter emitter(0, 0, 100, 100);
    const int draws = 60000;
    int bottom = 0, right = 0, top = 0, left = 0;
    for (int i = 0; i < draws; ++i) {
        Math::Point2D p;
        Math::Vector2D d;
        emitter.GetPositionAndDirection(0.0f, p, d);
        // An emission is counted only when both its direction and its position match the same
        // edge. The sum check below therefore proves that every point lies on an edge and carries
        // that edge's outward normal.
        if (d == Math::Vector2D{0, -1} && p.y == 0.0f) ++bottom;
        if (d == Math::Vector2D{1, 0} && p.x == 100.0f) ++right;
        if (d == Math::Vector2D{0, 1} && p.y == 100.0f) ++top;
        if (d == Math::Vector2D{-1, 0} && p.x == 0.0f) ++left;
    }
    Math::SetRandomState(saved);
    EXPECT_EQ(bottom + right + top + left, draws);
    // Within 1 % of the draws: about six standard deviations.
    const int tolerance = draws / 100;
    EXPECT_NEAR(bottom, draws / 6, tolerance);
    EXPECT_NEAR(right, draws / 3, tolerance);
    EXPECT_NEAR(top, draws / 3, tolerance);
    EXPECT_NEAR(left, draws / 6, tolerance);
}

// ---- records ----

std::vector<unsigned char> SaveBytes(Core::Object& object) {
    // Returns the raw saved record, so records can be compared byte for byte.
    Core::MemoryFile file;
    object.Save(file);
    return file.GetBuffer().bytes;
}

// kindBytes is the size of the fields that belong to the kind itself and come after the common
// header. The factory sets non-default values, so a Load into a default object must visibly change
// it.
struct KindCase {
    const char* className;
    std::function<SmartPointer<ParticleEmitter>()> make;  // not the default
    std::size_t kindBytes;
};

// Built once on first use. The sizes are 4 floats each for point and line, 3 each for circle and
// disk, and 8 each for the two rectangles.
const std::vector<KindCase>& Kinds() {
    static const std::vector<KindCase> kinds = {
        {"Kivo::ParticleEmitter", [] { return SmartPointer<ParticleEmitter>(ENGINE_NEW ParticleEmitter()); }, 0},
        {"Kivo::PointEmitter", [] { return SmartPointer<ParticleEmitter>(ENGINE_NEW Kivo::PointEmitter({1, 2}, 10, 80)); }, 16},
        {"Kivo::LineEmitter", [] { return SmartPointer<ParticleEmitter>(ENGINE_NEW Kivo::LineEmitter({1, 2}, {-3, 4})); }, 16},
        {"Kivo::CircleEmitter", [] { return SmartPointer<ParticleEmitter>(ENGINE_NEW Kivo::CircleEmitter({1, 2}, 3)); }, 12},
        {"Kivo::DiskEmitter", [] { return SmartPointer<ParticleEmitter>(ENGINE_NEW Kivo::DiskEmitter({1, 2}, 30)); }, 12},
        {"Kivo::RectangleEmitter", [] { return SmartPointer<ParticleEmitter>(ENGINE_NEW Kivo::RectangleEmitter(1, 2, 3, 4)); }, 32},
        {"Kivo::FilledRectangleEmitter", [] { return SmartPointer<ParticleEmitter>(ENGINE_NEW Kivo::FilledRectangleEmitter(-5, 6, 70, 8)); }, 32},
    };
    return kinds;
}

// If the registry returns an object that is not a ParticleEmitter, the dynamic_cast yields null
// and the smart pointer is empty, which callers check with ASSERT_TRUE.
SmartPointer<ParticleEmitter> CreateByName(const char* className) {
    return SmartPointer<ParticleEmitter>(dynamic_cast<ParticleEmitter*>(Core::CreateObject(className)));
}

TEST(ParticleEmitterRecord, SaveLoadAndCloneRoundTrip) {
    // Three draws cover the largest number any kind uses, which is the filled rectangle's three.
    const std::vector<int> draws = {30000, 12000, 22000};
    for (const KindCase& kind : Kinds()) {
        SCOPED_TRACE(kind.className);
        SmartPointer<ParticleEmitter> source = kind.make();
        // Setting the scripted flag and a script name makes the header's fields non-default as
        // well, so they must survive the round trip too.
        source->SetScripted(true);
        source->SetScriptName("Sparks.lua");
        EXPECT_STREQ(source->GetClassName(), kind.className);
        const std::vector<unsigned char> bytes = SaveBytes(*source);
        // Flags, name (4 + 10 bytes), two flags, then the kind's floats.
        EXPECT_EQ(bytes.size(), 1u + 14u + 2u + kind.kindBytes);

        // Loading into a default object made by name means every value must come from the record
        // itself.
        SmartPointer<ParticleEmitter> loaded = CreateByName(kind.className);
        ASSERT_TRUE(loaded);
        Core::MemoryFile in(bytes);
        loaded->Load(in);
        EXPECT_FALSE(in.HasFailed());
        // The load must consume exactly the saved record and leave no bytes over.
        EXPECT_EQ(in.GetRemaining(), 0u);
        // Saving the loaded object again must reproduce the record byte for byte.
        EXPECT_EQ(SaveBytes(*loaded), bytes);
        EXPECT_TRUE(loaded->IsScripted());
        EXPECT_EQ(loaded->GetScriptName(), "Sparks.lua");

        // Clone returns the base object type, so it is cast back to the emitter type here.
        SmartPointer<ParticleEmitter> clone(static_cast<ParticleEmitter*>(source->Clone()));
        EXPECT_STREQ(clone->GetClassName(), kind.className);
        EXPECT_EQ(SaveBytes(*clone), bytes);
        // The clone keeps the scripted flag and the script name in its record, but it reports no
        // cloned script and no managed objects.
        EXPECT_FALSE(clone->IsScriptCloned());
        EXPECT_EQ(clone->GetManagedObjectCount(), 0u);

        // All three emitters get the same draws, so identical results show that the kind's own
        // fields were carried over. For the base kind, all three simply leave the sentinels in
        // place.
        const Emission a = Emit(*source, draws), b = Emit(*loaded, draws), c = Emit(*clone, draws);
        EXPECT_EQ(a.position, b.position);
        EXPECT_EQ(a.direction, b.direction);
        EXPECT_EQ(a.position, c.position);
        EXPECT_EQ(a.direction, c.direction);

        // Through an object reference, the class comes back by name.
        Core::MemoryFile out;
        // WriteObject stores the class with the record, so ReadObjectAs can rebuild the right
        // derived kind from the base type alone.
        out.WriteObject(source.Get());
        Core::MemoryFile back(out.GetBuffer().bytes);
        SmartPointer<ParticleEmitter> read(back.ReadObjectAs<ParticleEmitter>());
        ASSERT_TRUE(read);
        EXPECT_FALSE(back.HasFailed());
        EXPECT_STREQ(read->GetClassName(), kind.className);
        EXPECT_EQ(SaveBytes(*read), bytes);
    }
}

// These are the values a Load overwrites. Circle and disk share the CircularEmitter base, with
// radius 100 at the origin. The filled rectangle's corners 0 and 2 span (0, 0) to (100, 100).
TEST(ParticleEmitterRecord, DefaultsMadeByName) {
    auto point = CreateByName("Kivo::PointEmitter");
    auto* p = dynamic_cast<Kivo::PointEmitter*>(point.Get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetPoint(), (Math::Point2D{0, 0}));
    EXPECT_EQ(p->GetMinimumAngle(), 0.0f);
    EXPECT_EQ(p->GetMaximumAngle(), 360.0f);
    for (const char* name : {"Kivo::CircleEmitter", "Kivo::DiskEmitter"}) {
        auto emitter = CreateByName(name);
        auto* circular = dynamic_cast<Kivo::CircularEmitter*>(emitter.Get());
        ASSERT_NE(circular, nullptr) << name;
        EXPECT_EQ(circular->GetRadius(), 100.0f) << name;
        EXPECT_EQ(circular->GetCentre(), (Math::Point2D{0, 0})) << name;
    }
    auto rectangle = CreateByName("Kivo::FilledRectangleEmitter");
    auto* r = dynamic_cast<Kivo::FilledRectangleEmitter*>(rectangle.Get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetCorner(0), (Math::Point2D{0, 0}));
    EXPECT_EQ(r->GetCorner(2), (Math::Point2D{100, 100}));
    EXPECT_EQ(dynamic_cast<Kivo::LineEmitter*>(CreateByName("Kivo::LineEmitter").Get())->GetB(),
              (Math::Point2D{0, 0}));
}

// The source has scripting off and a one-letter script name. Its record is therefore the flag at
// byte 0, the length in bytes 1 to 4, the name at byte 5, flags at bytes 6 and 7, and the kind's
// floats from byte 8 onward.
TEST(ParticleEmitterRecord, DamagedRecordsAreRefusedAndChangeNothing) {
    for (const KindCase& kind : Kinds()) {
        SCOPED_TRACE(kind.className);
        SmartPointer<ParticleEmitter> source = kind.make();
        source->SetScriptName("a");
        const std::vector<unsigned char> good = SaveBytes(*source);  // flag, 4 + 1 name, two flags
        std::vector<std::pair<std::string, std::vector<unsigned char>>> damaged;
        // Every strict prefix of the record, including the empty one, must be refused.
        for (std::size_t length = 0; length < good.size(); ++length)
            damaged.push_back({"cut to " + std::to_string(length), {good.begin(), good.begin() + length}});
        // A flag byte of 2 is neither 0 nor 1, and the record must be rejected for it.
        for (std::size_t flag : {std::size_t{0}, std::size_t{6}, std::size_t{7}}) {
            auto bytes = good;
            bytes[flag] = 2;
            damaged.push_back({"flag byte " + std::to_string(flag) + " is 2", bytes});
        }
        // Each float slot is replaced in turn: slots at offsets divisible by 8 become NaN and the
        // others become infinity. The base kind has no floats, so this adds no rows for it.
        for (std::size_t at = 8; at + 4 <= good.size(); at += 4) {
            auto bytes = good;
            const float bad = at % 8 ? std::numeric_limits<float>::infinity() : std::nanf("");
            std::memcpy(bytes.data() + at, &bad, 4);
            damaged.push_back({"float at " + std::to_string(at) + " not finite", bytes});
        }
        for (const auto& [what, bytes] : damaged) {
            SCOPED_TRACE(what);
            SmartPointer<ParticleEmitter> target = CreateByName(kind.className);
            // The default object's record is captured first. A refused load must leave every field
            // as it was, not partly overwritten.
            const std::vector<unsigned char> before = SaveBytes(*target);
            Core::MemoryFile in(bytes);
            target->Load(in);
            EXPECT_TRUE(in.HasFailed());
            EXPECT_EQ(SaveBytes(*target), before);
        }
    }
}

}  // namespace
