#pragma once
// What the files of Renderer::OGLRenderer share beyond the class itself.

#include <cstdint>

namespace Renderer {

// The next number of the one counter all renderers take their texture epochs
// and context numbers from; never 0.
std::uint32_t NextTextureEpoch();

}  // namespace Renderer
