/*
 * Implements the broad-phase grid: Build lays out column-major cells with their edges, and
 * PointToCell maps world coordinates to a clamped cell. The Add and Clear calls maintain each
 * cell's id lists. Dynamic adds ignore cells outside the grid, while static adds clamp into it and
 * skip duplicates. Emptying a list only resets its count, so its storage is reused. Save writes
 * the cells in the same column-then-row order Load reads them, and Load fills a separate grid that
 * replaces this one only after every field and id passes its checks.
 */
#include "Collision_Grid.h"

#include "Core_File.h"

namespace Collision2D {

std::int32_t TruncateClamped(float value, std::int32_t lo, std::int32_t hi) {
    // The test is false for NaN and for anything at or below lo, so both give lo. In [0, 9], 3.7
    // gives 3, -0.4 gives 0 and 12.0 gives 9.
    if (!(value > static_cast<float>(lo))) return lo;  // NaN too
    if (value >= static_cast<float>(hi)) return hi;
    const std::int32_t t = static_cast<std::int32_t>(value);
    return t < lo ? lo : (t > hi ? hi : t);
}

void GridIdList::Append(std::int32_t id) {
    // capacity is the counted room, grown by 10 whenever the list is full.
    if (count >= capacity) capacity += CollisionGrid::kIdListGrowth;
    // A loaded list holds only its ids; its room grows as it is filled.
    if (items.size() <= static_cast<std::size_t>(count))
        items.resize(static_cast<std::size_t>(count) + CollisionGrid::kIdListGrowth, 0);
    items[static_cast<std::size_t>(count)] = id;
    ++count;
}

bool GridIdList::Contains(std::int32_t id) const {
    for (std::int32_t i = 0; i < count; ++i)
        if (items[static_cast<std::size_t>(i)] == id) return true;
    return false;
}

namespace {
// Edges are in grid coordinates without the origin. Cell i=2, j=1 at s=50 spans x 100..150 and y
// 50..100, and its top, right, bottom and left segments join end to end.
void MakeEdges(GridCell& cell, std::int32_t i, std::int32_t j, float s) {
    const float x0 = static_cast<float>(i) * s, x1 = static_cast<float>(i + 1) * s;
    const float y0 = static_cast<float>(j) * s, y1 = static_cast<float>(j + 1) * s;
    cell.topEdge = Math::LineSegment2D(x0, y1, x1, y1);
    cell.leftEdge = Math::LineSegment2D(x0, y0, x0, y1);
    cell.rightEdge = Math::LineSegment2D(x1, y1, x1, y0);
    cell.bottomEdge = Math::LineSegment2D(x1, y0, x0, y0);
}
}  // namespace

bool CollisionGrid::Build(const Math::Point2D& origin, std::int32_t width, std::int32_t height, std::int32_t rows,
                          std::int32_t columns, std::int32_t cellSize) {
    // Every check comes before Free, so a refused build leaves the old grid intact.
    if (rows < 1 || columns < 1 || cellSize < 1) return false;
    // The product is taken in 64 bits, so large counts cannot overflow before the comparison.
    if (static_cast<std::int64_t>(rows) * columns > kMaxCells) return false;
    Free();
    origin_ = origin;
    width_ = width;
    height_ = height;
    rows_ = rows;
    columns_ = columns;
    cellSize_ = static_cast<float>(cellSize);
    cells_.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    // Cells are visited column by column, matching Index (column * rows + row).
    for (std::int32_t i = 0; i < columns; ++i)
        for (std::int32_t j = 0; j < rows; ++j) MakeEdges(Cell(i, j), i, j, cellSize_);
    return true;
}

void CollisionGrid::Free() {
    // Swapping with an empty vector releases the storage, which clear() alone would keep.
    PoolVector<GridCell>().swap(cells_);
    rows_ = columns_ = 0;
}

void CollisionGrid::PointToCell(float x, float y, std::int32_t& column, std::int32_t& row) const {
    // An unbuilt grid maps every point to cell (0, 0).
    if (cells_.empty()) {
        column = row = 0;
        return;
    }
    // With origin (0, 0), cell size 50 and 10 columns, x = 120 gives 2, x = -10 gives 0 and x =
    // 900 gives 9.
    column = TruncateClamped((x - origin_.x) / cellSize_, 0, columns_ - 1);
    row = TruncateClamped((y - origin_.y) / cellSize_, 0, rows_ - 1);
}

void CollisionGrid::ClearDynamicObjects(std::int32_t column, std::int32_t row) {
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return;
    // Only the count is reset; the items keep their storage and the capacity is unchanged.
    Cell(column, row).dynamicObjects.count = 0;
}

void CollisionGrid::AddDynamicObject(std::int32_t column, std::int32_t row, std::int32_t id) {
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return;
    Cell(column, row).dynamicObjects.Append(id);
}

void CollisionGrid::ClampCell(std::int32_t& column, std::int32_t& row) const {
    if (column >= columns_) column = columns_ - 1;
    if (row >= rows_) row = rows_ - 1;
    if (column < 0) column = 0;
    if (row < 0) row = 0;
}

void CollisionGrid::AddStaticCircle(std::int32_t column, std::int32_t row, std::int32_t id) {
    if (cells_.empty()) return;
    // Clamping instead of ignoring puts a static object outside the grid into the nearest edge
    // cell.
    ClampCell(column, row);
    GridIdList& list = Cell(column, row).staticCircles;
    // Contains is a linear scan, which keeps an id from being listed twice in one cell.
    if (!list.Contains(id)) list.Append(id);
}

void CollisionGrid::AddStaticLineSegment(std::int32_t column, std::int32_t row, std::int32_t id) {
    if (cells_.empty()) return;
    ClampCell(column, row);
    GridIdList& list = Cell(column, row).staticLineSegments;
    if (!list.Contains(id)) list.Append(id);
}

void CollisionGrid::ClearStaticObjects() {
    for (GridCell& cell : cells_) {
        cell.staticCircles.count = 0;
        cell.staticLineSegments.count = 0;
    }
}

namespace {
void SaveList(Core::File& file, const GridIdList& list) {
    // The capacity is written even though only count ids follow it.
    file << list.capacity << list.count;
    for (std::int32_t i = 0; i < list.count; ++i) file << list.items[static_cast<std::size_t>(i)];
}

bool LoadList(Core::File& file, GridIdList& list, std::int32_t limit) {
    std::int32_t capacity = 0, count = 0;
    // The capacity read must lie in 0..2^20.
    if (!ReadInt(file, capacity, 0, 1 << 20)) return false;
    // The count may not exceed the capacity just read.
    if (!ReadBoundedCount(file, count, capacity, 4)) return false;
    // The ids only: the capacity is kept as a number, its room made when used.
    if (!LoadBudget::Charge(file, static_cast<std::uint64_t>(count), sizeof(std::int32_t))) return false;
    list.capacity = capacity;
    list.count = count;
    list.items.assign(static_cast<std::size_t>(count), 0);
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t id = 0;
        // Each id must lie in 1..limit - 1; with a limit of 5, only 1..4 pass.
        if (!ReadInt(file, id, 1, limit - 1)) return false;
        list.items[static_cast<std::size_t>(i)] = id;
    }
    return true;
}
}  // namespace

void CollisionGrid::Save(Core::File& file) const {
    origin_.Save(file);
    file << width_ << height_ << rows_ << columns_ << cellSize_;
    for (std::int32_t i = 0; i < columns_; ++i)
        for (std::int32_t j = 0; j < rows_; ++j) {
            const GridCell& cell = Cell(i, j);
            SaveList(file, cell.dynamicObjects);
            SaveList(file, cell.staticCircles);
            SaveList(file, cell.staticLineSegments);
            cell.topEdge.Save(file);
            cell.leftEdge.Save(file);
            cell.rightEdge.Save(file);
            cell.bottomEdge.Save(file);
        }
}

bool CollisionGrid::Load(Core::File& file, std::int32_t dynamicLimit, std::int32_t circleLimit,
                         std::int32_t segmentLimit) {
    LoadBudget budget(file);
    // Everything loads into g first, so a failure at any point leaves this grid as it was.
    CollisionGrid g;
    g.origin_.Load(file);
    file >> g.width_ >> g.height_;
    // Rows and columns are each limited here; their product is checked against kMaxCells below.
    if (!ReadInt(file, g.rows_, 1, 1 << 20) || !ReadInt(file, g.columns_, 1, 1 << 20)) return false;
    file >> g.cellSize_;
    if (file.HasFailed()) return false;
    // The negated test also rejects a NaN cell size.
    if (!IsFinite(g.origin_) || !(g.cellSize_ > 0.0f) || g.cellSize_ > 1e30f) {
        file.SetFailed();
        return false;
    }
    const std::int64_t cellCount = static_cast<std::int64_t>(g.rows_) * g.columns_;
    constexpr std::uint64_t kCellBytes = 88;  // three empty lists and four edges
    // Each cell takes at least 88 bytes of stream, so 1000 cells need 88000 bytes remaining. A
    // shorter stream fails before any cell is allocated.
    if (cellCount > kMaxCells || static_cast<std::uint64_t>(cellCount) * kCellBytes > file.GetRemaining()) {
        file.SetFailed();
        return false;
    }
    if (!LoadBudget::Charge(file, static_cast<std::uint64_t>(cellCount), sizeof(GridCell))) return false;
    g.cells_.resize(static_cast<std::size_t>(cellCount));
    for (std::int32_t i = 0; i < g.columns_; ++i)
        for (std::int32_t j = 0; j < g.rows_; ++j) {
            GridCell& cell = g.Cell(i, j);
            if (!LoadList(file, cell.dynamicObjects, dynamicLimit) || !LoadList(file, cell.staticCircles, circleLimit) ||
                !LoadList(file, cell.staticLineSegments, segmentLimit))
                return false;
            cell.topEdge.Load(file);
            cell.leftEdge.Load(file);
            cell.rightEdge.Load(file);
            cell.bottomEdge.Load(file);
            // All eight edge endpoints of every cell must be finite, or the load fails.
            for (const Math::LineSegment2D* edge : {&cell.topEdge, &cell.leftEdge, &cell.rightEdge, &cell.bottomEdge})
                if (!RequireFinite(file, IsFinite(edge->GetPointA()) && IsFinite(edge->GetPointB()))) return false;
        }
    *this = std::move(g);
    return true;
}

}  // namespace Collision2D
