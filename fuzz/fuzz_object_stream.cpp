// Object streams: a graph of objects with shared references, strings and
// counted lists, read through a memory file (byte 0 even) or a disk file
// (byte 0 odd) from the rest of the input. Whatever the bytes, the read ends
// in a graph or a failed file, and every object read is freed.

#include "Core_DiskFile.h"
#include "Core_MemoryFile.h"
#include "Core_SmartPointer.h"
#include "FuzzProbe.h"
#include "FuzzSupport.h"

#include <cstdint>
#include <vector>

namespace {

void ReadAll(Core::File& file) {
    // Top-level references until the stream ends or fails. The file may
    // refer back to any object it has read, so all stay alive until the end.
    std::vector<Core::SmartPointer<Core::Object>> roots;
    for (int i = 0; i < 64 && !file.HasFailed() && file.GetRemaining() > 0; ++i) {
        roots.emplace_back(file.ReadObject());
    }
    for (auto& root : roots) {
        if (root) FuzzObjects::Probe::Unlink(root.Get());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzSupport::Bytes input(data, size);
    const bool fromDisk = (input.Byte() & 1) != 0;
    if (!fromDisk) {
        Core::MemoryFile file(input.Data(), static_cast<std::uint32_t>(input.Remaining()));
        ReadAll(file);
        return 0;
    }
    const std::string path = FuzzSupport::ScratchFolder() + "/stream.bin";
    if (!FuzzSupport::WriteWholeFile(path, input.Data(), input.Remaining())) return 0;
    {
        Core::DiskFile file(path, Core::DiskFile::kRead);
        if (!file.HasFailed()) ReadAll(file);
    }
    std::remove(path.c_str());
    return 0;
}
