#pragma once
// Renderer::TextureCoverage: what the alpha channel of a texture's level 0
// lets a drawer of bilinear, clamped-to-edge samples leave out.
//
// Positions are in texels: texel (i, j) covers [i, i + 1] x [j, j + 1], rows
// bottom first as OpenGL holds them. A bilinear sample at (x, y) reads the
// texels floor(x - 0.5) and the one after it in each direction (clamped to
// the texture), so a texel can colour samples up to 1.5 texels from its
// lower corner.
//
// For a region (a sprite cell):
//   - the visible box is a rectangle outside which every sample reads only
//     texels of alpha 0: a blended draw there leaves every pixel as it was;
//   - the opaque core is a rectangle inside which every sample reads only
//     texels of alpha 255: a draw there hides everything behind it.
// Both stay a small margin away from the exact bounds, so that rounding in
// the rasteriser's interpolation cannot cross them. Results are cached by the
// texels a region reads.

#include "Core_ByteBuffer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Renderer {

class TextureCoverage {
public:
    struct Box {
        float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
        bool IsEmpty() const { return !(x1 > x0 && y1 > y0); }
    };

    // `rgba`: width x height pixels of four bytes, rows bottom first.
    TextureCoverage(int width, int height, const std::uint8_t* rgba);

    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }

    struct Shapes {
        Box visible;
        Box core;
    };
    // Of the region `box` (in texels, inside the texture); empty boxes when
    // there is none (the region is wholly transparent, or has no opaque
    // block).
    Shapes GetShapes(const Box& region);
    // The visible box alone (GetShapes(region).visible, without the work of
    // the core).
    Box GetVisibleBox(const Box& region);

    // A convex polygon around what the visible box bounds, for large
    // pictures whose visible part is far from a rectangle (a mountain, a
    // slope): the sides of a polygon of kOutlineSides fixed directions
    // pushed out to the last sample of `region` (grown by `reach` texels,
    // the spread of the coarser mipmap levels read, as the visible box is
    // grown) that may show a texel of alpha above 0, cut to the region.
    // Writes its corners (x, y pairs, in texels, counter-clockwise) and
    // returns how many there are: at most kOutlineCorners, 0 when nothing
    // in the region is visible. Every sample outside it reads only clear
    // texels.
    static constexpr int kOutlineSides = 16;
    static constexpr int kOutlineCorners = kOutlineSides + 4;
    int GetOutline(const Box& region, float reach, float* corners);

private:
    // The texels whose samples a region can read, clamped to the texture.
    void TexelRange(const Box& region, int& i0, int& j0, int& i1, int& j1) const;
    struct Key {
        int i0, j0, i1, j1;
        bool operator==(const Key& other) const {
            return i0 == other.i0 && j0 == other.j0 && i1 == other.i1 && j1 == other.j1;
        }
    };
    struct Entry {
        Key key{};
        Shapes shapes;
        bool used = false;
        // The core is built at the first GetShapes of the texels.
        bool hasCore = false;
    };
    // The cache's entry of the texels `region` reads, its visible box built;
    // null for an empty region or texture.
    Entry* Find(const Box& region);
    static std::size_t Hash(const Key& key);
    // The shapes of the texels i0..i1 x j0..j1, before they are cut to a
    // region.
    void BuildVisibleBox(const Key& texels, Box& out) const;
    void BuildCore(const Key& texels, Box& out);

    // How far each side of the outline of the texels `key` reaches (before
    // a reach is added), along its direction; infinity where a visible
    // texel on the texture's edge repeats without end past a side the
    // region reaches past.
    struct Outline {
        Key key{};
        // Which sides of the texture the region reaches past (1 left, 2
        // right, 4 bottom, 8 top): there the clamp repeats the edge texels.
        int beyond = 0;
        float extent[kOutlineSides] = {};
        bool visible = false;
    };
    void BuildOutline(Outline& outline) const;

    int width_ = 0;
    int height_ = 0;
    Core::ByteBuffer alpha_;
    // The few regions whose outlines are asked for (whole large pictures),
    // emptied when it fills.
    std::vector<Outline> outlines_;
    // An open-addressed table made at the first lookup and emptied when it
    // fills, and the scratch rows of the block search: nothing is allocated
    // once a texture has been drawn.
    std::vector<Entry> cache_;
    std::size_t cached_ = 0;
    std::vector<int> heights_;
    std::vector<int> stack_;
};

}  // namespace Renderer
