// Skin frame files (".gui") and the skin image's save record, read from
// arbitrary bytes: both must refuse what they cannot use without crashing,
// hanging or allocating beyond the input.

#include "Core_MemoryFile.h"
#include "Core_SmartPointer.h"
#include "Gui_GuiImage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GUI::SkinFrameList frames;
    if (GUI::ParseSkinFrames(data, size, frames)) {
        for (const GUI::SkinFrame& f : frames)
            if (f.x != f.x || f.width != f.width) __builtin_trap();  // never a NaN once accepted
    }
    Core::MemoryFile file(data, static_cast<std::uint32_t>(size));
    Core::SmartPointer<GUI::GuiImage> image(ENGINE_NEW GUI::GuiImage());
    image->Load(file);
    if (!file.HasFailed()) {
        image->SelectFrame(image->GetFrameCount() ? image->GetFrameCount() - 1 : 0);
        image->SetWidth(image->GetWidth() + 1.0f);
    }
    return 0;
}
