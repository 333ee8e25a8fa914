// Joints and contacts filling their rows: the nail's limit row, spring gains,
// the contact's right sides in both steps, its friction tie, and what depth
// remains after the bodies moved.

#include "Physics_Contact.h"
#include "Physics_Joint.h"
#include "PhysicsTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace Physics2D;
using Core::SmartPointer;

SmartPointer<RigidBody> MakeBody(const Math::Point2D& at, float mass = 1.0f) {
    SmartPointer<RigidBody> body(ENGINE_NEW RigidBody(MassProperties(mass, 0, {}), 0, nullptr, nullptr, nullptr));
    body->SetPosition(at);
    return body;
}

// Fills `joint` into a solver of its own and returns the block.
struct Filled {
    ConstraintSolver solver;
    RowBlock block;
    void Fill(Joint& joint) {
        joint.PrepareRows();
        solver.Allocate(static_cast<std::uint32_t>(joint.GetRows()), 0);
        block = solver.GetBlock(0);
        joint.SetRowBlock(block);
        joint.FillRows();
    }
};

struct Steps {
    PhysicsTest::GlobalsGuard guard;
    Steps() {
        Physics2D::SimulationStep = 0.02f;
        Physics2D::SimulationInverseStep = 50.0f;
        Physics2D::PlusInfinity = 3.4028235e38f;
    }
};

// (angle limit, relative angle in degrees) -> rows, and the limit row's
// side.
TEST(Joints, NailLimitRowTable) {
    Steps steps;
    struct Case {
        float limit, degrees;
        int rows;
        bool upperSide;
    } cases[] = {
        {20, 19.995f, 3, true}, {20, 19.98f, 2, false},  {20, -19.995f, 3, false}, {0, 0, 3, false},
        {20, 370, 2, false},    {5, 370, 3, true},       {20, -370, 2, false},     {1000, 180, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.limit << " " << c.degrees);
        auto b1 = MakeBody({0, 0});
        auto b2 = MakeBody({1, 0});
        JointNail nail({0, 0}, {0, 0}, {1, 0}, 0, 0, c.limit, 0.5f);
        nail.SetBody1(b1.Get());
        nail.SetBody2(b2.Get());
        nail.Initialize();
        b2->SetOrientation(c.degrees);
        Filled filled;
        filled.Fill(nail);
        ASSERT_EQ(nail.GetRows(), c.rows);
        if (c.rows == 3) {
            const float* J = filled.block.jacobian + 12;
            EXPECT_EQ(J[2], 1.0f);
            EXPECT_EQ(J[5], -1.0f);
            EXPECT_EQ(filled.block.lower[2], c.upperSide ? 0.0f : MinusInfinity());
            EXPECT_EQ(filled.block.upper[2], c.upperSide ? PlusInfinity : 0.0f);
        }
    }
}

TEST(Joints, SpringGains) {
    Steps steps;
    auto b1 = MakeBody({0, 0});
    auto b2 = MakeBody({0, 0});
    // Anchor 2 one unit along the axis and two across it from anchor 1.
    JointSpring spring({0, 0}, {1, 2}, {1, 0}, 100, 10, 1000, 0.5f);
    spring.SetBody1(b1.Get());
    spring.SetBody2(b2.Get());
    spring.Initialize();
    Filled filled;
    filled.Fill(spring);
    ASSERT_EQ(spring.GetRows(), 2);
    EXPECT_FLOAT_EQ(filled.block.softness[0], 1.0f / 12.0f);
    EXPECT_FLOAT_EQ(filled.block.rightSide[0], 50.0f * 2.0f / 12.0f * 1.0f);
    EXPECT_EQ(filled.block.softness[1], 0.0f);
    EXPECT_FLOAT_EQ(filled.block.rightSide[1], 50.0f * 0.5f * 2.0f);

    // No step and no damping: the row turns rigid instead of dividing by 0.
    Physics2D::SimulationStep = 0.0f;
    Physics2D::SimulationInverseStep = 0.0f;
    JointSpring undamped({0, 0}, {1, 0}, {1, 0}, 100, 0, 1000, 0.5f);
    undamped.SetBody1(b1.Get());
    undamped.SetBody2(b2.Get());
    undamped.Initialize();
    filled.Fill(undamped);
    EXPECT_EQ(filled.block.softness[0], 0.0f);
    EXPECT_EQ(filled.block.rightSide[0], 0.0f);
}

TEST(Joints, FixedJointClampsItsFactor) {
    struct Case {
        float factor, expected;
    } cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.7f, 0.7f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(JointFixed(c.factor).GetErrorReduction(), c.expected);
    EXPECT_FLOAT_EQ(JointFixed().GetErrorReduction(), 0.7f);
    EXPECT_EQ(JointFixed().GetMaximumRows(), 3);
    EXPECT_EQ(JointFixed().GetTypeCode(), 5);
}

// A body falling onto the ground at 3 units a second, restitution 0.3.
TEST(Joints, ContactRightSidesAndFrictionTie) {
    Steps steps;
    auto body = MakeBody({0, 1});
    auto ground = MakeBody({0, 0}, 0.0f);
    body->SetVelocity(Math::Vector2D(0, -3));
    Contact contact({0, 0.9f}, {0, 2}, {0, 1}, {0, 0}, 0.1f, 0.3f, -0.4f, 1);
    EXPECT_EQ(contact.GetNormal(), Math::Vector2D(0, 1));
    contact.SetBody1(body.Get());
    contact.SetBody2(ground.Get());
    contact.Initialize();

    Filled velocity;
    velocity.Fill(contact);
    EXPECT_NEAR(velocity.block.rightSide[0], 0.9f, 1e-6f);
    EXPECT_EQ(velocity.block.rightSide[1], 0.0f);
    EXPECT_EQ(velocity.block.lower[0], 0.0f);
    EXPECT_EQ(velocity.block.upper[0], PlusInfinity);
    EXPECT_EQ(velocity.block.records[1].dependentRow, 0);
    EXPECT_FLOAT_EQ(velocity.block.records[1].dependencyFactor, 0.4f);

    Physics2D::PostCollisionMode = true;
    Filled position;
    position.Fill(contact);
    EXPECT_FLOAT_EQ(position.block.rightSide[0], 5.0f);
}

// The depth left after the first body moved along the normal by `moved`
// since the contact was filled; the contact was made half a unit deep.
TEST(Joints, RemainingDepthTable) {
    Steps steps;
    struct Case {
        const char* name;
        Math::Vector2D normal;
        float moved;
        float depth;
    } cases[] = {
        {"untouched", {0, 1}, 0.0f, 0.5f},
        {"partly resolved", {0, 1}, 0.2f, 0.3f},
        {"crossed over", {0, 1}, 0.6f, 0.0f},
        {"apart along the normal", {0, -1}, 0.2f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto body = MakeBody({0, -0.5f});
        auto ground = MakeBody({0, 0}, 0.0f);
        // Made when the body was at the origin; it has sunk half a unit since.
        Contact contact({0, 0}, c.normal, {0, 0}, {0, 0}, 0.5f, 0, 0, 0);
        contact.SetBody1(body.Get());
        contact.SetBody2(ground.Get());
        contact.Initialize();
        Filled filled;
        filled.Fill(contact);
        body->SetPosition(Math::Point2D(0, -0.5f + c.moved));
        EXPECT_NEAR(contact.RemainingDepth(), c.depth, 1e-6f);
    }
}

}  // namespace
