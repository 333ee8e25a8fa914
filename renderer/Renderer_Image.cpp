#include "Renderer_Image.h"

#include "PAL_ImageDecoder.h"
#include "Renderer_Surface.h"

#include <stb_image_resize.h>

#include <cstring>
#include <string>

namespace Renderer {

bool DecodeImageFile(std::string_view name, DecodedImage& image) {
    image = DecodedImage{};
    if (name.empty()) return false;
    std::vector<std::uint8_t> bytes;
    if (!PAL::ReadRegularFile(std::string(name).c_str(), kMaxImageFileBytes, bytes)) return false;
    PAL::RgbaImage decoded;
    if (!PAL::DecodeImage(bytes.data(), bytes.size(), PAL::kTextureImageLimits, decoded)) return false;
    image.width = decoded.width;
    image.height = decoded.height;
    image.rgba = std::move(decoded.rgba);
    return true;
}

void ScaleImage(const DecodedImage& source, int outWidth, int outHeight, DecodedImage& out) {
    out.width = outWidth;
    out.height = outHeight;
    out.rgba.assign(static_cast<std::size_t>(outWidth) * outHeight * 4, 0);
    if (outWidth == source.width && outHeight == source.height) {
        out.rgba = source.rgba;
        return;
    }
    // Alpha channel 3 without the premultiplied flag: the resizer weights
    // colours by alpha, so clear pixels lend no colour to their neighbours.
    stbir_resize_uint8_generic(source.rgba.data(), source.width, source.height, source.width * 4,
                               out.rgba.data(), outWidth, outHeight, outWidth * 4, 4, 3, 0,
                               STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_LINEAR,
                               nullptr);
}

void ToBottomFirstFilled(const DecodedImage& source, std::uint8_t* out) {
    const int width = source.width;
    const int height = source.height;
    const std::uint8_t* in = source.rgba.data();
    for (int row = height - 1, outRow = 0; row >= 0; --row, ++outRow) {
        const std::uint8_t* src = in + static_cast<std::size_t>(row) * width * 4;
        std::uint8_t* dst = out + static_cast<std::size_t>(outRow) * width * 4;
        for (int x = 0; x < width; ++x) {
            std::memcpy(dst + x * 4, src + x * 4, 4);
            if (src[x * 4 + 3] == 0) FillTransparentPixel(in, width, height, x, row, dst + x * 4);
        }
    }
}

}  // namespace Renderer
