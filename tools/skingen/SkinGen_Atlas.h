#pragma once
// skingen's building blocks: RGBA pictures, skins made of frames packed into
// a power-of-two atlas, and the writers of the ".png" and ".gui" files.
//
// Frames are given in picture coordinates (rows from the top) with four
// border widths; the ".gui" file gets, per frame, the eight little-endian
// floats x, atlasHeight - (top + height), width, height, left,
// width - right, bottom, height - top (rows counted from the atlas bottom).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace SkinGen {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

class Picture {
public:
    Picture(int width, int height, Rgba fill = {});
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Row 0 is the top row. Outside the picture: ignored / transparent.
    void Set(int x, int y, Rgba c);
    Rgba Get(int x, int y) const;
    void Fill(int x, int y, int w, int h, Rgba c);
    const std::vector<std::uint8_t>& Bytes() const { return pixels_; }

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
};

// The pixel of a frame at (x, y), rows from the frame's top.
using FramePainter = std::function<Rgba(int x, int y, int width, int height)>;

struct FrameSpec {
    int width = 0;
    int height = 0;
    int left = 0;  // border widths
    int right = 0;
    int bottom = 0;
    int top = 0;
    FramePainter paint;
};

struct PlacedFrame {
    int x = 0;  // top-left corner in the atlas, rows from the top
    int y = 0;
    FrameSpec frameSpec;
};

class Skin {
public:
    void Add(FrameSpec frame) { frames_.push_back(std::move(frame)); }
    // Places every frame on whole pixels with a 2-pixel transparent gutter,
    // rows of frames in a power-of-two atlas; false when a frame's borders do
    // not fit it or the atlas would exceed 2048 x 2048.
    bool Pack(std::string& error);
    const std::vector<PlacedFrame>& Placed() const { return placed_; }
    int AtlasWidth() const { return atlasWidth_; }
    int AtlasHeight() const { return atlasHeight_; }
    Picture Paint() const;
    // The ".gui" bytes, exactly 4 + 32 N long.
    std::vector<std::uint8_t> FrameFile() const;

private:
    std::vector<FrameSpec> frames_;
    std::vector<PlacedFrame> placed_;
    int atlasWidth_ = 0;
    int atlasHeight_ = 0;
};

// False with "cannot write PATH: REASON" when any byte fails to reach the
// file.
bool WritePng(const std::string& path, const Picture& picture, std::string& error);

// The resources the GUI needs, written under `resources` (the folder that
// holds Skins/ and Cursors/): the three default skins, White.png, Gray.png,
// the two drop-down overlays and the arrow cursor. False with a message on
// failure.
bool WriteDefaultResources(const std::string& resources, std::string& error);
// A test skin Skins/<name>/<name>: two 30 x 20 frames with borders 8, 8, 6,
// 6 (splits 8, 22, 6, 14), every one of the nine regions of a frame its own
// flat opaque colour (TestRegionColor), a transparent gutter around them.
bool WriteTestSkin(const std::string& resources, const std::string& name, std::string& error);
// The colour of region `piece` (0 top-left .. 8 bottom-right) of test frame
// `frame`.
Rgba TestRegionColor(int frame, int piece);

}  // namespace SkinGen
