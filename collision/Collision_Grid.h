#pragma once
// The broad-phase grid of a collision layer: square cells, each listing the
// dynamic objects, static circles and static line segments that may lie in
// it, by their index in the layer.

#include <cstdint>

#include "Collision_Common.h"
#include "Math_LineSegment2D.h"
#include "Math_Point2D.h"

namespace Core {
class File;
}

namespace Collision2D {

// A flat id list that grows 10 entries at a time and never shrinks.
struct GridIdList {
    std::int32_t capacity = 0;
    std::int32_t count = 0;
    PoolVector<std::int32_t> items;  // at least `count` entries

    void Append(std::int32_t id);
    bool Contains(std::int32_t id) const;
    const std::int32_t* begin() const { return items.data(); }
    const std::int32_t* end() const { return items.data() + count; }
};

struct GridCell {
    GridIdList dynamicObjects;
    GridIdList staticCircles;
    GridIdList staticLineSegments;
    // The cell's sides in grid coordinates, clockwise along its border.
    Math::LineSegment2D topEdge, leftEdge, rightEdge, bottomEdge;
};

class CollisionGrid {
public:
    // Largest number of cells a grid may have.
    static constexpr std::int64_t kMaxCells = 1 << 20;
    static constexpr std::int32_t kIdListGrowth = 10;

    CollisionGrid() = default;

    // Frees the old cells and builds columns x rows empty cells. Refuses
    // (false, grid unchanged) counts below 1, more than kMaxCells cells or a
    // cell size below 1.
    bool Build(const Math::Point2D& origin, std::int32_t width, std::int32_t height, std::int32_t rows,
               std::int32_t columns, std::int32_t cellSize);
    void Free();
    bool IsBuilt() const { return !cells_.empty(); }

    // Truncated (x - origin) / cellSize, clamped into the grid.
    void PointToCell(float x, float y, std::int32_t& column, std::int32_t& row) const;
    void ClearDynamicObjects(std::int32_t column, std::int32_t row);
    // Indices outside the grid are ignored.
    void AddDynamicObject(std::int32_t column, std::int32_t row, std::int32_t id);
    // Clamp the cell into the grid; an id the cell lists already is skipped.
    void AddStaticCircle(std::int32_t column, std::int32_t row, std::int32_t id);
    void AddStaticLineSegment(std::int32_t column, std::int32_t row, std::int32_t id);
    // Empties every cell's static lists.
    void ClearStaticObjects();

    GridCell& Cell(std::int32_t column, std::int32_t row) { return cells_[Index(column, row)]; }
    const GridCell& Cell(std::int32_t column, std::int32_t row) const { return cells_[Index(column, row)]; }

    const Math::Point2D& GetOrigin() const { return origin_; }
    std::int32_t GetWidth() const { return width_; }
    std::int32_t GetHeight() const { return height_; }
    std::int32_t GetRows() const { return rows_; }
    std::int32_t GetColumns() const { return columns_; }
    float GetCellSize() const { return cellSize_; }

    // 28 bytes of fields, then every cell column by column: three id lists
    // (capacity, count, ids) and the four edges.
    void Save(Core::File& file) const;
    // Loads into this grid (replacing it only on success). Every id a list
    // holds must lie in 1..limit - 1 for its kind, limits being the layer's
    // numbers.
    bool Load(Core::File& file, std::int32_t dynamicLimit, std::int32_t circleLimit, std::int32_t segmentLimit);

private:
    std::size_t Index(std::int32_t column, std::int32_t row) const {
        return static_cast<std::size_t>(column) * static_cast<std::size_t>(rows_) + static_cast<std::size_t>(row);
    }
    void ClampCell(std::int32_t& column, std::int32_t& row) const;

    Math::Point2D origin_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t rows_ = 0;
    std::int32_t columns_ = 0;
    float cellSize_ = 0.0f;
    PoolVector<GridCell> cells_;  // column-major: column * rows + row
};

// Truncates toward zero and clamps into [lo, hi]; NaN gives lo.
std::int32_t TruncateClamped(float value, std::int32_t lo, std::int32_t hi);

}  // namespace Collision2D
