// Rigid bodies: mass properties, the body transform, what an integration step
// does to velocity and position (free fall in closed form, small values,
// the angular bound), which callback runs, copies and the stream form.

#include "Physics_RigidBody.h"
#include "PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace Physics2D;
using Core::SmartPointer;

// Kind selects the integrator: the free-fall test runs kinds 0, 1 and 2, and the copy test expects
// a body made with kind 1 to carry a Physics2D::ODESolverHeun velocity solver.
SmartPointer<RigidBody> MakeBody(const MassProperties& mass, std::int32_t kind = 0) {
    return SmartPointer<RigidBody>(ENGINE_NEW RigidBody(mass, kind, nullptr, nullptr, nullptr));
}

// A zero mass or zero inertia must give a zero inverse, not a division by zero; for example mass 4
// and inertia 0.5 give 0.25 and 2. The copy must keep both the inverses and the centre of mass.
TEST(MassProperties, InversesAreZeroForZero) {
    struct Case {
        float mass, inertia, inverseMass, inverseInertia;
    } cases[] = {{0, 0, 0, 0}, {2, 0, 0.5f, 0}, {4, 0.5f, 0.25f, 2}};
    for (const Case& c : cases) {
        const MassProperties m(c.mass, c.inertia, Math::Point2D(1, 2));
        EXPECT_EQ(m.GetInverseMass(), c.inverseMass);
        EXPECT_EQ(m.GetInverseInertia(), c.inverseInertia);
        const MassProperties copy(m);
        EXPECT_EQ(copy.GetInverseMass(), c.inverseMass);
        EXPECT_EQ(copy.GetCenterOfMass(), Math::Point2D(1, 2));
    }
}

// (centre of mass, position, degrees) -> body-local point to world point.
TEST(RigidBody, TransformTable) {
    // The matrix turns the local point about the centre of mass and then places that centre at the
    // position. Trace of the fourth case: local (2, 0) less com (1, 0) is (1, 0); a 90 degree turn
    // gives (0, 1); adding position (0, 0) gives world (0, 1).
    struct Case {
        Math::Point2D com, position;
        float degrees;
        Math::Point2D local, world;
    } cases[] = {
        {{1, 0}, {5, 5}, 0, {1, 0}, {5, 5}},
        {{1, 0}, {5, 5}, 0, {0, 0}, {4, 5}},
        {{0, 0}, {2, 3}, 90, {1, 0}, {2, 4}},
        {{1, 0}, {0, 0}, 90, {2, 0}, {0, 1}},
        {{1, 1}, {3, 3}, 180, {2, 1}, {2, 3}},
    };
    for (const Case& c : cases) {
        auto body = MakeBody(MassProperties(1, 1, c.com));
        body->SetPosition(c.position);
        body->SetOrientation(c.degrees);
        const Math::Point2D world = body->GetMatrix() * c.local;
        EXPECT_NEAR(world.x, c.world.x, 1e-5f);
        EXPECT_NEAR(world.y, c.world.y, 1e-5f);
        const Math::Point2D back = body->GetInverseMatrix() * world;
        EXPECT_NEAR(back.x, c.local.x, 1e-5f);
        EXPECT_NEAR(back.y, c.local.y, 1e-5f);
        // In every case the world centre of mass lands exactly on the position, whatever the
        // angle.
        EXPECT_NEAR(body->GetWorldCenterOfMass().x, c.position.x, 1e-5f);
        EXPECT_NEAR(body->GetWorldCenterOfMass().y, c.position.y, 1e-5f);
    }
    auto body = MakeBody(MassProperties(1, 1, {}));
    body->SetOrientation(90);
    EXPECT_NEAR(body->GetOrientation(), 90.0f, 1e-4f);
    // Positive degrees turn counterclockwise, so at 90 degrees the upper-left block is [[0, -1],
    // [1, 0]].
    const Math::Matrix3& r = body->GetRotationMatrix();
    EXPECT_NEAR(r.At(0, 0), 0.0f, 1e-6f);
    EXPECT_NEAR(r.At(0, 1), -1.0f, 1e-6f);
    EXPECT_NEAR(r.At(1, 0), 1.0f, 1e-6f);
    EXPECT_NEAR(r.At(1, 1), 0.0f, 1e-6f);
}

// The transform is the product of the matrices (shift, to the centre of
// mass, rotation, back), to the bit: the matrices go into saved worlds, and
// a zero's sign or a last bit would change them.
TEST(RigidBody, TransformIsTheMatrixProductToTheBit) {
    // Negative zeros, huge and tiny coordinates and a negative angle past a half turn are the
    // values where differently ordered float arithmetic would differ in sign or last bit.
    struct Case {
        Math::Point2D com, position;
        float degrees;
    } cases[] = {
        {{0, 0}, {0, 0}, 0},          {{-0.0f, 0}, {-0.0f, -0.0f}, 0}, {{0.25f, -1.5f}, {3.1f, -7.3f}, 0},
        {{1, 1}, {1e6f, -1e-6f}, 33}, {{-2, 0.1f}, {0.3f, 0.7f}, -190}, {{1e-20f, 5}, {-4, 1e12f}, 90},
    };
    for (const Case& c : cases) {
        auto body = MakeBody(MassProperties(1, 1, c.com));
        body->SetPosition(c.position);
        body->SetOrientation(c.degrees);
        const Math::Matrix3& rotation = body->GetRotationMatrix();
        // The product is built as shift, to com, rotation, back. Folding the two translations into
        // one translation by the position could round differently, and the memcmp below would then
        // fail.
        const Math::Vector2D shift = c.position - c.com;
        const Math::Matrix3 expected = Math::Matrix3::Translation(shift.x, shift.y) *
                                       Math::Matrix3::Translation(c.com.x, c.com.y) * rotation *
                                       Math::Matrix3::Translation(-c.com.x, -c.com.y);
        Math::Matrix3 inverse;
        // The body's inverse must equal Math::Invert of this same product, bit for bit.
        Math::Invert(expected, inverse);
        // memcmp is used instead of float equality because == treats -0 and +0 as equal.
        EXPECT_EQ(std::memcmp(body->GetMatrix().m, expected.m, sizeof expected.m), 0) << c.degrees;
        EXPECT_EQ(std::memcmp(body->GetInverseMatrix().m, inverse.m, sizeof inverse.m), 0) << c.degrees;
        const Math::Point2D centre = expected * c.com;
        EXPECT_EQ(std::memcmp(&body->GetWorldCenterOfMass(), &centre, sizeof centre), 0) << c.degrees;
    }
}

// Free fall under GravityForce (0, -1), g = 9.8, Scale 15, h = 1/60, 60 steps:
// semi-implicit Euler gives y0 - S g h^2 n (n + 1) / 2 = y0 - 74.725 and the
// velocity -n h g, for every integrator kind.
TEST(RigidBody, FreeFallIsSemiImplicitEulerForEveryKind) {
    // The guard puts Scale back when the test ends, so the value set here does not reach other
    // tests.
    PhysicsTest::GlobalsGuard guard;
    Physics2D::Scale = 15.0f;
    // Worked numbers: S g h^2 = 15 * 9.8 / 3600 = 0.0408333, and n (n + 1) / 2 = 60 * 61 / 2 =
    // 1830, so the drop is 74.725. The final speed is 60 * h * 9.8 * 15 = 147 internal units,
    // which is 9.8 after dividing by Scale.
    const float h = 1.0f / 60.0f;
    float finals[3];
    for (std::int32_t kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        auto body = MakeBody(MassProperties(1, 0, {}), kind);
        body->SetPosition(Math::Point2D(0, 100));
        body->AddForce(SmartPointer<Force>(ENGINE_NEW GravityForce(Math::Vector2D(0, -1), 9.8f)));
        body->UpdateTransform(false);
        for (int n = 0; n < 60; ++n) {
            // Forces are computed before each integration. The position uses the velocity already
            // updated in the same step, which is why the sum runs to n (n + 1) / 2 rather than n
            // (n - 1) / 2.
            body->ComputeForces(h);
            body->Integrate(h);
        }
        EXPECT_NEAR(body->GetPosition().y, 100.0f - 74.725f, 2e-3f);
        EXPECT_NEAR(body->GetVelocity().y / Physics2D::Scale, -9.8f, 1e-4f);
        finals[kind] = body->GetPosition().y;
    }
    // All three kinds must agree with kind 0 to within 1e-3, a relative 1e-5 of the starting
    // height of 100.
    EXPECT_NEAR(finals[1], finals[0], 1e-5f * 100.0f);
    EXPECT_NEAR(finals[2], finals[0], 1e-5f * 100.0f);
}

// GetVelocity reports a speed this small as zero, while the velocity solver's state still holds
// 1e-11. After one step of length 1, the reported x position is still exactly 0.
TEST(RigidBody, SmallVelocitiesReadZeroButKeepIntegrating) {
    PhysicsTest::GlobalsGuard guard;
    auto body = MakeBody(MassProperties(1, 1, {}));
    body->SetVelocity(Math::Vector2D(1e-11f, 0));
    body->Integrate(1.0f);
    EXPECT_EQ(body->GetVelocity().x, 0.0f);
    EXPECT_EQ(body->GetVelocitySolver()->GetState()[0], 1e-11f);
    EXPECT_EQ(body->GetPosition().x, 0.0f);
}

// The expected bound 94.24778 is 2π times the Scale of 15. After 0.01 s the orientation is that
// clamped speed times the step, 0.9424778, so the clamp is applied before the position update.
TEST(RigidBody, AngularSpeedIsBounded) {
    PhysicsTest::GlobalsGuard guard;
    Physics2D::Scale = 15.0f;
    for (float sign : {1.0f, -1.0f}) {
        auto body = MakeBody(MassProperties(1, 1, {}));
        body->SetAngularVelocity(sign * 10000.0f);
        body->Integrate(0.01f);
        EXPECT_NEAR(body->GetAngularVelocityRadians(), sign * 94.24778f, 1e-4f);
        // The solver state must hold the clamped speed too, not the 10000 that was set.
        EXPECT_EQ(body->GetVelocitySolver()->GetState()[2], body->GetAngularVelocityRadians());
        EXPECT_NEAR(body->GetOrientationRadians(), sign * 0.9424778f, 1e-5f);
    }
}

// The two callbacks return different values, so the result of UpdateTransform shows which one ran;
// 0 means neither ran.
int UpdateCalled(RigidBody*, void*) { return 1; }
int PostCalled(RigidBody*, void*) { return 2; }

TEST(RigidBody, CallbackChoice) {
    // Reading the table: outside post-collision mode the update callback wins, and the post
    // callback runs only when no update callback is set. In post mode only the post-collision
    // callback is run.
    struct Case {
        bool postMode, update, post;
        int result;
    } cases[] = {
        {false, true, true, 1}, {false, true, false, 1}, {false, false, true, 2}, {false, false, false, 0},
        {true, true, true, 2},  {true, true, false, 0},  {true, false, true, 2},  {true, false, false, 0},
    };
    for (const Case& c : cases) {
        auto body = MakeBody(MassProperties(1, 1, {}));
        body->SetUpdateCallback(c.update ? &UpdateCalled : nullptr);
        body->SetPostCollisionCallback(c.post ? &PostCalled : nullptr);
        EXPECT_EQ(body->UpdateTransform(c.postMode), c.result)
            << c.postMode << c.update << c.post;
    }
}

// The copy takes the source's state and packs its forces: slots 0 and 3 of
// the source become 0 and 1.
TEST(RigidBody, CopyPacksForceSlots) {
    // Source is a kind 1 body with mass 2, inertia 3 and its centre of mass off the origin.
    auto source = MakeBody(MassProperties(2, 3, Math::Point2D(1, 0)), 1);
    source->SetPosition(Math::Point2D(4, 5));
    source->SetVelocity(Math::Vector2D(6, 7));
    // The owner is only an address, checked to come back unchanged from the copy.
    int owner = 0;
    for (int i = 0; i < 4; ++i)
        source->AddForce(SmartPointer<Force>(ENGINE_NEW ConstantForce(Math::Vector2D(float(i), 0), -1.0f)));
    source->RemoveForce(1);
    source->RemoveForce(2);
    SmartPointer<RigidBody> copy(ENGINE_NEW RigidBody(*source, &owner));
    EXPECT_EQ(copy->GetOwner(), &owner);
    // Two slots, not four: the freed slots 1 and 2 are not carried into the copy.
    EXPECT_EQ(copy->GetForces().GetSlotCount(), 2u);
    EXPECT_EQ(copy->GetForces().GetForce(0)->GetVector().x, 0.0f);
    EXPECT_EQ(copy->GetForces().GetForce(1)->GetVector().x, 3.0f);
    // The copied force is bound to the copy, not to the source body.
    EXPECT_EQ(copy->GetForces().GetForce(1)->GetBody(), copy.Get());
    EXPECT_STREQ(copy->GetVelocitySolver()->GetClassName(), "Physics2D::ODESolverHeun");
    // The position solver's state holds y at index 1, here the source's 5.
    EXPECT_EQ(copy->GetPositionSolver()->GetState()[1], 5.0f);
    // The copy's inverse inertia is 1/3, from inertia 3.
    EXPECT_EQ(copy->GetMassProperties().GetInverseInertia(), 1.0f / 3.0f);
}

// Slots 1 and 3 are freed, so gravity and drag stay in slots 0 and 2. Five steps move the state
// away from its initial values before it is saved.
SmartPointer<RigidBody> BodyWithForces() {
    auto body = MakeBody(MassProperties(2, 0.5f, Math::Point2D(0.5f, 0)), 2);
    body->SetPosition(Math::Point2D(1, 2));
    body->SetOrientation(30);
    body->AddForce(SmartPointer<Force>(ENGINE_NEW GravityForce(Math::Vector2D(0, -1), 9.8f)));
    body->AddForce(SmartPointer<Force>(ENGINE_NEW ConstantForce(Math::Vector2D(1, 2), 5.0f)));
    body->AddForce(SmartPointer<Force>(ENGINE_NEW DragForce(0.1f, 0.2f)));
    body->AddForce(SmartPointer<Force>(ENGINE_NEW ConstantForce(Math::Vector2D(3, 4), 0.0f)));
    body->RemoveForce(1);
    body->RemoveForce(3);
    for (int i = 0; i < 5; ++i) {
        body->ComputeForces(0.02f);
        body->Integrate(0.02f);
    }
    return body;
}

// Saving the loaded body must reproduce the saved bytes exactly, free-slot list included.
TEST(RigidBody, SaveLoadSaveIsByteIdentical) {
    PhysicsTest::GlobalsGuard guard;
    auto body = BodyWithForces();
    const PhysicsTest::Bytes bytes = PhysicsTest::SaveObject(body.Get());
    bool failed = true;
    auto loaded = PhysicsTest::LoadObject<RigidBody>(bytes, failed);
    ASSERT_FALSE(failed);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(PhysicsTest::SaveObject(loaded.Get()), bytes);
    // The freed slots come back in the same order.
    EXPECT_EQ(loaded->GetForces().AddForce(SmartPointer<Force>(ENGINE_NEW DragForce())), 3u);
    // Slot 3 was freed last and comes back first, then slot 1.
    EXPECT_EQ(loaded->GetForces().AddForce(SmartPointer<Force>(ENGINE_NEW DragForce())), 1u);
    // Integrating on gives the same motion.
    for (auto* b : {body.Get(), loaded.Get()}) {
        // Both bodies step once more, and the results are compared exactly, not within a
        // tolerance.
        b->ComputeForces(0.02f);
        b->Integrate(0.02f);
    }
    EXPECT_EQ(loaded->GetPosition(), body->GetPosition());
    EXPECT_EQ(loaded->GetOrientation(), body->GetOrientation());
}

// Damaged body records fail the file.
TEST(RigidBody, CorruptStreamsFail) {
    // The record starts after a one-byte field, a four-byte field, the class name's 20 characters
    // and four more bytes, so record is 29. The force set starts 24 bytes later, at 53.
    auto body = BodyWithForces();
    const PhysicsTest::Bytes good = PhysicsTest::SaveObject(body.Get());
    const std::size_t record = 1 + 4 + std::string("Physics2D::RigidBody").size() + 4;
    const std::size_t forceSet = record + 24;
    auto withU32 = [&](std::size_t at, std::uint32_t value) { return PhysicsTest::WithU32(good, at, value); };
    struct Case {
        const char* name;
        PhysicsTest::Bytes bytes;
    } cases[] = {
        {"free-slot count beyond the stream", withU32(forceSet, 0x7fffffffu)},
        {"free slot out of range", withU32(forceSet + 4, 40)},
        {"free slot that holds a force", withU32(forceSet + 4, 0)},
        {"truncated", PhysicsTest::Bytes(good.begin(), good.begin() + good.size() / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool failed = false;
        PhysicsTest::LoadObject<RigidBody>(c.bytes, failed);
        EXPECT_TRUE(failed);
    }
    // An integrator whose state is not three long.
    auto odd = MakeBody(MassProperties(1, 1, {}));
    // A velocity state four floats long, where the loader expects three.
    std::vector<float> four(4, 0.0f);
    odd->GetVelocitySolver()->GetState() = four;
    bool failed = false;
    PhysicsTest::LoadObject<RigidBody>(PhysicsTest::SaveObject(odd.Get()), failed);
    EXPECT_TRUE(failed);
    // An angular speed factor no body could carry (it bounds every body's spin).
    auto plain = MakeBody(MassProperties(1, 1, {}));
    const PhysicsTest::Bytes plainBytes = PhysicsTest::SaveObject(plain.Get());
    // For this class name the angular speed factor sits at byte 213. The ASSERT below checks that
    // offset before it is overwritten.
    const std::size_t factorAt = record + 24 + 8 + 3 * 12 + 3 * 36 + 8;
    std::uint32_t stored = 0;
    // The u32 is read little-endian, from the highest byte down.
    for (int i = 3; i >= 0; --i) stored = stored << 8 | plainBytes.at(factorAt + i);
    ASSERT_EQ(stored, 0x40c90fdbu);  // 2 pi
    // Each replacement value must make the load fail.
    for (std::uint32_t bits : {0u, 0xbf800000u, 0x7fc00000u, 0x7f800000u}) {
        SCOPED_TRACE(bits);
        failed = false;
        PhysicsTest::LoadObject<RigidBody>(PhysicsTest::WithU32(plainBytes, factorAt, bits), failed);
        EXPECT_TRUE(failed);
    }
}

}  // namespace
