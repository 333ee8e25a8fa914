#pragma once
// Renderer::Surface: a CPU-side image of 32-bit pixels, R, G, B, A bytes per
// pixel, rows bottom first, no row padding (pitch = 4 x width). Textures are
// uploaded from surfaces, and the renderer blits them with DrawSurface.
//
// Loading from a file name:
//   - ".PNG", ".BMP" and ".JPG" (extension compared without case) are decoded
//     as images (PNG, JPEG or BMP, whichever the bytes are); fully transparent pixels take the average colour of their
//     visible neighbours so that filtering shows no dark fringes.
//   - any other name is read as a raw surface file, little-endian:
//       int32 format, int32 width, int32 height, int32 pitch (not used for
//       reading), then width x height x 4 pixel bytes, bottom row first.
//   - an empty name, a file that cannot be opened or is not a regular file
//     (a pipe, a folder, a device), an image that does not decode or is
//     larger than 4096 x 4096 pixels, or a raw file whose header is absurd or whose pixels are cut
//     short gives the grey test pattern (256 x 256, grey level x XOR y); a
//     file that is there but cannot be used is named on stderr with the
//     reason, once per file.

#include "Core_ClassRegistry.h"
#include "Core_Object.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Renderer {

// The largest width or height a surface file may declare. Larger images
// exceed every OpenGL implementation's texture size limit anyway.
inline constexpr int kMaxSurfaceSize = 16384;

// The test pattern's size.
inline constexpr int kTestPatternSize = 256;

class Surface : public Core::Object {
    CORE_DECLARE_CLASS(Surface)
public:
    // An empty surface: 0 x 0, format 0.
    Surface() = default;
    // Loads `name` (see above). Never fails: a file that cannot be used gives
    // the test pattern, and IsTestPattern says so.
    explicit Surface(std::string_view name);
    // A blank surface of width x height, all bytes zero, pitch 4 x width.
    // Sizes outside 0..kMaxSurfaceSize are taken as 0.
    Surface(int width, int height, int format);

    int GetFormat() const { return format_; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    // Bytes per row as stored (for a raw file, as read from its header).
    int GetPitch() const { return pitch_; }

    // width x height x 4 bytes, rows bottom first.
    std::uint8_t* GetPixels() { return pixels_.data(); }
    const std::uint8_t* GetPixels() const { return pixels_.data(); }
    std::size_t GetPixelBytes() const { return pixels_.size(); }

    // The pixel at column x, row y (row 0 at the bottom); null outside.
    std::uint8_t* GetPixel(int x, int y);
    const std::uint8_t* GetPixel(int x, int y) const;

    // True when the surface is the test pattern made in place of a file that
    // could not be used.
    bool IsTestPattern() const { return testPattern_; }

    // Replaces the contents with the test pattern.
    void MakeTestPattern();

private:
    bool LoadImage(std::string_view name);
    bool LoadRaw(std::string_view name);

    std::int32_t format_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t pitch_ = 0;
    std::vector<std::uint8_t> pixels_;
    bool testPattern_ = false;
};

// True for names ending in ".PNG", ".BMP" or ".JPG", compared without case.
bool HasImageExtension(std::string_view name);

// Exactly one bit set (0 is not a power of two).
bool IsPowerOfTwo(int n);
// n when it is a power of two; otherwise the nearer of the powers of two below
// and above it, a tie going up (3 -> 4, 5 -> 4, 6 -> 8, 24 -> 32). Values
// below 1 give 1.
int NearestPowerOfTwo(int n);

// For a fully transparent pixel: the truncated average colour of its up to 8
// neighbours inside the image whose alpha is not 0, alpha 0; its own colour
// when none is visible. `rgba` is width x height x 4 bytes, rows in any order
// (neighbours are read from it as given, so earlier replacements written
// elsewhere do not count). Writes the result's R, G, B into `out`.
void FillTransparentPixel(const std::uint8_t* rgba, int width, int height, int x, int y,
                          std::uint8_t out[3]);

}  // namespace Renderer
