// The HUD's part of a save game, read from arbitrary bytes: a record that
// cannot be used fails the file and leaves the HUD empty; the HUD then keeps
// working (one update, one reset) without touching freed or foreign memory.

#include "Core_MemoryFile.h"
#include "Gui_HUD.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static GUI::HUD* hud = new GUI::HUD();
    hud->Reset();
    Core::MemoryFile file(data, static_cast<std::uint32_t>(size));
    hud->Load(file);
    hud->Update(0.016f);
    Core::MemoryFile out;
    hud->Save(out);
    hud->Reset();
    return 0;
}
