// Window icons (.ico files): the whole input as one icon file, decoded from
// memory and read from disk.

#include "FuzzSupport.h"
#include "PAL_IconReader.h"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PAL::IconImage image;
    if (PAL::DecodeIcon(data, size, &image)) {
        // A decoded icon is exactly its declared size.
        if (image.width <= 0 || image.height <= 0 ||
            image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
            __builtin_trap();
    }
    const std::string path = FuzzSupport::ScratchFolder() + "/icon.ico";
    if (!FuzzSupport::WriteWholeFile(path, data, size)) return 0;
    PAL::IconImage fromDisk;
    PAL::LoadIcon(path.c_str(), &fromDisk);
    std::remove(path.c_str());
    return 0;
}
