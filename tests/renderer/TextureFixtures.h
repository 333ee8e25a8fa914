#pragma once
// Surface fixtures the texture tests write for themselves: raw surface
// files by hand, a PNG header alone, and pixel comparisons. Folders and
// image files come from TestFiles.h and TestImages.h.

#include "Renderer_Surface.h"
#include "TestFiles.h"
#include "TestImages.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <vector>

namespace TextureTest {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    Rgba() = default;
    Rgba(int r_, int g_, int b_, int a_)
        : r(static_cast<std::uint8_t>(r_)), g(static_cast<std::uint8_t>(g_)), b(static_cast<std::uint8_t>(b_)),
          a(static_cast<std::uint8_t>(a_)) {}
    bool operator==(const Rgba&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
inline Rgba FromBytes(const std::uint8_t* p) { return p ? Rgba(p[0], p[1], p[2], p[3]) : Rgba(-1, -1, -1, -1); }
inline Rgba At(const Renderer::Surface& surface, int x, int y) { return FromBytes(surface.GetPixel(x, y)); }
inline bool Near(const std::uint8_t* p, const Rgba& expected, int tolerance) {
    if (!p) return false;
    const int want[4] = {expected.r, expected.g, expected.b, expected.a};
    for (int i = 0; i < 4; ++i)
        if (std::abs(p[i] - want[i]) > tolerance) return false;
    return true;
}

inline void PutInt32(std::vector<std::uint8_t>& out, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

// A raw surface file: format, width, height, pitch, then the given bytes.
inline std::vector<std::uint8_t> RawSurfaceBytes(std::int32_t format, std::int32_t width, std::int32_t height,
                                                 std::int32_t pitch, const std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint8_t> out;
    PutInt32(out, format);
    PutInt32(out, width);
    PutInt32(out, height);
    PutInt32(out, pitch);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// The signature and a header chunk of a PNG claiming width x height, and
// nothing else.
inline std::vector<std::uint8_t> PngHeaderClaiming(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (std::uint32_t v : {width, height})
        for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    const std::uint8_t rest[] = {8, 6, 0, 0, 0, 0, 0, 0, 0};  // RGBA 8-bit, then a CRC nobody checks
    out.insert(out.end(), std::begin(rest), std::end(rest));
    return out;
}

}  // namespace TextureTest
