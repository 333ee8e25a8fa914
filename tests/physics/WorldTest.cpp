// The physics world: identifiers, the step and its clamp, closed-form
// motion through the whole engine (free fall, a spring, a fixed joint,
// restitution, friction, the position correction), removing bodies, kept
// contacts, and the saved world with its damaged forms.

#include "Physics_PhysicsEngine.h"
#include "PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using namespace Physics2D;
using Core::SmartPointer;

// Builds a body with the given mass and inertia and nothing attached, then places it. The default
// inertia of 0 gives a body that cannot turn. Kind goes straight to the constructor; the free-fall
// test uses 0 to 2.
SmartPointer<RigidBody> MakeBody(const Math::Point2D& at, std::int32_t kind = 0, float mass = 1.0f,
                                 float inertia = 0.0f) {
    SmartPointer<RigidBody> body(
        ENGINE_NEW RigidBody(MassProperties(mass, inertia, {}), kind, nullptr, nullptr, nullptr));
    body->SetPosition(at);
    return body;
}

// A constant pull straight down along (0, -1) with strength g, 9.8 unless given.
SmartPointer<Force> Gravity(float g = 9.8f) {
    return SmartPointer<Force>(ENGINE_NEW GravityForce(Math::Vector2D(0, -1), g));
}

// A contact at point for a body placed at bodyAt. The second position is left at the origin, and
// the normal defaults to straight up.
SmartPointer<Contact> Ground(const Math::Point2D& point, const Math::Point2D& bodyAt, float restitution,
                             float friction, float depth = 0.0f, Math::Vector2D normal = {0, 1}) {
    return SmartPointer<Contact>(ENGINE_NEW Contact(point, normal, bodyAt, {}, depth, restitution, friction, 0));
}

// Each test gets an engine and its own engine-wide values.
struct World {
    // Declared first, so it is built before the engine and torn down after it.
    PhysicsTest::GlobalsGuard guard;
    SmartPointer<PhysicsEngine> engine{ENGINE_NEW PhysicsEngine()};
    // Contacts the post-collision callback adds: (id1, id2, contact maker).
    std::function<void(PhysicsEngine&)> contacts;

    // The callback data is this object's address, so a World must stay where it was built: a copy
    // would still send callbacks to the original.
    World() {
        Physics2D::Scale = 1.0f;
        Physics2D::MaximumSimulationStep = 0.02f;
        engine->SetContactListUpdate(&World::Callback);
        engine->SetContactListUpdateData(this);
    }
    // Runs the test's contact maker if one is set; with none, the frame gets no contacts from
    // here.
    static void Callback(PhysicsEngine* engine, void* data) {
        auto* world = static_cast<World*>(data);
        if (world->contacts) world->contacts(*engine);
    }
    // Uses EXPECT rather than ASSERT, so a failed lookup is reported and the test goes on with
    // whatever v holds.
    Math::Vector2D Velocity(std::uint32_t id) {
        Math::Vector2D v;
        EXPECT_TRUE(engine->GetRigidBodyVelocity(id, v));
        return v;
    }
};

TEST(PhysicsWorld, IdentifiersAreReusedLastFreedFirst) {
    World w;
    // A null body is refused with 0 and nothing is stored under 0, so the first real body gets 1.
    EXPECT_EQ(w.engine->AddRigidBody(nullptr), 0u);
    EXPECT_FALSE(w.engine->GetRigidBody(0));
    for (std::uint32_t id = 1; id <= 5; ++id) EXPECT_EQ(w.engine->AddRigidBody(MakeBody({})), id);
    // Removing twice, or removing an identifier never handed out, fails.
    EXPECT_TRUE(w.engine->RemoveRigidBody(2));
    EXPECT_FALSE(w.engine->RemoveRigidBody(2));
    EXPECT_FALSE(w.engine->RemoveRigidBody(9));
    // The freed 2 is handed out again before any new number.
    EXPECT_EQ(w.engine->AddRigidBody(MakeBody({})), 2u);
    EXPECT_TRUE(w.engine->RemoveRigidBody(3));
    EXPECT_TRUE(w.engine->RemoveRigidBody(5));
    // A removed identifier no longer reaches a body.
    EXPECT_FALSE(w.engine->SetRigidBodyPosition(5, {}));

    // The same order survives a save and a load.
    const PhysicsTest::Bytes bytes = PhysicsTest::SaveObject(w.engine.Get());
    // After freeing 3 and then 5, the free list is taken from its last entry.
    bool failed = true;
    auto loaded = PhysicsTest::LoadObject<PhysicsEngine>(bytes, failed);
    ASSERT_FALSE(failed);
    // Both worlds must hand out 5, then 3, and only then the new 6.
    for (PhysicsEngine* engine : {w.engine.Get(), loaded.Get()}) {
        EXPECT_EQ(engine->AddRigidBody(MakeBody({})), 5u);
        EXPECT_EQ(engine->AddRigidBody(MakeBody({})), 3u);
        EXPECT_EQ(engine->AddRigidBody(MakeBody({})), 6u);
    }
    // Reset forgets the free list and the table, so numbering starts again at 1.
    w.engine->Reset();
    EXPECT_EQ(w.engine->AddRigidBody(MakeBody({})), 1u);
}

TEST(PhysicsWorld, SettingsAndTheStepClamp) {
    World w;
    // Accuracy has a floor: 3 is raised to 10, while 150 is kept as set.
    w.engine->SetAccuracy(3);
    EXPECT_EQ(w.engine->GetAccuracy(), 10u);
    w.engine->SetAccuracy(150);
    EXPECT_EQ(w.engine->GetAccuracy(), 150u);
    // A scale of 0 is ignored, leaving the 1 set by World.
    w.engine->SetScale(0);
    EXPECT_EQ(Physics2D::Scale, 1.0f);

    const std::uint32_t id = w.engine->AddRigidBody(MakeBody({0, 0}));
    w.engine->SetRigidBodyVelocity(id, Math::Vector2D(1, 0));
    // A 0.05 frame is clamped to MaximumSimulationStep 0.02 and run as one step, not split. At
    // speed 1 the body moves 0.02, not 0.05.
    w.engine->Update(0.05f);
    EXPECT_EQ(Physics2D::SimulationStep, 0.02f);
    EXPECT_EQ(Physics2D::SimulationInverseStep, 50.0f);
    EXPECT_FLOAT_EQ(w.engine->GetRigidBody(id)->GetPosition().x, 0.02f);
    // A frame of no time moves nothing, even through an undamped spring
    // (whose gains would divide 0 by 0).
    w.engine->AddJoint(id, 0, SmartPointer<Joint>(ENGINE_NEW JointSpring({0, 0}, {1, 0}, {1, 0}, 100, 0, 1000, 0.5f)));
    // With step 0 the inverse step is also set to 0 rather than infinity, and neither position nor
    // velocity changes.
    w.engine->Update(0.0f);
    w.engine->PostCollisionUpdate(0.0f);
    EXPECT_EQ(Physics2D::SimulationStep, 0.0f);
    EXPECT_EQ(Physics2D::SimulationInverseStep, 0.0f);
    EXPECT_FLOAT_EQ(w.engine->GetRigidBody(id)->GetPosition().x, 0.02f);
    EXPECT_FLOAT_EQ(w.Velocity(id).x, 1.0f);
    // A frame whose length is not a number is one of no time.
    w.engine->Update(std::nanf(""));
    w.engine->PostCollisionUpdate(std::nanf(""));
    EXPECT_EQ(Physics2D::SimulationStep, 0.0f);
    EXPECT_FLOAT_EQ(w.engine->GetRigidBody(id)->GetPosition().x, 0.02f);
    EXPECT_FLOAT_EQ(w.Velocity(id).x, 1.0f);
}

// S = 15, g = 9.8, h = 1/60, 60 steps, no constraints at all: y0 - 74.725
// and velocity -9.8 for each integrator kind.
TEST(PhysicsWorld, FreeFallIsTheSameForEveryIntegratorKind) {
    World w;
    w.engine->SetScale(15);
    std::uint32_t ids[3];
    for (std::int32_t kind = 0; kind < 3; ++kind) {
        // One body per kind, side by side, each starting at height 100.
        ids[kind] = w.engine->AddRigidBody(MakeBody({float(kind), 100}, kind));
        std::uint32_t slot = 99;
        // Slot reports where the force was stored. It changes from 99 to 0 because this is each
        // body's first force.
        EXPECT_TRUE(w.engine->AddRigidBodyForce(ids[kind], Gravity(), slot));
        EXPECT_EQ(slot, 0u);
    }
    // 1/60 is below the 0.02 bound, so each frame is one unclamped step.
    for (int n = 0; n < 60; ++n) {
        w.engine->Update(1.0f / 60.0f);
        w.engine->PostCollisionUpdate(1.0f / 60.0f);
    }
    const float y0 = w.engine->GetRigidBody(ids[0])->GetPosition().y;
    // 74.725 is 15 × 9.8 × h² × (60 × 61 / 2). That is the distance fallen when each step adds g h
    // to the velocity before moving by it. The displacement is scaled by 15; the velocity checked
    // below is not.
    EXPECT_NEAR(y0, 100.0f - 74.725f, 2e-3f);
    for (std::uint32_t id : ids) {
        // The other kinds are compared with kind 0 to within 1e-5 of the starting height.
        EXPECT_NEAR(w.engine->GetRigidBody(id)->GetPosition().y, y0, 1e-5f * 100.0f);
        EXPECT_NEAR(w.Velocity(id).y, -9.8f, 1e-4f);
    }
}

// A spring of stiffness k = w^2 (mass 1) to the static body, no damping:
// one backward-Euler step scales the amplitude by 1/sqrt(1 + (wh)^2) and
// turns the phase by atan(wh), at any Scale.
TEST(PhysicsWorld, SpringFollowsItsClosedForm) {
    for (float scale : {1.0f, 15.0f}) {
        SCOPED_TRACE(scale);
        World w;
        w.engine->SetScale(scale);
        const double omega = 2.0 * M_PI;
        const float h = 1.0f / 60.0f;
        // Mass 1 at x = 1, tied to the static body at the origin. The stiffness omega² makes the
        // continuous period exactly 1 s.
        const std::uint32_t id = w.engine->AddRigidBody(MakeBody({1, 0}));
        SmartPointer<Joint> spring(ENGINE_NEW JointSpring({1, 0}, {0, 0}, {1, 0}, float(omega * omega), 0, 1000, 0));
        ASSERT_TRUE(w.engine->AddJoint(id, 0, spring));
        // With h = 1/60, a = 2π/60 is about 0.1047. Each step multiplies the amplitude by about
        // 0.9946 and advances the phase by about 0.1043, so the discrete period is about 1.0037 s.
        const double a = omega * h;
        const double decay = 1.0 / std::sqrt(1.0 + a * a);
        const double turn = std::atan(a);
        // Only Update is called, for two seconds of steps. ASSERT stops at the first step that is
        // off by more than 1e-4 and names it.
        for (int n = 1; n <= 120; ++n) {
            w.engine->Update(h);
            const double expected = std::pow(decay, n) * std::cos(n * turn);
            ASSERT_NEAR(w.engine->GetRigidBody(id)->GetPosition().x, expected, 1e-4) << n;
        }
        // The discrete period 2 pi h / atan(wh) is longer than 1 s.
        EXPECT_GT(2.0 * M_PI * h / turn, 1.0);
    }
}

TEST(PhysicsWorld, FixedJointHoldsABodyUnderGravity) {
    World w;
    w.engine->SetScale(15);
    const std::uint32_t id = w.engine->AddRigidBody(MakeBody({3, 7}));
    std::uint32_t slot = 0;
    w.engine->AddRigidBodyForce(id, Gravity(), slot);
    // The body must stay at (3, 7) within 1e-4 through 600 steps, ten seconds of gravity.
    ASSERT_TRUE(w.engine->AddJoint(id, 0, SmartPointer<Joint>(ENGINE_NEW JointFixed(0.7f))));
    for (int n = 0; n < 600; ++n) {
        w.engine->Update(1.0f / 60.0f);
        w.engine->PostCollisionUpdate(1.0f / 60.0f);
    }
    EXPECT_NEAR(w.engine->GetRigidBody(id)->GetPosition().y, 7.0f, 1e-4f);
    EXPECT_NEAR(w.engine->GetRigidBody(id)->GetPosition().x, 3.0f, 1e-4f);
}

TEST(PhysicsWorld, RestitutionReversesTheNormalSpeed) {
    World w;
    w.engine->SetScale(15);
    const std::uint32_t id = w.engine->AddRigidBody(MakeBody({0, 0}));
    std::uint32_t slot = 0;
    w.engine->AddRigidBodyForce(id, Gravity(), slot);
    w.engine->SetRigidBodyVelocity(id, Math::Vector2D(0, -3));
    // A frictionless ground contact with restitution 0.3, placed at the body's own position.
    ASSERT_TRUE(w.engine->AddContact(id, 0, Ground({0, 0}, {0, 0}, 0.3f, 0)));
    w.engine->Update(1.0f / 60.0f);
    // After one step the downward 3 has become 0.3 × 3 = 0.9 upward, within 1e-5.
    EXPECT_NEAR(w.Velocity(id).y, 0.9f, 1e-5f);
}

// A body sliding on the ground under gravity loses mu g h of speed a step,
// stops at exactly 0 and never turns back.
TEST(PhysicsWorld, CoulombFrictionStopsAtZero) {
    World w;
    w.engine->SetScale(15);
    Physics2D::MaximumSimulationStep = 0.02f;
    // h = 1/64 stays below the 0.02 bound, so every frame is one unclamped step.
    const float h = 1.0f / 64.0f;
    const float mu = 0.5f, g = 9.8f;
    const std::uint32_t id = w.engine->AddRigidBody(MakeBody({0, 0}));
    std::uint32_t slot = 0;
    w.engine->AddRigidBodyForce(id, Gravity(g), slot);
    w.engine->SetRigidBodyVelocity(id, Math::Vector2D(2, 0));
    // The contact is added once and the loop calls only Update, so the same contact acts in every
    // step.
    ASSERT_TRUE(w.engine->AddContact(id, 0, Ground({0, 0}, {0, 0}, 0, mu)));
    bool stopped = false;
    for (int n = 1; n <= 40; ++n) {
        w.engine->Update(h);
        const Math::Vector2D v = w.Velocity(id);
        // Each step removes 0.5 × 9.8 / 64 = 0.0765625 of speed. Since 2 / 0.0765625 is about
        // 26.1, the expected speed reaches 0 at step 27, and the last 13 steps check that it stays
        // there.
        const float expected = std::max(0.0f, 2.0f - n * mu * g * h);
        ASSERT_NEAR(v.x, expected, 1e-4f) << n;
        ASSERT_GE(v.x, 0.0f) << n;
        // The vertical speed is compared with exactly 0, so the contact must cancel gravity
        // exactly.
        ASSERT_EQ(v.y, 0.0f) << n;
        if (expected == 0.0f) {
            EXPECT_EQ(v.x, 0.0f) << n;
            stopped = true;
        }
    }
    EXPECT_TRUE(stopped);
}

// Counts the callback's runs; the return value is the new count.
int gPostCollisionCalls = 0;
int CountPostCollision(RigidBody*, void*) { return ++gPostCollisionCalls; }

// Mass 1, no inertia, depth d: one position step moves the body by d along
// the normal and tells its owner.
TEST(PhysicsWorld, PostCollisionPushesOutByTheDepth) {
    World w;
    auto body = MakeBody({2, 1});
    body->SetPostCollisionCallback(&CountPostCollision);
    const std::uint32_t id = w.engine->AddRigidBody(body);
    // Reset after the body is added, so only calls made by the update below count.
    gPostCollisionCalls = 0;
    // The contact is made inside the post-collision callback, with normal (3, 4) of length 5 and
    // depth 0.25.
    w.contacts = [id](PhysicsEngine& engine) {
        engine.AddContact(id, 0, Ground({2, 0.9f}, {2, 1}, 0.3f, 0.5f, 0.25f, {3, 4}));
    };
    w.engine->PostCollisionUpdate(1.0f / 60.0f);
    // The normal is used as (0.6, 0.8), so the push of 0.25 is 0.15 in x and 0.2 in y.
    EXPECT_NEAR(body->GetPosition().x, 2.0f + 0.25f * 0.6f, 1e-6f);
    EXPECT_NEAR(body->GetPosition().y, 1.0f + 0.25f * 0.8f, 1e-6f);
    EXPECT_EQ(gPostCollisionCalls, 1);
    // The contact made during the update is still listed afterwards.
    ASSERT_EQ(w.engine->GetContacts().size(), 1u);
}

TEST(PhysicsWorld, AddingConstraintsWithMissingBodies) {
    World w;
    const std::uint32_t id = w.engine->AddRigidBody(MakeBody({1, 1}));
    // Identifier 0 as the first body is refused.
    EXPECT_FALSE(w.engine->AddContact(0, 0, Ground({}, {}, 0, 0)));
    // A null contact is refused.
    EXPECT_FALSE(w.engine->AddContact(id, 1, nullptr));
    auto contact = SmartPointer<Contact>(ENGINE_NEW Contact({}, {0, 1}, {1, 1}, {4, 4}, 0, 0, 0, 0));
    // An unknown second identifier is not an error. The contact is bound to the static body, and
    // its second position is reset to the origin, here from (4, 4).
    ASSERT_TRUE(w.engine->AddContact(id, 7, contact));
    EXPECT_EQ(contact->GetBody2(), w.engine->GetStaticBody());
    EXPECT_EQ(contact->GetPosition2(), Math::Point2D());
    // A joint with identifier 0 first and an unknown second is refused, and nothing is stored.
    EXPECT_FALSE(w.engine->AddJoint(0, 9, SmartPointer<Joint>(ENGINE_NEW JointFixed())));
    EXPECT_EQ(w.engine->GetJoints().size(), 0u);
}

// Removing a body binds each joint side that used it to the static body and
// drops its contacts; a joint with the body on both sides lets go entirely.
TEST(PhysicsWorld, RemovingABodyRebindsJointsAndDropsContacts) {
    World w;
    const std::uint32_t a = w.engine->AddRigidBody(MakeBody({0, 0}));
    const std::uint32_t b = w.engine->AddRigidBody(MakeBody({1, 0}));
    auto across = w.engine->AddJoint(a, b, SmartPointer<Joint>(ENGINE_NEW JointFixed()));
    // A joint with the body on both sides, and below one with it second, check that every side
    // using it is rebound.
    auto self = w.engine->AddJoint(a, a, SmartPointer<Joint>(ENGINE_NEW JointFixed()));
    auto second = w.engine->AddJoint(b, a, SmartPointer<Joint>(ENGINE_NEW JointFixed()));
    // The a-b contact goes with a; the b-ground contact stays.
    w.engine->AddContact(a, b, Ground({}, {}, 0, 0));
    w.engine->AddContact(b, 0, Ground({}, {1, 0}, 0, 0));
    SmartPointer<RigidBody> removed = w.engine->GetRigidBody(a);
    ASSERT_TRUE(w.engine->RemoveRigidBody(a));
    RigidBody* fixed = w.engine->GetStaticBody();
    EXPECT_EQ(across->GetBody1(), fixed);
    EXPECT_EQ(across->GetBody2(), w.engine->GetRigidBody(b).Get());
    EXPECT_EQ(self->GetBody1(), fixed);
    EXPECT_EQ(self->GetBody2(), fixed);
    EXPECT_EQ(second->GetBody2(), fixed);
    ASSERT_EQ(w.engine->GetContacts().size(), 1u);
    EXPECT_EQ(w.engine->GetContacts()[0]->GetBody1(), w.engine->GetRigidBody(b).Get());
    // Only the local pointer still holds the removed body.
    EXPECT_EQ(removed->GetRefCount(), 1);
    // The engine must still step with the rebound joints.
    w.engine->Update(0.02f);
    w.engine->PostCollisionUpdate(0.02f);
}

// Last frame's contacts stay while new ones share their moving body: 25 per
// new contact, and none taken up once 500 are kept (so 524 at most).
TEST(PhysicsWorld, KeptContactBounds) {
    // 1 new contact keeps 25 of 30, and 2 keep all 30, since 50 would be allowed. 30 new against
    // 1000 old keep 500 rather than 750. In the last case 24 + 19 × 25 = 499 is still below 500,
    // so one more batch of 25 gives 524.
    struct Case {
        const char* name;
        int firstA, firstB;   // last frame's contacts of bodies A and B
        int newA, newB;       // this frame's new contacts
        std::size_t kept;
    } cases[] = {
        {"per contact", 30, 0, 1, 0, 25},
        {"all of them", 30, 0, 2, 0, 30},
        {"total", 0, 1000, 0, 30, 500},
        {"total overshoot", 24, 1000, 1, 30, 524},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        const std::uint32_t a = w.engine->AddRigidBody(MakeBody({0, 0}));
        const std::uint32_t b = w.engine->AddRigidBody(MakeBody({5, 0}));
        int countA = c.firstA, countB = c.firstB;
        // The maker captures the counts by reference, so the second frame adds the new counts set
        // below.
        w.contacts = [&](PhysicsEngine& engine) {
            for (int i = 0; i < countA; ++i) engine.AddContact(a, 0, Ground({0, 0}, {0, 0}, 0, 0));
            for (int i = 0; i < countB; ++i) engine.AddContact(b, 0, Ground({5, 0}, {5, 0}, 0, 0));
        };
        // The first frame starts with nothing kept, so every contact it makes is listed.
        w.engine->PostCollisionUpdate(0.02f);
        ASSERT_EQ(w.engine->GetContacts().size(), std::size_t(c.firstA + c.firstB));
        countA = c.newA;
        countB = c.newB;
        w.engine->PostCollisionUpdate(0.02f);
        EXPECT_EQ(w.engine->GetContacts().size(), std::size_t(c.newA + c.newB) + c.kept);
    }
}

// Builds a world with every joint kind, gravity on six bodies of three kinds and contacts each
// frame. One body is removed so the free list and rebound joints are saved too, and ten frames
// move the state past its start.
SmartPointer<PhysicsEngine> BusyWorld(World& w) {
    w.engine->SetScale(15);
    w.engine->SetAccuracy(150);
    std::uint32_t ids[6];
    for (int i = 0; i < 6; ++i) {
        // Kinds cycle 0, 1, 2 and masses run from 1 to 6, each with inertia 0.5.
        ids[i] = w.engine->AddRigidBody(MakeBody({float(i), float(i % 2)}, i % 3, 1.0f + i, 0.5f));
        std::uint32_t slot = 0;
        w.engine->AddRigidBodyForce(ids[i], Gravity(), slot);
    }
    w.engine->AddJoint(ids[0], ids[1], SmartPointer<Joint>(ENGINE_NEW JointNail({0.5f, 0}, {0.5f, 0}, {0, 1}, 0, 0, 30, 0.2f)));
    w.engine->AddJoint(ids[1], 0, SmartPointer<Joint>(ENGINE_NEW JointSpring({1, 1}, {1, 3}, {0, 1}, 50, 1, 1000, 0.2f)));
    w.engine->AddJoint(ids[2], ids[3], SmartPointer<Joint>(ENGINE_NEW JointSlider({1, 0}, 0.3f)));
    w.engine->AddJoint(ids[3], ids[4], SmartPointer<Joint>(ENGINE_NEW JointHinge({3.5f, 0.5f}, {3.5f, 0.5f}, {1, 0}, 10, 0.3f)));
    w.engine->AddJoint(ids[4], 0, SmartPointer<Joint>(ENGINE_NEW JointAngularMotor(1.0f, 5.0f)));
    w.engine->AddJoint(ids[5], 0, SmartPointer<Joint>(ENGINE_NEW JointFixed()));
    // Removing ids[2] rebinds the slider's first side to the static body and leaves a free
    // identifier.
    w.engine->RemoveRigidBody(ids[2]);
    w.contacts = [&](PhysicsEngine& engine) {
        engine.AddContact(ids[3], 0, Ground({3, -0.1f}, {3, 0}, 0.3f, 0.5f, 0.05f));
        engine.AddContact(ids[3], ids[4], Ground({3.5f, 0.5f}, {3, 1}, 0.3f, 0.5f, 0.01f, {1, 1}));
    };
    for (int n = 0; n < 10; ++n) {
        w.engine->Update(1.0f / 60.0f);
        w.engine->PostCollisionUpdate(1.0f / 60.0f);
    }
    return w.engine;
}

TEST(PhysicsWorld, SaveLoadSaveIsByteIdentical) {
    World w;
    BusyWorld(w);
    const PhysicsTest::Bytes bytes = PhysicsTest::SaveObject(w.engine.Get());
    bool failed = true;
    auto loaded = PhysicsTest::LoadObject<PhysicsEngine>(bytes, failed);
    ASSERT_FALSE(failed);
    ASSERT_TRUE(loaded);
    // Loading makes the loaded world's static body the engine-wide one.
    EXPECT_EQ(Physics2D::StaticBody, loaded->GetStaticBody());
    EXPECT_EQ(loaded->GetAccuracy(), 150u);
    EXPECT_EQ(loaded->GetJoints().size(), 6u);
    // Saving the loaded world must give the same bytes again, so nothing is lost or reordered by a
    // load.
    EXPECT_EQ(PhysicsTest::SaveObject(loaded.Get()), bytes);
    // The loaded world steps.
    loaded->Update(1.0f / 60.0f);
    loaded->PostCollisionUpdate(1.0f / 60.0f);
}

// Damaged worlds fail the load cleanly and leave the engine-wide values as
// they were.
TEST(PhysicsWorld, CorruptStreamsAreRejected) {
    World w;
    // Three bodies with the second removed leave one entry, 2, in the free list. The joint puts a
    // joint record in the save.
    const std::uint32_t a = w.engine->AddRigidBody(MakeBody({0, 0}));
    w.engine->AddRigidBody(MakeBody({1, 0}));
    w.engine->AddRigidBody(MakeBody({2, 0}));
    w.engine->RemoveRigidBody(2);
    w.engine->AddJoint(a, 0, SmartPointer<Joint>(ENGINE_NEW JointFixed()));
    const PhysicsTest::Bytes good = PhysicsTest::SaveObject(w.engine.Get());

    // Offsets inside the record: tag, the static body, the free list.
    const std::size_t record = 1 + 4 + std::string("Physics2D::PhysicsEngine").size() + 4;
    // The record offset depends on the length of the type name in the stream head, and the static
    // body follows 4 bytes later.
    const std::size_t staticBody = record + 4;
    const PhysicsTest::Bytes staticBodyBytes = PhysicsTest::SaveObject(w.engine->GetStaticBody());
    // The static body is the second object of the stream (identifier 2).
    const std::size_t freeList = staticBody + staticBodyBytes.size();
    // The free list holds a count and one identifier, 4 bytes each, so the table starts 8 bytes
    // on.
    const std::size_t table = freeList + 8;
    const std::size_t tail = good.size() - 4 * 6 - 8 - 9;  // the solver record

    struct Case {
        const char* name;
        PhysicsTest::Bytes bytes;
    } cases[] = {
        {"free count beyond the stream", PhysicsTest::WithU32(good, freeList, 0x7fffffffu)},
        {"free identifier 0", PhysicsTest::WithU32(good, freeList + 4, 0)},
        {"free identifier beyond the table", PhysicsTest::WithU32(good, freeList + 4, 9)},
        {"free identifier of a live body", PhysicsTest::WithU32(good, freeList + 4, 1)},
        {"table count beyond the stream", PhysicsTest::WithU32(good, table, 0x10000000u)},
        {"iteration count of minutes", PhysicsTest::WithU32(good, tail, 0xffffffffu)},
        {"relaxation not a number", PhysicsTest::WithU32(good, tail + 5, 0x7fc00000u)},
        {"scale of zero", PhysicsTest::WithU32(good, good.size() - 8, 0)},
        {"scale not a number", PhysicsTest::WithU32(good, good.size() - 8, 0x7fc00000u)},
        {"step bound of zero", PhysicsTest::WithU32(good, good.size() - 12, 0)},
        {"negative step bound", PhysicsTest::WithU32(good, good.size() - 12, 0xbf800000u)},
        {"infinite step", PhysicsTest::WithU32(good, good.size() - 20, 0x7f800000u)},
        {"negative epsilon", PhysicsTest::WithU32(good, good.size() - 4, 0xbf800000u)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each damaged copy must differ from the good bytes, or the case would test nothing.
        ASSERT_NE(c.bytes, good);
        // Scale is set to 3 before each load, so a failed load that changed it would show.
        Physics2D::Scale = 3.0f;
        bool failed = false;
        PhysicsTest::LoadObject<PhysicsEngine>(c.bytes, failed);
        EXPECT_TRUE(failed);
        EXPECT_EQ(Physics2D::Scale, 3.0f);
    }
    // Every truncation fails.
    for (std::size_t length = 0; length < good.size(); ++length) {
        // Every prefix, down to the empty one, must fail.
        bool failed = false;
        PhysicsTest::LoadObject<PhysicsEngine>(PhysicsTest::Bytes(good.begin(), good.begin() + length), failed);
        ASSERT_TRUE(failed) << length;
    }
    // The world that was kept steps on as the current one.
    w.engine->Update(0.02f);
    // The failed loads left the kept world's static body as the engine-wide one.
    EXPECT_EQ(Physics2D::StaticBody, w.engine->GetStaticBody());
    bool failed = true;
    // The good bytes still load after all the failures.
    PhysicsTest::LoadObject<PhysicsEngine>(good, failed);
    EXPECT_FALSE(failed);
}

}  // namespace
