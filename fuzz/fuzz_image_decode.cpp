// Image files as the texture loader reads them: the whole input is one file.
// Byte 0 of the input picks the name's extension (the bytes, not the name,
// decide the format), then the file is decoded as an image and, when it
// decodes, loaded as a surface too (a file that does not decode gives the
// test pattern, which the raw surface harness covers already).

#include "FuzzSupport.h"
#include "Renderer_Image.h"
#include "Renderer_Surface.h"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* const kNames[] = {"/image.png", "/image.jpg", "/image.bmp", "/IMAGE.PNG"};
    const std::string path = FuzzSupport::ScratchFolder() + kNames[size ? data[0] % 4 : 0];
    if (!FuzzSupport::WriteWholeFile(path, data, size)) return 0;
    Renderer::DecodedImage image;
    if (Renderer::DecodeImageFile(path, image)) {
        if (image.width <= 0 || image.height <= 0 ||
            image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
            __builtin_trap();
        // The scaling every texture upload does.
        Renderer::DecodedImage scaled;
        Renderer::ScaleImage(image, 1 + image.width / 3, 1 + image.height / 2, scaled);
        Renderer::Surface surface(path);
        if (surface.IsTestPattern()) __builtin_trap();
    }
    std::remove(path.c_str());
    return 0;
}
