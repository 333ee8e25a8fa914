/*
 * Builds CPU surfaces from files, choosing by extension between an image decoder and a raw
 * little-endian format. When either route refuses the file, it falls back to a generated grey
 * pattern. LoadRaw checks the header against the size limit and the bytes left in the file before
 * allocating, and reports each refusal with the file's name. Small helpers cover image names,
 * power-of-two sizes and giving transparent pixels the colour of their neighbours.
 */
#include "Renderer_Surface.h"

#include "Core_ByteOrder.h"
#include "Core_DamagedFile.h"
#include "Core_DiskFile.h"
#include "PAL_ImageDecoder.h"
#include "Renderer_Image.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

CORE_IMPLEMENT_CLASS(Renderer::Surface, "Renderer::Surface")

namespace Renderer {

namespace {

// Four little-endian int32 fields of 4 bytes each: format, width, height, pitch.
constexpr std::uint64_t kRawHeaderBytes = 16;

bool IsAcceptedSize(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxSurfaceSize && height <= kMaxSurfaceSize;
}

}  // namespace

bool HasImageExtension(std::string_view name) {
    // The last four characters are upper-cased and compared, so "a.png" matches as ".PNG" and a
    // three-character name never does.
    if (name.size() < 4) return false;
    char extension[5] = {};
    for (int i = 0; i < 4; ++i)
        extension[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[name.size() - 4 + i])));
    return std::strcmp(extension, ".PNG") == 0 || std::strcmp(extension, ".BMP") == 0 ||
           std::strcmp(extension, ".JPG") == 0;
}

bool IsPowerOfTwo(int n) {
    // n & (n - 1) clears the lowest set bit: 8 & 7 is 0, while 6 & 5 is 4.
    return n > 0 && (n & (n - 1)) == 0;
}

int NearestPowerOfTwo(int n) {
    if (n <= 1) return 1;
    if (IsPowerOfTwo(n)) return n;
    // Kept in long long so that doubling below cannot overflow for n near the int maximum. Trace
    // for 6: below grows 1, 2, 4 and above is 8; 6 - 4 is not less than 8 - 6, so the tie gives 8.
    long long below = 1;
    while (below * 2 < n) below *= 2;
    const long long above = below * 2;
    const long long result = (n - below < above - n) ? below : above;
    // Above 2^30 the next power does not fit an int.
    return result > (1LL << 30) ? (1 << 30) : static_cast<int>(result);
}

void FillTransparentPixel(const std::uint8_t* rgba, int width, int height, int x, int y, std::uint8_t out[3]) {
    float sumR = 0.0f, sumG = 0.0f, sumB = 0.0f;
    int count = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0) continue;
            const int nx = x + dx, ny = y + dy;
            // Neighbours off the image and fully transparent ones add nothing; at a corner at most
            // 3 remain.
            if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
            const std::uint8_t* p = rgba + (static_cast<std::size_t>(ny) * width + nx) * 4;
            if (p[3] == 0) continue;
            sumR += p[0];
            sumG += p[1];
            sumB += p[2];
            ++count;
        }
    }
    const std::uint8_t* self = rgba + (static_cast<std::size_t>(y) * width + x) * 4;
    if (count == 0) {
        out[0] = self[0];
        out[1] = self[1];
        out[2] = self[2];
        return;
    }
    const float n = static_cast<float>(count);
    // Truncating division: red neighbours of 10 and 11 give 10.
    out[0] = static_cast<std::uint8_t>(sumR / n);
    out[1] = static_cast<std::uint8_t>(sumG / n);
    out[2] = static_cast<std::uint8_t>(sumB / n);
}

Surface::Surface(std::string_view name) {
    if (HasImageExtension(name)) {
        // An image name whose file does not decode is not read as raw bytes:
        // a corrupt PNG must not become an arbitrary raw header.
        if (LoadImage(name)) return;
    } else if (LoadRaw(name)) {
        return;
    }
    // Reached only when the chosen loader returned false; both loaders leave the fields untouched
    // when they fail.
    MakeTestPattern();
}

Surface::Surface(int width, int height, int format) : format_(format) {
    // Either size out of range zeroes both: 20000 x 10 becomes 0 x 0 with no pixel bytes.
    if (width < 0 || height < 0 || width > kMaxSurfaceSize || height > kMaxSurfaceSize) width = height = 0;
    width_ = width;
    height_ = height;
    pitch_ = 4 * width;
    pixels_.assign(static_cast<std::size_t>(width) * height * 4, 0);
}

std::uint8_t* Surface::GetPixel(int x, int y) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return nullptr;
    return pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
}

const std::uint8_t* Surface::GetPixel(int x, int y) const {
    return const_cast<Surface*>(this)->GetPixel(x, y);
}

void Surface::MakeTestPattern() {
    format_ = 0;
    width_ = height_ = kTestPatternSize;
    pitch_ = 4 * kTestPatternSize;
    pixels_.resize(static_cast<std::size_t>(kTestPatternSize) * kTestPatternSize * 4);
    for (int y = 0; y < kTestPatternSize; ++y) {
        for (int x = 0; x < kTestPatternSize; ++x) {
            std::uint8_t* p = GetPixel(x, y);
            // Sizes up to 256 keep x ^ y within a byte: x 3 and y 5 give grey 6.
            const auto grey = static_cast<std::uint8_t>(x ^ y);
            p[0] = p[1] = p[2] = grey;
            p[3] = 255;
        }
    }
    testPattern_ = true;
}

bool Surface::LoadImage(std::string_view name) {
    DecodedImage image;
    if (!DecodeImageFile(name, image)) return false;
    format_ = 0;
    width_ = image.width;
    height_ = image.height;
    pitch_ = 4 * image.width;
    pixels_.resize(image.rgba.size());
    ToBottomFirstFilled(image, pixels_.data());
    testPattern_ = false;
    return true;
}

bool Surface::LoadRaw(std::string_view name) {
    if (name.empty()) return false;
    // Every refusal names the file with its reason and returns false, which sends the constructor
    // to the test pattern.
    const auto refuse = [name](const char* why) {
        ReportDamagedPicture(name, why);
        return false;
    };
    // A pipe would block the open, a device feed it without end.
    if (!PAL::IsRegularFile(std::string(name).c_str()))
        return refuse(Core::DescribeUnreadableFile(name, UINT64_MAX));
    Core::DiskFile file(name, Core::DiskFile::kRead);
    if (file.HasFailed()) return refuse("cannot be read");
    if (file.GetRemaining() < kRawHeaderBytes) return refuse("is shorter than a raw surface header");
    std::uint8_t header[kRawHeaderBytes];
    file.Read(header, sizeof header);
    if (file.HasFailed()) return refuse("cannot be read");
    const std::int32_t format = Core::ReadLittleEndianInt32(header);
    const std::int32_t width = Core::ReadLittleEndianInt32(header + 4);
    const std::int32_t height = Core::ReadLittleEndianInt32(header + 8);
    const std::int32_t pitch = Core::ReadLittleEndianInt32(header + 12);
    // The header decides the allocation: check it against the limit and the
    // bytes the file really holds before allocating anything.
    if (!IsAcceptedSize(width, height)) {
        const std::string why = "declares " + std::to_string(width) + " x " + std::to_string(height) +
                                " pixels, not a size a surface may have";
        return refuse(why.c_str());
    }
    const std::uint64_t bytes = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4u;
    // Bytes beyond the declared pixels are left unread and ignored.
    if (file.GetRemaining() < bytes) return refuse("is cut short: it holds fewer pixels than its header declares");
    std::vector<std::uint8_t> pixels(bytes);
    file.Read(pixels.data(), static_cast<std::uint32_t>(bytes));
    if (file.HasFailed()) return refuse("cannot be read");
    // Fields change only after every read has succeeded; format and pitch are stored as the header
    // gives them, unchecked.
    format_ = format;
    width_ = width;
    height_ = height;
    pitch_ = pitch;
    pixels_ = std::move(pixels);
    testPattern_ = false;
    return true;
}

}  // namespace Renderer
