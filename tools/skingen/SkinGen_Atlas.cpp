/*
 * Builds the GUI's skin resources. Each Skin collects FrameSpecs whose painters are the lambdas
 * from Box, CloseBox, Radio and Strip. Pack lays the frames out in rows on a power-of-two atlas,
 * Paint renders each placed frame pixel by pixel into a Picture, and FrameFile writes the
 * placements as little-endian floats. WriteSkin calls them in that order, because Paint and
 * FrameFile read the placed_ list and atlas size that Pack sets. WriteDefaultResources and
 * WriteTestSkin build skins for WriteSkin and write a few standalone pictures with WritePng.
 */
#include "SkinGen_Atlas.h"

#include <stb_image_write.h>

#include "Tools_FileWrite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace SkinGen {

namespace {

// Transparent pixels Pack leaves before the first frame of each row and column and after every
// frame.
constexpr int kGutter = 2;
constexpr int kMaxAtlas = 2048;

// Smallest power of two not below v, with 1 for v <= 1: 242 gives 256 and 260 gives 512.
int NextPowerOfTwo(int v) {
    int p = 1;
    while (p < v) p *= 2;
    return p;
}

// Lowest byte first, so the output is little-endian whatever the host's byte order.
void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// memcpy copies the float's 32-bit pattern without a type-punning cast; it is then written
// little-endian.
void PutFloat(std::vector<std::uint8_t>& out, float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    PutLe32(out, bits);
}

Rgba Grey(int v, int a = 255) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v),
            static_cast<std::uint8_t>(a)};
}

// Per-channel linear blend rounded to nearest: t 0 gives a and t 1 gives b; 255 towards 214 at t
// 0.5 is 234.5, which lround makes 235.
Rgba Mix(Rgba a, Rgba b, float t) {
    auto lerp = [t](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(std::lround(x + (static_cast<float>(y) - x) * t));
    };
    return {lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b), lerp(a.a, b.a)};
}

// A box with corners rounded by `radius`, a one-pixel border and a fill
// running from `top` to `bottom`; transparent outside the rounding.
FramePainter Box(Rgba top, Rgba bottom, Rgba border, int radius) {
    return [=](int x, int y, int w, int h) -> Rgba {
        // Distance into a rounded corner, measured from its centre.
        const float cx = x < radius ? radius - 0.5f : (x >= w - radius ? w - radius - 0.5f : x + 0.5f);
        const float cy = y < radius ? radius - 0.5f : (y >= h - radius ? h - radius - 0.5f : y + 0.5f);
        // Pixel (0, 0) with radius 3 has centre (0.5, 0.5) and corner centre (2.5, 2.5), so d is
        // about 2.83: it stays drawn and becomes border.
        const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
        if (radius > 0 && d > radius) return {};
        // The border covers the outermost row and column and, in the corners, the curve where d is
        // within one pixel of radius.
        const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1 || (radius > 0 && d > radius - 1.0f);
        if (edge) return border;
        // Vertical gradient with row 0 as top and row h - 1 as bottom; a one-row frame uses t 0 so
        // there is no division by zero.
        return Mix(top, bottom, h > 1 ? static_cast<float>(y) / static_cast<float>(h - 1) : 0.0f);
    };
}

// A close box: the box with a diagonal cross.
FramePainter CloseBox(Rgba top, Rgba bottom, Rgba border, Rgba cross) {
    const FramePainter box = Box(top, bottom, border, 2);
    return [=](int x, int y, int w, int h) -> Rgba {
        const Rgba base = box(x, y, w, h);
        // Pixels outside the rounded corners stay transparent and get no cross.
        if (base.a == 0) return base;
        const int m = 5;
        // The cross lies on x == y and its mirror x + y == w - 1, at least m pixels from every
        // side; on a 20-pixel frame it spans 5 to 14.
        if (x >= m && x < w - m && y >= m && y < h - m && (std::abs(x - y) <= 0 || std::abs(x + y - (w - 1)) <= 0))
            return cross;
        // Pixels one step off either diagonal get a half blend, which softens the cross's edge.
        if (x >= m && x < w - m && y >= m && y < h - m && (std::abs(x - y) <= 1 || std::abs(x + y - (w - 1)) <= 1))
            return Mix(base, cross, 0.5f);
        return base;
    };
}

// A round radio button of the frame's size, with a centre dot when checked.
FramePainter Radio(Rgba fill, Rgba ring, Rgba dot, bool checked) {
    return [=](int x, int y, int w, int h) -> Rgba {
        // A 13 x 13 frame gives centre (6.5, 6.5) and radius 6.5.
        const float cx = w / 2.0f, cy = h / 2.0f, r = std::min(w, h) / 2.0f;
        const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
        if (d > r) return {};
        // The ring is about 1.2 pixels wide; the dot radius is 0.42 r, about 2.73 for a 13-pixel
        // frame.
        if (d > r - 1.2f) return ring;
        if (checked && d <= r * 0.42f) return dot;
        return fill;
    };
}

// A vertical edge strip (the line on `lineSide`: 0 left, 1 right) or a
// horizontal one (2: the line at the bottom).
FramePainter Strip(Rgba fill, Rgba line, int lineSide) {
    return [=](int x, int y, int w, int h) -> Rgba {
        // Any other lineSide value gives a plain fill.
        if ((lineSide == 0 && x == 0) || (lineSide == 1 && x == w - 1) || (lineSide == 2 && y == h - 1)) return line;
        return fill;
    };
}

bool MakeDirectory(const std::string& path, std::string& error) {
    std::error_code ec;
    // create_directories makes every missing parent, and a folder that already exists is not an
    // error.
    std::filesystem::create_directories(path, ec);
    if (ec) {
        error = "cannot create folder " + path + ": " + ec.message();
        return false;
    }
    return true;
}

bool WriteSkin(const std::string& resources, const std::string& name, Skin& skin, std::string& error) {
    // Pack must run first, since Paint and FrameFile read its placement; a failure is reported
    // with the skin's name.
    if (!skin.Pack(error)) {
        error = name + ": " + error;
        return false;
    }
    const std::string folder = resources + "/Skins/" + name;
    if (!MakeDirectory(folder, error)) return false;
    // Writes Skins/<name>/<name>.png, then the .gui; the && skips the .gui once the PNG fails.
    return WritePng(folder + "/" + name + ".png", skin.Paint(), error) &&
           Tools::WriteWholeFile(folder + "/" + name + ".gui", skin.FrameFile(), error);
}

// The arrow cursor: its tip on the top-left pixel, white with a black
// outline, transparent around it.
Picture ArrowPicture() {
    // Polygon corners in pixel units, taken in order round the outline, with the tip at (0, 0).
    const float shape[][2] = {{0, 0}, {0, 23}, {6, 18}, {10, 27}, {14, 25}, {10, 17}, {17, 17}};
    const int n = static_cast<int>(sizeof shape / sizeof shape[0]);
    auto inside = [&](float px, float py) {
        bool in = false;
        for (int i = 0, j = n - 1; i < n; j = i++) {
            const float xi = shape[i][0], yi = shape[i][1], xj = shape[j][0], yj = shape[j][1];
            // Even-odd ray test: each edge crossed by a ray running right from the point flips in.
            // The straddle check also keeps yj - yi nonzero in the division.
            if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) in = !in;
        }
        return in;
    };
    Picture arrow(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            if (!inside(x + 0.5f, y + 0.5f)) continue;
            // An inside pixel with any of its four neighbour centres outside becomes the black
            // outline.
            const bool edge = !inside(x - 0.5f, y + 0.5f) || !inside(x + 1.5f, y + 0.5f) ||
                              !inside(x + 0.5f, y - 0.5f) || !inside(x + 0.5f, y + 1.5f);
            arrow.Set(x, y, edge ? Grey(0) : Grey(255));
        }
    // Set black regardless of the inside test, so the tip pixel is always drawn.
    arrow.Set(0, 0, Grey(0));
    return arrow;
}

// A downward triangle in `colour` on a transparent square.
Picture DropDownArrow(Rgba colour) {
    Picture picture(16, 16);
    for (int y = 5; y <= 10; ++y)
        for (int x = 3 + (y - 5); x <= 12 - (y - 5); ++x) picture.Set(x, y, colour);
    return picture;
}

}  // namespace

Picture::Picture(int width, int height, Rgba fill)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height * 4) {
    Fill(0, 0, width, height, fill);
}

void Picture::Set(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // Pixels are stored row-major from the top, four bytes R, G, B, A each.
    std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

Rgba Picture::Get(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Picture::Fill(int x, int y, int w, int h, Rgba c) {
    // Each pixel goes through Set, so parts of the rectangle outside the picture are dropped, and
    // w or h <= 0 draws nothing.
    for (int row = y; row < y + h; ++row)
        for (int column = x; column < x + w; ++column) Set(column, row, c);
}

bool Skin::Pack(std::string& error) {
    // Cleared so a repeated Pack does not append placements twice; it stays partly filled if Pack
    // fails later.
    placed_.clear();
    int widest = 0;
    for (const FrameSpec& f : frames_) {
        if (f.width <= 0 || f.height <= 0 || f.left < 0 || f.right < 0 || f.bottom < 0 || f.top < 0 ||
            f.left + f.right > f.width || f.bottom + f.top > f.height) {
            error = "a frame's borders do not fit inside it";
            return false;
        }
        widest = std::max(widest, f.width);
    }
    // Wide enough for the widest frame plus both gutters, at least 64, so any frame fits on a
    // fresh row. The form skin's 256-wide caption gives 260, which rounds to 512.
    atlasWidth_ = NextPowerOfTwo(std::max(widest + 2 * kGutter, 64));
    int x = kGutter, y = kGutter, rowHeight = 0;
    // Shelf packing in Add order. A frame that would cross the right gutter starts a new row below
    // the tallest frame so far. In the form skin the bottom border would end at 538 > 512, so it
    // drops to y = 2 + 216 + 2 = 220.
    for (const FrameSpec& f : frames_) {
        if (x + f.width + kGutter > atlasWidth_) {
            x = kGutter;
            y += rowHeight + kGutter;
            rowHeight = 0;
        }
        placed_.push_back({x, y, f});
        x += f.width + kGutter;
        rowHeight = std::max(rowHeight, f.height);
    }
    // The last row plus the bottom gutter: for the form skin 220 + 20 + 2 = 242, so 256.
    atlasHeight_ = NextPowerOfTwo(y + rowHeight + kGutter);
    if (atlasWidth_ > kMaxAtlas || atlasHeight_ > kMaxAtlas) {
        error = "the frames do not fit a 2048 x 2048 atlas";
        return false;
    }
    return true;
}

Picture Skin::Paint() const {
    Picture atlas(atlasWidth_, atlasHeight_);
    for (const PlacedFrame& p : placed_)
        for (int y = 0; y < p.frameSpec.height; ++y)
            for (int x = 0; x < p.frameSpec.width; ++x)
                atlas.Set(p.x + x, p.y + y, p.frameSpec.paint ? p.frameSpec.paint(x, y, p.frameSpec.width, p.frameSpec.height) : Rgba{});
    return atlas;
}

std::vector<std::uint8_t> Skin::FrameFile() const {
    std::vector<std::uint8_t> out;
    // A count, then eight floats per frame: 4 + 32 N bytes.
    PutLe32(out, static_cast<std::uint32_t>(placed_.size()));
    for (const PlacedFrame& p : placed_) {
        const FrameSpec& f = p.frameSpec;
        // Flips to rows counted from the atlas bottom and turns borders into inner split
        // positions. The caption at (2, 2), 256 x 32, in a 256-high atlas writes y 222 and splits
        // 8, 248, 4, 28.
        for (int v : {p.x, atlasHeight_ - (p.y + f.height), f.width, f.height, f.left, f.width - f.right, f.bottom,
                      f.height - f.top})
            PutFloat(out, static_cast<float>(v));
    }
    return out;
}

bool WritePng(const std::string& path, const Picture& picture, std::string& error) {
    // Four channels, with a stride of width * 4 bytes per row as stored in Picture.
    return Tools::WritePngFile(path, picture.Width(), picture.Height(), 4, picture.Bytes().data(), picture.Width() * 4,
                               error);
}

Rgba TestRegionColor(int frame, int piece) {
    static const Rgba kColors[2][9] = {
        {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}, {255, 0, 255, 255},
         {0, 255, 255, 255}, {128, 0, 0, 255}, {0, 128, 0, 255}, {0, 0, 128, 255}},
        {{255, 128, 0, 255}, {128, 255, 0, 255}, {0, 128, 255, 255}, {255, 255, 128, 255}, {128, 0, 255, 255},
         {255, 0, 128, 255}, {64, 64, 64, 255}, {192, 192, 192, 255}, {128, 128, 0, 255}}};
    // The frame's low bit picks the palette; piece is row * 3 + column and must be 0..8.
    return kColors[frame & 1][piece];
}

bool WriteTestSkin(const std::string& resources, const std::string& name, std::string& error) {
    Skin skin;
    for (int frame = 0; frame < 2; ++frame) {
        FrameSpec frameSpec{30, 20, 8, 8, 6, 6, nullptr};
        // The lambda copies frameSpec while paint is still empty and reads only its borders.
        frameSpec.paint = [frame, frameSpec](int x, int y, int w, int h) {
            // Columns split at 8 and 22 and rows at 6 and 14 (rows from the top); pixel (10, 15)
            // is row 2, column 1, piece 7.
            const int column = x < frameSpec.left ? 0 : (x < w - frameSpec.right ? 1 : 2);
            const int row = y < frameSpec.top ? 0 : (y < h - frameSpec.bottom ? 1 : 2);
            return TestRegionColor(frame, row * 3 + column);
        };
        skin.Add(frameSpec);
    }
    return WriteSkin(resources, name, skin, error);
}

// Stops at the first failure; files already written stay on disk.
bool WriteDefaultResources(const std::string& resources, std::string& error) {
    const Rgba border = Grey(112);
    const Rgba dark = Grey(64);

    Skin form;
    // Fields in order: width, height, left, right, bottom, top, painter.
    form.Add({256, 32, 8, 8, 4, 4, Box(Grey(255), Grey(214), border, 3)});  // caption
    form.Add({8, 216, 0, 0, 4, 4, Strip(Grey(226), border, 0)});           // left border
    form.Add({8, 216, 0, 0, 4, 4, Strip(Grey(226), border, 1)});           // right border
    form.Add({256, 8, 8, 8, 0, 0, Strip(Grey(226), border, 2)});           // bottom border
    form.Add({20, 20, 4, 4, 4, 4, CloseBox(Grey(250), Grey(222), border, dark)});                // normal
    form.Add({20, 20, 4, 4, 4, 4, CloseBox(Grey(196), Grey(214), Grey(80), Grey(32))});          // pressed
    form.Add({20, 20, 4, 4, 4, 4, CloseBox({255, 226, 220, 255}, {246, 190, 180, 255}, border, dark)});  // hot
    if (!WriteSkin(resources, "DefaultFormSkin", form, error)) return false;

    Skin button;
    button.Add({75, 25, 4, 4, 4, 4, Box(Grey(252), Grey(226), border, 3)});                          // normal
    button.Add({75, 25, 4, 4, 4, 4, Box(Grey(200), Grey(222), Grey(84), 3)});                        // pressed
    button.Add({75, 25, 4, 4, 4, 4, Box({255, 255, 255, 255}, {232, 240, 252, 255}, {96, 128, 184, 255}, 3)});  // hot
    button.Add({75, 25, 4, 4, 4, 4, Box(Grey(252), Grey(226), {48, 88, 168, 255}, 3)});              // focused
    button.Add({75, 25, 4, 4, 4, 4, Box(Grey(238), Grey(232), Grey(176), 3)});                       // disabled
    if (!WriteSkin(resources, "DefaultButtonSkin", button, error)) return false;

    // Unchecked then checked: focused, normal, disabled, hot, pressed.
    Skin radio;
    for (bool checked : {false, true}) {
        radio.Add({13, 13, 6, 6, 6, 6, Radio(Grey(252), {48, 88, 168, 255}, dark, checked)});
        radio.Add({13, 13, 6, 6, 6, 6, Radio(Grey(252), border, dark, checked)});
        radio.Add({13, 13, 6, 6, 6, 6, Radio(Grey(236), Grey(176), Grey(150), checked)});
        radio.Add({13, 13, 6, 6, 6, 6, Radio({240, 246, 255, 255}, {96, 128, 184, 255}, dark, checked)});
        radio.Add({13, 13, 6, 6, 6, 6, Radio(Grey(206), Grey(84), Grey(32), checked)});
    }
    if (!WriteSkin(resources, "DefaultRadioButtonSkin", radio, error)) return false;

    const std::string skins = resources + "/Skins";
    const std::string overlays = skins + "/Overlays";
    const std::string cursors = resources + "/Cursors";
    // Skins itself already exists, since each WriteSkin call created a folder under it.
    if (!MakeDirectory(overlays, error) || !MakeDirectory(cursors, error)) return false;
    // All five pictures are built before any is written.
    const struct {
        std::string path;
        Picture picture;
    } pictures[] = {
        {skins + "/White.png", Picture(8, 8, Grey(255))},
        {skins + "/Gray.png", Picture(64, 64, Grey(212))},
        {overlays + "/ComboDown.png", DropDownArrow(Grey(48))},
        {overlays + "/ComboDownDisabled.png", DropDownArrow(Grey(160))},
        {cursors + "/Arrow.png", ArrowPicture()},
    };
    for (const auto& p : pictures)
        if (!WritePng(p.path, p.picture, error)) return false;
    return true;
}

}  // namespace SkinGen
