#pragma once
// The engine's own small-integer render values. They are shared by the
// renderer, the GUI and scripts, and saved in nothing, but every caller passes
// these numbers, so they never change. Fields that hold them are plain 32-bit
// integers: a value outside a table is legal and has a defined meaning
// (compare "never", blend "zero", primitive "draw nothing", ...); the
// translation to OpenGL is in Renderer_GLMapping.h.

#include <cstdint>

namespace Renderer {

// Compare functions (depth, stencil and alpha tests). Anything not listed,
// 0 in practice, means "never".
enum CompareFunction : std::int32_t {
    kCompareNever = 0,
    kCompareLess = 1,
    kCompareEqual = 2,
    kCompareLessEqual = 3,
    kCompareGreater = 4,
    kCompareGreaterEqual = 5,
    kCompareNotEqual = 6,
    kCompareAlways = 7,
};

// Blend factors. Anything not listed means "zero".
enum BlendFactor : std::int32_t {
    kBlendZero = 0,
    kBlendOne = 1,
    kBlendSourceColor = 2,
    kBlendOneMinusSourceColor = 3,
    kBlendDestinationColor = 4,
    kBlendOneMinusDestinationColor = 5,
    kBlendSourceAlpha = 6,
    kBlendOneMinusSourceAlpha = 7,
    kBlendDestinationAlpha = 8,
    kBlendOneMinusDestinationAlpha = 9,
    kBlendSourceAlphaSaturate = 10,
};

// Primitive types. 3, and anything outside 0..6, draws nothing.
enum PrimitiveType : std::int32_t {
    kPrimitivePoints = 0,
    kPrimitiveLines = 1,
    kPrimitiveLineStrip = 2,
    kPrimitiveNone = 3,
    kPrimitiveTriangles = 4,
    kPrimitiveTriangleStrip = 5,
    kPrimitiveTriangleFan = 6,
};

// Stencil operations. Anything not listed, 0 in practice, keeps.
enum StencilOperation : std::int32_t {
    kStencilKeep = 0,
    kStencilZero = 1,
    kStencilReplace = 2,
    kStencilIncrement = 3,
    kStencilDecrement = 4,
    kStencilInvert = 5,
};

// Texture wrap modes. Anything not listed clamps.
enum TextureWrap : std::int32_t {
    kWrapRepeat = 0,
    kWrapClamp = 1,
    kWrapClampToEdge = 2,
    kWrapClampToBorder = 3,
};

// Texture environment modes. Anything not listed blends.
enum TextureEnvironment : std::int32_t {
    kEnvironmentReplace = 0,
    kEnvironmentDecal = 1,
    kEnvironmentModulate = 2,
    kEnvironmentBlend = 3,
};

// Texture filters. Anything not listed is nearest without mipmaps.
enum TextureFilter : std::int32_t {
    kFilterNearest = 0,
    kFilterLinear = 1,
};

// Fog modes. Anything not listed is EXP2.
enum FogMode : std::int32_t {
    kFogLinear = 0,
    kFogExp = 1,
    kFogExp2 = 2,
};

// Shading: 1 smooth, anything else flat.
enum ShadeMode : std::int32_t {
    kShadeFlat = 0,
    kShadeSmooth = 1,
};

// Polygon filling: 0 points, 1 lines, anything else filled.
enum FillMode : std::int32_t {
    kFillPoints = 0,
    kFillLines = 1,
    kFillSolid = 2,
};

// Culled face: 0 back, anything else front.
enum CullFace : std::int32_t {
    kCullBack = 0,
    kCullFront = 1,
};

// Vertices that DrawArrays and DrawIndexBuffer take for `primitiveCount`
// primitives of `type`: n points, 2n for lines, n + 1 for a line strip, 3n for
// triangles, n + 2 for strips and fans. 0 for type 3, any type outside 0..6,
// and a count that is not positive (nothing is drawn then).
int PrimitiveVertexCount(int type, int primitiveCount);

}  // namespace Renderer
