#include "Core_File.h"

#include <limits>

namespace Core {

File::~File() = default;

// Object references are completed with the object core; until then a file
// refuses them.
void File::WriteObject(Object*) { SetFailed(); }

Object* File::ReadObject() {
    SetFailed();
    return nullptr;
}

std::uint64_t File::GetRemaining() const { return std::numeric_limits<std::uint64_t>::max(); }

}  // namespace Core
