/*
 * Resets a quad record by assigning a default-constructed one over it.
 */
#include "Engine_ScreenObject.h"

namespace Engine {

void TextRenderContext::Reset() { *this = TextRenderContext(); }

}  // namespace Engine
