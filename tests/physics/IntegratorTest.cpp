// The three integrators on their own: the documented one-step values, their
// orders of convergence, their exact energy amplification on the harmonic
// oscillator (with a derivative that writes its output before it has read
// all of its input), and their stream form.

#include "Physics_ODESolver.h"
#include "PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace Physics2D;
using PhysicsTest::Bytes;

void Constant2(float, const std::vector<float>&, std::vector<float>& out, RigidBody*) {
    for (float& value : out) value = 2.0f;
}

void Growth(float, const std::vector<float>& in, std::vector<float>& out, RigidBody*) {
    for (std::size_t i = 0; i < in.size(); ++i) out[i] = in[i];
}

// x' = v, v' = -x, written the careless way: out[0] before in[1] is read.
// With input and output the same vector this would compute v' = -v.
void Oscillator(float, const std::vector<float>& in, std::vector<float>& out, RigidBody*) {
    out[0] = in[1];
    out[1] = -in[0];
}

enum Kind { kEuler, kHeun, kRungeKutta };

Core::SmartPointer<ODESolver> Make(Kind kind, ODESolver::Derivative f, const std::vector<float>& initial) {
    switch (kind) {
    case kEuler: return Core::SmartPointer<ODESolver>(ENGINE_NEW ODESolverEuler(f, initial, nullptr));
    case kHeun: return Core::SmartPointer<ODESolver>(ENGINE_NEW ODESolverHeun(f, initial, nullptr));
    default: return Core::SmartPointer<ODESolver>(ENGINE_NEW ODESolverRungeKuttaN4(f, initial, nullptr));
    }
}

TEST(Integrators, OneStepValues) {
    auto euler = Make(kEuler, &Constant2, {1.0f, 1.0f, 1.0f});
    euler->Step(0.5f);
    EXPECT_EQ(euler->GetState(), (std::vector<float>{2.0f, 2.0f, 2.0f}));
    EXPECT_FLOAT_EQ(euler->GetTime(), 0.5f);

    auto heun = Make(kHeun, &Growth, {1.0f});
    heun->Step(0.1f);
    EXPECT_NEAR(heun->GetState()[0], 1.105f, 2e-7f);

    auto rk = Make(kRungeKutta, &Growth, {1.0f});
    rk->Step(0.1f);
    EXPECT_NEAR(rk->GetState()[0], 1.0f + 0.1f * 0.166667f * 6.31025f, 3e-7f);
    EXPECT_NEAR(rk->GetState()[0], 1.105171f, 3e-7f);
    EXPECT_FLOAT_EQ(rk->GetTime(), 0.1f);
}

// y' = y from 1 to t = 1: halving the step divides the global error by about
// 2, 4 and 16.
TEST(Integrators, OrdersOfConvergence) {
    struct Case {
        Kind kind;
        float h;
        double ratio;
        double tolerance;
    } cases[] = {{kEuler, 0.1f, 2.0, 0.15}, {kHeun, 0.1f, 4.0, 0.4}, {kRungeKutta, 0.5f, 16.0, 3.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        double errors[2];
        for (int halving = 0; halving < 2; ++halving) {
            const float h = c.h / static_cast<float>(1 << halving);
            const int steps = static_cast<int>(std::lround(1.0 / h));
            auto solver = Make(c.kind, &Growth, {1.0f});
            for (int i = 0; i < steps; ++i) solver->Step(h);
            errors[halving] = std::exp(1.0) - solver->GetState()[0];
        }
        EXPECT_NEAR(errors[0] / errors[1], c.ratio, c.tolerance);
    }
}

// Energy x^2 + v^2 after 50 steps of h = 0.5 against the exact per-step
// amplification of each scheme.
TEST(Integrators, EnergyFactorOnTheOscillator) {
    const double h = 0.5;
    struct Case {
        Kind kind;
        double factor;
    } cases[] = {{kEuler, 1.0 + h * h},
                 {kHeun, 1.0 + std::pow(h, 4) / 4.0},
                 {kRungeKutta, 1.0 - std::pow(h, 6) / 72.0 + std::pow(h, 8) / 576.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto solver = Make(c.kind, &Oscillator, {1.0f, 0.0f});
        for (int i = 0; i < 50; ++i) solver->Step(static_cast<float>(h));
        const auto& s = solver->GetState();
        const double energy = double(s[0]) * s[0] + double(s[1]) * s[1];
        const double expected = std::pow(c.factor, 50);
        EXPECT_NEAR(energy / expected, 1.0, 2e-4) << energy << " vs " << expected;
    }
}

// Save, load, save gives the same bytes, and the loaded integrator steps on
// exactly like the original.
TEST(Integrators, StreamRoundTripIsExact) {
    for (Kind kind : {kEuler, kHeun, kRungeKutta}) {
        SCOPED_TRACE(kind);
        auto original = Make(kind, &Oscillator, {0.3f, -0.7f});
        for (int i = 0; i < 3; ++i) original->Step(0.1f);
        const Bytes bytes = PhysicsTest::SaveObject(original.Get());
        bool failed = true;
        auto loaded = PhysicsTest::LoadObject<ODESolver>(bytes, failed);
        ASSERT_FALSE(failed);
        ASSERT_TRUE(loaded);
        EXPECT_STREQ(loaded->GetClassName(), original->GetClassName());
        EXPECT_EQ(PhysicsTest::SaveObject(loaded.Get()), bytes);
        loaded->SetDerivative(&Oscillator);
        original->Step(0.1f);
        loaded->Step(0.1f);
        EXPECT_EQ(loaded->GetState(), original->GetState());
        EXPECT_EQ(loaded->GetTime(), original->GetTime());
    }
}

// Streams that claim more than they hold, or vectors of unequal lengths, fail
// the file instead of allocating or stepping out of bounds.
TEST(Integrators, CorruptStreamsFail) {
    auto heun = Make(kHeun, &Growth, {1.0f, 2.0f, 3.0f});
    const Bytes good = PhysicsTest::SaveObject(heun.Get());
    // Header: presence byte, u32 name length, name, u32 id; then the record.
    const std::size_t record = 1 + 4 + std::string("Physics2D::ODESolverHeun").size() + 4;
    struct Case {
        const char* name;
        std::size_t offset;  // of a u32 to overwrite, from the record start
        std::uint32_t value;
        std::size_t truncateTo;  // 0: keep the length
    } cases[] = {
        {"huge state count", 0, 0x40000000u, 0},
        {"result shorter than state", 16, 2, 0},
        {"predictor longer than state", 16 + 16 + 4, 4, 0},
        {"truncated", 0, 3, record + 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = PhysicsTest::WithU32(good, record + c.offset, c.value);
        if (c.truncateTo) bytes.resize(c.truncateTo);
        bool failed = false;
        PhysicsTest::LoadObject<ODESolver>(bytes, failed);
        EXPECT_TRUE(failed);
    }
}

}  // namespace
