#include "Renderer_TextureCoverage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace Renderer {

namespace {

// How far the shapes stay inside their exact bounds, in texels.
constexpr float kMargin = 1.0f / 64.0f;
// Slots of the cache (a power of two), and how many may be used before it
// starts again (texture coordinates animated without end).
constexpr std::size_t kCacheSlots = 2048;
constexpr std::size_t kCacheLimit = kCacheSlots / 2;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

}  // namespace

TextureCoverage::TextureCoverage(int width, int height, const std::uint8_t* rgba)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {
    // Every byte is written below.
    alpha_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    for (std::size_t i = 0; i < alpha_.size(); ++i) alpha_[i] = rgba[i * 4 + 3];
    heights_.reserve(static_cast<std::size_t>(width_) + 1);
    stack_.reserve(static_cast<std::size_t>(width_) + 1);
}

std::size_t TextureCoverage::Hash(const Key& key) {
    std::uint64_t hash = 1469598103934665603ull;
    for (int word : {key.i0, key.j0, key.i1, key.j1}) hash = (hash ^ static_cast<std::uint32_t>(word)) * 1099511628211ull;
    return static_cast<std::size_t>(hash);
}

void TextureCoverage::TexelRange(const Box& region, int& i0, int& j0, int& i1, int& j1) const {
    auto clampTexel = [](float value, int size) {
        if (!(value > 0.0f)) return 0;
        if (value >= static_cast<float>(size - 1)) return size - 1;
        return static_cast<int>(value);
    };
    i0 = clampTexel(std::floor(region.x0 - 0.5f), width_);
    j0 = clampTexel(std::floor(region.y0 - 0.5f), height_);
    i1 = clampTexel(std::floor(region.x1 - 0.5f) + 1.0f, width_);
    j1 = clampTexel(std::floor(region.y1 - 0.5f) + 1.0f, height_);
}

TextureCoverage::Entry* TextureCoverage::Find(const Box& region) {
    if (width_ <= 0 || height_ <= 0 || region.IsEmpty()) return nullptr;
    Key texels{};
    TexelRange(region, texels.i0, texels.j0, texels.i1, texels.j1);
    if (cache_.empty()) cache_.resize(kCacheSlots);
    std::size_t slot = Hash(texels) & (kCacheSlots - 1);
    while (cache_[slot].used && !(cache_[slot].key == texels)) slot = (slot + 1) & (kCacheSlots - 1);
    if (!cache_[slot].used) {
        if (cached_ >= kCacheLimit) {
            for (Entry& entry : cache_) entry.used = false;
            cached_ = 0;
            slot = Hash(texels) & (kCacheSlots - 1);
        }
        Entry& entry = cache_[slot];
        entry.key = texels;
        entry.used = true;
        entry.hasCore = false;
        ++cached_;
        BuildVisibleBox(texels, entry.shapes.visible);
    }
    return &cache_[slot];
}

namespace {

// A box cut to the region itself.
TextureCoverage::Box Cut(const TextureCoverage::Box& box, const TextureCoverage::Box& region) {
    const TextureCoverage::Box inside{std::max(box.x0, region.x0), std::max(box.y0, region.y0),
                                      std::min(box.x1, region.x1), std::min(box.y1, region.y1)};
    return inside.IsEmpty() ? TextureCoverage::Box() : inside;
}

}  // namespace

TextureCoverage::Shapes TextureCoverage::GetShapes(const Box& region) {
    Entry* entry = Find(region);
    if (!entry) return Shapes();
    // The core only when asked for: it walks every texel of the region.
    if (!entry->hasCore) {
        BuildCore(entry->key, entry->shapes.core);
        entry->hasCore = true;
    }
    return {Cut(entry->shapes.visible, region), Cut(entry->shapes.core, region)};
}

TextureCoverage::Box TextureCoverage::GetVisibleBox(const Box& region) {
    const Entry* entry = Find(region);
    return entry ? Cut(entry->shapes.visible, region) : Box();
}

void TextureCoverage::BuildVisibleBox(const Key& texels, Box& out) const {
    out = Box();
    const int i0 = texels.i0, j0 = texels.j0, i1 = texels.i1, j1 = texels.j1;
    // The reach of the texels of alpha above 0: a texel on the texture's
    // edge reaches without end past that edge (the clamp repeats it). Each
    // row is read from both ends to its first and last such texel only.
    int left = i1 + 1, right = i0 - 1, bottom = j1 + 1, top = j0 - 1;
    for (int j = j0; j <= j1; ++j) {
        const std::uint8_t* row = &alpha_[static_cast<std::size_t>(j) * static_cast<std::size_t>(width_)];
        int first = i0;
        while (first <= i1 && row[first] == 0) ++first;
        if (first > i1) continue;
        int last = i1;
        while (row[last] == 0) --last;
        left = std::min(left, first);
        right = std::max(right, last);
        bottom = std::min(bottom, j);
        top = j;
    }
    if (right < left) return;
    const float minX = left == 0 ? -kInfinity : static_cast<float>(left) - 0.5f;
    const float maxX = right == width_ - 1 ? kInfinity : static_cast<float>(right) + 1.5f;
    const float minY = bottom == 0 ? -kInfinity : static_cast<float>(bottom) - 0.5f;
    const float maxY = top == height_ - 1 ? kInfinity : static_cast<float>(top) + 1.5f;
    const Box visible{minX - kMargin, minY - kMargin, maxX + kMargin, maxY + kMargin};
    if (!visible.IsEmpty()) out = visible;
}

void TextureCoverage::BuildCore(const Key& texels, Box& out) {
    out = Box();
    const int i0 = texels.i0, j0 = texels.j0, i1 = texels.i1, j1 = texels.j1;
    // The largest block of opaque texels (the classic histogram walk, one
    // row at a time).
    const int columns = i1 - i0 + 1;
    // Raw pointers over the two kept buffers: this walk visits every texel of
    // a large picture, and the checked builds call each container operation
    // out of line.
    heights_.assign(static_cast<std::size_t>(columns) + 1, 0);
    stack_.resize(static_cast<std::size_t>(columns) + 1);
    int* const heights = heights_.data();
    int* const stack = stack_.data();
    long long bestArea = 0;
    int bestI0 = 0, bestI1 = -1, bestJ0 = 0, bestJ1 = -1;
    for (int j = j0; j <= j1; ++j) {
        const std::uint8_t* row = &alpha_[static_cast<std::size_t>(j) * static_cast<std::size_t>(width_)] + i0;
        for (int c = 0; c < columns; ++c) heights[c] = row[c] == 255 ? heights[c] + 1 : 0;
        heights[columns] = 0;
        // The stack holds column indices of rising heights; at most every
        // column once.
        int top = 0;
        for (int c = 0; c <= columns; ++c) {
            while (top > 0 && heights[stack[top - 1]] >= heights[c]) {
                const int h = heights[stack[--top]];
                const int start = top == 0 ? 0 : stack[top - 1] + 1;
                const long long area = static_cast<long long>(h) * (c - start);
                if (h > 0 && area > bestArea) {
                    bestArea = area;
                    bestI0 = i0 + start;
                    bestI1 = i0 + c - 1;
                    bestJ1 = j;
                    bestJ0 = j - h + 1;
                }
            }
            stack[top++] = c;
        }
    }
    if (bestArea == 0) return;
    // Samples whose two texels in each direction lie in the block.
    Box core{static_cast<float>(bestI0) + 0.5f + kMargin, static_cast<float>(bestJ0) + 0.5f + kMargin,
             static_cast<float>(bestI1) + 0.5f - kMargin, static_cast<float>(bestJ1) + 0.5f - kMargin};
    if (!core.IsEmpty()) out = core;
}

namespace {

// Outlines kept per texture before they are made again.
constexpr std::size_t kMostOutlines = 8;

struct Direction {
    float x, y;
};

// The outline's side directions, counter-clockwise from +x.
const Direction* OutlineDirections() {
    static const auto directions = [] {
        std::array<Direction, TextureCoverage::kOutlineSides> d{};
        for (int k = 0; k < TextureCoverage::kOutlineSides; ++k) {
            const double angle = 2.0 * 3.14159265358979323846 * k / TextureCoverage::kOutlineSides;
            d[static_cast<std::size_t>(k)] = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
        }
        return d;
    }();
    return directions.data();
}

}  // namespace

void TextureCoverage::BuildOutline(Outline& outline) const {
    const Direction* directions = OutlineDirections();
    for (float& extent : outline.extent) extent = -kInfinity;
    outline.visible = false;
    const Key& t = outline.key;
    for (int j = t.j0; j <= t.j1; ++j) {
        const std::uint8_t* row = &alpha_[static_cast<std::size_t>(j) * static_cast<std::size_t>(width_)];
        int first = t.i0;
        while (first <= t.i1 && row[first] == 0) ++first;
        if (first > t.i1) continue;
        int last = t.i1;
        while (row[last] == 0) --last;
        outline.visible = true;
        // A texel colours the samples within one texel of its middle along
        // each axis (the bilinear reach): a square, whose reach along a
        // direction is |x| + |y| of it. Along a line of texels the farthest
        // along any direction is one of its ends.
        for (int k = 0; k < kOutlineSides; ++k) {
            const Direction d = directions[k];
            const float square = std::fabs(d.x) + std::fabs(d.y);
            for (const int i : {first, last}) {
                // The texture's edge repeats an edge texel without end, which
                // shows where the region reaches past that edge.
                const int b = outline.beyond;
                const bool endless = (i == 0 && (b & 1) && d.x < -1e-6f) ||
                                     (i == width_ - 1 && (b & 2) && d.x > 1e-6f) ||
                                     (j == 0 && (b & 4) && d.y < -1e-6f) ||
                                     (j == height_ - 1 && (b & 8) && d.y > 1e-6f);
                const float reach = endless ? kInfinity
                                            : d.x * (static_cast<float>(i) + 0.5f) +
                                                  d.y * (static_cast<float>(j) + 0.5f) + square + kMargin;
                outline.extent[k] = std::max(outline.extent[k], reach);
            }
        }
    }
}

int TextureCoverage::GetOutline(const Box& region, float reach, float* corners) {
    if (width_ <= 0 || height_ <= 0 || region.IsEmpty() || !(reach >= 0.0f)) return 0;
    const Box around = {std::max(region.x0 - reach, 0.0f), std::max(region.y0 - reach, 0.0f),
                        std::min(region.x1 + reach, static_cast<float>(width_)),
                        std::min(region.y1 + reach, static_cast<float>(height_))};
    if (around.IsEmpty()) return 0;
    Key texels{};
    TexelRange(around, texels.i0, texels.j0, texels.i1, texels.j1);
    // (Inside the texture the samples read its edge texels no farther than
    // a texel from their middle, like any other.)
    const int beyond = (region.x0 < 0.0f ? 1 : 0) | (region.x1 > static_cast<float>(width_) ? 2 : 0) |
                       (region.y0 < 0.0f ? 4 : 0) | (region.y1 > static_cast<float>(height_) ? 8 : 0);
    const Outline* outline = nullptr;
    for (const Outline& o : outlines_)
        if (o.key == texels && o.beyond == beyond) outline = &o;
    if (!outline) {
        if (outlines_.size() >= kMostOutlines) outlines_.clear();
        outlines_.emplace_back();
        outlines_.back().key = texels;
        outlines_.back().beyond = beyond;
        BuildOutline(outlines_.back());
        outline = &outlines_.back();
    }
    if (!outline->visible) return 0;

    // The region's rectangle cut by each side in turn (each cut adds at most
    // one corner to a convex polygon).
    float a[2 * kOutlineCorners], b[2 * kOutlineCorners];
    int count = 4;
    const float rectangle[8] = {region.x0, region.y0, region.x1, region.y0, region.x1, region.y1, region.x0, region.y1};
    std::copy(rectangle, rectangle + 8, a);
    const Direction* directions = OutlineDirections();
    for (int k = 0; k < kOutlineSides && count >= 3; ++k) {
        const Direction d = directions[k];
        const float limit = outline->extent[k] + reach * (std::fabs(d.x) + std::fabs(d.y));
        if (!(limit < kInfinity)) continue;
        int kept = 0;
        for (int n = 0; n < count; ++n) {
            const float* p = &a[2 * n];
            const float* q = &a[2 * ((n + 1) % count)];
            const float sp = d.x * p[0] + d.y * p[1] - limit, sq = d.x * q[0] + d.y * q[1] - limit;
            if (sp <= 0.0f) {
                b[2 * kept] = p[0];
                b[2 * kept + 1] = p[1];
                ++kept;
            }
            if ((sp < 0.0f && sq > 0.0f) || (sp > 0.0f && sq < 0.0f)) {
                const float t = sp / (sp - sq);
                b[2 * kept] = p[0] + t * (q[0] - p[0]);
                b[2 * kept + 1] = p[1] + t * (q[1] - p[1]);
                ++kept;
            }
        }
        // A cut that leaves a side shorter than a texel is not made: the
        // rasteriser works out a thin triangle's texture coordinates poorly,
        // and the cut would save next to nothing.
        bool thin = false;
        for (int n = 0; n < kept && !thin; ++n) {
            const float dx = b[2 * ((n + 1) % kept)] - b[2 * n], dy = b[2 * ((n + 1) % kept) + 1] - b[2 * n + 1];
            thin = dx * dx + dy * dy < 1.0f;
        }
        if (thin) continue;
        count = kept;
        std::copy(b, b + 2 * count, a);
    }
    if (count < 3) return 0;
    std::copy(a, a + 2 * count, corners);
    return count;
}

}  // namespace Renderer
