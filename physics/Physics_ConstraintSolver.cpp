#include "Physics_ConstraintSolver.h"

#include "Core_File.h"
#include "Physics_Globals.h"

#include <algorithm>
#include <cmath>

namespace Physics2D {

namespace {
// The slot of a body without one (never written with anything but 0).
float gNoSlot[3] = {0.0f, 0.0f, 0.0f};
}  // namespace

void ConstraintSolver::SetMode(bool postCollision) {
    postCollisionMode_ = postCollision;
    PostCollisionMode = postCollision;
}

void ConstraintSolver::Allocate(std::uint32_t rows, std::uint32_t bodies) {
    rowCount_ = rows;
    bool fresh = false;
    if (rows > rowCapacity_) {
        rowCapacity_ = rows;
        const std::size_t n = rows;
        jacobian_.assign(6 * n, 0.0f);
        scaled_.assign(6 * n, 0.0f);
        records_.clear();
        records_.resize(n);
        for (auto* v : {&rightSide_, &softness_, &diagonal_, &b_, &lower_, &upper_, &lambda_}) v->assign(n, 0.0f);
        slots_.assign(2 * n, nullptr);
        visits_.assign(n, Visit());
        fresh = true;
    }
    bodyCount_ = bodies;
    if (bodies > bodyCapacity_) {
        bodyCapacity_ = bodies;
        bodyResults_.assign(3 * static_cast<std::size_t>(bodies), 0.0f);
    }
    if (rows > 0) {
        std::fill_n(jacobian_.begin(), 6 * static_cast<std::size_t>(rows), 0.0f);
        std::fill_n(scaled_.begin(), 6 * static_cast<std::size_t>(rows), 0.0f);
        for (auto* v : {&rightSide_, &softness_, &lower_, &upper_}) std::fill_n(v->begin(), rows, 0.0f);
        if (fresh) std::fill_n(lambda_.begin(), rows, 0.0f);
        for (std::uint32_t i = 0; i < rows; ++i) {
            records_[i].dependentRow = -1;
            records_[i].dependencyFactor = 0.0f;
        }
    }
    if (bodies > 0) std::fill(bodyResults_.begin(), bodyResults_.end(), 0.0f);
}

RowBlock ConstraintSolver::GetBlock(std::uint32_t first) {
    RowBlock block;
    block.jacobian = jacobian_.data() + 6 * static_cast<std::size_t>(first);
    block.rightSide = rightSide_.data() + first;
    block.softness = softness_.data() + first;
    block.lower = lower_.data() + first;
    block.upper = upper_.data() + first;
    block.records = records_.data() + first;
    return block;
}

void ConstraintSolver::Solve() {
    const std::uint32_t n = rowCount_;
    if (n == 0) return;
    const float inverseStep = SimulationInverseStep;

    // Right sides the iteration works on, softness per step, scaled rows.
    for (std::uint32_t i = 0; i < n; ++i) {
        const ConstraintRow& record = records_[i];
        RigidBody* body1 = record.body1.Get();
        RigidBody* body2 = record.body2.Get();
        float* J = &jacobian_[6 * static_cast<std::size_t>(i)];
        float* B = &scaled_[6 * static_cast<std::size_t>(i)];
        if (postCollisionMode_) {
            b_[i] = inverseStep * rightSide_[i];
        } else {
            float a[6] = {};
            RigidBody* bodies[2] = {body1, body2};
            for (int k = 0; k < 2; ++k) {
                const RigidBody* body = bodies[k];
                if (!body) continue;
                const MassProperties& m = body->GetMassProperties();
                a[3 * k + 0] = m.GetInverseMass() * body->GetForce().x + inverseStep * body->GetVelocity().x;
                a[3 * k + 1] = m.GetInverseMass() * body->GetForce().y + inverseStep * body->GetVelocity().y;
                a[3 * k + 2] = m.GetInverseInertia() * body->GetTorque() + inverseStep * body->GetAngularVelocityRadians();
            }
            float dot = 0.0f;
            for (int k = 0; k < 6; ++k) dot += J[k] * a[k];
            b_[i] = inverseStep * rightSide_[i] - dot;
        }
        softness_[i] = inverseStep * softness_[i];
        const float im1 = body1 ? body1->GetMassProperties().GetInverseMass() : 0.0f;
        const float ii1 = body1 ? body1->GetMassProperties().GetInverseInertia() : 0.0f;
        const float im2 = body2 ? body2->GetMassProperties().GetInverseMass() : 0.0f;
        const float ii2 = body2 ? body2->GetMassProperties().GetInverseInertia() : 0.0f;
        B[0] = im1 * J[0];
        B[1] = im1 * J[1];
        B[2] = ii1 * J[2];
        B[3] = im2 * J[3];
        B[4] = im2 * J[4];
        B[5] = ii2 * J[5];
        float* slot1 = body1 && body1->GetResultSlot() ? body1->GetResultSlot() : gNoSlot;
        float* slot2 = body2 && body2->GetResultSlot() ? body2->GetResultSlot() : gNoSlot;
        slots_[2 * i] = slot1;
        slots_[2 * i + 1] = slot2;
    }

    // Warm start: last solve's values, damped, seed this one.
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!warmStart_) {
            lambda_[i] = 0.0f;
            continue;
        }
        lambda_[i] *= 0.9f;
        const float* B = &scaled_[6 * static_cast<std::size_t>(i)];
        float* s1 = slots_[2 * i];
        float* s2 = slots_[2 * i + 1];
        if (s1 != gNoSlot)
            for (int k = 0; k < 3; ++k) s1[k] += lambda_[i] * B[k];
        if (s2 != gNoSlot)
            for (int k = 0; k < 3; ++k) s2[k] += lambda_[i] * B[3 + k];
    }

    for (std::uint32_t i = 0; i < n; ++i) {
        float* J = &jacobian_[6 * static_cast<std::size_t>(i)];
        const float* B = &scaled_[6 * static_cast<std::size_t>(i)];
        float s = J[0] * B[0];
        for (int k = 1; k < 6; ++k) s += J[k] * B[k];
        s += softness_[i];
        const float d = s == 0.0f ? 0.0f : relaxation_ / s;
        diagonal_[i] = d;
        for (int k = 0; k < 6; ++k) J[k] *= d;
        b_[i] *= d;
        softness_[i] *= d;
    }

    // The sweeps read each row's data from one packed record. A side whose
    // body cannot move (all three scaled entries 0, as for the static body)
    // keeps a zero slot, so it is neither read nor written: every row
    // against the ground would otherwise chain through the ground's slot.
    for (std::uint32_t i = 0; i < n; ++i) {
        Visit& visit = visits_[i];
        const float* J = &jacobian_[6 * static_cast<std::size_t>(i)];
        const float* B = &scaled_[6 * static_cast<std::size_t>(i)];
        for (int k = 0; k < 6; ++k) {
            visit.J[k] = J[k];
            visit.B[k] = B[k];
        }
        visit.b = b_[i];
        visit.softness = softness_[i];
        const bool moves1 = slots_[2 * i] != gNoSlot && (B[0] != 0.0f || B[1] != 0.0f || B[2] != 0.0f);
        const bool moves2 = slots_[2 * i + 1] != gNoSlot && (B[3] != 0.0f || B[4] != 0.0f || B[5] != 0.0f);
        visit.slot1 = moves1 ? slots_[2 * i] : nullptr;
        visit.slot2 = moves2 ? slots_[2 * i + 1] : nullptr;
        const std::int32_t d = records_[i].dependentRow;
        visit.dependent = d >= 0 && static_cast<std::uint32_t>(d) < n ? d : -1;
        visit.factor = records_[i].dependencyFactor;
        visit.lower = lower_[i];
        visit.upper = upper_[i];
    }

    // Consecutive rows mostly act on the same first body (a body's contacts
    // sit together): its slot is kept in registers while that lasts and
    // written through, so a row does not wait on the store of the row
    // before. The previous row's value is kept the same way for the friction
    // row that follows its normal row.
    float* const lambda = lambda_.data();
    for (std::uint32_t sweep = 0; sweep < iterations_; ++sweep) {
        float* cached = nullptr;
        float c0 = 0.0f, c1 = 0.0f, c2 = 0.0f;
        float previousLambda = 0.0f;
        for (std::uint32_t i = 0; i < n; ++i) {
            Visit& v = visits_[i];
            float* s1 = v.slot1;
            float* s2 = v.slot2;
            if (s1 != cached) {
                cached = s1;
                if (s1) {
                    c0 = s1[0];
                    c1 = s1[1];
                    c2 = s1[2];
                }
            }
            const float current = lambda[i];
            float delta = v.b - v.softness * current;
            if (s1) delta = delta - v.J[0] * c0 - v.J[1] * c1 - v.J[2] * c2;
            if (s2) delta = delta - v.J[3] * s2[0] - v.J[4] * s2[1] - v.J[5] * s2[2];
            if (v.dependent >= 0) {
                const float base =
                    static_cast<std::uint32_t>(v.dependent) + 1 == i ? previousLambda : lambda[v.dependent];
                v.upper = base * v.factor;
                v.lower = -v.upper;
            }
            const float updated = current + delta;
            float next;
            if (updated < v.lower) {
                delta = v.lower - current;
                next = v.lower;
            } else if (updated > v.upper) {
                delta = v.upper - current;
                next = v.upper;
            } else {
                next = updated;
            }
            lambda[i] = next;
            previousLambda = next;
            if (s1) {
                c0 += delta * v.B[0];
                c1 += delta * v.B[1];
                c2 += delta * v.B[2];
                s1[0] = c0;
                s1[1] = c1;
                s1[2] = c2;
            }
            if (s2) {
                s2[0] += delta * v.B[3];
                s2[1] += delta * v.B[4];
                s2[2] += delta * v.B[5];
                // A row with one body on both sides: the registers are stale.
                if (s2 == cached) {
                    c0 = s2[0];
                    c1 = s2[1];
                    c2 = s2[2];
                }
            }
        }
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        lower_[i] = visits_[i].lower;
        upper_[i] = visits_[i].upper;
    }
}

void ConstraintSolver::Save(Core::File& file) const { file << iterations_ << warmStart_ << relaxation_; }

void ConstraintSolver::Load(Core::File& file) {
    std::uint32_t iterations = 0;
    bool warmStart = false;
    float relaxation = 0.0f;
    file >> iterations >> warmStart >> relaxation;
    if (file.HasFailed()) return;
    // A damaged count must not turn every step into minutes of sweeps.
    // A relaxation that is not a number would spread into every constrained body.
    if (iterations > kMaximumLoadedIterations || !std::isfinite(relaxation)) {
        file.SetFailed();
        return;
    }
    iterations_ = iterations;
    warmStart_ = warmStart;
    relaxation_ = relaxation;
}

}  // namespace Physics2D
