#include "Physics_ConstraintSolver.h"

#include "Core_File.h"
#include "Physics_Globals.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>

namespace Physics2D {

namespace {
// Solves of at least this many sweeps take the rows in order of rank.
constexpr std::uint32_t kRankedIterations = 32;
// The slot of a body without one (never written with anything but 0).
float gNoSlot[3] = {0.0f, 0.0f, 0.0f};

bool SamePair(const ConstraintSolver::Pair& a, const ConstraintSolver::Pair& b) {
    if (a.slots[0] != b.slots[0] || a.slots[1] != b.slots[1]) return false;
    bool same = a.factor == b.factor && a.frictionRightSide == b.frictionRightSide;
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 6; ++k) same &= a.J[r][k] == b.J[r][k];
    return same;
}

std::size_t HashPair(const ConstraintSolver::Pair& pair) {
    // The bodies and the push row's first terms pick the bucket (each read
    // at the width it was written with).
    std::uint32_t x = 0, y = 0;
    std::memcpy(&x, &pair.J[0][0], sizeof x);
    std::memcpy(&y, &pair.J[0][1], sizeof y);
    std::uint64_t hash = reinterpret_cast<std::uintptr_t>(pair.slots[0]) * 0x9E3779B97F4A7C15ull ^
                         reinterpret_cast<std::uintptr_t>(pair.slots[1]) * 0xBF58476D1CE4E5B9ull ^
                         (static_cast<std::uint64_t>(x) << 32 | y);
    hash ^= hash >> 29;
    hash *= 0x94D049BB133111EBull;
    return static_cast<std::size_t>(hash ^ (hash >> 32));
}
}  // namespace

void ConstraintSolver::SetMode(bool postCollision) {
    postCollisionMode_ = postCollision;
    PostCollisionMode = postCollision;
}

void ConstraintSolver::Allocate(std::uint32_t rows, std::uint32_t bodies, bool clearRows) {
    rowCount_ = rows;
    bool fresh = false;
    if (rows > rowCapacity_) {
        rowCapacity_ = rows;
        // The arrays themselves grow with room to spare, so that a world
        // whose row count wanders a little above its last high stops
        // allocating (the capacity above stays the rows asked for).
        const std::size_t n = rows;
        Reserve(jacobian_, 6 * n);
        jacobian_.assign(6 * n, 0.0f);
        records_.clear();
        Reserve(records_, n);
        records_.resize(n);
        for (auto* v : {&rightSide_, &softness_, &lower_, &upper_, &lambda_}) {
            Reserve(*v, n);
            v->assign(n, 0.0f);
        }
        Reserve(visits_, n);
        visits_.assign(n, Visit());
        Reserve(ranked_, n);
        ranked_.assign(n, Visit());
        Reserve(rank_, n);
        rank_.assign(n, 0u);
        Reserve(rankStart_, n + 2);
        rankStart_.assign(n + 2, 0u);
        Reserve(uses_, n);
        uses_.assign(n, 0u);
        Reserve(runs_, n);
        std::size_t table = 16;
        while (table < 2 * n) table *= 2;
        contactTable_.assign(table, -1);
        Reserve(pairs_, n / 2 + 1);
        pairs_.assign(n / 2 + 1, Pair());
        Reserve(pairVisits_, n / 2 + 1);
        pairVisits_.assign(n / 2 + 1, 0u);
        Reserve(pairBuckets_, n / 2 + 1);
        pairBuckets_.assign(n / 2 + 1, 0u);
        fresh = true;
    }
    bodyCount_ = bodies;
    if (bodies > bodyCapacity_) {
        bodyCapacity_ = bodies;
        Reserve(bodyResults_, 3 * static_cast<std::size_t>(bodies));
        bodyResults_.assign(3 * static_cast<std::size_t>(bodies), 0.0f);
        Reserve(bodyRank_, bodies);
        bodyRank_.assign(bodies, 0u);
        Reserve(bodyData_, bodies);
        bodyData_.assign(bodies, BodyData());
        Reserve(bodyStamps_, bodies);
        bodyStamps_.assign(bodies, 0u);
    }
    if (rows > 0) {
        if (clearRows) {
            ClearRows(0, rows);
        } else {
            ClearRecords(0, rows);
        }
        if (fresh) std::fill_n(lambda_.begin(), rows, 0.0f);
    }
    if (bodies > 0) std::fill(bodyResults_.begin(), bodyResults_.end(), 0.0f);
}

void ConstraintSolver::ClearRecords(std::uint32_t first, std::uint32_t count) {
    for (std::uint32_t i = first; i < first + count; ++i) {
        records_[i].dependentRow = -1;
        records_[i].dependencyFactor = 0.0f;
    }
}

void ConstraintSolver::ClearRows(std::uint32_t first, std::uint32_t count) {
    std::fill_n(jacobian_.begin() + 6 * static_cast<std::ptrdiff_t>(first), 6 * static_cast<std::size_t>(count), 0.0f);
    for (auto* v : {&rightSide_, &softness_, &lower_, &upper_}) std::fill_n(v->begin() + first, count, 0.0f);
    ClearRecords(first, count);
}

// One visit of a row whose terms that can act are `reads` and `writes`
// (Visit::reads and Visit::writes), straight from and to the slots.
// The change of a row's value in one visit, with the first body's slot
// values read from `first` (the slot itself, or registers holding it): the
// terms in `reads`, the bound from the row it depends on, the clamp as
// selects rather than branches (whether a row meets its bound changes from
// visit to visit). Stores the row's new value and bounds.
inline float ConstraintSolver::Change(Visit* v, std::uint32_t reads, const float* first) {
    const float* const s2 = v->slot2;
    const float current = v->lambda;
    float delta = v->b - v->softness * current;
    if (reads & 1u) delta = delta - v->J[0] * first[0];
    if (reads & 2u) delta = delta - v->J[1] * first[1];
    if (reads & 4u) delta = delta - v->J[2] * first[2];
    if (reads & 8u) delta = delta - v->J[3] * s2[0];
    if (reads & 16u) delta = delta - v->J[4] * s2[1];
    if (reads & 32u) delta = delta - v->J[5] * s2[2];
    if (const float* bound = v->bound) {
        v->upper = *bound * v->factor;
        v->lower = -v->upper;
    }
    const float updated = current + delta;
    const float lower = v->lower, upper = v->upper;
    const bool below = updated < lower;
    const bool clamped = below | (updated > upper);
    const float limit = below ? lower : upper;
    delta = clamped ? limit - current : delta;
    v->lambda = clamped ? limit : updated;
    return delta;
}

// One visit of a row whose terms that can act are `reads` and `writes`
// (Visit::reads and Visit::writes), straight from and to the slots.
template <bool Fixed, std::uint32_t FixedReads, std::uint32_t FixedWrites>
inline bool ConstraintSolver::VisitRow(Visit* v) {
    const std::uint32_t reads = Fixed ? FixedReads : v->reads;
    const std::uint32_t writes = Fixed ? FixedWrites : v->writes;
    float* const s1 = v->slot1;
    float* const s2 = v->slot2;
    const float delta = Change(v, reads, s1);
    if (writes & 1u) s1[0] += delta * v->B[0];
    if (writes & 2u) s1[1] += delta * v->B[1];
    if (writes & 4u) s1[2] += delta * v->B[2];
    if (writes & 8u) s2[0] += delta * v->B[3];
    if (writes & 16u) s2[1] += delta * v->B[4];
    if (writes & 32u) s2[2] += delta * v->B[5];
    return delta != 0.0f;
}

template <bool Fixed, std::uint32_t FixedReads, std::uint32_t FixedWrites>
bool ConstraintSolver::SweepRun(Visit* first, Visit* last) {
    bool moved = false;
    for (Visit* v = first; v != last; ++v) moved |= VisitRow<Fixed, FixedReads, FixedWrites>(v);
    return moved;
}

namespace {
// The terms of the rows met most: contacts between bodies that cannot turn
// (a normal or tangent along an axis, or slanted; against a body or against
// what cannot move) and rows between two bodies that can.
struct Pattern {
    std::uint32_t reads, writes;
};
constexpr Pattern kPatterns[] = {{18, 18}, {9, 9}, {2, 2}, {1, 1}, {27, 27}, {3, 3}, {63, 63}, {7, 7}};
constexpr std::uint32_t kGeneric = sizeof kPatterns / sizeof kPatterns[0];
}  // namespace

std::uint32_t ConstraintSolver::PatternOf(const Visit& visit) {
    for (std::uint32_t p = 0; p < kGeneric; ++p)
        if (visit.reads == kPatterns[p].reads && visit.writes == kPatterns[p].writes) return p;
    return kGeneric;
}

bool ConstraintSolver::SweepRuns(Visit* first) {
    bool moved = false;
    for (const Run& run : runs_) {
        Visit* const begin = first + run.begin;
        Visit* const end = first + run.end;
        switch (run.pattern) {
            case 0: moved |= SweepRun<true, kPatterns[0].reads, kPatterns[0].writes>(begin, end); break;
            case 1: moved |= SweepRun<true, kPatterns[1].reads, kPatterns[1].writes>(begin, end); break;
            case 2: moved |= SweepRun<true, kPatterns[2].reads, kPatterns[2].writes>(begin, end); break;
            case 3: moved |= SweepRun<true, kPatterns[3].reads, kPatterns[3].writes>(begin, end); break;
            case 4: moved |= SweepRun<true, kPatterns[4].reads, kPatterns[4].writes>(begin, end); break;
            case 5: moved |= SweepRun<true, kPatterns[5].reads, kPatterns[5].writes>(begin, end); break;
            case 6: moved |= SweepRun<true, kPatterns[6].reads, kPatterns[6].writes>(begin, end); break;
            case 7: moved |= SweepRun<true, kPatterns[7].reads, kPatterns[7].writes>(begin, end); break;
            default: moved |= SweepRun<false, 0, 0>(begin, end); break;
        }
    }
    return moved;
}

void ConstraintSolver::Solve() {
    const std::uint32_t n = rowCount_;
    sweptRows_ = 0;
    if (n == 0) return;
    const float inverseStep = SimulationInverseStep;

    // What the rows need of each body, read once per body: its slot (the
    // shared zero slot when it has none), inverse mass and inertia, and in
    // the velocity step the acceleration the constraints start from,
    // (inverse mass x force + velocity / h, inverse inertia x torque +
    // angular velocity / h).
    ++bodyStamp_;
    if (bodyStamp_ == 0) {
        std::fill(bodyStamps_.begin(), bodyStamps_.end(), 0u);
        bodyStamp_ = 1;
    }
    float* const slotBase = bodyResults_.data();
    const bool postCollision = postCollisionMode_;
    auto bodyData = [&](const RigidBody* body, BodyData& scratch) __attribute__((always_inline)) -> const BodyData& {
        if (!body) {
            scratch = BodyData();
            scratch.slot = gNoSlot;
            return scratch;
        }
        float* const slot = body->GetResultSlot();
        const std::size_t offset = static_cast<std::size_t>(slot - slotBase);
        const bool cached = slot && slot >= slotBase && offset < 3 * static_cast<std::size_t>(bodyCount_) &&
                            offset % 3 == 0;
        BodyData& data = cached ? bodyData_[offset / 3] : scratch;
        if (cached && bodyStamps_[offset / 3] == bodyStamp_) return data;
        if (cached) bodyStamps_[offset / 3] = bodyStamp_;
        const MassProperties& m = body->GetMassProperties();
        data.inverseMass = m.GetInverseMass();
        data.inverseInertia = m.GetInverseInertia();
        data.slot = slot ? slot : gNoSlot;
        data.moves = data.slot != gNoSlot && (data.inverseMass != 0.0f || data.inverseInertia != 0.0f);
        if (!postCollision) {
            data.a[0] = data.inverseMass * body->GetForce().x + inverseStep * body->GetVelocity().x;
            data.a[1] = data.inverseMass * body->GetForce().y + inverseStep * body->GetVelocity().y;
            data.a[2] = data.inverseInertia * body->GetTorque() + inverseStep * body->GetAngularVelocityRadians();
        }
        return data;
    };

    // Each row in one pass: the right side the iteration works on, softness
    // per step, the scaled row B (each entry times its body's inverse mass
    // or inertia), the diagonal relaxation / (J . B + softness) (0 when that
    // is 0) by which J, b and softness are multiplied, all into the packed
    // record the sweeps read.
    //
    // A side whose body cannot move (all three scaled entries 0, as for the
    // static body) keeps a zero slot, so it is neither read nor written:
    // every row against the ground would otherwise chain through the
    // ground's slot.
    //
    // `reads` and `writes` mark the terms that can act (see Terms).
    // The right side before scaling.
    auto rightSide = [&](std::uint32_t i, const float* J, const BodyData& data1, const BodyData& data2) {
        if (postCollision) return inverseStep * rightSide_[i];
        float dot = 0.0f;
        for (int k = 0; k < 3; ++k) dot += J[k] * data1.a[k];
        for (int k = 0; k < 3; ++k) dot += J[3 + k] * data2.a[k];
        return inverseStep * rightSide_[i] - dot;
    };
    auto prepare = [&](std::uint32_t i, const BodyData& data1, const BodyData& data2, Visit& visit) {
        const ConstraintRow& record = records_[i];
        const float* J = &jacobian_[6 * static_cast<std::size_t>(i)];
        const float b = rightSide(i, J, data1, data2);
        const float softness = inverseStep * softness_[i];
        float* B = visit.B;
        B[0] = data1.inverseMass * J[0];
        B[1] = data1.inverseMass * J[1];
        B[2] = data1.inverseInertia * J[2];
        B[3] = data2.inverseMass * J[3];
        B[4] = data2.inverseMass * J[4];
        B[5] = data2.inverseInertia * J[5];
        float sum = J[0] * B[0];
        for (int k = 1; k < 6; ++k) sum += J[k] * B[k];
        sum += softness;
        const float d = sum == 0.0f ? 0.0f : relaxation_ / sum;
        for (int k = 0; k < 6; ++k) visit.J[k] = J[k] * d;
        visit.b = b * d;
        visit.softness = softness * d;
        visit.diagonal = d;
        Terms(J, data1, data2, visit.reads, visit.writes);
        visit.slot1 = visit.writes & 7u ? data1.slot : nullptr;
        visit.slot2 = visit.writes & 56u ? data2.slot : nullptr;
        const std::int32_t dependent = record.dependentRow;
        visit.dependent = dependent >= 0 && static_cast<std::uint32_t>(dependent) < n ? dependent : -1;
        visit.factor = record.dependencyFactor;
        visit.lower = lower_[i];
        visit.upper = upper_[i];
        visit.row = i;
    };

    // A contact whose rows repeat those of an earlier contact (the same two
    // bodies, the same terms wherever a term can act: a box's other corner
    // when it cannot turn, the copy a pair gets from each side, a kept
    // contact of an earlier frame on the same spot) adds no constraint: the
    // earlier one carries both, asking for the larger push, and the copy's
    // values stay 0. A pile's column would otherwise carry dozens of rows a
    // pair, all waiting on each other. (Not with warm start, whose seed goes
    // into the slots row by row.) A contact here is a push row (from 0 up,
    // unbounded above, rigid) that only its friction row, right after it and
    // rigid too, is bounded by.
    const bool merge = !warmStart_;
    if (merge) {
        std::fill_n(uses_.begin(), n, 0u);
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::int32_t d = records_[i].dependentRow;
            if (d >= 0 && static_cast<std::uint32_t>(d) < n) ++uses_[static_cast<std::uint32_t>(d)];
        }
    }
    const std::size_t tableMask = contactTable_.size() - 1;
    const float plusInfinity = PlusInfinity;
    std::uint32_t count = 0, pairCount = 0;
    std::int32_t lastPair = -1;  // the contact in `pairs_` met last
    for (std::uint32_t i = 0; i < n; ++i) {
        const ConstraintRow& record = records_[i];
        BodyData scratch1, scratch2;
        const BodyData& data1 = bodyData(record.body1.Get(), scratch1);
        const BodyData& data2 = bodyData(record.body2.Get(), scratch2);
        const bool contact = merge && i + 1 < n && record.dependentRow < 0 && uses_[i] == 1 &&
                             records_[i + 1].dependentRow == static_cast<std::int32_t>(i) && uses_[i + 1] == 0 &&
                             softness_[i] == 0.0f && softness_[i + 1] == 0.0f && lower_[i] == 0.0f &&
                             upper_[i] == plusInfinity && records_[i + 1].body1 == record.body1 &&
                             records_[i + 1].body2 == record.body2;
        if (!contact) {
            prepare(i, data1, data2, visits_[count++]);
            continue;
        }
        Pair& pair = pairs_[pairCount];
        Canonical(&jacobian_[6 * static_cast<std::size_t>(i)], data1, data2, pair);
        pair.factor = records_[i + 1].dependencyFactor;
        pair.frictionRightSide = rightSide_[i + 1];
        // A repeat mostly follows what it repeats (a box's other corner, a
        // kept copy after a kept copy): the contact met last is tried first.
        std::int32_t same = -1;
        if (lastPair >= 0 && SamePair(pair, pairs_[static_cast<std::uint32_t>(lastPair)])) same = lastPair;
        std::size_t at = 0;
        if (same < 0) {
            for (at = HashPair(pair) & tableMask; contactTable_[at] >= 0; at = (at + 1) & tableMask) {
                if (SamePair(pair, pairs_[static_cast<std::uint32_t>(contactTable_[at])])) {
                    same = contactTable_[at];
                    break;
                }
            }
        }
        if (same >= 0) {
            // The same two rows: together they ask for the larger push.
            Visit& keptPush = visits_[pairVisits_[static_cast<std::uint32_t>(same)]];
            const float b = rightSide(i, &jacobian_[6 * static_cast<std::size_t>(i)], data1, data2) * keptPush.diagonal;
            keptPush.b = std::max(keptPush.b, b);
            lambda_[i] = 0.0f;
            lambda_[i + 1] = 0.0f;
            lower_[i + 1] = 0.0f;
            upper_[i + 1] = 0.0f;
            lastPair = same;
        } else {
            contactTable_[at] = static_cast<std::int32_t>(pairCount);
            pairBuckets_[pairCount] = static_cast<std::uint32_t>(at);
            lastPair = static_cast<std::int32_t>(pairCount);
            pairVisits_[pairCount++] = count;
            prepare(i, data1, data2, visits_[count++]);
            prepare(i + 1, data1, data2, visits_[count++]);
        }
        ++i;
    }
    sweptRows_ = count;
    // The table is left empty for the next solve: only the buckets taken.
    for (std::uint32_t p = 0; p < pairCount; ++p) contactTable_[pairBuckets_[p]] = -1;

    // Warm start: last solve's values, damped, seed this one.
    if (warmStart_) {
        for (std::uint32_t i = 0; i < n; ++i) {
            const Visit& visit = visits_[i];
            const float lambda = lambda_[i] *= 0.9f;
            if (visit.slot1)
                for (int k = 0; k < 3; ++k) visit.slot1[k] += lambda * visit.B[k];
            if (visit.slot2)
                for (int k = 0; k < 3; ++k) visit.slot2[k] += lambda * visit.B[3 + k];
        }
    } else {
        std::fill_n(lambda_.begin(), n, 0.0f);
    }

    // Each row's rank is one more than the ranks of the rows before it that
    // share a moving body with it or whose value it reads (and less than
    // that of a later row whose value it reads). Rows of one rank touch
    // nothing in common, so sweeping in order of rank does exactly what
    // sweeping in row order does, while rows that follow one another do not
    // wait on each other: a pile's columns are worked on side by side.
    // Ranking costs about a sweep, so a solve of few sweeps goes in row
    // order.
    const bool rankRows = iterations_ >= kRankedIterations;
    if (rankRows) {
        std::fill_n(bodyRank_.begin(), bodyCount_, 0u);
        std::fill_n(rank_.begin(), n, 0u);  // until set: the least rank a later row demands
    }
    std::uint32_t ranks = 0;
    for (std::uint32_t i = 0; i < count && rankRows; ++i) {
        const Visit& visit = visits_[i];
        std::uint32_t* rank1 = visit.slot1 ? &bodyRank_[static_cast<std::size_t>(visit.slot1 - slotBase) / 3] : nullptr;
        std::uint32_t* rank2 = visit.slot2 ? &bodyRank_[static_cast<std::size_t>(visit.slot2 - slotBase) / 3] : nullptr;
        const std::uint32_t row = visit.row;
        std::uint32_t rank = rank_[row];
        if (rank1) rank = std::max(rank, *rank1);
        if (rank2) rank = std::max(rank, *rank2);
        const std::uint32_t read = static_cast<std::uint32_t>(visit.dependent);
        if (visit.dependent >= 0 && read < row) rank = std::max(rank, rank_[read]);
        ++rank;
        rank_[row] = rank;
        if (rank1) *rank1 = rank;
        if (rank2) *rank2 = rank;
        if (visit.dependent >= 0 && read > row) rank_[read] = std::max(rank_[read], rank);
        ranks = std::max(ranks, rank);
    }
    if (rankRows) {
        std::fill_n(rankStart_.begin(), ranks + 2, 0u);
        for (std::uint32_t i = 0; i < count; ++i) ++rankStart_[rank_[visits_[i].row] + 1];
        for (std::uint32_t r = 1; r <= ranks + 1; ++r) rankStart_[r] += rankStart_[r - 1];
        for (std::uint32_t i = 0; i < count; ++i) ranked_[rankStart_[rank_[visits_[i].row]]++] = visits_[i];
    }

    // When rows that follow one another act on the same first body (in row
    // order a body's contacts sit together), its slot is kept in registers
    // while that lasts and written through, so a row does not wait on the
    // store of the row before.
    //
    // Only the terms that can be other than 0 are worked out: with a floor's
    // or wall's normal, or a body that cannot turn, a row's chain of
    // dependent operations is half as long or less, and its x and y rows
    // no longer wait on each other. (Leaving out a term of 0 changes no
    // result.) A sweep that changes no row's value leaves everything as it
    // found it, and so would every sweep after it: the solve ends there.
    //
    // Each row carries its value, and a row bounded by another points at
    // that one's value where the sweeps take it.
    Visit* const first = rankRows ? ranked_.data() : visits_.data();
    Visit* const last = first + count;
    std::uint32_t* const position = rank_.data();
    for (std::uint32_t p = 0; p < count; ++p) position[first[p].row] = p;
    for (Visit* v = first; v != last; ++v) {
        v->lambda = lambda_[v->row];
        v->bound = v->dependent >= 0 ? &first[position[v->dependent]].lambda : nullptr;
    }
    // In order of rank, rows that follow one another rarely share a body,
    // so nothing is kept in registers; instead the rows go in runs of the
    // same terms, each swept by a loop made for those terms (a rank's rows
    // are mostly alike).
    runs_.clear();
    if (rankRows) {
        for (std::uint32_t p = 0; p < count; ++p) {
            const std::uint32_t pattern = PatternOf(first[p]);
            if (!runs_.empty() && runs_.back().pattern == pattern)
                runs_.back().end = p + 1;
            else
                runs_.push_back(Run{p, p + 1, pattern});
        }
    }
    sweeps_ = 0;
    for (std::uint32_t sweep = 0; sweep < iterations_ && rankRows; ++sweep) {
        ++sweeps_;
        if (!SweepRuns(first)) break;
    }
    for (std::uint32_t sweep = 0; sweep < iterations_ && !rankRows; ++sweep) {
        ++sweeps_;
        bool moved = false;
        float* cached = nullptr;
        float c[3] = {0.0f, 0.0f, 0.0f};
        for (Visit* v = first; v != last; ++v) {
            float* const s1 = v->slot1;
            float* const s2 = v->slot2;
            if (s1 != cached) {
                cached = s1;
                if (s1) {
                    c[0] = s1[0];
                    c[1] = s1[1];
                    c[2] = s1[2];
                }
            }
            const float delta = Change(v, v->reads, c);
            moved |= delta != 0.0f;
            const std::uint32_t writes = v->writes;
            if (writes & 1u) s1[0] = c[0] += delta * v->B[0];
            if (writes & 2u) s1[1] = c[1] += delta * v->B[1];
            if (writes & 4u) s1[2] = c[2] += delta * v->B[2];
            if (writes & 56u) {
                if (writes & 8u) s2[0] += delta * v->B[3];
                if (writes & 16u) s2[1] += delta * v->B[4];
                if (writes & 32u) s2[2] += delta * v->B[5];
                // A row with one body on both sides: the registers are stale.
                if (s2 == cached) {
                    c[0] = s2[0];
                    c[1] = s2[1];
                    c[2] = s2[2];
                }
            }
        }
        if (!moved) break;
    }
    for (Visit* v = first; v != last; ++v) {
        lambda_[v->row] = v->lambda;
        lower_[v->row] = v->lower;
        upper_[v->row] = v->upper;
    }
}

// A term whose Jacobian entry is 0 is 0. So is an angular one whose body
// cannot turn (no inverse inertia), as that body's angle entry never leaves
// 0; a linear entry of a body that can move changes wherever a row scales it.
void ConstraintSolver::Terms(const float* J, const BodyData& data1, const BodyData& data2, std::uint32_t& reads,
                             std::uint32_t& writes) {
    reads = 0;
    writes = 0;
    const BodyData* sides[2] = {&data1, &data2};
    for (int side = 0; side < 2; ++side) {
        const BodyData& data = *sides[side];
        if (data.slot == gNoSlot) continue;
        const float* entry = J + 3 * side;
        const std::uint32_t sideWrites = static_cast<std::uint32_t>(data.inverseMass * entry[0] != 0.0f) |
                                         static_cast<std::uint32_t>(data.inverseMass * entry[1] != 0.0f) << 1 |
                                         static_cast<std::uint32_t>(data.inverseInertia * entry[2] != 0.0f) << 2;
        // A side that cannot move is left out altogether.
        if (sideWrites == 0) continue;
        const std::uint32_t sideReads =
            static_cast<std::uint32_t>(entry[0] != 0.0f) | static_cast<std::uint32_t>(entry[1] != 0.0f) << 1 |
            static_cast<std::uint32_t>(entry[2] != 0.0f && data.inverseInertia != 0.0f) << 2;
        reads |= sideReads << (3 * side);
        writes |= sideWrites << (3 * side);
    }
}

void ConstraintSolver::Canonical(const float* J, const BodyData& data1, const BodyData& data2, Pair& pair) {
    // Sides in address order: a contact seen from the other body has both
    // halves of its rows swapped (and the normal turned round, which the
    // swap undoes). A side's terms count where its body can move, the
    // angular one where it can turn (every term that can act, see Terms,
    // and maybe a few more).
    const bool swap = std::less<const float*>()(data2.slot, data1.slot);
    const BodyData* sides[2] = {swap ? &data2 : &data1, swap ? &data1 : &data2};
    pair.slots[0] = sides[0]->slot;
    pair.slots[1] = sides[1]->slot;
    for (int r = 0; r < 2; ++r) {
        for (int side = 0; side < 2; ++side) {
            const BodyData& data = *sides[side];
            const float* from = J + 6 * r + 3 * (swap ? 1 - side : side);
            float* to = pair.J[r] + 3 * side;
            // (Adding 0 makes every zero +0, for the bucket.)
            to[0] = data.moves ? from[0] + 0.0f : 0.0f;
            to[1] = data.moves ? from[1] + 0.0f : 0.0f;
            to[2] = data.moves && data.inverseInertia != 0.0f ? from[2] + 0.0f : 0.0f;
        }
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
