/*
 * Decodes Windows icon data into RGBA rows, top row first. DecodeIcon checks the 6-byte directory
 * header and its 16-byte entries, chooses one entry, and passes that entry's bytes either to the
 * image decoder's PNG reader or to DecodeBitmap, going by the PNG signature. LoadIcon first reads
 * the file through ReadRegularFile. The caller's IconImage is written only when decoding succeeds,
 * so a failed call leaves it as it was.
 */
#include "PAL_IconReader.h"

#include "Core_ByteOrder.h"
#include "PAL_ImageDecoder.h"

#include <cstring>

namespace PAL {

namespace {

// No icon image is larger than 256 x 256.
constexpr int kMaxSide = kIconImageLimits.maxSide;
// The size of the smallest info header accepted; larger headers are skipped by the size they give.
constexpr std::uint32_t kBitmapInfoHeaderSize = 40;

bool DecodePng(const std::uint8_t* data, std::size_t size, IconImage* image) {
    RgbaImage decoded;
    // kIconImageLimits lets the PNG reader refuse an oversized image before it allocates any
    // pixels.
    if (!PAL::DecodePng(data, size, kIconImageLimits, decoded)) return false;
    image->width = decoded.width;
    image->height = decoded.height;
    image->rgba.assign(decoded.rgba.begin(), decoded.rgba.end());
    return true;
}

// A device-independent bitmap as icons store it: a BITMAPINFOHEADER whose
// height counts the colour rows and the AND-mask rows, then the colour rows
// bottom-up, then the 1-bit mask rows bottom-up.
bool DecodeBitmap(const std::uint8_t* data, std::size_t size, IconImage* image) {
    if (size < kBitmapInfoHeaderSize) return false;
    const std::uint32_t headerSize = Core::ReadLittleEndian32(data);
    const std::int32_t width = static_cast<std::int32_t>(Core::ReadLittleEndian32(data + 4));
    const std::int32_t doubledHeight = static_cast<std::int32_t>(Core::ReadLittleEndian32(data + 8));
    const std::uint16_t bitCount = Core::ReadLittleEndian16(data + 14);
    const std::uint32_t compression = Core::ReadLittleEndian32(data + 16);
    if (headerSize < kBitmapInfoHeaderSize || headerSize > size) return false;
    if (compression != 0 && !(compression == 3 && bitCount == 32)) return false;  // BI_RGB, or BI_BITFIELDS BGRA
    if (bitCount != 32 && bitCount != 24) return false;
    // The header height counts the colour rows and the mask rows, so it may be up to twice the
    // side limit.
    if (width <= 0 || width > kMaxSide || doubledHeight <= 0 || doubledHeight > 2 * kMaxSide) return false;
    // A height field of 64 gives 32 rows; a height field of 1 halves to 0 and is then kept as 1.
    const int height = doubledHeight / 2 > 0 ? doubledHeight / 2 : doubledHeight;

    std::size_t offset = headerSize;
    // The masks are skipped, not read: every pixel is taken as blue, green, red, alpha bytes.
    if (compression == 3) offset += 12;  // the three colour masks follow the header
    const std::size_t bytesPerPixel = bitCount / 8;
    // Rows are padded to 4 bytes: 10 pixels of 24 bits take 30 bytes, rounded up to 32.
    const std::size_t colourStride = (static_cast<std::size_t>(width) * bytesPerPixel + 3) & ~std::size_t(3);
    // Mask rows hold 1 bit per pixel padded to 32 bits, so 10 pixels take 4 bytes.
    const std::size_t maskStride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
    if (offset > size || colourStride * height > size - offset) return false;
    const std::uint8_t* colour = data + offset;
    const std::size_t maskOffset = offset + colourStride * height;
    // A missing or cut-short mask is ignored rather than failing the decode.
    const bool hasMask = maskOffset <= size && maskStride * height <= size - maskOffset;
    const std::uint8_t* mask = hasMask ? data + maskOffset : nullptr;

    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = colour + colourStride * (height - 1 - y);
        std::uint8_t* out = rgba.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = row + x * bytesPerPixel;
            out[x * 4 + 0] = p[2];
            out[x * 4 + 1] = p[1];
            out[x * 4 + 2] = p[0];
            out[x * 4 + 3] = bitCount == 32 ? p[3] : 255;
            anyAlpha = anyAlpha || (bitCount == 32 && p[3] != 0);
        }
    }
    // 24-bit images, and old 32-bit ones whose alpha is all zero, take their
    // transparency from the AND mask (a set bit is transparent).
    if (mask && (bitCount == 24 || !anyAlpha)) {
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = mask + maskStride * (height - 1 - y);
            std::uint8_t* out = rgba.data() + static_cast<std::size_t>(y) * width * 4;
            for (int x = 0; x < width; ++x) {
                // Bit 7 of each byte is the leftmost pixel: for x = 10 that is byte 1, shifted
                // right by 5.
                const bool transparent = (row[x / 8] >> (7 - x % 8)) & 1;
                out[x * 4 + 3] = transparent ? 0 : 255;
            }
        }
    } else if (bitCount == 32 && !anyAlpha) {
        // Without a mask to consult, an all-zero alpha is taken to mean opaque.
        for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    }
    image->width = width;
    image->height = height;
    image->rgba = std::move(rgba);
    return true;
}

}  // namespace

bool DecodeIcon(const std::uint8_t* data, std::size_t size, IconImage* image) {
    if (!data || !image || size < 6) return false;
    const std::uint16_t reserved = Core::ReadLittleEndian16(data);
    const std::uint16_t type = Core::ReadLittleEndian16(data + 2);
    const std::uint16_t count = Core::ReadLittleEndian16(data + 4);
    if (reserved != 0 || type != 1 || count == 0) return false;
    // Every directory entry must lie inside the data: 3 entries need 48 bytes after the 6-byte
    // header.
    if (static_cast<std::size_t>(count) * 16 > size - 6) return false;

    // The largest entry wins; more colour bits break a tie.
    int best = -1;
    // Starting below any real area makes the first entry win at once, so best is never left at -1
    // once the loop has run.
    long bestArea = -1;
    int bestBits = -1;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* entry = data + 6 + i * 16;
        // A zero in the width or height byte stands for 256.
        const int width = entry[0] ? entry[0] : 256;
        const int height = entry[1] ? entry[1] : 256;
        const int bits = Core::ReadLittleEndian16(entry + 6);
        const long area = static_cast<long>(width) * height;
        // The comparisons are strict, so among entries equal in area and bits the earliest one is
        // kept.
        if (area > bestArea || (area == bestArea && bits > bestBits)) {
            best = i;
            bestArea = area;
            bestBits = bits;
        }
    }
    const std::uint8_t* entry = data + 6 + best * 16;
    const std::uint32_t length = Core::ReadLittleEndian32(entry + 8);
    const std::uint32_t offset = Core::ReadLittleEndian32(entry + 12);
    // At least 8 bytes are required so that the signature comparison stays inside the entry.
    if (offset > size || length > size - offset || length < 8) return false;

    static const std::uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    IconImage decoded;
    const bool ok = std::memcmp(data + offset, pngSignature, 8) == 0
                        ? DecodePng(data + offset, length, &decoded)
                        : DecodeBitmap(data + offset, length, &decoded);
    if (ok) *image = std::move(decoded);
    return ok;
}

bool LoadIcon(const char* path, IconImage* image) {
    if (!path || !image) return false;
    // Icons are small; anything past a few megabytes is not one. A pipe or a
    // device under the icon's name is never read.
    constexpr std::size_t kMaxFile = 16u << 20;
    Core::ByteBuffer bytes;
    // ReadRegularFile refuses files over 16 MiB, and anything other than a regular file, before
    // reading them.
    if (!ReadRegularFile(path, kMaxFile, bytes)) return false;
    return DecodeIcon(bytes.data(), bytes.size(), image);
}

}  // namespace PAL
