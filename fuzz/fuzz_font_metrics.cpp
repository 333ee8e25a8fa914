// Font metrics (.fbf files): the whole input as one file, read from memory
// and through a disk file; the glyph queries a text layout makes follow a
// successful read.

#include "Core_DiskFile.h"
#include "Engine_FontMetrics.h"
#include "FuzzSupport.h"

#include <cstdint>
#include <cstdio>

namespace {

void Query(const Engine::FontMetrics& metrics) {
    if (!metrics.IsLoaded()) return;
    std::uint32_t sink = static_cast<std::uint32_t>(metrics.GetCellSize());
    Math::Point2D corners[4];
    for (int code = 0; code < 256; ++code) {
        const Engine::GlyphRecord& glyph = metrics.GetGlyph(code);
        sink ^= static_cast<std::uint32_t>(glyph.g1) ^ static_cast<std::uint32_t>(glyph.g2);
        metrics.GetGlyphTexCoords(code, 256, corners);
    }
    volatile std::uint32_t keep = sink;
    (void)keep;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Engine::FontMetrics fromMemory;
    fromMemory.LoadFromMemory(data, size, "fuzz");
    Query(fromMemory);

    const std::string path = FuzzSupport::ScratchFolder() + "/font.fbf";
    if (!FuzzSupport::WriteWholeFile(path, data, size)) return 0;
    Engine::FontMetrics fromDisk;
    fromDisk.Load(path.c_str());
    Query(fromDisk);
    std::remove(path.c_str());
    return 0;
}
