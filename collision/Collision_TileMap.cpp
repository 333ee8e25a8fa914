/*
 * Holds a tile map's collision state and the code that builds it: tiles are animated lists of
 * frames, each frame an image, a duration and an id, and cells form a grid that names a tile by
 * index. LinkCells turns those indices into pointers into tiles_, so it runs again whenever tiles_
 * or cells_ is replaced or copied. Queries find a world point's cell by subtracting the map
 * position and dividing by the cell size, then read the current id of a used cell's tile. A map
 * comes from a text file or from a binary save; both readers check everything into local buffers
 * and swap them in only on success.
 */
#include "Collision_TileMap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>

#include "Collision_DynamicObject.h"
#include "Collision_Grid.h"
#include "Core_File.h"
#include "PAL_NativePath.h"

namespace Collision2D {

// ---- Tile

Tile::~Tile() { Core::ForgetScriptHandles(this); }

int Tile::PushToLua(lua_State* state) { return Core::PushScriptObject(state, this, "Tile"); }

// The three arrays must each hold at least `count` elements. Every new or reloaded animation
// restarts at frame 0 with a zero clock and is activated.
void Tile::Init(std::int32_t count, const std::int32_t* newImages, const float* newDurations,
                const std::uint8_t* newIds) {
    // A negative count becomes an empty tile, whose CurrentId and CurrentImage then fall back to
    // 255 and 0.
    if (count < 0) count = 0;
    images.assign(newImages, newImages + count);
    durations.assign(newDurations, newDurations + count);
    ids.assign(newIds, newIds + count);
    frameCount = count;
    currentFrame = 0;
    elapsedTime = 0.0f;
    isActivated = true;
}

void Tile::Update(float dt) {
    // A length that is negative or not a number is no time: it would leave a
    // clock that no save can hold.
    if (!isActivated || frameCount <= 1 || !(dt >= 0.0f)) return;
    elapsedTime += dt;
    // Pulls a stale frame index back to 0 before it indexes durations.
    if (currentFrame < 0 || currentFrame >= frameCount) currentFrame = 0;
    // At most one frame is advanced per call, and the overshoot is dropped. For example, with
    // durations {0.5, 0.5}, elapsed 0.4 and dt 0.2, the clock reaches 0.6, the frame moves from 0
    // to 1 and the clock restarts at 0, not 0.1.
    if (durations[static_cast<std::size_t>(currentFrame)] <= elapsedTime) {
        elapsedTime = 0.0f;
        currentFrame = (currentFrame + 1) % frameCount;
    }
}

// 255 is the value returned for no frame; GetCollidedCellsIDWithHotSpots treats it as no hit.
std::uint8_t Tile::CurrentId() const {
    if (currentFrame < 0 || currentFrame >= frameCount) return 255;
    return ids[static_cast<std::size_t>(currentFrame)];
}

std::int32_t Tile::CurrentImage() const {
    if (currentFrame < 0 || currentFrame >= frameCount) return 0;
    return images[static_cast<std::size_t>(currentFrame)];
}

// The layout is the frame count, then 9 bytes per frame (image, duration, id), then a 9-byte tail
// made of the frame index, the clock and the active byte; Load reads the same order.
void Tile::Save(Core::File& file) const {
    file << frameCount;
    for (std::int32_t i = 0; i < frameCount; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        file << images[k] << durations[k] << ids[k];
    }
    file << currentFrame << elapsedTime << static_cast<std::uint8_t>(isActivated ? 1 : 0);
}

bool Tile::Load(Core::File& file) {
    std::int32_t count = 0;
    // A frame is 9 bytes and the tile's tail 9 more.
    if (!ReadInt(file, count, 1, TileMap::kMaxFrames)) return false;
    // The size is checked before anything is allocated, so a huge count in a short file fails at
    // once. For example, count 3 needs 3 × 9 + 9 = 36 bytes left.
    if (static_cast<std::uint64_t>(count) * 9 + 9 > file.GetRemaining()) {
        file.SetFailed();
        return false;
    }
    PoolVector<std::int32_t> newImages(static_cast<std::size_t>(count));
    PoolVector<float> newDurations(static_cast<std::size_t>(count));
    PoolVector<std::uint8_t> newIds(static_cast<std::size_t>(count));
    for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k) file >> newImages[k] >> newDurations[k] >> newIds[k];
    std::int32_t frame = 0;
    // The frame index must name one of the loaded frames, so CurrentId and CurrentImage never
    // index past them.
    if (!ReadInt(file, frame, 0, count - 1)) return false;
    float elapsed = 0;
    bool active = false;
    file >> elapsed >> active;
    // Frame durations and the clock must be finite, and that check runs before the swap, so a
    // failed load leaves the tile as it was.
    bool finite = IsFinite(elapsed);
    for (float d : newDurations) finite = finite && IsFinite(d);
    if (!RequireFinite(file, finite)) return false;
    images.swap(newImages);
    durations.swap(newDurations);
    ids.swap(newIds);
    frameCount = count;
    currentFrame = frame;
    elapsedTime = elapsed;
    isActivated = active;
    return true;
}

Cell::~Cell() { Core::ForgetScriptHandles(this); }

int Cell::PushToLua(lua_State* state) { return Core::PushScriptObject(state, this, "Cell"); }

// ---- TileMap

TileMap::TileMap() : id_(TakeRunningId(TileMapIdCounter)) { type = kTypeTileMap; }

TileMap::TileMap(ForLoading) { type = kTypeTileMap; }

TileMap::~TileMap() { Core::ForgetScriptHandles(this); }

int TileMap::PushToLua(lua_State* state) { return Core::PushScriptObject(state, this, "CollisionTileMap"); }

// The position is stored minus the offset, so position_ + offset_ is the position that was asked
// for. Both finiteness checks come before any change, so a refusal leaves the map as it was.
bool TileMap::SetPosition(const Math::Point2D& p) {
    const Math::Point2D stored(p.x - offset_.x, p.y - offset_.y);
    if (!IsFinite(p) || !IsFinite(stored)) return Refuse("a tile-map position that is not finite");
    position_ = stored;
    return true;
}

// Shifts position_ by the change of offset, so position_ + offset_ stays put. For example, with
// position_ (10,0) and offset_ (2,0), SetOffset((5,0)) leaves position_ at (7,0), and the sum is
// still 12.
bool TileMap::SetOffset(const Math::Point2D& o) {
    const Math::Point2D moved(position_.x + (offset_.x - o.x), position_.y + (offset_.y - o.y));
    if (!IsFinite(o) || !IsFinite(moved)) return Refuse("a tile-map offset that is not finite");
    position_.x += offset_.x - o.x;
    position_.y += offset_.y - o.y;
    offset_ = o;
    return true;
}

bool TileMap::SetBoundingRectangle(const KivRect& r) {
    if (!IsFinite(r)) return Refuse("a tile-map bounding rectangle that is not finite");
    boundingRectangle_ = r;
    return true;
}

Tile* TileMap::GetTile(std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(tiles_.size())) return nullptr;
    return &tiles_[static_cast<std::size_t>(index)];
}

namespace {
// The position of `item` in `items`, or -1 when it is not one of them.
template <typename T>
std::int64_t PositionIn(const PoolVector<T>& items, const T* item) {
    // std::less gives a total order even for pointers outside the array, where a plain <
    // comparison would not. The result is the element index, or -1 when the pointer is not in the
    // array.
    const std::less<const T*> before;
    if (items.empty() || before(item, items.data()) || !before(item, items.data() + items.size())) return -1;
    return item - items.data();
}
}  // namespace

std::int32_t TileMap::IndexOfTile(const Tile* tile) const { return static_cast<std::int32_t>(PositionIn(tiles_, tile)); }

bool TileMap::HasCell(const Cell* cell) const { return PositionIn(cells_, cell) >= 0; }

Cell* TileMap::GetCell(std::int32_t column, std::int32_t row) {
    return IsCellValid(column, row) ? &cells_[CellIndex(column, row)] : nullptr;
}

const Cell* TileMap::GetCell(std::int32_t column, std::int32_t row) const {
    return IsCellValid(column, row) ? &cells_[CellIndex(column, row)] : nullptr;
}

// The size check also keeps a cell array shorter than columns × rows from being indexed past its
// end.
bool TileMap::IsCellValid(std::int32_t column, std::int32_t row) const {
    return column >= 0 && column < numberOfColumns_ && row >= 0 && row < numberOfRows_ &&
           CellIndex(column, row) < cells_.size();
}

bool TileMap::IsCellUsed(std::int32_t column, std::int32_t row) const {
    const Cell* cell = GetCell(column, row);
    return cell && cell->isUsed;
}

// A tile index that is out of range, including -1, leaves the cell with a null MyTile.
void TileMap::LinkCells() {
    for (Cell& cell : cells_)
        cell.MyTile = cell.myTileIndex >= 0 && cell.myTileIndex < static_cast<std::int32_t>(tiles_.size())
                          ? &tiles_[static_cast<std::size_t>(cell.myTileIndex)]
                          : nullptr;
}

// The current bounding rectangle is the stored one moved by position_, refreshed once per update.
void TileMap::UpdateTiles(float dt) {
    for (Tile& tile : tiles_) tile.Update(dt);
    currentBoundingRectangle_.top = boundingRectangle_.top + position_.y;
    currentBoundingRectangle_.bottom = boundingRectangle_.bottom + position_.y;
    currentBoundingRectangle_.left = boundingRectangle_.left + position_.x;
    currentBoundingRectangle_.right = boundingRectangle_.right + position_.x;
}

// Uses position_ alone, without offset_. The bounds ±2^30 leave room for the ±1 that Neighbour
// adds without overflowing. A zero cell size makes the quotient infinite, which is why Load
// demands a size of at least 1 once cells exist.
void TileMap::PointToCell(const Math::Point2D& p, std::int32_t& column, std::int32_t& row) const {
    constexpr std::int32_t kLimit = 1 << 30;
    const float s = static_cast<float>(dimension_);
    column = TruncateClamped((p.x - position_.x) / s, -kLimit, kLimit);
    row = TruncateClamped((p.y - position_.y) / s, -kLimit, kLimit);
}

namespace {
// Directions 1 to 4 step the row +1 or -1 and the column -1 or +1, and 5 to 8 step diagonally. Any
// other direction is refused, and the caller then returns 255.
bool Neighbour(std::int32_t direction, std::int32_t& column, std::int32_t& row) {
    static const int kSteps[9][2] = {{0, 0}, {0, 1}, {0, -1}, {-1, 0}, {1, 0}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    if (direction < 1 || direction > 8) return false;
    column += kSteps[direction][0];
    row += kSteps[direction][1];
    return true;
}
}  // namespace

// Looks at the cell next to the point's cell in the given direction, not the point's own cell.
std::uint8_t TileMap::GetCollidedCellId(const Math::Point2D& point, std::int32_t direction) const {
    std::int32_t column = 0, row = 0;
    PointToCell(point, column, row);
    if (!Neighbour(direction, column, row)) return 255;
    const Cell* cell = GetCell(column, row);
    return cell && cell->isUsed ? cell->GetCurrentTileId() : 255;
}

// The rectangle's top-left and bottom-right corners give the cell bounds. Column runs go from row
// bottom up to top, so they assume bottom ≤ top in cell rows.
std::vector<std::uint8_t> TileMap::GetCollidedCellsIDWithBoundingRectangle(const DynamicObject& object,
                                                                           std::int32_t direction) const {
    std::vector<std::uint8_t> result;
    const KivRect r = object.GetCurrentBoundingRectangle();
    std::int32_t left = 0, right = 0, top = 0, bottom = 0;
    PointToCell({r.left, r.top}, left, top);
    PointToCell({r.right, r.bottom}, right, bottom);
    auto visit = [&](std::int32_t column, std::int32_t row) {
        const Cell* cell = GetCell(column, row);
        if (cell && cell->isUsed) result.push_back(cell->GetCurrentTileId());
    };
    // Only the part of a line inside the map can add anything.
    auto row = [&](std::int32_t r0) {
        if (r0 < 0 || r0 >= numberOfRows_) return;
        for (std::int32_t c = left < 0 ? 0 : left; c <= right && c < numberOfColumns_; ++c) visit(c, r0);
    };
    // Like `row`, it is clipped to the map, so an object partly outside still reports the cells
    // inside.
    auto column = [&](std::int32_t c0) {
        if (c0 < 0 || c0 >= numberOfColumns_) return;
        for (std::int32_t rr = bottom < 0 ? 0 : bottom; rr <= top && rr < numberOfRows_; ++rr) visit(c0, rr);
    };
    // Directions 1 to 4 scan one edge of the box. Directions 5 to 8 scan two edges and the corner
    // cell where they meet, so one cell's id can appear more than once.
    switch (direction) {
        case 1: row(top); break;
        case 2: row(bottom); break;
        case 3: column(left); break;
        case 4: column(right); break;
        case 5: row(top); column(right); visit(right, top); break;
        case 6: row(bottom); column(right); visit(right, bottom); break;
        case 7: row(top); column(left); visit(left, top); break;
        case 8: row(bottom); column(left); visit(left, bottom); break;
        default: break;
    }
    return result;
}

std::vector<std::uint8_t> TileMap::GetCollidedCellsIDWithHotSpots(const DynamicObject& object,
                                                                  std::int32_t direction) const {
    std::vector<std::uint8_t> result;
    for (const Math::Point2D& p : object.GetCurrentHotSpots()) {
        const std::uint8_t id = GetCollidedCellId(p, direction);
        if (id != 255) result.push_back(id);
    }
    return result;
}

// The copy gets a fresh id from the default constructor and takes neither the offset nor the
// running-id counter of the original.
TileMap* TileMap::Clone() const {
    auto* copy = new TileMap();
    copy->type = type;
    copy->owner = owner;
    copy->tiles_ = tiles_;
    copy->currentBoundingRectangle_ = currentBoundingRectangle_;
    copy->boundingRectangle_ = boundingRectangle_;
    copy->position_ = position_;
    copy->offset_ = offset_;
    copy->zCollision_ = zCollision_;
    copy->dimension_ = dimension_;
    copy->width_ = width_;
    copy->height_ = height_;
    copy->numberOfRows_ = numberOfRows_;
    copy->numberOfColumns_ = numberOfColumns_;
    copy->numberOfTiles_ = numberOfTiles_;
    copy->cells_ = cells_;
    // The copied cells still point into the original's tiles_; relinking points them at the copy's
    // own tiles.
    copy->LinkCells();
    return copy;
}

// ---- text reader

namespace {

// A forward-only cursor over the text. Each method consumes only on success and moves pos_
// forward, and the parser fails as soon as any call returns false.
class TextReader {
public:
    explicit TextReader(std::string_view text) : text_(text) {}

    // Skips a label of n characters, none of them a line end.
    bool Label(int n) {
        for (int i = 0; i < n; ++i) {
            if (pos_ >= text_.size() || text_[pos_] == '\n') return false;
            ++pos_;
        }
        return true;
    }
    bool LineEnd() {
        if (pos_ >= text_.size() || text_[pos_] != '\n') return false;
        ++pos_;
        return true;
    }
    bool RestOfLine() {
        const std::size_t nl = text_.find('\n', pos_);
        if (nl == std::string_view::npos) return false;
        pos_ = nl + 1;
        return true;
    }
    // Up to 12 characters ended by `end` (consumed); an empty field fails.
    bool Field(char end, std::string_view& field, char alternative = 0, char* found = nullptr) {
        const std::size_t start = pos_;
        // The end character may sit at most 12 places after the start, so fields are 1 to 12
        // characters long. A longer run, or one that reaches the end of the text, fails.
        while (pos_ < text_.size() && pos_ - start <= 12) {
            const char c = text_[pos_];
            if (c == end || (alternative && c == alternative)) {
                if (pos_ == start) return false;
                field = text_.substr(start, pos_ - start);
                if (found) *found = c;
                ++pos_;
                return true;
            }
            ++pos_;
        }
        return false;
    }
    bool Integer(char end, std::int32_t& value) {
        std::string_view f;
        return Field(end, f) && ToInt(f, value);
    }
    // A token ended by a blank, or by the line end when it is the last.
    bool Token(bool last, std::string_view& token) {
        char found = 0;
        if (!Field(' ', token, '\n', &found)) return false;
        // The separator must match the position: a blank between tokens and a line end after the
        // last. For example, "1 2\n" read as two tokens passes, while "1\n2\n" fails on the first
        // token.
        return found == (last ? '\n' : ' ');
    }
    // Line ends or the end of the text.
    bool OnlyBlankRest() const {
        for (std::size_t i = pos_; i < text_.size(); ++i)
            if (text_[i] != '\n' && text_[i] != ' ' && text_[i] != '\t') return false;
        return true;
    }
    bool AtEnd() const { return pos_ >= text_.size(); }
    std::size_t Remaining() const { return text_.size() - pos_; }

    // The whole field must convert, so "12x" or an empty field fails, and so does an out-of-range
    // value.
    static bool ToInt(std::string_view f, std::int32_t& value) {
        std::int32_t v = 0;
        const auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), v);
        if (ec != std::errc() || end != f.data() + f.size()) return false;
        value = v;
        return true;
    }
    // Infinities and NaN are refused here as well, so tile durations are always finite.
    static bool ToFloat(std::string_view f, float& value) {
        float v = 0;
        const auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), v);
        if (ec != std::errc() || end != f.data() + f.size() || !std::isfinite(v)) return false;
        value = v;
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

// Every size is capped before any allocation. The map's fields change only at the end, after the
// whole text has parsed.
bool TileMap::ParseInformation(const char* data, std::size_t length) {
    if (length > kMaxFileBytes) return false;
    // CRLF line ends become LF.
    std::string text;
    text.reserve(length);
    // A lone '\r' not followed by '\n' is kept and becomes part of the field it lies in.
    for (std::size_t i = 0; i < length; ++i) {
        if (data[i] == '\r' && i + 1 < length && data[i + 1] == '\n') continue;
        text.push_back(data[i]);
    }
    TextReader in(text);
    std::int32_t columns = 0, rows = 0, size = 0, tileCount = 0;
    // The header is four labelled lines (columns, rows, cell size, tile count), each label skipped
    // by its fixed width, followed by one empty line.
    if (!in.Label(3) || !in.Integer('\n', columns) || !in.Label(3) || !in.Integer('\n', rows) || !in.Label(5) ||
        !in.Integer('\n', size) || !in.Label(12) || !in.Integer('\n', tileCount) || !in.LineEnd())
        return false;
    // The size × count checks keep width_ and height_ within int32. Each tile needs at least one
    // more character, so a tile count larger than the text left is refused before allocating.
    if (columns < 1 || rows < 1 || size < 1 || tileCount < 0 || tileCount > kMaxTiles ||
        static_cast<std::int64_t>(columns) * rows > kMaxCells ||
        static_cast<std::int64_t>(size) * columns > std::numeric_limits<std::int32_t>::max() ||
        static_cast<std::int64_t>(size) * rows > std::numeric_limits<std::int32_t>::max() ||
        static_cast<std::size_t>(tileCount) > in.Remaining())
        return false;

    PoolVector<Tile> newTiles(static_cast<std::size_t>(tileCount));
    std::vector<std::int32_t> images;
    std::vector<float> durations;
    std::vector<std::uint8_t> ids;
    for (Tile& tile : newTiles) {
        std::int32_t frames = 0;
        // Each tile starts by skipping one whole line, then a labelled frame count.
        if (!in.RestOfLine() || !in.Label(5) || !in.Integer('\n', frames)) return false;
        if (frames < 1 || frames > kMaxFrames || static_cast<std::size_t>(frames) > in.Remaining()) return false;
        images.assign(static_cast<std::size_t>(frames), 0);
        durations.assign(static_cast<std::size_t>(frames), 0.0f);
        ids.assign(static_cast<std::size_t>(frames), 0);
        std::string_view token;
        // Durations, images and ids follow on three labelled lines, each holding exactly `frames`
        // tokens.
        if (!in.Label(11)) return false;
        for (std::int32_t i = 0; i < frames; ++i)
            if (!in.Token(i == frames - 1, token) || !TextReader::ToFloat(token, durations[static_cast<std::size_t>(i)]))
                return false;
        if (!in.Label(13)) return false;
        for (std::int32_t i = 0; i < frames; ++i)
            if (!in.Token(i == frames - 1, token) || !TextReader::ToInt(token, images[static_cast<std::size_t>(i)]))
                return false;
        if (!in.Label(4)) return false;
        for (std::int32_t i = 0; i < frames; ++i) {
            std::int32_t id = 0;
            if (!in.Token(i == frames - 1, token) || !TextReader::ToInt(token, id) || id < 0 || id > 255) return false;
            ids[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(id);
        }
        // The ids' line end has already been consumed by the last token, so this demands an empty
        // line after each tile.
        if (!in.LineEnd()) return false;
        tile.Init(frames, images.data(), durations.data(), ids.data());
    }

    std::int32_t solidCount = 0;
    if (!in.Label(12) || !in.Integer('\n', solidCount)) return false;
    if (solidCount < 0 || static_cast<std::size_t>(solidCount) > in.Remaining()) return false;
    // Cells are laid out column by column: the cell at (column, row) is at column × rows + row.
    // Cells not listed stay at their default values.
    PoolVector<Cell> newCells(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
    for (std::int32_t i = 0; i < solidCount; ++i) {
        std::int32_t column = 0, row = 0, tileIndex = 0;
        if (!in.Label(1)) return false;
        // Entries take the form "(column,row,tile)". A tile of -1 marks the cell used with no
        // tile, and a cell listed twice keeps its last entry.
        if (!in.Integer(',', column) || !in.Integer(',', row) || !in.Integer(')', tileIndex)) return false;
        if (column < 0 || column >= columns || row < 0 || row >= rows || tileIndex < -1 || tileIndex >= tileCount)
            return false;
        // The last entry may end the text without a line end.
        if (!in.LineEnd() && !(i == solidCount - 1 && in.AtEnd())) return false;
        Cell& cell = newCells[static_cast<std::size_t>(column) * static_cast<std::size_t>(rows) +
                              static_cast<std::size_t>(row)];
        cell.isUsed = true;
        cell.myTileIndex = tileIndex;
    }
    if (!in.OnlyBlankRest()) return false;

    // width_ and height_ cannot overflow here because of the earlier checks.
    numberOfColumns_ = columns;
    numberOfRows_ = rows;
    dimension_ = size;
    numberOfTiles_ = tileCount;
    width_ = size * columns;
    height_ = size * rows;
    tiles_.swap(newTiles);
    cells_.swap(newCells);
    LinkCells();
    return true;
}

// Reads at most kMaxFileBytes and then hands the text to ParseInformation.
bool TileMap::ReadInformation(const std::string& path) {
    const std::string native = PAL::NativePath(path);
    // Non-blocking, so that a FIFO in place of the file cannot hang the read;
    // only regular files are read.
    const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    std::string text;
    // Only regular files within the size cap are read.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
              static_cast<std::uint64_t>(info.st_size) <= kMaxFileBytes;
    if (ok) {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof(buffer));
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
            // Checked again while reading, so a file that grows after fstat still cannot exceed
            // the cap.
            if (text.size() > kMaxFileBytes) {
                ok = false;
                break;
            }
        }
    }
    ::close(fd);
    // The descriptor is closed before parsing whatever the read outcome, and a failed read never
    // reaches the parser.
    return ok && ParseInformation(text.data(), text.size());
}

// ---- save and load

namespace {
// Cells are saved as a 4-byte tile index and a used byte, moved in blocks.
constexpr std::size_t kCellBytes = 5;
constexpr std::size_t kCellBlock = 1024;
}  // namespace

void TileMap::Save(Core::File& file) const {
    SaveBase(file);
    file << TileMapIdCounter << id_;
    boundingRectangle_.Save(file);
    position_.Save(file);
    file << zCollision_ << dimension_ << width_ << height_ << numberOfRows_ << numberOfColumns_ << numberOfTiles_;
    for (const Tile& tile : tiles_) tile.Save(file);
    // Column by column (the order of the cells), each cell its tile index and
    // a used byte, written in blocks: a map may have a million cells.
    unsigned char block[kCellBlock * kCellBytes];
    // The save writes all columns × rows cells, in the index order that ParseInformation uses.
    const std::size_t cellCount = static_cast<std::size_t>(numberOfColumns_) * static_cast<std::size_t>(numberOfRows_);
    for (std::size_t first = 0; first < cellCount; first += kCellBlock) {
        const std::size_t n = std::min(kCellBlock, cellCount - first);
        for (std::size_t k = 0; k < n; ++k) {
            const Cell& cell = cells_[first + k];
            // The tile index is copied as its four raw bytes in host byte order, and Load copies
            // it back the same way.
            std::memcpy(block + k * kCellBytes, &cell.myTileIndex, 4);
            block[k * kCellBytes + 4] = cell.isUsed ? 1 : 0;
        }
        file.Write(block, static_cast<std::uint32_t>(n * kCellBytes));
    }
}

// Every value is read and checked into locals, and nothing of the map changes until the whole
// record has passed.
bool TileMap::Load(Core::File& file) {
    LoadBudget budget(file);
    if (!LoadBase(file, kTypeTileMap)) return false;
    std::int32_t counter = 0, newId = 0;
    KivRect rectangle;
    Math::Point2D position;
    std::uint8_t z = 0;
    std::int32_t dimension = 0, width = 0, height = 0, rows = 0, columns = 0, tileCount = 0;
    file >> counter >> newId;
    rectangle.Load(file);
    position.Load(file);
    file >> z;
    // The cell size only has to be non-negative here; the check after the counts demands at least
    // 1 once the map has cells.
    if (!RequireFinite(file, IsFinite(position)) ||
        !ReadInt(file, dimension, 0, std::numeric_limits<std::int32_t>::max()))
        return false;
    file >> width >> height;
    if (!ReadInt(file, rows, 0, static_cast<std::int32_t>(kMaxCells)) ||
        !ReadInt(file, columns, 0, static_cast<std::int32_t>(kMaxCells)) ||
        !ReadBoundedCount(file, tileCount, kMaxTiles, 13))
        return false;
    // A product of the two counts, computed in 64 bits so it cannot overflow before it is compared
    // with kMaxCells.
    const std::int64_t cellCount = static_cast<std::int64_t>(rows) * columns;
    // Points are placed in cells by dividing by the cell size.
    if (cellCount > kMaxCells || (cellCount > 0 && dimension < 1) || !ValidRunningIdCounter(counter)) {
        file.SetFailed();
        return false;
    }
    // Charges the load budget before allocating, so the counts cannot ask for more memory than the
    // budget allows.
    if (!LoadBudget::Charge(file, static_cast<std::uint64_t>(tileCount), sizeof(Tile))) return false;
    PoolVector<Tile> newTiles(static_cast<std::size_t>(tileCount));
    for (Tile& tile : newTiles)
        if (!tile.Load(file)) return false;
    // The cells need 5 bytes each. For example, 1000 × 1000 cells need 5,000,000 bytes left in the
    // file.
    if (static_cast<std::uint64_t>(cellCount) * 5 > file.GetRemaining()) {
        file.SetFailed();
        return false;
    }
    if (!LoadBudget::Charge(file, static_cast<std::uint64_t>(cellCount), sizeof(Cell))) return false;
    PoolVector<Cell> newCells(static_cast<std::size_t>(cellCount));
    unsigned char block[kCellBlock * kCellBytes];
    for (std::size_t first = 0; first < newCells.size(); first += kCellBlock) {
        const std::size_t n = std::min(kCellBlock, newCells.size() - first);
        file.Read(block, static_cast<std::uint32_t>(n * kCellBytes));
        if (file.HasFailed()) return false;
        for (std::size_t k = 0; k < n; ++k) {
            Cell& cell = newCells[first + k];
            std::int32_t index = 0;
            std::memcpy(&index, block + k * kCellBytes, 4);
            // Every tile index must be -1 or name a loaded tile, which keeps LinkCells and the
            // save format consistent.
            if (index < -1 || index > tileCount - 1) {
                file.SetFailed();
                return false;
            }
            cell.myTileIndex = index;
            cell.isUsed = block[k * kCellBytes + 4] != 0;
        }
    }
    // The owner is cleared and the offset reset to zero, so the loaded position_ becomes the whole
    // position.
    owner = nullptr;
    TileMapIdCounter = counter;
    id_ = newId;
    boundingRectangle_ = rectangle;
    position_ = position;
    offset_ = Math::Point2D();
    zCollision_ = z;
    dimension_ = dimension;
    width_ = width;
    height_ = height;
    numberOfRows_ = rows;
    numberOfColumns_ = columns;
    numberOfTiles_ = tileCount;
    tiles_.swap(newTiles);
    cells_.swap(newCells);
    // The swapped-in cells hold indices only until this call sets their MyTile pointers.
    LinkCells();
    return true;
}

}  // namespace Collision2D
