// The constraint solver on hand-made rows: one row converges in one visit,
// friction is bounded by the normal value of the same sweep, a row with a
// zero diagonal only clamps, and the arrays only grow.

#include "Physics_ConstraintSolver.h"
#include "Physics_RigidBody.h"
#include "PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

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

// The sweeps may take rows in any order that keeps the order of the rows
// sharing a body, leave out terms of 0 and stop once a sweep changes
// nothing: none of this may change a single number. A plain projected
// Gauss-Seidel over the same rows, every term and every sweep in row order,
// is the reference.
TEST(ConstraintSolver, SweepsGiveTheNumbersOfThePlainMethod) {
    PhysicsTest::GlobalsGuard guard;
    Physics2D::SimulationInverseStep = 60.0f;
    Physics2D::PlusInfinity = 3.4028235e38f;
    const float inf = 3.4028235e38f;
    std::uint32_t seed = 12345;
    auto random = [&seed](float low, float high) {
        seed = seed * 1664525u + 1013904223u;
        return low + (high - low) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    // Bodies 0 and 1 cannot move; 2 to 4 cannot turn.
    std::vector<SmartPointer<RigidBody>> bodies;
    for (int b = 0; b < 9; ++b) {
        const float mass = b < 2 ? 0.0f : random(0.5f, 3.0f);
        const float inertia = b < 5 ? 0.0f : random(0.2f, 2.0f);
        bodies.emplace_back(ENGINE_NEW RigidBody(MassProperties(mass, inertia, {}), 0, nullptr, nullptr, nullptr));
    }
    constexpr std::uint32_t kRows = 60;
    for (std::uint32_t iterations : {12u, 150u}) {
        SCOPED_TRACE(iterations);
        ConstraintSolver solver;
        solver.SetIterations(iterations);
        solver.SetMode(true);
        solver.Allocate(kRows, static_cast<std::uint32_t>(bodies.size()));
        RowBlock block = solver.GetBlock(0);
        int first[kRows], second[kRows];
        for (std::uint32_t r = 0; r < kRows; ++r) {
            first[r] = static_cast<int>(random(0, 9));
            second[r] = r % 13 == 5 ? first[r] : static_cast<int>(random(0, 9));
            if (r % 2 == 1) second[r] = second[r - 1], first[r] = first[r - 1];
            block.records[r].body1 = bodies[first[r]];
            block.records[r].body2 = bodies[second[r]];
            float* J = block.jacobian + 6 * r;
            for (int k = 0; k < 6; ++k) J[k] = random(0, 1) < 0.4f ? 0.0f : random(-1.0f, 1.0f);
            block.rightSide[r] = random(-0.05f, 0.1f);
            block.softness[r] = r % 7 == 3 ? random(0.0f, 0.1f) : 0.0f;
            // Even rows push apart, odd ones are friction bounded by the row
            // before (one by a later row); every tenth row is unbounded.
            block.lower[r] = r % 10 == 8 ? -inf : 0.0f;
            block.upper[r] = inf;
            if (r % 2 == 1) {
                block.records[r].dependentRow = r == 21 ? 24 : static_cast<std::int32_t>(r) - 1;
                block.records[r].dependencyFactor = 0.5f;
            }
        }
        for (std::uint32_t b = 0; b < bodies.size(); ++b) bodies[b]->SetResultSlot(solver.GetBodySlot(b));

        // The reference, on copies of the rows.
        float J[kRows][6], Bs[kRows][6], b[kRows], soft[kRows], lower[kRows], upper[kRows], lambda[kRows] = {};
        float slots[9][3] = {};
        bool moves[kRows][2];
        for (std::uint32_t r = 0; r < kRows; ++r) {
            const MassProperties& m1 = bodies[first[r]]->GetMassProperties();
            const MassProperties& m2 = bodies[second[r]]->GetMassProperties();
            const float scale[6] = {m1.GetInverseMass(), m1.GetInverseMass(), m1.GetInverseInertia(),
                                    m2.GetInverseMass(), m2.GetInverseMass(), m2.GetInverseInertia()};
            for (int k = 0; k < 6; ++k) Bs[r][k] = scale[k] * block.jacobian[6 * r + k];
            b[r] = 60.0f * block.rightSide[r];
            soft[r] = 60.0f * block.softness[r];
            float s = block.jacobian[6 * r] * Bs[r][0];
            for (int k = 1; k < 6; ++k) s += block.jacobian[6 * r + k] * Bs[r][k];
            s += soft[r];
            const float d = s == 0.0f ? 0.0f : 1.0f / s;
            for (int k = 0; k < 6; ++k) J[r][k] = block.jacobian[6 * r + k] * d;
            b[r] *= d;
            soft[r] *= d;
            lower[r] = block.lower[r];
            upper[r] = block.upper[r];
            moves[r][0] = Bs[r][0] != 0.0f || Bs[r][1] != 0.0f || Bs[r][2] != 0.0f;
            moves[r][1] = Bs[r][3] != 0.0f || Bs[r][4] != 0.0f || Bs[r][5] != 0.0f;
        }
        for (std::uint32_t sweep = 0; sweep < iterations; ++sweep) {
            for (std::uint32_t r = 0; r < kRows; ++r) {
                float* s1 = slots[first[r]];
                float* s2 = slots[second[r]];
                float delta = b[r] - soft[r] * lambda[r];
                if (moves[r][0]) delta = delta - J[r][0] * s1[0] - J[r][1] * s1[1] - J[r][2] * s1[2];
                if (moves[r][1]) delta = delta - J[r][3] * s2[0] - J[r][4] * s2[1] - J[r][5] * s2[2];
                const std::int32_t dependent = block.records[r].dependentRow;
                if (dependent >= 0) {
                    upper[r] = lambda[dependent] * 0.5f;
                    lower[r] = -upper[r];
                }
                float next = lambda[r] + delta;
                if (next < lower[r]) {
                    delta = lower[r] - lambda[r];
                    next = lower[r];
                } else if (next > upper[r]) {
                    delta = upper[r] - lambda[r];
                    next = upper[r];
                }
                lambda[r] = next;
                if (moves[r][0])
                    for (int k = 0; k < 3; ++k) s1[k] += delta * Bs[r][k];
                if (moves[r][1])
                    for (int k = 0; k < 3; ++k) s2[k] += delta * Bs[r][3 + k];
            }
        }

        solver.Solve();
        for (std::uint32_t r = 0; r < kRows; ++r) ASSERT_EQ(solver.GetLambda(r), lambda[r]) << r;
        for (std::uint32_t body = 2; body < bodies.size(); ++body)
            for (int k = 0; k < 3; ++k) ASSERT_EQ(bodies[body]->GetResultSlot()[k], slots[body][k]) << body;
        for (auto& body : bodies) body->SetResultSlot(nullptr);
    }
}

// Once a sweep changes nothing the solve ends, with the numbers any number
// of further sweeps would give.
TEST(ConstraintSolver, ASettledSolveEndsEarly) {
    float lambdas[2][2];
    for (int run = 0; run < 2; ++run) {
        Fixture f;
        f.solver.SetIterations(run == 0 ? 75u : 5000u);
        f.solver.SetMode(true);
        RowBlock block = f.Prepare(2);
        Fixture::Normal(block, 0, 0.0f, 1.0f);
        Fixture::Normal(block, 1, 0.0f, 1.0f);
        block.rightSide[0] = 0.25f;
        block.rightSide[1] = 0.5f;
        block.lower[0] = block.lower[1] = 0.0f;
        f.solver.Solve();
        EXPECT_LT(f.solver.GetSweeps(), 10u);
        for (int r = 0; r < 2; ++r) lambdas[run][r] = f.solver.GetLambda(r);
    }
    EXPECT_EQ(lambdas[0][0], lambdas[1][0]);
    EXPECT_EQ(lambdas[0][1], lambdas[1][1]);
}

// A contact that repeats another (the other corner of a box that cannot
// turn, the same pair seen from its other body, a kept copy asking for less
// or more push) adds no constraint: the solve gives exactly the numbers of
// the first contact alone, asking for the larger push, and the copies'
// values stay 0. A contact that differs where a term can act (a corner of a
// box that can turn, another friction) is a constraint of its own.
TEST(ConstraintSolver, RepeatedContactsAddNothing) {
    PhysicsTest::GlobalsGuard guard;
    Physics2D::SimulationInverseStep = 60.0f;
    Physics2D::PlusInfinity = 3.4028235e38f;
    const float inf = 3.4028235e38f;
    struct Row {
        int body1, body2;  // 0 ground, 1 bottom box, 2 top box
        float normalY;     // the normal is (0, normalY), the tangent (-normalY, 0)
        float lever;       // r x n of body 1 (body 2 gets its negation); r x t is 0.25 normalY
        float push, friction;
    };
    // Contact 0: the bottom box on the ground; contact 1: the top box on the
    // bottom one.
    const Row first[] = {{1, 0, 1.0f, 0.5f, 0.5f, 0.5f}, {2, 1, 1.0f, 0.5f, 0.3f, 0.5f}};
    const Row copies[] = {
        {2, 1, 1.0f, -0.5f, 0.1f, 0.5f},   // the other corner, asking for less
        {1, 2, -1.0f, -0.5f, 0.3f, 0.5f},  // seen from the bottom box
        {1, 0, 1.0f, -0.5f, 0.7f, 0.5f},   // the other corner, asking for more
        {2, 1, 1.0f, 0.5f, 0.3f, 0.5f},    // a kept copy
    };
    const Row others[] = {{2, 1, 1.0f, 0.5f, 0.3f, 0.25f}};  // another friction

    auto solve = [&](bool turns, const std::vector<Row>& rows, std::uint32_t iterations, std::vector<float>& lambdas,
                     float (&slots)[3][3]) {
        std::vector<SmartPointer<RigidBody>> bodies;
        for (int b = 0; b < 3; ++b)
            bodies.emplace_back(ENGINE_NEW RigidBody(
                MassProperties(b == 0 ? 0.0f : float(b), b != 0 && turns ? 0.5f : 0.0f, {}), 0, nullptr, nullptr,
                nullptr));
        ConstraintSolver solver;
        solver.SetIterations(iterations);
        solver.SetMode(true);
        const std::uint32_t n = static_cast<std::uint32_t>(2 * rows.size());
        solver.Allocate(n, 3);
        RowBlock block = solver.GetBlock(0);
        for (std::uint32_t c = 0; c < rows.size(); ++c) {
            const Row& row = rows[c];
            for (std::uint32_t k = 0; k < 2; ++k) {
                const std::uint32_t r = 2 * c + k;
                block.records[r].body1 = bodies[row.body1];
                block.records[r].body2 = bodies[row.body2];
                const float x = k == 0 ? 0.0f : -row.normalY, y = k == 0 ? row.normalY : 0.0f;
                const float lever = k == 0 ? row.lever : 0.25f * row.normalY;
                float* J = block.jacobian + 6 * r;
                const float values[6] = {x, y, lever, -x, -y, -lever};
                for (int e = 0; e < 6; ++e) J[e] = values[e];
                block.rightSide[r] = k == 0 ? row.push : 0.0f;
                block.lower[r] = k == 0 ? 0.0f : -row.friction;
                block.upper[r] = k == 0 ? inf : row.friction;
            }
            block.records[2 * c + 1].dependentRow = static_cast<std::int32_t>(2 * c);
            block.records[2 * c + 1].dependencyFactor = row.friction;
        }
        for (std::uint32_t b = 0; b < 3; ++b) bodies[b]->SetResultSlot(solver.GetBodySlot(b));
        solver.Solve();
        lambdas.assign(n, 0.0f);
        for (std::uint32_t r = 0; r < n; ++r) lambdas[r] = solver.GetLambda(r);
        for (int b = 0; b < 3; ++b)
            for (int k = 0; k < 3; ++k) slots[b][k] = bodies[b]->GetResultSlot()[k];
        for (auto& body : bodies) body->SetResultSlot(nullptr);
        solver.SetMode(false);
        return solver.GetSweptRows();
    };

    for (std::uint32_t iterations : {3u, 150u}) {
        SCOPED_TRACE(iterations);
        // The first contacts alone, the ground contact asking for the most
        // push any of its copies asks for.
        std::vector<Row> alone(std::begin(first), std::end(first));
        alone[0].push = 0.7f;
        std::vector<float> expected, lambdas;
        float expectedSlots[3][3], slots[3][3];
        ASSERT_EQ(solve(false, alone, iterations, expected, expectedSlots), 4u);

        std::vector<Row> repeated(std::begin(first), std::end(first));
        repeated.insert(repeated.end(), std::begin(copies), std::end(copies));
        EXPECT_EQ(solve(false, repeated, iterations, lambdas, slots), 4u);
        for (std::uint32_t r = 0; r < 4; ++r) EXPECT_EQ(lambdas[r], expected[r]) << r;
        for (std::uint32_t r = 4; r < lambdas.size(); ++r) EXPECT_EQ(lambdas[r], 0.0f) << r;
        for (int b = 1; b < 3; ++b)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(slots[b][k], expectedSlots[b][k]) << b << " " << k;

        // Bodies that can turn: the other corners are constraints of their
        // own; the copies from the other side and the kept copy still repeat.
        EXPECT_EQ(solve(true, repeated, iterations, lambdas, slots), 8u);
        // Another friction coefficient: a constraint of its own.
        std::vector<Row> differing(std::begin(first), std::end(first));
        differing.insert(differing.end(), std::begin(others), std::end(others));
        EXPECT_EQ(solve(false, differing, iterations, lambdas, slots), 6u);
    }
}
