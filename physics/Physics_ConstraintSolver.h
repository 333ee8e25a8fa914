#pragma once
// The world's iterative solver: projected Gauss-Seidel over the rows that
// the active joints and contacts fill, writing into each step body's
// three-float result slot the acceleration (velocity step) or scaled
// displacement (position step) the constraints add.

#include "Core_SmartPointer.h"
#include "Physics_RigidBody.h"

#include <cstdint>
#include <vector>

namespace Core {
class File;
}

namespace Physics2D {

// One row's bodies and its optional tie to another row: when the dependent
// row is 0 or more, the bounds of this row become plus and minus the factor
// times that row's accumulated value at every visit (friction).
struct ConstraintRow {
    Core::SmartPointer<RigidBody> body1;
    Core::SmartPointer<RigidBody> body2;
    std::int32_t dependentRow = -1;
    float dependencyFactor = 0.0f;
};

// A constraint's view of its rows in the solver's arrays.
struct RowBlock {
    float* jacobian = nullptr;  // six floats a row
    float* rightSide = nullptr;
    float* softness = nullptr;
    float* lower = nullptr;
    float* upper = nullptr;
    ConstraintRow* records = nullptr;
};

class ConstraintSolver {
public:
    static constexpr std::uint32_t kDefaultIterations = 75;
    // Loading refuses a record with more sweeps than this.
    static constexpr std::uint32_t kMaximumLoadedIterations = 10000;

    ConstraintSolver() = default;
    ConstraintSolver(const ConstraintSolver&) = delete;
    ConstraintSolver& operator=(const ConstraintSolver&) = delete;

    void SetIterations(std::uint32_t iterations) { iterations_ = iterations; }
    std::uint32_t GetIterations() const { return iterations_; }
    void SetWarmStart(bool warmStart) { warmStart_ = warmStart; }
    bool GetWarmStart() const { return warmStart_; }
    void SetRelaxation(float relaxation) { relaxation_ = relaxation; }
    float GetRelaxation() const { return relaxation_; }

    // Sets the post-collision mode and the engine-wide flag together.
    void SetMode(bool postCollision);
    bool GetMode() const { return postCollisionMode_; }

    // Prepares for `rows` rows and `bodies` step bodies. The arrays only
    // grow; accumulated values survive unless they had to grow. The rows
    // are cleared (all 0, no dependent row), or with `clearRows` false only
    // their ties to other rows, for a caller whose fills write the rest.
    void Allocate(std::uint32_t rows, std::uint32_t bodies, bool clearRows = true);
    // Clears `count` rows from `first` on as Allocate does.
    void ClearRows(std::uint32_t first, std::uint32_t count);
    void Solve();

    std::uint32_t GetRowCount() const { return rowCount_; }
    // The sweeps the last solve ran: fewer than the iterations when a sweep
    // changed nothing.
    std::uint32_t GetSweeps() const { return sweeps_; }
    // The rows the last solve swept: fewer than the row count when contacts
    // repeated others.
    std::uint32_t GetSweptRows() const { return sweptRows_; }
    std::uint32_t GetRowCapacity() const { return rowCapacity_; }
    std::uint32_t GetBodyCount() const { return bodyCount_; }
    // Rows from `first` on.
    RowBlock GetBlock(std::uint32_t first) {
        RowBlock block;
        block.jacobian = jacobian_.data() + 6 * static_cast<std::size_t>(first);
        block.rightSide = rightSide_.data() + first;
        block.softness = softness_.data() + first;
        block.lower = lower_.data() + first;
        block.upper = upper_.data() + first;
        block.records = records_.data() + first;
        return block;
    }
    ConstraintRow& GetRecord(std::uint32_t row) { return records_[row]; }
    float* GetBodySlot(std::uint32_t body) { return &bodyResults_[3 * static_cast<std::size_t>(body)]; }
    float GetLambda(std::uint32_t row) const { return lambda_[row]; }
    float GetLower(std::uint32_t row) const { return lower_[row]; }
    float GetUpper(std::uint32_t row) const { return upper_[row]; }

    // u32 iterations, byte warm start, f32 relaxation. A load fails the file
    // beyond kMaximumLoadedIterations.
    void Save(Core::File& file) const;
    void Load(Core::File& file);

private:
    std::uint32_t iterations_ = kDefaultIterations;
    bool warmStart_ = false;
    float relaxation_ = 1.0f;
    std::vector<float> jacobian_;
    std::uint32_t rowCount_ = 0;
    std::uint32_t rowCapacity_ = 0;
    std::vector<ConstraintRow> records_;
    std::vector<float> rightSide_;
    std::vector<float> softness_;
    std::vector<float> lower_;
    std::vector<float> upper_;
    std::vector<float> lambda_;
    std::vector<float> bodyResults_;
    std::uint32_t bodyCount_ = 0;
    std::uint32_t bodyCapacity_ = 0;
    bool postCollisionMode_ = false;
    std::uint32_t sweeps_ = 0;
    std::uint32_t sweptRows_ = 0;
    // What a sweep needs of a row, packed. `reads` and `writes` have a bit
    // for each of the six entries (1 << k) whose term can be other than 0.
    struct Visit {
        float J[6];
        float B[6];
        std::uint32_t reads;
        std::uint32_t writes;
        float b;
        float softness;
        float* slot1;  // null for a side that cannot move
        float* slot2;
        std::int32_t dependent;
        float factor;
        float lower;
        float upper;
        std::uint32_t row;
        float diagonal;
        float lambda;        // the row's value during the sweeps
        const float* bound;  // the dependent row's value, or null
    };
public:
    // A contact's push row and its friction row as compared for merging:
    // both sides in address order, only the terms that can act.
    struct Pair {
        const float* slots[2];
        float J[2][6];
        float factor;
        float frictionRightSide;
    };

private:
    // What the rows need of a step body, looked up once per solve.
    struct BodyData {
        float inverseMass = 0.0f;
        float inverseInertia = 0.0f;
        float a[3] = {0.0f, 0.0f, 0.0f};
        float* slot = nullptr;
        bool moves = false;
    };
    std::vector<BodyData> bodyData_;  // by slot
    std::vector<std::uint32_t> bodyStamps_;
    std::uint32_t bodyStamp_ = 0;
    void ClearRecords(std::uint32_t first, std::uint32_t count);
    static void Terms(const float* J, const BodyData& data1, const BodyData& data2, std::uint32_t& reads,
                      std::uint32_t& writes);
    static void Canonical(const float* J, const BodyData& data1, const BodyData& data2, Pair& pair);

    // Rows of one pattern of terms, next to each other in sweep order.
    struct Run {
        std::uint32_t begin, end;
        std::uint32_t pattern;
    };
    static float Change(Visit* v, std::uint32_t reads, const float* first);
    template <bool Fixed, std::uint32_t FixedReads, std::uint32_t FixedWrites>
    static bool VisitRow(Visit* v);
    template <bool Fixed, std::uint32_t FixedReads, std::uint32_t FixedWrites>
    static bool SweepRun(Visit* first, Visit* last);
    static std::uint32_t PatternOf(const Visit& visit);
    // One sweep over the runs; true when a value changed.
    bool SweepRuns(Visit* first);
    std::vector<Run> runs_;

    std::vector<Visit> visits_;  // in row order
    std::vector<std::uint32_t> uses_;        // rows bounded by each row
    std::vector<std::int32_t> contactTable_;  // open addressing: index into `pairs_`; empty between solves
    std::vector<Pair> pairs_;                 // each kept contact's rows as compared
    std::vector<std::uint32_t> pairVisits_;   // and where its push row sits in `visits_`
    std::vector<std::uint32_t> pairBuckets_;  // and the bucket it took
    std::vector<Visit> ranked_;  // in the order the sweeps take
    std::vector<std::uint32_t> rank_;
    std::vector<std::uint32_t> rankStart_;
    std::vector<std::uint32_t> bodyRank_;
};

}  // namespace Physics2D
