/*
 * Reads the ".fbf" layout from a disk file or a memory buffer through the one stream loader. That
 * loader skips the face name, then decodes the eight header values and the 96 glyph records from
 * one fixed block of little-endian bytes. Every failing step goes through Fail, which zeroes all
 * state and writes one line to stderr, so a failed load never leaves part of a font behind.
 * GetGlyphTexCoords then maps a code's glyph index to its cell in the atlas, using the cell size
 * from h3.
 */
#include "Engine_FontMetrics.h"

#include "Core_ByteOrder.h"
#include "Core_DiskFile.h"
#include "Core_MemoryFile.h"
#include "PAL_NativePath.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace Engine {

void FontMetrics::Clear() {
    std::memset(header_, 0, sizeof header_);
    for (GlyphRecord& glyph : glyphs_) glyph = GlyphRecord{};
    loaded_ = false;
}

// Clears first, so a failed reload also wipes an earlier good load. Returns false so that each
// loader can simply return Fail(...).
bool FontMetrics::Fail(const char* source, const char* reason) {
    Clear();
    std::fprintf(stderr, "Engine::FontMetrics: cannot load font metrics '%s': %s\n", source ? source : "", reason);
    return false;
}

bool FontMetrics::Load(const char* path) {
    // A null or empty path fails before the disk is touched. Fail prints a null source as an empty
    // name.
    if (!path || !*path) return Fail(path, "no path");
    // Messages name the file as it is found on disk.
    const std::string native = PAL::NativePath(path);
    Core::DiskFile file(native, Core::DiskFile::kRead);
    if (file.HasFailed()) return Fail(native.c_str(), "the file cannot be opened");
    return Load(file, native.c_str());
}

bool FontMetrics::LoadFromMemory(const void* data, std::size_t length, const char* source) {
    // MemoryFile takes a 32-bit length, so a larger buffer is refused rather than silently cut
    // short.
    if (length > std::numeric_limits<std::uint32_t>::max()) return Fail(source, "too large");
    Core::MemoryFile file(data, static_cast<std::uint32_t>(length));
    return Load(file, source);
}

bool FontMetrics::Load(Core::File& file, const char* source) {
    // kAfterName is 32 header bytes plus 96 × 34 record bytes, which makes 3296.
    constexpr std::uint32_t kAfterName = kFixedBytes - 4;
    unsigned char count[4];
    file.Read(count, sizeof count);
    if (file.HasFailed()) return Fail(source, "truncated (no face name length)");

    // The face name is skipped, never allocated. Its length is checked
    // against what the stream holds first, in 64 bits (2n does not fit in 32),
    // so a corrupt length fails at once instead of reading on.
    const std::uint64_t nameBytes = 2ull * Core::ReadLittleEndian32(count);
    const std::uint64_t remaining = file.GetRemaining();
    // The first test keeps the subtraction from wrapping. For example, a 3304-byte file with n = 2
    // leaves 3300 bytes after the count, and 4 name bytes ≤ 3300 − 3296, so it passes. With n = 3
    // it would fail.
    if (remaining < kAfterName || nameBytes > remaining - kAfterName)
        return Fail(source, "truncated or corrupt (the face name length runs past the end)");
    unsigned char scratch[256];
    // Skips the name in chunks of at most 256 bytes, so no buffer grows with n.
    for (std::uint64_t left = nameBytes; left > 0;) {
        const auto chunk = static_cast<std::uint32_t>(left < sizeof scratch ? left : sizeof scratch);
        file.Read(scratch, chunk);
        if (file.HasFailed()) return Fail(source, "truncated face name");
        left -= chunk;
    }

    // The header and records come in one read, so a short file fails here before anything is
    // decoded.
    unsigned char bytes[kAfterName];
    file.Read(bytes, kAfterName);
    if (file.HasFailed()) return Fail(source, "truncated header or glyph records");

    const unsigned char* p = bytes;
    for (std::int32_t& value : header_) {
        value = Core::ReadLittleEndianInt32(p);
        p += 4;
    }
    for (GlyphRecord& glyph : glyphs_) {
        glyph.code = static_cast<std::uint16_t>(Core::ReadLittleEndian16(p));
        glyph.g1 = Core::ReadLittleEndianInt32(p + 2);
        glyph.g2 = Core::ReadLittleEndianInt32(p + 6);
        glyph.g3 = Core::ReadLittleEndianInt32(p + 10);
        glyph.g4 = Core::ReadLittleEndianInt32(p + 14);
        glyph.g5 = Core::ReadLittleEndianInt32(p + 18);
        // g6 is taken as raw bits and copied into the float, so the stored IEEE pattern is kept
        // rather than converted from an integer.
        const std::uint32_t bits = Core::ReadLittleEndian32(p + 22);
        std::memcpy(&glyph.g6, &bits, sizeof bits);
        glyph.g7 = Core::ReadLittleEndianInt32(p + 26);
        glyph.g8 = Core::ReadLittleEndianInt32(p + 30);
        p += kRecordBytes;
    }
    // Set only after every value is decoded.
    loaded_ = true;
    return true;
}

std::int32_t FontMetrics::GetHeader(int index) const { return index >= 0 && index < 8 ? header_[index] : 0; }

// Example with h3 = 32 and W = 512: code 65 has index 33, so k = 3 and r = 3. That gives u0 =
// 96/512 = 0.1875, u1 = 0.25, vTop = (512 − 96)/512 = 0.8125 and vBottom = 0.75.
void FontMetrics::GetGlyphTexCoords(int code, int atlasWidth, Math::Point2D out[4]) const {
    if (atlasWidth <= 0) {
        for (int i = 0; i < 4; ++i) out[i] = Math::Point2D();
        return;
    }
    // In doubles from 64-bit products: a loaded file may hold any cell size,
    // and for the sizes fonts have this rounds exactly like float arithmetic.
    const int index = GlyphIndex(code);
    // The cell size is widened to 64 bits, so index × cell cannot overflow for any 32-bit h3.
    const std::int64_t cell = header_[3];
    const double width = atlasWidth;
    const std::int64_t left = (index % kCellsPerRow) * cell;
    // Rows count down from the top edge because v grows upward, so row 0 ends at v = 1.
    const std::int64_t top = atlasWidth - (index / kCellsPerRow) * cell;
    const auto u0 = static_cast<float>(static_cast<double>(left) / width);
    const auto u1 = static_cast<float>(static_cast<double>(left + cell) / width);
    const auto vTop = static_cast<float>(static_cast<double>(top) / width);
    const auto vBottom = static_cast<float>(static_cast<double>(top - cell) / width);
    out[0] = Math::Point2D(u0, vBottom);
    out[1] = Math::Point2D(u1, vBottom);
    out[2] = Math::Point2D(u1, vTop);
    out[3] = Math::Point2D(u0, vTop);
}

}  // namespace Engine
