// Raw surface files (a 16-byte header, then pixels): the whole input is one
// file, loaded as a surface under a name without an image extension.

#include "FuzzSupport.h"
#include "Renderer_Surface.h"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = FuzzSupport::ScratchFolder() + "/surface.raw";
    if (!FuzzSupport::WriteWholeFile(path, data, size)) return 0;
    Renderer::Surface surface(path);
    if (!surface.IsTestPattern() &&
        surface.GetPixelBytes() != static_cast<std::size_t>(surface.GetWidth()) * surface.GetHeight() * 4)
        __builtin_trap();
    std::remove(path.c_str());
    return 0;
}
