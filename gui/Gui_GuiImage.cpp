/*
 * Loads nine-slice GUI skins and lays them out for drawing. A frame file holds a 4-byte count
 * followed by 32-byte little-endian records, which are parsed into SkinFrame lists;
 * GetSharedSkinFrames caches one list per path, keyed by the file's size and write time, and hands
 * it out as a shared read-only list. A GuiImage pairs such a list with its .png texture. Layout
 * turns the selected frame into nine piece sizes and texture coordinates, and Place then positions
 * the pieces. Each setter that changes the look marks the image dirty, so Draw refills its nine
 * render records only when needed. Save and Load stream the pieces, layout values, state and the
 * image's own copy of its frames.
 */
#include "Gui_GuiImage.h"

#include "Core_File.h"
#include "PAL_NativePath.h"
#include "Renderer_TextureCache.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>

CORE_IMPLEMENT_CLASS_NO_CLONE(GUI::GuiImage, "GUI::GuiImage")

namespace GUI {

namespace {

// Eight 4-byte floats per frame record. The bounds checks below divide the bytes after the 4-byte
// header by this, so a 74-byte file holds at most (74 - 4) / 32 = 2 frames.
constexpr std::size_t kFrameBytes = 32;

float ReadFloatLe(const unsigned char* p) {
    // Assembles the bytes least significant first, whatever the host's byte order, then copies the
    // bit pattern into a float. memcpy avoids reading the integer through a float pointer.
    const std::uint32_t bits = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                               (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Rejects a frame if any of its eight values is NaN or infinite. Finiteness is the only check
// here, so negative or oversized splits still pass.
bool IsFinite(const SkinFrame& f) {
    for (float v : {f.x, f.y, f.width, f.height, f.leftSplit, f.rightSplit, f.bottomSplit, f.topSplit})
        if (!std::isfinite(v)) return false;
    return true;
}

// Limits v to [0, limit], so Layout never gives a piece a negative size or one larger than the
// image. Example: Clamp(40, 32) gives 32 and Clamp(-5, 32) gives 0.
float Clamp(float v, float limit) {
    if (v > limit) return limit;
    if (v < 0.0f) return 0.0f;
    return v;
}

// Writes the eight floats in frame-file order. operator>> below reads them back in the same order,
// and Save and Load depend on that match.
Core::File& operator<<(Core::File& file, const SkinFrame& f) {
    return file << f.x << f.y << f.width << f.height << f.leftSplit << f.rightSplit << f.bottomSplit << f.topSplit;
}

Core::File& operator>>(Core::File& file, SkinFrame& f) {
    return file >> f.x >> f.y >> f.width >> f.height >> f.leftSplit >> f.rightSplit >> f.bottomSplit >> f.topSplit;
}

}  // namespace

// Reads the count from the first four bytes, refuses a count that the remaining bytes cannot hold,
// then fills each frame field by field. Any non-finite value empties the list and fails the whole
// parse.
bool ParseSkinFrames(const unsigned char* data, std::size_t size, SkinFrameList& frames) {
    frames.clear();
    if (size < 4) return false;
    const std::uint64_t count = static_cast<std::uint64_t>(data[0]) | (static_cast<std::uint64_t>(data[1]) << 8) |
                                (static_cast<std::uint64_t>(data[2]) << 16) |
                                (static_cast<std::uint64_t>(data[3]) << 24);
    // Dividing instead of multiplying keeps this check from overflowing. With size 100, (100 - 4)
    // / 32 = 3, so a count of 4 fails before any resize.
    if (count > (size - 4) / kFrameBytes) return false;
    frames.resize(static_cast<std::size_t>(count));
    const unsigned char* p = data + 4;
    for (SkinFrame& f : frames) {
        // The order of this array fixes the on-disk layout: x, y, width, height, then the left,
        // right, bottom and top splits.
        float* fields[8] = {&f.x, &f.y, &f.width, &f.height, &f.leftSplit, &f.rightSplit, &f.bottomSplit, &f.topSplit};
        for (float* field : fields) {
            *field = ReadFloatLe(p);
            p += 4;
        }
        if (!IsFinite(f)) {
            frames.clear();
            return false;
        }
    }
    return true;
}

// Reads only the 4-byte header first, so that a huge count is refused without allocating. It then
// reads exactly 4 + 32 * count bytes and passes them to ParseSkinFrames, which repeats the checks
// and rejects non-finite values.
bool ReadSkinFrames(std::string_view path, SkinFrameList& frames) {
    frames.clear();
    const std::string native = PAL::NativePath(std::string(path));
    std::error_code ec;
    // Directories and other non-regular paths fail here. The error_code overloads report failure
    // through ec instead of throwing.
    if (!std::filesystem::is_regular_file(native, ec)) return false;
    const std::uintmax_t size = std::filesystem::file_size(native, ec);
    if (ec || size < 4) return false;
    // Only the count and what it names are read; a count beyond the file is
    // refused before anything is allocated.
    std::ifstream in(native, std::ios::binary);
    unsigned char head[4] = {};
    if (!in.read(reinterpret_cast<char*>(head), 4)) return false;
    const std::uint64_t count = static_cast<std::uint64_t>(head[0]) | (static_cast<std::uint64_t>(head[1]) << 8) |
                                (static_cast<std::uint64_t>(head[2]) << 16) |
                                (static_cast<std::uint64_t>(head[3]) << 24);
    // The same bound as in ParseSkinFrames, checked against the file's size on disk. If the file
    // holds fewer bytes than that size promised, the read below fails.
    if (count > (size - 4) / kFrameBytes) return false;
    std::vector<unsigned char> bytes(4 + static_cast<std::size_t>(count) * kFrameBytes);
    std::memcpy(bytes.data(), head, 4);
    // A zero count skips the read, so a 4-byte file yields an empty frame list and success.
    if (count > 0 && !in.read(reinterpret_cast<char*>(bytes.data() + 4), static_cast<std::streamsize>(bytes.size() - 4)))
        return false;
    return ParseSkinFrames(bytes.data(), bytes.size(), frames);
}

namespace {

// One cache entry. The weak pointer lets the list live only while some image holds it, and the
// size and write time record which file state it was parsed from.
struct SharedFramesEntry {
    std::weak_ptr<const SkinFrameList> frames;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time;
};

// A single empty list returned on every failure, so callers never receive a null pointer. It lives
// for the whole run.
const SharedSkinFrames& NoFrames() {
    static const SharedSkinFrames none = std::make_shared<const SkinFrameList>();
    return none;
}

}  // namespace

// Reuses a cached list only when the file's current size and write time match the entry and some
// image still holds the list. Otherwise it parses the file again and replaces the entry.
SharedSkinFrames GetSharedSkinFrames(std::string_view path) {
    // Entries die with their last image; the map is kept for the whole run.
    static auto* cache = new std::unordered_map<std::string, SharedFramesEntry>();
    const std::string native = PAL::NativePath(std::string(path));
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(native, ec);
    if (ec) return NoFrames();
    const std::filesystem::file_time_type time = std::filesystem::last_write_time(native, ec);
    if (ec) return NoFrames();
    // The key is the path as given, not the native path, so two spellings of one file get separate
    // entries.
    const std::string key(path);
    auto found = cache->find(key);
    // A changed size or write time, or an expired weak pointer, falls through to a fresh parse.
    if (found != cache->end() && found->second.size == size && found->second.time == time)
        if (SharedSkinFrames frames = found->second.frames.lock()) return frames;
    auto frames = std::make_shared<SkinFrameList>();
    // A failed read leaves any old cache entry untouched and returns the shared empty list.
    if (!ReadSkinFrames(path, *frames)) return NoFrames();
    // Entries of files no image holds any more go as new ones come.
    for (auto it = cache->begin(); it != cache->end();)
        it = it->second.frames.expired() ? cache->erase(it) : std::next(it);
    (*cache)[key] = SharedFramesEntry{frames, size, time};
    return frames;
}

GuiImage::GuiImage() : width_(32.0f), height_(32.0f) {}

// The steps depend on their order: frames before the texture, the texture size before Layout
// (which divides by it), Layout's stored widths before Place, and the records before Draw can use
// them.
GuiImage::GuiImage(std::string_view path, const Math::Point2D& size) : width_(size.x), height_(size.y) {
    // Returning here leaves the records null, so Draw returns early at its records_[0] check.
    if (path.empty()) return;
    name_ = Core::String(path);
    opacity_ = 1.0f;
    visible_ = true;
    ReadFrameFile();
    depth_ = 0.0f;
    LoadTexture();
    color_ = Math::Color(1.0f, 1.0f, 1.0f, 1.0f);
    selectedFrame_ = 0;
    Layout();
    dirty_ = true;
    CreateRecords();
    Place();
}

GuiImage::GuiImage(std::string_view path, const GuiImage& t) {
    name_ = Core::String(path);
    ReadFrameFile();
    visible_ = t.visible_;
    opacity_ = t.opacity_;
    width_ = t.width_;
    height_ = t.height_;
    depth_ = t.depth_;
    LoadTexture();
    color_ = t.color_;
    // A frame index the new skin lacks falls back to 0. For example, index 5 with a 3-frame skin
    // becomes 0.
    selectedFrame_ = t.selectedFrame_ < Frames().size() ? t.selectedFrame_ : 0;
    Layout();
    dirty_ = true;
    CreateRecords();
    Place();
}

Core::SmartPointer<GuiImage> GuiImage::CreateWithSkin(std::string_view path) const {
    return Core::SmartPointer<GuiImage>(ENGINE_NEW GuiImage(path, *this));
}

// The frame file is the base name plus .gui, obtained through the shared cache.
void GuiImage::ReadFrameFile() { frames_ = GetSharedSkinFrames(Core::String(name_ + ".gui").View()); }

// frames_ is null on a default-constructed image. The shared empty list stands in for it, so
// callers always get a valid reference.
const SkinFrameList& GuiImage::Frames() const { return frames_ ? *frames_ : *NoFrames(); }

void GuiImage::LoadTexture() {
    texture_ = Renderer::GetTexture(Core::String(name_ + ".png").View(), false);
    // A missing texture gives a size of 0, which Layout replaces with 1 when it divides.
    textureWidth_ = texture_ ? static_cast<float>(texture_->GetWidth()) : 0.0f;
    textureHeight_ = texture_ ? static_cast<float>(texture_->GetHeight()) : 0.0f;
}

void GuiImage::CreateRecords() {
    // Every call puts new records into all nine slots and drops the earlier ones, so Load also
    // starts from fresh records.
    for (auto& record : records_) record = ENGINE_NEW ImageRenderContext();
}

// Turns the selected frame into piece sizes and texture coordinates. When no such frame exists,
// the pieces keep whatever they held.
void GuiImage::Layout() {
    const SkinFrameList& frames = Frames();
    if (selectedFrame_ >= frames.size()) return;
    const SkinFrame& f = frames[selectedFrame_];
    const float L = f.leftSplit;
    const float R = f.width - f.rightSplit;
    const float T = f.height - f.topSplit;
    const float B = f.bottomSplit;
    // Stored for Place, which offsets the middle and right columns and the middle and top rows by
    // these values.
    leftWidth_ = L;
    rightWidth_ = R;
    topHeight_ = T;
    bottomHeight_ = B;
    const float W = width_, H = height_;
    // The three columns are the left width, the remainder between, and the right width, each
    // clamped to [0, W]. Example: W 100, L 10, R 12 gives 10, 78, 12; with W 15 the middle becomes
    // 0 instead of -7.
    const float widths[3] = {Clamp(L, W), Clamp(W - L - R, W), Clamp(R, W)};
    const float heights[3] = {Clamp(T, H), Clamp(H - T - B, H), Clamp(B, H)};

    // Atlas columns and rows as fractions: each frame value divided by the
    // atlas size, then the frame's offset added.
    const float tw = textureWidth_ > 0.0f ? textureWidth_ : 1.0f;
    const float th = textureHeight_ > 0.0f ? textureHeight_ : 1.0f;
    const float ux = f.x / tw, uw = f.width / tw, u1 = f.leftSplit / tw, u2 = f.rightSplit / tw;
    const float vy = f.y / th, vh = f.height / th, v1 = f.bottomSplit / th, v2 = f.topSplit / th;
    // Column edges in texture space: frame start, left split, right split, frame end. Example: an
    // atlas 256 wide with x 64, splits 8 and 24 and width 32 gives 0.25, 0.28125, 0.34375, 0.375.
    const float columns[4] = {ux, u1 + ux, u2 + ux, uw + ux};
    // Rows from the top row down: [y2, fh], [y1, y2], [0, y1].
    const float rowBottoms[3] = {v2 + vy, v1 + vy, vy};
    // Each top pairs with the rowBottoms entry at the same index, with rows ordered top first as
    // in the piece order.
    const float rowTops[3] = {vh + vy, v2 + vy, v1 + vy};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // The index row * 3 + column matches the Piece enum order, with row 0 at the top.
            TRectangle& piece = pieces_[row * 3 + column];
            piece.width = widths[column];
            piece.height = heights[row];
            const float uLeft = columns[column], uRight = columns[column + 1];
            // The corners go bottom-left, bottom-right, top-right, top-left.
            piece.texCoords[0] = {uLeft, rowBottoms[row]};
            piece.texCoords[1] = {uRight, rowBottoms[row]};
            piece.texCoords[2] = {uRight, rowTops[row]};
            piece.texCoords[3] = {uLeft, rowTops[row]};
        }
    }
}

// Sets each piece's origin from position_ and the widths Layout stored, with y growing upward.
// Example: position (10, 20), width 100, leftWidth 10, rightWidth 12 gives columns at x 10, 20 and
// 98.
void GuiImage::Place() {
    const float xs[3] = {position_.x, position_.x + leftWidth_, position_.x + width_ - rightWidth_};
    const float ys[3] = {position_.y + height_ - topHeight_, position_.y + bottomHeight_, position_.y};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            pieces_[row * 3 + column].x = xs[column];
            pieces_[row * 3 + column].y = ys[row];
        }
}

void GuiImage::SelectFrame(std::uint32_t index) {
    // An out-of-range or unchanged index does nothing and does not mark the image dirty.
    if (index >= Frames().size() || index == selectedFrame_) return;
    selectedFrame_ = index;
    Layout();
    Place();
    dirty_ = true;
}

void GuiImage::SetWidth(float width) {
    // A size change redoes both Layout and Place. A position change needs only Place, while
    // colour, opacity and depth only mark the image dirty, because they go to the graphics state
    // rather than the pieces.
    if (width == width_) return;
    width_ = width;
    Layout();
    Place();
    dirty_ = true;
}

void GuiImage::SetHeight(float height) {
    if (height == height_) return;
    height_ = height;
    Layout();
    Place();
    dirty_ = true;
}

void GuiImage::SetPosition(const Math::Point2D& position) {
    if (position.x == position_.x && position.y == position_.y) return;
    position_ = position;
    Place();
    dirty_ = true;
}

void GuiImage::SetColor(const Math::Color& color) {
    if (color.r == color_.r && color.g == color_.g && color.b == color_.b && color.a == color_.a) return;
    color_ = color;
    dirty_ = true;
}

void GuiImage::SetOpacity(float opacity) {
    if (opacity == opacity_) return;
    opacity_ = opacity;
    dirty_ = true;
}

void GuiImage::SetDepth(float depth) {
    if (depth == depth_) return;
    depth_ = depth;
    dirty_ = true;
}

// A changed clip forces a refill, because the clip is set into the graphics state when the records
// are filled.
void GuiImage::Draw(const NRectangle& clip) {
    if (!visible_) return;
    if (clip != lastClip_) {
        lastClip_ = clip;
        dirty_ = true;
    }
    Graphics* graphics = Graphics::GetInstance();
    // An image from the default constructor or from an empty path has no records and draws
    // nothing.
    if (!graphics || !records_[0]) return;
    if (dirty_) {
        // Resets the graphics state before setting this image's clip, depth, opacity and colour,
        // then writes each piece into its own record.
        graphics->Reset();
        graphics->SetClipRectangle(clip);
        graphics->SetDepth(depth_);
        graphics->SetOpacity(opacity_);
        graphics->SetColor(color_);
        for (int i = 0; i < kPieceCount; ++i) graphics->DrawQuad(*records_[i], pieces_[i], texture_);
        dirty_ = false;
        ++refills_;
    }
    // Submission happens on every call while the image is visible, whether or not the records were
    // refilled.
    for (int i = 0; i < kPieceCount; ++i)
        if (IsValidRectangle(pieces_[i])) graphics->SubmitImage(records_[i]);
}

// The field order here must match Load exactly. The name is stored relative to the resource
// folder, and the frames are written inline so a load does not need the frame file.
void GuiImage::Save(Core::File& file) {
    file << MakeStoredResourcePath(name_.View());
    for (const TRectangle& piece : pieces_) file << piece;
    file << leftWidth_ << rightWidth_ << topHeight_ << bottomHeight_;
    file << textureWidth_ << textureHeight_;
    file << visible_ << color_ << opacity_ << width_ << height_ << depth_ << position_;
    file << selectedFrame_;
    const SkinFrameList& frames = Frames();
    // The count precedes the frames; Load reads it back with ReadCount before reading any frames.
    file << static_cast<std::uint32_t>(frames.size());
    for (const SkinFrame& f : frames) file << f;
    file << lastClip_;
}

void GuiImage::Load(Core::File& file) {
    Core::String stored;
    file >> stored;
    for (TRectangle& piece : pieces_) file >> piece;
    file >> leftWidth_ >> rightWidth_ >> topHeight_ >> bottomHeight_;
    file >> textureWidth_ >> textureHeight_;
    file >> visible_ >> color_ >> opacity_ >> width_ >> height_ >> depth_ >> position_;
    file >> selectedFrame_;
    std::uint32_t count = 0;
    // If the count cannot be read, Load returns with the earlier fields already overwritten, while
    // frames_, name_, the texture and the records are left as they were.
    if (!Core::ReadCount(file, count, static_cast<std::uint32_t>(kFrameBytes))) return;
    // A save's frames are its own (they need not match any file's).
    auto frames = std::make_shared<SkinFrameList>(count);
    for (SkinFrame& f : *frames) file >> f;
    file >> lastClip_;
    // A failed stream returns here, again leaving frames_, name_, the texture and the records
    // unchanged.
    if (file.HasFailed()) return;
    // A single non-finite frame empties the whole list, as in ParseSkinFrames, so Layout and
    // GetFrame see no frames.
    for (const SkinFrame& f : *frames)
        if (!IsFinite(f)) {
            frames->clear();
            break;
        }
    frames_ = std::move(frames);
    // A name that would leave the resource folder loads no skin.
    Core::String full;
    name_ = ResolveStoredResourcePath(stored.View(), full) ? full : Core::String();
    // Without a name the image gets no texture and no frames, and all nine pieces become
    // zero-sized, whatever the save held.
    if (name_.empty()) {
        texture_ = nullptr;
        frames_ = NoFrames();
        for (TRectangle& piece : pieces_) piece.width = piece.height = 0.0f;
    } else {
        // Only the texture is looked up again; textureWidth_ and textureHeight_ keep the values
        // read from the save.
        texture_ = Renderer::GetTexture(Core::String(name_ + ".png").View(), false);
    }
    // Fresh records plus the dirty flag make the next Draw refill everything from the restored
    // state.
    CreateRecords();
    dirty_ = true;
}

}  // namespace GUI
