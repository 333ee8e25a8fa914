/*
 * Maps each engine render value to its OpenGL enumerant with switch statements, sending every
 * value outside a table to one fixed fallback. The functions hold no state and use only OpenGL
 * constants, so they work without a context.
 */
#include "Renderer_GLMapping.h"

#include "Renderer_Enumerations.h"

namespace Renderer {

GLenum CompareFunctionToGL(int function) {
    switch (function) {
        case kCompareLess: return GL_LESS;
        case kCompareEqual: return GL_EQUAL;
        case kCompareLessEqual: return GL_LEQUAL;
        case kCompareGreater: return GL_GREATER;
        case kCompareGreaterEqual: return GL_GEQUAL;
        case kCompareNotEqual: return GL_NOTEQUAL;
        case kCompareAlways: return GL_ALWAYS;
        // kCompareNever and any unlisted value both reach this default.
        default: return GL_NEVER;
    }
}

GLenum BlendFactorToGL(int factor) {
    switch (factor) {
        case kBlendOne: return GL_ONE;
        case kBlendSourceColor: return GL_SRC_COLOR;
        case kBlendOneMinusSourceColor: return GL_ONE_MINUS_SRC_COLOR;
        case kBlendDestinationColor: return GL_DST_COLOR;
        case kBlendOneMinusDestinationColor: return GL_ONE_MINUS_DST_COLOR;
        case kBlendSourceAlpha: return GL_SRC_ALPHA;
        case kBlendOneMinusSourceAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case kBlendDestinationAlpha: return GL_DST_ALPHA;
        case kBlendOneMinusDestinationAlpha: return GL_ONE_MINUS_DST_ALPHA;
        case kBlendSourceAlphaSaturate: return GL_SRC_ALPHA_SATURATE;
        // kBlendZero has no case of its own and falls here along with unknown values.
        default: return GL_ZERO;
    }
}

// Success is returned separately because GL_POINTS is 0, so no enumerant can mark an undrawable
// type; mode is left untouched on false.
bool PrimitiveTypeToGL(int type, GLenum& mode) {
    switch (type) {
        case kPrimitivePoints: mode = GL_POINTS; return true;
        case kPrimitiveLines: mode = GL_LINES; return true;
        case kPrimitiveLineStrip: mode = GL_LINE_STRIP; return true;
        case kPrimitiveTriangles: mode = GL_TRIANGLES; return true;
        case kPrimitiveTriangleStrip: mode = GL_TRIANGLE_STRIP; return true;
        case kPrimitiveTriangleFan: mode = GL_TRIANGLE_FAN; return true;
        default: return false;
    }
}

GLenum StencilOperationToGL(int operation) {
    switch (operation) {
        case kStencilZero: return GL_ZERO;
        case kStencilReplace: return GL_REPLACE;
        case kStencilIncrement: return GL_INCR;
        case kStencilDecrement: return GL_DECR;
        case kStencilInvert: return GL_INVERT;
        // kStencilKeep, which is 0, is handled by the default along with unknown values.
        default: return GL_KEEP;
    }
}

GLenum TextureWrapToGL(int wrap) {
    switch (wrap) {
        case kWrapRepeat: return GL_REPEAT;
        case kWrapClampToEdge: return GL_CLAMP_TO_EDGE;
        case kWrapClampToBorder: return GL_CLAMP_TO_BORDER;
        // kWrapClamp and unknown values both map to GL_CLAMP.
        default: return GL_CLAMP;
    }
}

GLenum TextureEnvironmentToGL(int mode) {
    switch (mode) {
        case kEnvironmentReplace: return GL_REPLACE;
        case kEnvironmentDecal: return GL_DECAL;
        case kEnvironmentModulate: return GL_MODULATE;
        // kEnvironmentBlend and unknown values both map to GL_BLEND.
        default: return GL_BLEND;
    }
}

void TextureFilterToGL(int filter, bool hasMipmaps, GLenum& magnification, GLenum& minification) {
    switch (filter) {
        case kFilterNearest:
            magnification = GL_NEAREST;
            // Mipmapped textures get a mipmap minification filter of the same kind; the linear
            // case uses GL_LINEAR_MIPMAP_LINEAR, which blends two levels.
            minification = hasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
            break;
        case kFilterLinear:
            magnification = GL_LINEAR;
            minification = hasMipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
            break;
        default:
            // Unknown filters ignore hasMipmaps and sample as plain nearest.
            magnification = GL_NEAREST;
            minification = GL_NEAREST;
            break;
    }
}

GLenum FogModeToGL(int mode) {
    switch (mode) {
        case kFogLinear: return GL_LINEAR;
        case kFogExp: return GL_EXP;
        // kFogExp2 and unknown modes both map to GL_EXP2.
        default: return GL_EXP2;
    }
}

// Only exactly 1 is smooth; for example, 2 gives GL_FLAT.
GLenum ShadeModeToGL(int mode) { return mode == kShadeSmooth ? GL_SMOOTH : GL_FLAT; }

GLenum FillModeToGL(int mode) {
    switch (mode) {
        case kFillPoints: return GL_POINT;
        case kFillLines: return GL_LINE;
        default: return GL_FILL;
    }
}

// Only 0 is the back face; for example, kCullFront (1) and -1 both give GL_FRONT.
GLenum CullFaceToGL(int face) { return face == kCullBack ? GL_BACK : GL_FRONT; }

}  // namespace Renderer
