// Forces: what each kind evaluates to, when a force leaves its body's set,
// and how slots are reused.

#include "Physics_Force.h"
#include "Physics_RigidBody.h"
#include "PhysicsTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace Physics2D;
using Core::SmartPointer;

// Builds a body of the given mass with inertia 1 and its centre of mass at the origin, with no
// callbacks or owner data, and updates its transform before returning it.
SmartPointer<RigidBody> MakeBody(float mass) {
    SmartPointer<RigidBody> body(ENGINE_NEW RigidBody(MassProperties(mass, 1.0f, Math::Point2D()), 0, nullptr,
                                                      nullptr, nullptr));
    body->UpdateTransform(false);
    return body;
}

TEST(Forces, EvaluationTable) {
    PhysicsTest::GlobalsGuard guard;
    auto body = MakeBody(2.0f);
    body->SetAngularVelocity(57.29578f);  // 1 radian per second
    body->SetVelocity(Math::Vector2D(3.0f, -4.0f));

    struct Case {
        const char* name;
        SmartPointer<Force> force;
        Math::Point2D at;
        Math::Vector2D expectedForce;
        float expectedTorque;
    };
    auto constant = [](std::int32_t mode) {
        return SmartPointer<Force>(ENGINE_NEW ConstantForce(Math::Vector2D(0.0f, 10.0f), 0.0f, mode));
    };
    SmartPointer<DragForce> drag(ENGINE_NEW DragForce(0.5f, 0.1f));
    // Worked values: mode 2 at (1, 0) gives torque 1 × 10 = 10; mode 1 with vector (0, 10) uses x
    // = 0, so 0; drag gives -0.5 × (3, -4) = (-1.5, 2) and -0.1 × 57.29578 = -5.729578.
    Case cases[] = {
        {"constant, force only", constant(0), {1.0f, 0.0f}, {0.0f, 10.0f}, 0.0f},
        {"constant, torque only", constant(1), {1.0f, 0.0f}, {0.0f, 0.0f}, 0.0f},
        {"constant, force and torque", constant(2), {1.0f, 0.0f}, {0.0f, 10.0f}, 10.0f},
        {"gravity", SmartPointer<Force>(ENGINE_NEW GravityForce(Math::Vector2D(0.0f, -2.0f), 9.8f)), {}, {0.0f, -19.6f}, 0.0f},
        {"drag", drag, {}, {-1.5f, 2.0f}, -5.729578f},
    };
    // Every case is added to the same body before Update, so drag reads that body's velocities.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.force->SetPosition(c.at);
        body->AddForce(c.force);
        c.force->Update(0.02f);
        EXPECT_FLOAT_EQ(c.force->GetEvaluatedForce().x, c.expectedForce.x);
        EXPECT_FLOAT_EQ(c.force->GetEvaluatedForce().y, c.expectedForce.y);
        EXPECT_NEAR(c.force->GetEvaluatedTorque(), c.expectedTorque, 2e-6f);
    }
    // Mode 1 turns the vector's x into a torque.
    SmartPointer<ConstantForce> torque(ENGINE_NEW ConstantForce(Math::Vector2D(7.0f, 0.0f), 0.0f, 1));
    // Initialize binds the force to the body without putting it in the body's set.
    torque->Initialize(body.Get());
    torque->Update(0.02f);
    EXPECT_EQ(torque->GetEvaluatedTorque(), 7.0f);

    // Unbound gravity and drag keep their last values.
    SmartPointer<GravityForce> loose(ENGINE_NEW GravityForce());
    // A gravity force with no body still evaluates to the zero vector.
    loose->Update(0.02f);
    EXPECT_EQ(loose->GetEvaluatedForce(), Math::Vector2D());
}

// A force of time to live 0.05 at steps of 0.02 acts at 0.02, 0.04 and 0.06
// and then leaves; 0 and -1 never leave.
TEST(Forces, TimeToLive) {
    PhysicsTest::GlobalsGuard guard;
    // Scale is fixed at 1 so that the exact comparison with 1 below counts only the steps where
    // the force acts.
    Physics2D::Scale = 1.0f;
    struct Case {
        float ttl;
        int stepsActing;  // -1: for ever
    } cases[] = {{0.05f, 3}, {0.0f, -1}, {-1.0f, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ttl);
        auto body = MakeBody(1.0f);
        const std::uint32_t slot =
            body->AddForce(SmartPointer<Force>(ENGINE_NEW ConstantForce(Math::Vector2D(1.0f, 0.0f), c.ttl)));
        // A negative time to live is stored as 0, which never expires.
        if (c.ttl < 0.0f) {
            EXPECT_EQ(body->GetForces().GetForce(slot)->GetTimeToLive(), 0.0f);
        }
        int acting = 0;
        for (int step = 0; step < 10; ++step) {
            body->ComputeForces(0.02f);
            // The body's summed force has x equal to 1 only while the constant force is still in
            // its set.
            if (body->GetForce().x == 1.0f) ++acting;
        }
        EXPECT_EQ(acting, c.stepsActing < 0 ? 10 : c.stepsActing);
        // An expired force leaves its slot empty; a lasting one keeps it.
        EXPECT_EQ(body->GetForces().GetForce(slot) != nullptr, c.stepsActing < 0);
    }
}

TEST(Forces, SlotsAreReusedLastFreedFirst) {
    auto body = MakeBody(1.0f);
    Forces& set = body->GetForces();
    auto force = [] { return SmartPointer<Force>(ENGINE_NEW ConstantForce(Math::Vector2D(), 0.0f)); };
    // Emptying an already empty set still reports success.
    EXPECT_TRUE(set.RemoveAllForces());
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(set.AddForce(force()), i);
    EXPECT_TRUE(set.RemoveForce(0));
    EXPECT_TRUE(set.RemoveForce(2));
    // Freeing an empty slot or one past the end fails.
    EXPECT_FALSE(set.RemoveForce(2));
    EXPECT_FALSE(set.RemoveForce(9));
    // Freed slots come back last freed first: 2, then 0, and only then a new slot, 3.
    EXPECT_EQ(set.AddForce(force()), 2u);
    EXPECT_EQ(set.AddForce(force()), 0u);
    EXPECT_EQ(set.AddForce(force()), 3u);
    // The set binds each force it takes to its own body.
    EXPECT_EQ(set.GetForce(0)->GetBody(), body.Get());
}

}  // namespace
