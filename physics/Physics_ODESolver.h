#pragma once
// Integrators: advance a small float state over one step h with a derivative
// function. Every rigid body owns two of one kind, for its velocities and for
// its position and orientation.
//
// Slopes are always evaluated into a scratch vector and then copied where
// they belong, so a derivative may read its input after writing its output.

#include "Core_ClassRegistry.h"
#include "Core_Object.h"

#include <cstdint>
#include <vector>

namespace Physics2D {

class RigidBody;

class ODESolver : public Core::Object {
public:
    // Writes the derivative of `state` at `time` into `output` (same length).
    using Derivative = void (*)(float time, const std::vector<float>& state, std::vector<float>& output,
                                RigidBody* body);

    ODESolver();
    ODESolver(Derivative derivative, const std::vector<float>& initial, RigidBody* body);

    // Scripts see an integrator as a plain object.
    int PushToLua(lua_State* state) override;

    virtual void Step(float h) = 0;

    std::vector<float>& GetState() { return state_; }
    const std::vector<float>& GetState() const { return state_; }
    const std::vector<float>& GetResult() const { return result_; }
    float GetTime() const { return time_; }
    void SetDerivative(Derivative derivative) { derivative_ = derivative; }
    void SetBody(RigidBody* body) { body_ = body; }

    // State, result, time. A load fails the file when the vectors differ in
    // length from the state.
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

protected:
    // f into the scratch vector, which is then copied into `output`.
    void Evaluate(float time, const std::vector<float>& input, std::vector<float>& output);
    static void WriteVector(Core::File& file, const std::vector<float>& values);
    // Reads a vector whose length must equal `length` (any length when
    // `length` is negative); fails the file otherwise.
    static bool ReadVector(Core::File& file, std::vector<float>& values, long long length);

    Derivative derivative_ = nullptr;
    std::vector<float> state_;
    std::vector<float> result_;
    float time_ = 0.0f;
    RigidBody* body_ = nullptr;

private:
    std::vector<float> scratch_;  // not saved
};

// result = state + h f(time, state).
class ODESolverEuler : public ODESolver {
    CORE_DECLARE_CLASS(ODESolverEuler)
public:
    ODESolverEuler() = default;
    ODESolverEuler(Derivative derivative, const std::vector<float>& initial, RigidBody* body)
        : ODESolver(derivative, initial, body) {}
    void Step(float h) override;
};

// Predictor-corrector: the mean of the slopes at the start and at the Euler
// predictor.
class ODESolverHeun : public ODESolver {
    CORE_DECLARE_CLASS(ODESolverHeun)
public:
    ODESolverHeun() = default;
    ODESolverHeun(Derivative derivative, const std::vector<float>& initial, RigidBody* body);
    void Step(float h) override;
    const std::vector<float>& GetPredictor() const { return predictor_; }
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

private:
    std::vector<float> predictor_;
};

// The classic four-stage Runge-Kutta method (weights 1, 2, 2, 1 times
// 0.166667).
class ODESolverRungeKuttaN4 : public ODESolver {
    CORE_DECLARE_CLASS(ODESolverRungeKuttaN4)
public:
    ODESolverRungeKuttaN4() = default;
    ODESolverRungeKuttaN4(Derivative derivative, const std::vector<float>& initial, RigidBody* body);
    void Step(float h) override;
    const std::vector<float>& GetStage(int index) const { return stages_[index]; }
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

private:
    std::vector<float> stages_[4];
};

}  // namespace Physics2D
