#include "Renderer_Image.h"

#include "Core_DamagedFile.h"
#include "PAL_ImageDecoder.h"
#include "Renderer_Surface.h"

#include <stb_image_resize.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace Renderer {

void ReportDamagedPicture(std::string_view name, const char* why) {
    Core::ReportDamagedFile("Picture", name, why, "the grey test pattern is shown instead");
}

bool DecodeImageFile(std::string_view name, DecodedImage& image) {
    image = DecodedImage{};
    if (name.empty()) return false;
    Core::ByteBuffer bytes;
    if (!PAL::ReadRegularFile(std::string(name).c_str(), kMaxImageFileBytes, bytes)) {
        ReportDamagedPicture(name, Core::DescribeUnreadableFile(name, kMaxImageFileBytes));
        return false;
    }
    PAL::RgbaImage decoded;
    if (!PAL::DecodeImage(bytes.data(), bytes.size(), PAL::kTextureImageLimits, decoded)) {
        ReportDamagedPicture(name,
                             PAL::DescribeImageFailure(bytes.data(), bytes.size(), PAL::kTextureImageLimits).c_str());
        return false;
    }
    image.width = decoded.width;
    image.height = decoded.height;
    image.rgba = std::move(decoded.rgba);
    return true;
}

void ScaleImage(const DecodedImage& source, int outWidth, int outHeight, DecodedImage& out) {
    out.width = outWidth;
    out.height = outHeight;
    if (outWidth == source.width && outHeight == source.height) {
        out.rgba = source.rgba;
        return;
    }
    // The resizer writes every byte.
    out.rgba.resize(static_cast<std::size_t>(outWidth) * outHeight * 4);
    // Alpha channel 3 without the premultiplied flag: the resizer weights
    // colours by alpha, so clear pixels lend no colour to their neighbours.
    stbir_resize_uint8_generic(source.rgba.data(), source.width, source.height, source.width * 4,
                               out.rgba.data(), outWidth, outHeight, outWidth * 4, 4, 3, 0,
                               STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_LINEAR,
                               nullptr);
}

namespace {

// Whether a clear pixel at `x` of `row` has a visible neighbour; `above` and
// `below` are the rows next to it, null past the image's edge. (The pixel's
// own alpha, 0, may be read with them: an edge column reads itself.)
inline bool HasVisibleNeighbour(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below, int x,
                                int width) {
    const std::size_t left = static_cast<std::size_t>(x > 0 ? x - 1 : x) * 4 + 3;
    const std::size_t middle = static_cast<std::size_t>(x) * 4 + 3;
    const std::size_t right = static_cast<std::size_t>(x + 1 < width ? x + 1 : x) * 4 + 3;
    if (row[left] | row[right]) return true;
    if (above && (above[left] | above[middle] | above[right])) return true;
    return below && (below[left] | below[middle] | below[right]);
}

// Copies the source's row `row` to `out` and fills its clear pixels, in one
// pass. Most clear pixels lie in clear areas and keep their colour: only
// those next to a visible one take the average of their neighbours. With
// `bgra` the output's red and blue bytes trade places.
template <bool bgra>
void CopyRowFilled(const DecodedImage& source, int row, std::uint8_t* out) {
    const int width = source.width;
    const std::size_t pitch = static_cast<std::size_t>(width) * 4;
    const std::uint8_t* in = source.rgba.data();
    const std::uint8_t* src = in + static_cast<std::size_t>(row) * pitch;
    const std::uint8_t* above = row > 0 ? src - pitch : nullptr;
    const std::uint8_t* below = row + 1 < source.height ? src + pitch : nullptr;
    for (int x = 0; x < width; ++x) {
        const std::size_t p = static_cast<std::size_t>(x) * 4;
        // A pixel at a time, as one word.
        std::uint32_t pixel;
        std::memcpy(&pixel, src + p, 4);
        if constexpr (bgra) {
            // Bytes 0 and 2 in memory: the lowest and the third of the word
            // on a little-endian machine, the highest and the second else.
            if constexpr (std::endian::native == std::endian::little)
                pixel = (pixel & 0xFF00FF00u) | (pixel >> 16 & 0xFFu) | (pixel & 0xFFu) << 16;
            else
                pixel = (pixel & 0x00FF00FFu) | (pixel >> 16 & 0xFF00u) | (pixel & 0xFF00u) << 16;
        }
        std::memcpy(out + p, &pixel, 4);
        const std::uint32_t alpha = std::endian::native == std::endian::little ? pixel >> 24 : pixel & 0xFFu;
        if (alpha != 0 || !HasVisibleNeighbour(above, src, below, x, width)) continue;
        std::uint8_t rgb[3];
        FillTransparentPixel(in, width, source.height, x, row, rgb);
        out[p] = rgb[bgra ? 2 : 0];
        out[p + 1] = rgb[1];
        out[p + 2] = rgb[bgra ? 0 : 2];
    }
}

template <bool bgra>
void CopyBottomFirstFilled(const DecodedImage& source, std::uint8_t* out) {
    const std::size_t pitch = static_cast<std::size_t>(source.width) * 4;
    for (int row = source.height - 1, outRow = 0; row >= 0; --row, ++outRow)
        CopyRowFilled<bgra>(source, row, out + static_cast<std::size_t>(outRow) * pitch);
}

}  // namespace

void ToBottomFirstFilled(const DecodedImage& source, std::uint8_t* out) { CopyBottomFirstFilled<false>(source, out); }

void HalveImage(const DecodedImage& source, DecodedImage& out) {
    const int width = std::max(1, source.width / 2);
    const int height = std::max(1, source.height / 2);
    const int stepX = source.width > 1 ? 1 : 0;
    const int stepY = source.height > 1 ? 1 : 0;
    out.width = width;
    out.height = height;
    out.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    const std::size_t pitch = static_cast<std::size_t>(source.width) * 4;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* top = source.rgba.data() + static_cast<std::size_t>(y * (stepY + 1)) * pitch;
        const std::uint8_t* bottom = top + stepY * pitch;
        std::uint8_t* dst = out.rgba.data() + static_cast<std::size_t>(y) * width * 4;
        if (stepX && stepY) {
            // The usual case, a whole 2 x 2 block, written out.
            for (int x = 0; x < width; ++x, dst += 4) {
                const std::uint8_t* a = top + static_cast<std::size_t>(x) * 8;
                const std::uint8_t* b = bottom + static_cast<std::size_t>(x) * 8;
                const std::uint32_t a0 = a[3], a1 = a[7], b0 = b[3], b1 = b[7];
                const std::uint32_t alpha = a0 + a1 + b0 + b1;
                for (int c = 0; c < 3; ++c) {
                    if (alpha > 0) {
                        const std::uint32_t sum = a[c] * a0 + a[c + 4] * a1 + b[c] * b0 + b[c + 4] * b1;
                        dst[c] = static_cast<std::uint8_t>((sum + alpha / 2) / alpha);
                    } else {
                        dst[c] = static_cast<std::uint8_t>((a[c] + a[c + 4] + b[c] + b[c + 4] + 2u) / 4u);
                    }
                }
                dst[3] = static_cast<std::uint8_t>((alpha + 2) / 4);
            }
            continue;
        }
        for (int x = 0; x < width; ++x, dst += 4) {
            const std::size_t left = static_cast<std::size_t>(x * (stepX + 1)) * 4;
            const std::size_t right = left + static_cast<std::size_t>(stepX) * 4;
            // With a side of 1 the block is that side's one pixel.
            const std::uint8_t* block[4];
            std::uint32_t n = 0;
            block[n++] = top + left;
            if (stepX) block[n++] = top + right;
            if (stepY) block[n++] = bottom + left;
            if (stepX && stepY) block[n++] = bottom + right;
            std::uint32_t alpha = 0;
            for (std::uint32_t i = 0; i < n; ++i) alpha += block[i][3];
            for (int c = 0; c < 3; ++c) {
                std::uint32_t sum = 0;
                if (alpha > 0) {
                    for (std::uint32_t i = 0; i < n; ++i) sum += static_cast<std::uint32_t>(block[i][c]) * block[i][3];
                    dst[c] = static_cast<std::uint8_t>((sum + alpha / 2) / alpha);
                } else {
                    for (std::uint32_t i = 0; i < n; ++i) sum += block[i][c];
                    dst[c] = static_cast<std::uint8_t>((sum + n / 2) / n);
                }
            }
            dst[3] = static_cast<std::uint8_t>((alpha + n / 2) / n);
        }
    }
}

namespace {

PictureLevel MakeLevel(const DecodedImage& image) {
    PictureLevel level;
    level.width = image.width;
    level.height = image.height;
    // Every byte is written by the fill.
    level.bgra.resize(image.rgba.size());
    // Handed over in blue-green-red-alpha order: software drivers keep such
    // textures in the window's own byte order and sample them faster.
    CopyBottomFirstFilled<true>(image, level.bgra.data());
    return level;
}

int LevelSide(int fitted, int level) {
    const float divisor = std::ldexp(1.0f, level);
    return std::max(1, static_cast<int>(std::floor(static_cast<float>(fitted) / divisor)));
}

}  // namespace

void MakePictureLevels(DecodedImage&& source, int fittedWidth, int fittedHeight, bool mipmaps,
                       std::vector<PictureLevel>& levels) {
    levels.clear();
    DecodedImage current;
    if (source.width == fittedWidth && source.height == fittedHeight) {
        current = std::move(source);
    } else {
        ScaleImage(source, fittedWidth, fittedHeight, current);
        source = DecodedImage{};
    }
    levels.push_back(MakeLevel(current));
    DecodedImage next;
    for (int i = 1; mipmaps && i < 32 && (current.width > 1 || current.height > 1); ++i) {
        const int width = LevelSide(fittedWidth, i);
        const int height = LevelSide(fittedHeight, i);
        const bool halvesX = current.width == 2 * width || current.width == 1;
        const bool halvesY = current.height == 2 * height || current.height == 1;
        if (halvesX && halvesY) {
            HalveImage(current, next);
        } else {
            ScaleImage(current, width, height, next);
        }
        std::swap(current, next);
        levels.push_back(MakeLevel(current));
    }
}

bool PreparePicture(std::string_view name, bool npot, int maxSize, bool mipmaps, PreparedPicture& picture) {
    picture = PreparedPicture{};
    DecodedImage source;
    if (!DecodeImageFile(name, source)) return false;
    picture.width = source.width;
    picture.height = source.height;
    int fittedWidth = source.width;
    int fittedHeight = source.height;
    if (!npot) {
        fittedWidth = NearestPowerOfTwo(fittedWidth);
        fittedHeight = NearestPowerOfTwo(fittedHeight);
    }
    fittedWidth = std::max(1, std::min(fittedWidth, maxSize));
    fittedHeight = std::max(1, std::min(fittedHeight, maxSize));
    MakePictureLevels(std::move(source), fittedWidth, fittedHeight, mipmaps, picture.levels);
    return true;
}

}  // namespace Renderer
