// The constraint solver on hand-made rows: one row converges in one visit,
// friction is bounded by the normal value of the same sweep, a row with a
// zero diagonal only clamps, and the arrays only grow.

#include "Physics_ConstraintSolver.h"
#include "Physics_RigidBody.h"
#include "PhysicsTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace Physics2D;
using Core::SmartPointer;

struct Fixture {
    PhysicsTest::GlobalsGuard guard;
    SmartPointer<RigidBody> body{ENGINE_NEW RigidBody(MassProperties(2, 0, {}), 0, nullptr, nullptr, nullptr)};
    SmartPointer<RigidBody> ground{ENGINE_NEW RigidBody(MassProperties(0, 0, {}), 0, nullptr, nullptr, nullptr)};
    ConstraintSolver solver;

    Fixture() {
        Physics2D::SimulationStep = 0.02f;
        Physics2D::SimulationInverseStep = 50.0f;
        Physics2D::PlusInfinity = 3.4028235e38f;
    }
    // Allocates `rows` rows between the body and the ground, all unbounded
    // with zero Jacobians, and gives both bodies their slots.
    RowBlock Prepare(std::uint32_t rows) {
        solver.Allocate(rows, 2);
        RowBlock block = solver.GetBlock(0);
        for (std::uint32_t r = 0; r < rows; ++r) {
            block.records[r].body1 = body;
            block.records[r].body2 = ground;
            block.lower[r] = -3.4028235e38f;
            block.upper[r] = 3.4028235e38f;
        }
        body->SetResultSlot(solver.GetBodySlot(0));
        ground->SetResultSlot(solver.GetBodySlot(1));
        return block;
    }
    static void Normal(RowBlock& block, int r, float nx, float ny) {
        float* J = block.jacobian + 6 * r;
        J[0] = nx;
        J[1] = ny;
        J[3] = -nx;
        J[4] = -ny;
    }
};

TEST(ConstraintSolver, OneRowConvergesInOneVisit) {
    for (std::uint32_t iterations : {1u, 75u}) {
        Fixture f;
        f.solver.SetIterations(iterations);
        f.solver.SetMode(true);
        RowBlock block = f.Prepare(1);
        Fixture::Normal(block, 0, 0.6f, 0.8f);
        block.rightSide[0] = 0.1f * 50.0f;  // depth 0.1 over h = 0.02
        f.solver.Solve();
        const float* slot = f.body->GetResultSlot();
        // J . (h^2 slot) is the depth: the position step moves the body out.
        const float h2 = 0.02f * 0.02f;
        EXPECT_NEAR(0.6f * h2 * slot[0] + 0.8f * h2 * slot[1], 0.1f, 1e-6f);
        EXPECT_EQ(f.ground->GetResultSlot()[0], 0.0f);
        EXPECT_NEAR(f.solver.GetLambda(0), 2.0f * 0.1f * 50.0f * 50.0f, 1e-2f);
        f.solver.SetMode(false);
    }
}

TEST(ConstraintSolver, FrictionIsBoundedByTheSameSweepsNormalValue) {
    Fixture f;
    f.solver.SetIterations(1);
    f.solver.SetMode(true);
    RowBlock block = f.Prepare(2);
    Fixture::Normal(block, 0, 0.0f, 1.0f);
    Fixture::Normal(block, 1, -1.0f, 0.0f);
    block.rightSide[0] = 1.0f;
    block.rightSide[1] = 1000.0f;  // wants far more than friction allows
    block.records[1].dependentRow = 0;
    block.records[1].dependencyFactor = 0.4f;
    f.solver.Solve();
    EXPECT_GT(f.solver.GetLambda(0), 0.0f);
    EXPECT_FLOAT_EQ(f.solver.GetLambda(1), 0.4f * f.solver.GetLambda(0));
    EXPECT_FLOAT_EQ(f.solver.GetUpper(1), 0.4f * f.solver.GetLambda(0));
    EXPECT_FLOAT_EQ(f.solver.GetLower(1), -0.4f * f.solver.GetLambda(0));
    f.solver.SetMode(false);
}

TEST(ConstraintSolver, ZeroDiagonalRowOnlyClamps) {
    Fixture f;
    RowBlock block = f.Prepare(1);
    block.rightSide[0] = 5.0f;  // no Jacobian: cannot act
    block.lower[0] = 1.0f;
    block.upper[0] = 2.0f;
    f.solver.Solve();
    EXPECT_EQ(f.solver.GetLambda(0), 1.0f);
    // The body gets nothing from the row.
    EXPECT_EQ(f.body->GetResultSlot()[0], 0.0f);
    EXPECT_EQ(f.body->GetResultSlot()[1], 0.0f);
}

TEST(ConstraintSolver, ArraysOnlyGrowAndWarmStartKeepsValues) {
    Fixture f;
    EXPECT_EQ(f.solver.GetIterations(), 75u);
    RowBlock block = f.Prepare(2);
    Fixture::Normal(block, 0, 0.0f, 1.0f);
    block.rightSide[0] = 1.0f;
    f.solver.Solve();
    const float lambda = f.solver.GetLambda(0);
    ASSERT_NE(lambda, 0.0f);

    // Fewer rows: no reallocation, the value stays for a warm start.
    f.solver.Allocate(1, 2);
    EXPECT_EQ(f.solver.GetRowCapacity(), 2u);
    EXPECT_EQ(f.solver.GetLambda(0), lambda);
    // A warm-started solve of the same row with one sweep starts at 0.9
    // lambda and ends at the same solution.
    f.solver.SetWarmStart(true);
    f.solver.SetIterations(1);
    block = f.Prepare(1);
    Fixture::Normal(block, 0, 0.0f, 1.0f);
    block.rightSide[0] = 1.0f;
    f.solver.Solve();
    EXPECT_NEAR(f.solver.GetLambda(0), lambda, std::abs(lambda) * 1e-5f);
    // Without warm start every solve begins at 0: one sweep of a single row
    // still lands on the solution, but a row that cannot act stays 0.
    f.solver.SetWarmStart(false);
    block = f.Prepare(1);
    f.solver.Solve();
    EXPECT_EQ(f.solver.GetLambda(0), 0.0f);

    // More rows than the capacity: new arrays, values from 0.
    f.Prepare(3);
    EXPECT_EQ(f.solver.GetRowCapacity(), 3u);
    for (std::uint32_t r = 0; r < 3; ++r) EXPECT_EQ(f.solver.GetLambda(r), 0.0f);
}

TEST(ConstraintSolver, NoRowsDoNothing) {
    Fixture f;
    f.Prepare(0);
    f.solver.Solve();
    EXPECT_EQ(f.body->GetResultSlot()[0], 0.0f);
    EXPECT_EQ(f.solver.GetRowCount(), 0u);
}

}  // namespace
