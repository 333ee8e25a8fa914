// The contact test of a dynamic object against a tile map.
//
// Two modes. The bounding-rectangle mode compares the cells under the
// object's old and current rectangles: the cells a side of the rectangle
// moved into are new entries (with the position at which that side lies on
// the cell's face), the solid cells under the other sides are static
// entries. The hot-spot mode follows each hot spot along its own path from
// its old to its current world point: a hot spot that moved into another
// cell enters it through a face (or exactly through a corner), one that
// stayed in a solid cell is a static entry.
//
// Everything is measured in world space: cell (column, row) covers
// [M.x + column s, M.x + (column + 1) s] x [M.y + row s, M.y + (row + 1) s]
// with M the map's position and s its cell size. Cell indices are floor
// divisions, so coordinates left of or below the map give negative indices,
// and cells outside the map never give entries.

#include <cmath>
#include <cstdint>

#include "Collision_DynamicObject.h"
#include "Collision_Results.h"
#include "Collision_TileMap.h"
#include "Math_Point2D.h"
#include "Math_Vector2D.h"

namespace Collision2D {

namespace {

// Sides: 1 moving right (the cell's left face), 2 moving left (right face),
// 3 moving up (bottom face), 6 moving down (top face); a hot spot passing
// exactly through a corner: 4 up-right, 5 up-left, 7 down-right, 8 down-left.
// 0: a hot spot that stayed in its cell.
constexpr std::int32_t kRight = 1;
constexpr std::int32_t kLeft = 2;
constexpr std::int32_t kUp = 3;
constexpr std::int32_t kDown = 6;

Math::Vector2D SideNormal(std::int32_t side) {
    switch (side) {
        case 1: return {-1.0f, 0.0f};
        case 2: return {1.0f, 0.0f};
        case 3: return {0.0f, -1.0f};
        case 4: return {-1.0f, -1.0f};
        case 5: return {1.0f, -1.0f};
        case 6: return {0.0f, 1.0f};
        case 7: return {-1.0f, 1.0f};
        case 8: return {1.0f, 1.0f};
        default: return {0.0f, 0.0f};
    }
}

// Indices are held well inside the i32 range; a value that is not a number
// lands far outside every map.
constexpr std::int32_t kIndexLimit = 1 << 30;

std::int32_t FloorIndex(float value) {
    const float f = std::floor(value);
    if (!(f > static_cast<float>(-kIndexLimit))) return -kIndexLimit;
    if (f >= static_cast<float>(kIndexLimit)) return kIndexLimit;
    return static_cast<std::int32_t>(f);
}

// The direction code of a move from (column0, row0) to (column1, row1):
// 1 right, 2 left, plus 3 up or 6 down; 0 when the cell stayed the same.
std::int32_t Direction(std::int32_t column0, std::int32_t row0, std::int32_t column1, std::int32_t row1) {
    const std::int32_t h = column0 < column1 ? kRight : (column1 < column0 ? kLeft : 0);
    const std::int32_t v = row0 < row1 ? kUp : (row1 < row0 ? kDown : 0);
    return h + v;
}

// from + delta * num / den, or `from` when the quotient is not finite (a
// path without extent along the dividing axis).
float Along(float from, float delta, float num, float den) {
    if (den == 0.0f) return from;
    const float v = from + delta * (num / den);
    return std::isfinite(v) ? v : from;
}

struct CellBox {
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    std::int32_t top = 0;
};

// Collects the entries of one contact record.
class ContactWriter {
public:
    ContactWriter(const TileMap& map, TMAP_C& record)
        : map_(map),
          record_(record),
          origin_(map.GetPosition()),
          size_(static_cast<float>(map.Dimension())),
          columns_(map.NumberOfColumns()),
          rows_(map.NumberOfRows()) {}

    std::int32_t Column(float x) const { return FloorIndex((x - origin_.x) / size_); }
    std::int32_t Row(float y) const { return FloorIndex((y - origin_.y) / size_); }
    CellBox Cells(const KivRect& r) const { return {Column(r.left), Column(r.right), Row(r.bottom), Row(r.top)}; }

    // World coordinates of a column's left face and a row's bottom face.
    float ColumnX(std::int32_t column) const { return origin_.x + static_cast<float>(column) * size_; }
    float RowY(std::int32_t row) const { return origin_.y + static_cast<float>(row) * size_; }
    const Math::Point2D& Origin() const { return origin_; }

    // The cell when it lies in the map and is solid.
    const Cell* Solid(std::int32_t column, std::int32_t row) const {
        const Cell* cell = map_.GetCell(column, row);
        return cell && cell->isUsed ? cell : nullptr;
    }

    // Visits the solid cells of a column over a row range, or of a row over a
    // column range, in increasing index order; only the part inside the map
    // is walked.
    template <typename Visit>
    void WalkColumn(std::int32_t column, std::int32_t fromRow, std::int32_t toRow, Visit&& visit) const {
        if (column < 0 || column >= columns_) return;
        for (std::int32_t row = fromRow < 0 ? 0 : fromRow; row <= toRow && row < rows_; ++row)
            if (const Cell* cell = Solid(column, row)) visit(*cell, column, row);
    }
    template <typename Visit>
    void WalkRow(std::int32_t row, std::int32_t fromColumn, std::int32_t toColumn, Visit&& visit) const {
        if (row < 0 || row >= rows_) return;
        for (std::int32_t column = fromColumn < 0 ? 0 : fromColumn; column <= toColumn && column < columns_; ++column)
            if (const Cell* cell = Solid(column, row)) visit(*cell, column, row);
    }

    void AddNew(const Cell& cell, std::int32_t column, std::int32_t row, std::int32_t side, std::int32_t hotSpot,
                const Math::Point2D& position, float zAngle) {
        TMAP_DATA entry;
        entry.id = cell.GetCurrentTileId();
        entry.cellX = column;
        entry.cellY = row;
        entry.collisionSide = side;
        entry.hotSpotIndex = hotSpot;
        entry.position = position;
        entry.normal = SideNormal(side);
        entry.zAngle = zAngle;
        record_.AddNewEntry(entry);
        added_ = true;
    }

    void AddStatic(const Cell& cell, std::int32_t column, std::int32_t row, std::int32_t side, std::int32_t hotSpot) {
        record_.AddStaticEntry(cell.GetCurrentTileId(), column, row, side, hotSpot);
        added_ = true;
    }

    bool Added() const { return added_; }

private:
    const TileMap& map_;
    TMAP_C& record_;
    Math::Point2D origin_;
    float size_;
    std::int32_t columns_;
    std::int32_t rows_;
    bool added_ = false;
};

// ---- bounding-rectangle mode

void TestBoundingRectangle(ContactWriter& out, const DynamicObject& object) {
    const KivRect current = object.GetCurrentBoundingRectangle();
    const CellBox o = out.Cells(object.GetOldBoundingRectangle());
    const CellBox c = out.Cells(current);
    const Math::Point2D p = object.GetPosition();

    const std::int32_t h = o.right < c.right ? kRight : (c.left < o.left ? kLeft : 0);
    const std::int32_t v = o.top < c.top ? kUp : (c.bottom < o.bottom ? kDown : 0);
    const std::int32_t d = h + v;

    // The object's position moved so that its rectangle's side lies on the
    // face of the cell it entered.
    auto enter = [&](std::int32_t side) {
        return [&out, &current, p, side](const Cell& cell, std::int32_t column, std::int32_t row) {
            Math::Point2D at = p;
            switch (side) {
                case kRight: at.x = out.ColumnX(column) - (current.right - p.x); break;
                case kLeft: at.x = out.ColumnX(column + 1) - (current.left - p.x); break;
                case kUp: at.y = out.RowY(row) - (current.top - p.y); break;
                default: at.y = out.RowY(row + 1) - (current.bottom - p.y); break;
            }
            out.AddNew(cell, column, row, side, 0, at, 0.0f);
        };
    };

    switch (d) {
        case 1: out.WalkColumn(c.right, c.bottom, c.top, enter(kRight)); break;
        case 2: out.WalkColumn(c.left, c.bottom, c.top, enter(kLeft)); break;
        case 3: out.WalkRow(c.top, c.left, c.right, enter(kUp)); break;
        case 6: out.WalkRow(c.bottom, c.left, c.right, enter(kDown)); break;
        case 4:
            out.WalkColumn(c.right, o.bottom, o.top, enter(kRight));
            out.WalkRow(c.top, o.left, o.right, enter(kUp));
            break;
        case 5:
            out.WalkColumn(c.left, o.bottom, o.top, enter(kLeft));
            out.WalkRow(c.top, o.left, o.right, enter(kUp));
            break;
        case 7:
            out.WalkColumn(c.right, o.bottom, o.top, enter(kRight));
            out.WalkRow(c.bottom, o.left, o.right, enter(kDown));
            break;
        case 8:
            out.WalkColumn(c.left, o.bottom, o.top, enter(kLeft));
            out.WalkRow(c.bottom, o.left, o.right, enter(kDown));
            break;
        default: break;
    }

    // The solid cells under the sides that did not move into new cells.
    static constexpr std::int32_t kStaticSides[9][5] = {
        {kDown, kUp, kLeft, kRight, 0}, {kUp, kLeft, kDown, 0, 0}, {kUp, kRight, kDown, 0, 0},
        {kRight, kLeft, kDown, 0, 0},   {kLeft, kDown, 0, 0, 0},   {kRight, kDown, 0, 0, 0},
        {kUp, kLeft, kRight, 0, 0},     {kUp, kLeft, 0, 0, 0},     {kUp, kRight, 0, 0, 0},
    };
    for (const std::int32_t side : kStaticSides[d]) {
        if (side == 0) break;
        auto touch = [&out, side](const Cell& cell, std::int32_t column, std::int32_t row) {
            out.AddStatic(cell, column, row, side, 0);
        };
        switch (side) {
            case kRight: out.WalkColumn(c.right, c.bottom, c.top, touch); break;
            case kLeft: out.WalkColumn(c.left, c.bottom, c.top, touch); break;
            case kUp: out.WalkRow(c.top, c.left, c.right, touch); break;
            default: out.WalkRow(c.bottom, c.left, c.right, touch); break;
        }
    }
}

// ---- hot-spot mode

// One hot spot moving from world point `o` to `c`; `h` is its offset from
// the object's position at the end of the step.
void TestHotSpot(ContactWriter& out, const DynamicObject& object, std::int32_t index, const Math::Point2D& o,
                 const Math::Point2D& c) {
    // A hot spot without a place (a pose that is not a number or beyond the
    // float range) enters nothing.
    if (!std::isfinite(o.x) || !std::isfinite(o.y) || !std::isfinite(c.x) || !std::isfinite(c.y)) return;
    const Math::Point2D p = object.GetPosition();
    const Math::Vector2D h = c - p;
    const float zAngle = object.GetOldOrientation();
    const std::int32_t oc = out.Column(o.x), orow = out.Row(o.y);
    const std::int32_t cc = out.Column(c.x), cr = out.Row(c.y);
    const std::int32_t d = Direction(oc, orow, cc, cr);

    if (d == 0) {
        if (const Cell* cell = out.Solid(cc, cr)) out.AddStatic(*cell, cc, cr, 0, index);
        return;
    }

    // World coordinates of the faces of the new cell.
    const float leftFace = out.ColumnX(cc), rightFace = out.ColumnX(cc + 1);
    const float bottomFace = out.RowY(cr), topFace = out.RowY(cr + 1);

    auto add = [&](std::int32_t column, std::int32_t row, std::int32_t side, const Math::Point2D& at) {
        if (const Cell* cell = out.Solid(column, row)) out.AddNew(*cell, column, row, side, index, at, zAngle);
    };

    switch (d) {
        case kRight: add(cc, cr, kRight, {leftFace - h.x, p.y}); return;
        case kLeft: add(cc, cr, kLeft, {rightFace - h.x, p.y}); return;
        case kUp: add(cc, cr, kUp, {p.x, bottomFace - h.y}); return;
        case kDown: add(cc, cr, kDown, {p.x, topFace - h.y}); return;
        default: break;
    }

    // Diagonal: the hot spot left its cell through a column border and a row
    // border. K is the corner of the new cell nearest the old one; the side
    // of the path on which K lies says which border came first.
    const bool movingRight = d == 4 || d == 7;
    const bool movingUp = d == 4 || d == 5;
    const std::int32_t xSide = movingRight ? kRight : kLeft;
    const std::int32_t ySide = movingUp ? kUp : kDown;
    const float xFace = movingRight ? leftFace : rightFace;
    const float yFace = movingUp ? bottomFace : topFace;
    const Math::Vector2D path = c - o;
    const float kx = xFace - o.x, ky = yFace - o.y;
    const float cross = kx * path.y - ky * path.x;
    // Rounding of world coordinates far from the origin should not split an
    // exact corner pass into two entries.
    const float scale = (std::fabs(kx) + std::fabs(ky)) * (std::fabs(path.x) + std::fabs(path.y));
    if (std::fabs(cross) <= scale * 1e-6f) {
        add(cc, cr, d, {xFace - h.x, yFace - h.y});
        return;
    }

    // The hot spot on the column border, and on the row border, moved back
    // to the object's position.
    const Math::Point2D atColumnBorder(xFace - h.x, Along(o.y, path.y, kx, path.x) - h.y);
    const Math::Point2D atRowBorder(Along(o.x, path.x, ky, path.y) - h.x, yFace - h.y);
    const bool columnFirst = (d == 4 || d == 8) ? cross < 0.0f : cross > 0.0f;
    if (columnFirst) {
        add(cc, orow, xSide, atColumnBorder);
        add(cc, cr, ySide, atRowBorder);
    } else {
        add(oc, cr, ySide, atRowBorder);
        add(cc, cr, xSide, atColumnBorder);
    }
}

}  // namespace

bool TileMap::TestDynamicObject(DynamicObject& object, std::uint8_t layer, std::int32_t index) const {
    if (dimension_ <= 0 || numberOfColumns_ <= 0 || numberOfRows_ <= 0 || !object.GetCurrentFrame()) return false;
    CollisionResults& results = object.GetResults();
    TMAP_C& record = results.NextTileMap();
    record.otherOwner = GetOwner();
    record.currentNewIdsNumber = 0;
    record.currentStaticIdsNumber = 0;

    ContactWriter out(*this, record);
    if (object.GetBoundingRectangleCheckingTileMap()) {
        TestBoundingRectangle(out, object);
    } else {
        const auto& oldSpots = object.GetOldHotSpots();
        const auto& currentSpots = object.GetCurrentHotSpots();
        std::size_t count = static_cast<std::size_t>(object.GetFrameHotSpotCount());
        if (count > oldSpots.size()) count = oldSpots.size();
        if (count > currentSpots.size()) count = currentSpots.size();
        for (std::size_t i = 0; i < count; ++i)
            TestHotSpot(out, object, static_cast<std::int32_t>(i), oldSpots[i], currentSpots[i]);
    }
    if (!out.Added()) return false;

    record.id = PackCollisionObjectId(kTileMapBase + static_cast<std::uint32_t>(index), layer, zCollision_);
    record.contactPosition = object.GetPosition();
    record.contactOrientation = object.GetOrientation();
    record.penetrationDistance = 0.0f;
    results.CommitTileMap();
    return true;
}

}  // namespace Collision2D
