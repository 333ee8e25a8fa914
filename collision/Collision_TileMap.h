#pragma once
// Collision tile maps: a grid of square cells in a collision layer. A solid
// cell shows one of the map's animated tiles, whose current frame carries a
// small tile id that contacts report.

#include <cstdint>
#include <string>
#include <vector>

#include "Collision_Common.h"
#include "Collision_KivRect.h"
#include "Core_Base.h"
#include "Core_Scriptable.h"
#include "Math_Point2D.h"

namespace Core {
class File;
}

namespace Collision2D {

class DynamicObject;

class Tile final : public Core::Scriptable {
public:
    Tile() = default;
    Tile(const Tile&) = default;
    Tile& operator=(const Tile&) = default;
    // Scripts keep dead handles of a tile that is gone.
    ~Tile();

    int PushToLua(lua_State* state) override;

    // Copies the frames and starts the animation at frame 0.
    void Init(std::int32_t frameCount, const std::int32_t* images, const float* durations, const std::uint8_t* ids);
    // One animation step: at most one frame change. A `dt` that is negative
    // or not a number is no time.
    void Update(float dt);

    std::uint8_t CurrentId() const;
    std::int32_t CurrentImage() const;

    // i32 frame count; per frame image (i32), duration (f32), id (byte);
    // current frame (i32), elapsed time (f32), activated (byte).
    void Save(Core::File& file) const;
    // Needs at least one frame and a current frame inside them.
    bool Load(Core::File& file);

    PoolVector<std::int32_t> images;
    PoolVector<float> durations;
    PoolVector<std::uint8_t> ids;
    std::int32_t frameCount = 0;
    std::int32_t currentFrame = 0;
    float elapsedTime = 0.0f;
    bool isActivated = false;
};

class Cell final : public Core::Scriptable {
public:
    Cell() = default;
    Cell(const Cell&) = default;
    Cell& operator=(const Cell&) = default;
    // Scripts keep dead handles of a cell that is gone.
    ~Cell();

    int PushToLua(lua_State* state) override;
    // The tile's current id, 255 without a tile.
    std::uint8_t GetCurrentTileId() const { return MyTile ? MyTile->CurrentId() : 255; }
    // The tile's current image, 0 without a tile.
    std::int32_t GetCurrentImage() const { return MyTile ? MyTile->CurrentImage() : 0; }

    Tile* MyTile = nullptr;  // a tile of the map, not owned
    bool isUsed = false;
    std::int32_t myTileIndex = -1;
};

class TileMap final : public MainCollisionObject, public Core::Base, public Core::Scriptable {
public:
    // Largest number of cells and tiles a map may have.
    static constexpr std::int64_t kMaxCells = 1 << 20;
    static constexpr std::int32_t kMaxTiles = 1 << 16;
    static constexpr std::int32_t kMaxFrames = 1 << 16;
    // Largest tile-map text file read.
    static constexpr std::size_t kMaxFileBytes = 16u << 20;

    // Takes a running id from TileMapIdCounter.
    TileMap();
    TileMap(const TileMap&) = delete;
    TileMap& operator=(const TileMap&) = delete;
    // Scripts keep dead handles of the map, its tiles and its cells.
    ~TileMap();

    int PushToLua(lua_State* state) override;

    // Reads the map's text description (CRLF or LF line ends). Any fault
    // (unreadable file, malformed field, negative or oversized count, a cell
    // outside the map or naming no tile) rejects the whole file and leaves the
    // map unchanged.
    bool ReadInformation(const std::string& path);
    // The same over text in memory.
    bool ParseInformation(const char* text, std::size_t length);

    // Each refuses (false, map unchanged) a value that is not finite or whose
    // stored position would not be.
    bool SetPosition(const Math::Point2D& p);
    bool SetOffset(const Math::Point2D& o);
    const Math::Point2D& GetPosition() const { return position_; }
    const Math::Point2D& GetOffset() const { return offset_; }
    const KivRect& GetBoundingRectangle() const { return boundingRectangle_; }
    bool SetBoundingRectangle(const KivRect& r);
    const KivRect& GetCurrentBoundingRectangle() const { return currentBoundingRectangle_; }
    void SetZCollision(std::uint8_t z) { zCollision_ = z; }
    std::uint8_t GetZ_Collision() const { return zCollision_; }
    std::int32_t GetId() const { return id_; }

    std::int32_t Dimension() const { return dimension_; }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    std::int32_t NumberOfRows() const { return numberOfRows_; }
    std::int32_t NumberOfColumns() const { return numberOfColumns_; }
    std::int32_t NumberOfTiles() const { return numberOfTiles_; }
    Tile* GetTile(std::int32_t index);
    // The index of a tile of this map, or -1 for any other tile.
    std::int32_t IndexOfTile(const Tile* tile) const;
    // True when `cell` is one of this map's cells.
    bool HasCell(const Cell* cell) const;
    // The cell, or null outside the map.
    Cell* GetCell(std::int32_t column, std::int32_t row);
    const Cell* GetCell(std::int32_t column, std::int32_t row) const;

    // Animates the tiles and moves the current rectangle to the position.
    void UpdateTiles(float dt);

    bool IsCellValid(std::int32_t column, std::int32_t row) const;
    bool IsCellUsed(std::int32_t column, std::int32_t row) const;
    // The column and row of a point (truncated toward zero).
    void PointToCell(const Math::Point2D& p, std::int32_t& column, std::int32_t& row) const;

    // The contact test of one dynamic object against this map, run by the
    // layer step: the solid cells that the object's bounding rectangle (or,
    // when the object checks tile maps by hot spots, each hot spot) entered or
    // touched during the step become entries of one tile-map contact in the
    // object's results. `layer` is the layer's index and `index` this map's
    // index in it; they make the contact's identifier. True when a contact
    // was recorded. Cells are found by floor division, so nothing left of or
    // below the map counts as being in it, and cells outside the map are
    // skipped.
    bool TestDynamicObject(DynamicObject& object, std::uint8_t layer, std::int32_t index) const;

    // Directions: 1 up, 2 down, 3 left, 4 right, 5 up-right, 6 down-right,
    // 7 up-left, 8 down-left. The neighbour's current tile id when it is a
    // solid cell of the map, else 255.
    std::uint8_t GetCollidedCellId(const Math::Point2D& point, std::int32_t direction) const;
    std::vector<std::uint8_t> GetCollidedCellsIDWithBoundingRectangle(const DynamicObject& object,
                                                                      std::int32_t direction) const;
    std::vector<std::uint8_t> GetCollidedCellsIDWithHotSpots(const DynamicObject& object, std::int32_t direction) const;

    // A deep copy with a new running id: header, Z, rectangles, position,
    // offset, tiles with their frames and state, and the cells.
    TileMap* Clone() const;

    // The layout other code relies on; offset and current rectangle are not
    // written.
    void Save(Core::File& file) const;
    // Loads into a map built for loading; restores TileMapIdCounter.
    bool Load(Core::File& file);

    struct ForLoading {};
    explicit TileMap(ForLoading);

private:
    std::size_t CellIndex(std::int32_t column, std::int32_t row) const {
        return static_cast<std::size_t>(column) * static_cast<std::size_t>(numberOfRows_) +
               static_cast<std::size_t>(row);
    }
    void LinkCells();

    PoolVector<Tile> tiles_;
    KivRect currentBoundingRectangle_;
    std::int32_t id_ = 0;
    KivRect boundingRectangle_;
    Math::Point2D position_;
    Math::Point2D offset_;
    std::uint8_t zCollision_ = 0;
    std::int32_t dimension_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t numberOfRows_ = 0;
    std::int32_t numberOfColumns_ = 0;
    std::int32_t numberOfTiles_ = 0;
    PoolVector<Cell> cells_;  // column-major
};

}  // namespace Collision2D
