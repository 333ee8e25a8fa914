/*
 * Implements the integrators. Each Step evaluates the derivative through Evaluate one, two or four
 * times, writes the new state into result_, copies it back into state_ and advances time_ by h.
 * Save writes state, result and time, followed by Heun's predictor or the four Runge-Kutta stages.
 * Load reads them back in that order, checks lengths and finiteness, and stops at the first
 * failure.
 */
#include "Physics_ODESolver.h"

#include "Core_File.h"
#include "Physics_Globals.h"

#include <cmath>

namespace Physics2D {

CORE_IMPLEMENT_CLASS(Physics2D::ODESolverEuler, "Physics2D::ODESolverEuler")
CORE_IMPLEMENT_CLASS(Physics2D::ODESolverHeun, "Physics2D::ODESolverHeun")
CORE_IMPLEMENT_CLASS(Physics2D::ODESolverRungeKuttaN4, "Physics2D::ODESolverRungeKuttaN4")

ODESolver::ODESolver() = default;

ODESolver::ODESolver(Derivative derivative, const std::vector<float>& initial, RigidBody* body)
    : derivative_(derivative), state_(initial), result_(initial), body_(body), scratch_(initial) {}

int ODESolver::PushToLua(lua_State* state) { return Core::PushScriptObject(state, this, "Object"); }

// scratch_ is resized to the output's length, so the derivative always gets an output of the right
// size. The copy at the end lets `input` and `output` be the same vector. With no derivative set,
// output receives scratch_'s existing contents.
void ODESolver::Evaluate(float time, const std::vector<float>& input, std::vector<float>& output) {
    if (scratch_.size() != output.size()) scratch_.assign(output.size(), 0.0f);
    if (derivative_) derivative_(time, input, scratch_, body_);
    output = scratch_;
}

void ODESolver::WriteVector(Core::File& file, const std::vector<float>& values) {
    file << static_cast<std::uint32_t>(values.size());
    for (float value : values) file << value;
}

// The values go into a temporary and are swapped in only after the count, the length and every
// element pass, so a failed read leaves `values` as it was.
bool ODESolver::ReadVector(Core::File& file, std::vector<float>& values, long long length) {
    std::uint32_t count = 0;
    if (!Core::ReadCount(file, count, sizeof(float))) return false;
    if (length >= 0 && count != static_cast<unsigned long long>(length)) {
        file.SetFailed();
        return false;
    }
    std::vector<float> read(count);
    for (float& value : read) file >> value;
    if (file.HasFailed()) return false;
    // An integrator's numbers become the body's velocity and position.
    if (!AllFinite(read.data(), read.size())) {
        file.SetFailed();
        return false;
    }
    values.swap(read);
    return true;
}

void ODESolver::Save(Core::File& file) {
    WriteVector(file, state_);
    WriteVector(file, result_);
    file << time_;
}

void ODESolver::Load(Core::File& file) {
    if (!ReadVector(file, state_, -1)) return;
    // The result must have the same length as the state just read.
    if (!ReadVector(file, result_, static_cast<long long>(state_.size()))) return;
    file >> time_;
    if (!file.HasFailed() && !std::isfinite(time_)) file.SetFailed();
}

void ODESolverEuler::Step(float h) {
    const std::size_t n = result_.size();
    Evaluate(time_, state_, result_);
    // With state 1, slope 2 and h 0.1, the result is 1.2.
    for (std::size_t i = 0; i < n; ++i) result_[i] = h * result_[i] + state_[i];
    state_ = result_;
    time_ += h;
}

ODESolverHeun::ODESolverHeun(Derivative derivative, const std::vector<float>& initial, RigidBody* body)
    : ODESolver(derivative, initial, body), predictor_(initial) {}

void ODESolverHeun::Step(float h) {
    const std::size_t n = result_.size();
    Evaluate(time_, state_, result_);
    for (std::size_t i = 0; i < n; ++i) predictor_[i] = h * result_[i] + state_[i];
    // The predictor is overwritten in place by the slope at the predicted point.
    Evaluate(time_ + h, predictor_, predictor_);
    // With state 1, start slope 2, predicted slope 4 and h 0.1, the result is 1 + 0.05 × 6 = 1.3.
    for (std::size_t i = 0; i < n; ++i) result_[i] = h * 0.5f * (predictor_[i] + result_[i]) + state_[i];
    state_ = result_;
    time_ += h;
}

void ODESolverHeun::Save(Core::File& file) {
    ODESolver::Save(file);
    WriteVector(file, predictor_);
}

void ODESolverHeun::Load(Core::File& file) {
    ODESolver::Load(file);
    if (file.HasFailed()) return;
    // The return value is not needed, because a failure stays in the file's failed flag.
    ReadVector(file, predictor_, static_cast<long long>(state_.size()));
}

ODESolverRungeKuttaN4::ODESolverRungeKuttaN4(Derivative derivative, const std::vector<float>& initial,
                                             RigidBody* body)
    : ODESolver(derivative, initial, body), stages_{initial, initial, initial, initial} {}

void ODESolverRungeKuttaN4::Step(float h) {
    const std::size_t n = result_.size();
    const float h2 = h * 0.5f;
    std::vector<float>& k1 = stages_[0];
    std::vector<float>& k2 = stages_[1];
    std::vector<float>& k3 = stages_[2];
    std::vector<float>& k4 = stages_[3];
    Evaluate(time_, state_, k1);
    // Each stage vector first holds the point to evaluate at, and Evaluate then replaces it in
    // place with the slope there.
    for (std::size_t i = 0; i < n; ++i) k2[i] = h2 * k1[i] + state_[i];
    Evaluate(time_ + h2, k2, k2);
    for (std::size_t i = 0; i < n; ++i) k3[i] = h2 * k2[i] + state_[i];
    Evaluate(time_ + h2, k3, k3);
    for (std::size_t i = 0; i < n; ++i) k4[i] = h * k3[i] + state_[i];
    Evaluate(time_ + h, k4, k4);
    for (std::size_t i = 0; i < n; ++i)
        result_[i] = h * 0.166667f * (2.0f * k2[i] + k1[i] + 2.0f * k3[i] + k4[i]) + state_[i];
    state_ = result_;
    time_ += h;
}

void ODESolverRungeKuttaN4::Save(Core::File& file) {
    ODESolver::Save(file);
    for (const auto& stage : stages_) WriteVector(file, stage);
}

void ODESolverRungeKuttaN4::Load(Core::File& file) {
    ODESolver::Load(file);
    for (auto& stage : stages_) {
        if (file.HasFailed()) return;
        ReadVector(file, stage, static_cast<long long>(state_.size()));
    }
}

}  // namespace Physics2D
