/*
 * Gives textures that do not override GetName an empty name.
 */
#include "Renderer_ITexture.h"

namespace Renderer {

const Core::String& ITexture::GetName() const {
    // Static, so the returned reference outlives every call.
    static const Core::String empty;
    return empty;
}

}  // namespace Renderer
