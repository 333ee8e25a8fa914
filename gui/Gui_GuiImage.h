#pragma once
// GUI::GuiImage: one skin in use, showing one frame of its atlas stretched to
// any size by nine-slice scaling: the four corners keep their pixel size,
// the edges stretch along their length and the centre both ways.
//
// A skin "n" is the atlas <skins>\n\n.png and the frame file <skins>\n\n.gui
// (little-endian: u32 N, then per frame eight floats x, y (from the atlas's
// bottom edge), width, height, left split, right split, bottom split, top
// split; the splits measured from the frame's left and bottom edges).
//
// A frame file that is missing, not a regular file, shorter than its count
// says or holding a value that is not finite gives an image without frames:
// it lays nothing out, its nine pieces stay 0 x 0 and it draws nothing.
//
// Pieces are kept in the order top-left, top-middle, top-right, middle-left,
// centre, middle-right, bottom-left, bottom-middle, bottom-right. The image
// lays its pieces out only when its size or frame changes, and refills its
// nine records only when its look or the clip rectangle changed.
//
// Saves keep the skin's base path relative to the resource folder. The
// frames of a file are parsed once and shared by all its images.

#include "Core_ClassRegistry.h"
#include "Core_MemoryPool.h"
#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Core_String.h"
#include "Gui_Graphics.h"
#include "Gui_Rectangle.h"
#include "Math_Color.h"
#include "Math_Point2D.h"
#include "Renderer_ITexture.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace GUI {

struct SkinFrame {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float leftSplit = 0.0f;
    float rightSplit = 0.0f;
    float bottomSplit = 0.0f;
    float topSplit = 0.0f;
};

using SkinFrameList = std::vector<SkinFrame, Core::PoolAllocator<SkinFrame>>;

// Parses frame-file bytes. False (and `frames` empty) when they are shorter
// than 4 + 32 N or hold a value that is not finite; bytes after the last
// frame are ignored.
bool ParseSkinFrames(const unsigned char* data, std::size_t size, SkinFrameList& frames);
// Reads and parses the frame file at `path` (an engine path); false for a
// missing file or anything but a regular file.
bool ReadSkinFrames(std::string_view path, SkinFrameList& frames);

// A parsed frame list, shared read-only by every image of the same file.
using SharedSkinFrames = std::shared_ptr<const SkinFrameList>;
// The frames of the frame file at `path`, parsed once while any image holds
// them and shared; parsed again when the file's size or time changed. A file
// that cannot be read gives an empty list. Main thread only.
SharedSkinFrames GetSharedSkinFrames(std::string_view path);

class GuiImage : public Core::Object {
    CORE_DECLARE_CLASS_NO_CLONE(GuiImage)
public:
    static constexpr int kPieceCount = 9;
    enum Piece {
        kTopLeft,
        kTopMiddle,
        kTopRight,
        kMiddleLeft,
        kCentre,
        kMiddleRight,
        kBottomLeft,
        kBottomMiddle,
        kBottomRight
    };

    // An image without frames, texture or records (what a stream creates).
    GuiImage();
    // The skin at base path `path` (no extension), stretched to size.x by
    // size.y. An empty path sets only the defaults.
    GuiImage(std::string_view path, const Math::Point2D& size);
    // The skin at `path` with the size, depth, colour, opacity, visibility
    // and (when it exists here) the selected frame of `templateImage`.
    GuiImage(std::string_view path, const GuiImage& templateImage);

    // A new image of the skin at `path` with this image's state.
    Core::SmartPointer<GuiImage> CreateWithSkin(std::string_view path) const;

    void SelectFrame(std::uint32_t index);
    void SetWidth(float width);
    void SetHeight(float height);
    void SetPosition(const Math::Point2D& position);
    void SetColor(const Math::Color& color);
    void SetOpacity(float opacity);
    void SetDepth(float depth);
    void SetVisible(bool visible) { visible_ = visible; }

    // Refills the records when the look or `clip` changed, then queues the
    // valid pieces.
    void Draw(const NRectangle& clip);

    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

    const Core::String& GetName() const { return name_; }
    float GetOpacity() const { return opacity_; }
    float GetWidth() const { return width_; }
    float GetHeight() const { return height_; }
    float GetDepth() const { return depth_; }
    const Math::Color& GetColor() const { return color_; }
    const Math::Point2D& GetPosition() const { return position_; }
    bool GetVisible() const { return visible_; }
    bool IsDirty() const { return dirty_; }
    std::uint32_t GetSelectedFrame() const { return selectedFrame_; }
    std::uint32_t GetFrameCount() const { return static_cast<std::uint32_t>(Frames().size()); }
    const SkinFrame& GetFrame(std::uint32_t index) const { return Frames()[index]; }
    // The frame list (shared with the other images of the same file).
    const SkinFrameList& Frames() const;
    const TRectangle& GetPiece(int index) const { return pieces_[index]; }
    const Core::SmartPointer<ImageRenderContext>& GetRecord(int index) const { return records_[index]; }
    const Core::SmartPointer<Renderer::ITexture>& GetTexture() const { return texture_; }
    // How often the records were refilled (for tests and diagnostics).
    std::uint32_t GetRefillCount() const { return refills_; }

private:
    void ReadFrameFile();
    void LoadTexture();
    void CreateRecords();
    void Layout();
    void Place();

    Core::String name_;
    TRectangle pieces_[kPieceCount];
    float leftWidth_ = 0.0f;
    float rightWidth_ = 0.0f;
    float topHeight_ = 0.0f;
    float bottomHeight_ = 0.0f;
    Core::SmartPointer<Renderer::ITexture> texture_;
    float textureWidth_ = 0.0f;
    float textureHeight_ = 0.0f;
    bool visible_ = false;
    Math::Color color_;
    float opacity_ = 0.0f;
    float width_ = 0.0f;
    float height_ = 0.0f;
    float depth_ = 0.0f;
    Math::Point2D position_;
    std::uint32_t selectedFrame_ = 0;
    SharedSkinFrames frames_;
    Core::SmartPointer<ImageRenderContext> records_[kPieceCount];
    bool dirty_ = false;
    NRectangle lastClip_;
    std::uint32_t refills_ = 0;
};

}  // namespace GUI
