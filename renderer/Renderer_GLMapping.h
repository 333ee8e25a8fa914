#pragma once
// Translation of the engine's render values (Renderer_Enumerations.h) into
// OpenGL enumerants. Pure functions: the OpenGL renderer calls them when it
// sends a state, and they can be checked without a context.

#include <GL/gl.h>

namespace Renderer {

// Out-of-table values: GL_NEVER.
GLenum CompareFunctionToGL(int function);
// Out-of-table values: GL_ZERO.
GLenum BlendFactorToGL(int factor);
// The drawing mode of a primitive type; false for type 3 and anything outside
// 0..6, which draw nothing.
bool PrimitiveTypeToGL(int type, GLenum& mode);
// Out-of-table values: GL_KEEP.
GLenum StencilOperationToGL(int operation);
// Out-of-table values: GL_CLAMP.
GLenum TextureWrapToGL(int wrap);
// Out-of-table values: GL_BLEND.
GLenum TextureEnvironmentToGL(int mode);
// Magnification and minification filters for `filter` on a texture with or
// without mipmaps. Out-of-table values: GL_NEAREST for both.
void TextureFilterToGL(int filter, bool hasMipmaps, GLenum& magnification, GLenum& minification);
// Out-of-table values: GL_EXP2.
GLenum FogModeToGL(int mode);
// 1 smooth, anything else flat.
GLenum ShadeModeToGL(int mode);
// 0 points, 1 lines, anything else filled.
GLenum FillModeToGL(int mode);
// 0 back, anything else front.
GLenum CullFaceToGL(int face);

// Pixels read back from OpenGL in tight rows (alignment 1, no row length or
// skips) while it lives; the pack settings it found are put back after.
class TightPacking {
public:
    TightPacking() {
        glGetIntegerv(GL_PACK_ALIGNMENT, &alignment_);
        glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength_);
        glGetIntegerv(GL_PACK_SKIP_PIXELS, &skipPixels_);
        glGetIntegerv(GL_PACK_SKIP_ROWS, &skipRows_);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    }
    ~TightPacking() {
        glPixelStorei(GL_PACK_ALIGNMENT, alignment_);
        glPixelStorei(GL_PACK_ROW_LENGTH, rowLength_);
        glPixelStorei(GL_PACK_SKIP_PIXELS, skipPixels_);
        glPixelStorei(GL_PACK_SKIP_ROWS, skipRows_);
    }
    TightPacking(const TightPacking&) = delete;
    TightPacking& operator=(const TightPacking&) = delete;

private:
    GLint alignment_ = 4, rowLength_ = 0, skipPixels_ = 0, skipRows_ = 0;
};

}  // namespace Renderer
