#include "Renderer_TextureCoverage.h"

#include <algorithm>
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

TextureCoverage::Shapes TextureCoverage::GetShapes(const Box& region) {
    if (width_ <= 0 || height_ <= 0 || region.IsEmpty()) return Shapes();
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
        ++cached_;
        BuildVisibleBox(texels, entry.shapes.visible);
        BuildCore(texels, entry.shapes.core);
    }
    const Shapes& found = cache_[slot].shapes;
    // Cut to the region itself.
    auto cut = [&](const Box& box) {
        const Box inside{std::max(box.x0, region.x0), std::max(box.y0, region.y0), std::min(box.x1, region.x1),
                         std::min(box.y1, region.y1)};
        return inside.IsEmpty() ? Box() : inside;
    };
    return {cut(found.visible), cut(found.core)};
}

void TextureCoverage::BuildVisibleBox(const Key& texels, Box& out) const {
    out = Box();
    const int i0 = texels.i0, j0 = texels.j0, i1 = texels.i1, j1 = texels.j1;
    // The reach of the texels of alpha above 0: a texel on the texture's
    // edge reaches without end past that edge (the clamp repeats it).
    float minX = kInfinity, minY = kInfinity, maxX = -kInfinity, maxY = -kInfinity;
    for (int j = j0; j <= j1; ++j) {
        const std::uint8_t* row = &alpha_[static_cast<std::size_t>(j) * static_cast<std::size_t>(width_)];
        for (int i = i0; i <= i1; ++i) {
            if (row[i] == 0) continue;
            const float x = static_cast<float>(i), y = static_cast<float>(j);
            minX = std::min(minX, i == 0 ? -kInfinity : x - 0.5f);
            maxX = std::max(maxX, i == width_ - 1 ? kInfinity : x + 1.5f);
            minY = std::min(minY, j == 0 ? -kInfinity : y - 0.5f);
            maxY = std::max(maxY, j == height_ - 1 ? kInfinity : y + 1.5f);
        }
    }
    const Box visible{minX - kMargin, minY - kMargin, maxX + kMargin, maxY + kMargin};
    if (!visible.IsEmpty()) out = visible;
}

void TextureCoverage::BuildCore(const Key& texels, Box& out) {
    out = Box();
    const int i0 = texels.i0, j0 = texels.j0, i1 = texels.i1, j1 = texels.j1;
    // The largest block of opaque texels (the classic histogram walk, one
    // row at a time).
    const int columns = i1 - i0 + 1;
    std::vector<int>& heights = heights_;
    std::vector<int>& stack = stack_;
    heights.assign(static_cast<std::size_t>(columns) + 1, 0);
    long long bestArea = 0;
    int bestI0 = 0, bestI1 = -1, bestJ0 = 0, bestJ1 = -1;
    for (int j = j0; j <= j1; ++j) {
        const std::uint8_t* row = &alpha_[static_cast<std::size_t>(j) * static_cast<std::size_t>(width_)];
        for (int c = 0; c < columns; ++c) heights[static_cast<std::size_t>(c)] = row[i0 + c] == 255 ? heights[static_cast<std::size_t>(c)] + 1 : 0;
        heights[static_cast<std::size_t>(columns)] = 0;
        stack.clear();
        for (int c = 0; c <= columns; ++c) {
            while (!stack.empty() && heights[static_cast<std::size_t>(stack.back())] >= heights[static_cast<std::size_t>(c)]) {
                const int h = heights[static_cast<std::size_t>(stack.back())];
                stack.pop_back();
                const int start = stack.empty() ? 0 : stack.back() + 1;
                const long long area = static_cast<long long>(h) * (c - start);
                if (h > 0 && area > bestArea) {
                    bestArea = area;
                    bestI0 = i0 + start;
                    bestI1 = i0 + c - 1;
                    bestJ1 = j;
                    bestJ0 = j - h + 1;
                }
            }
            stack.push_back(c);
        }
    }
    if (bestArea == 0) return;
    // Samples whose two texels in each direction lie in the block.
    Box core{static_cast<float>(bestI0) + 0.5f + kMargin, static_cast<float>(bestJ0) + 0.5f + kMargin,
             static_cast<float>(bestI1) + 0.5f - kMargin, static_cast<float>(bestJ1) + 0.5f - kMargin};
    if (!core.IsEmpty()) out = core;
}

}  // namespace Renderer
