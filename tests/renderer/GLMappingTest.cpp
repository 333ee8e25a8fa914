/*
 * Checks the mappings from the renderer's integer enumerations to OpenGL constants. Each test is a
 * table of input and expected output that one loop walks, so a new case needs only a new row. The
 * rows just past either end of each range fix the fallback a mapping gives for values it does not
 * know. The primitive test also checks how many vertices a number of primitives takes, down to
 * zero and negative counts and up to the largest int.
 */
#include "Renderer_Enumerations.h"
#include "Renderer_GLMapping.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using namespace Renderer;

TEST(GLMappingTest, CompareFunctionsWithNeverOutsideTheTable) {
    // The eight known functions are 0 to 7; both 8 and -1 must come back as GL_NEVER, the same as
    // 0.
    const struct { int value; GLenum gl; } table[] = {
        {0, GL_NEVER},   {1, GL_LESS},     {2, GL_EQUAL},  {3, GL_LEQUAL}, {4, GL_GREATER},
        {5, GL_GEQUAL},  {6, GL_NOTEQUAL}, {7, GL_ALWAYS}, {8, GL_NEVER},  {-1, GL_NEVER},
    };
    for (const auto& row : table) EXPECT_EQ(CompareFunctionToGL(row.value), row.gl) << row.value;
}

TEST(GLMappingTest, BlendFactorsWithZeroOutsideTheTable) {
    const struct { int value; GLenum gl; } table[] = {
        {0, GL_ZERO},
        {1, GL_ONE},
        {2, GL_SRC_COLOR},
        {3, GL_ONE_MINUS_SRC_COLOR},
        {4, GL_DST_COLOR},
        {5, GL_ONE_MINUS_DST_COLOR},
        {6, GL_SRC_ALPHA},
        {7, GL_ONE_MINUS_SRC_ALPHA},
        {8, GL_DST_ALPHA},
        {9, GL_ONE_MINUS_DST_ALPHA},
        {10, GL_SRC_ALPHA_SATURATE},
        {11, GL_ZERO},
        {-1, GL_ZERO},
    };
    for (const auto& row : table) EXPECT_EQ(BlendFactorToGL(row.value), row.gl) << row.value;
}

TEST(GLMappingTest, PrimitiveTypesModesAndVertexCounts) {
    // Vertices for 4 primitives; type 3 and anything outside 0..6 draw nothing.
    const struct { int type; bool draws; GLenum mode; int vertices; } table[] = {
        {0, true, GL_POINTS, 4},          {1, true, GL_LINES, 8},          {2, true, GL_LINE_STRIP, 5},
        {3, false, 0, 0},                 {4, true, GL_TRIANGLES, 12},     {5, true, GL_TRIANGLE_STRIP, 6},
        {6, true, GL_TRIANGLE_FAN, 6},    {7, false, 0, 0},                {-1, false, 0, 0},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.type);
        // The mode starts at a value no row expects, so a mapping that reports success without
        // writing the mode fails. For types that draw nothing the mode is not checked at all.
        GLenum mode = 0xFFFF;
        EXPECT_EQ(PrimitiveTypeToGL(row.type, mode), row.draws);
        if (row.draws) {
            EXPECT_EQ(mode, row.mode);
        }
        EXPECT_EQ(PrimitiveVertexCount(row.type, 4), row.vertices);
    }
    // Zero or negative primitive counts give zero vertices, for a strip as much as for plain
    // triangles.
    EXPECT_EQ(PrimitiveVertexCount(kPrimitiveTriangles, 0), 0);
    EXPECT_EQ(PrimitiveVertexCount(kPrimitiveTriangleStrip, -2), 0);
    // INT_MAX triangles must give INT_MAX and not three times it, which would not fit in an int,
    // so the count stops at the largest int.
    EXPECT_EQ(PrimitiveVertexCount(kPrimitiveTriangles, INT_MAX), INT_MAX);
}

TEST(GLMappingTest, StateEnumerations) {
    // Each row carries its mapping function, so one loop covers seven mappings. The odd rows fix
    // the fallbacks: ShadeMode gives GL_SMOOTH only for 1, and CullFace gives GL_FRONT for every
    // value but 0.
    const struct { GLenum (*map)(int); int value; GLenum gl; } table[] = {
        {StencilOperationToGL, 0, GL_KEEP},      {StencilOperationToGL, 1, GL_ZERO},
        {StencilOperationToGL, 2, GL_REPLACE},   {StencilOperationToGL, 3, GL_INCR},
        {StencilOperationToGL, 4, GL_DECR},      {StencilOperationToGL, 5, GL_INVERT},
        {StencilOperationToGL, 6, GL_KEEP},      {TextureWrapToGL, 0, GL_REPEAT},
        {TextureWrapToGL, 1, GL_CLAMP},          {TextureWrapToGL, 2, GL_CLAMP_TO_EDGE},
        {TextureWrapToGL, 3, GL_CLAMP_TO_BORDER}, {TextureWrapToGL, 4, GL_CLAMP},
        {TextureWrapToGL, -1, GL_CLAMP},         {TextureEnvironmentToGL, 0, GL_REPLACE},
        {TextureEnvironmentToGL, 1, GL_DECAL},   {TextureEnvironmentToGL, 2, GL_MODULATE},
        {TextureEnvironmentToGL, 3, GL_BLEND},   {TextureEnvironmentToGL, 9, GL_BLEND},
        {FogModeToGL, 0, GL_LINEAR},             {FogModeToGL, 1, GL_EXP},
        {FogModeToGL, 2, GL_EXP2},               {FogModeToGL, -1, GL_EXP2},
        {ShadeModeToGL, 1, GL_SMOOTH},           {ShadeModeToGL, 0, GL_FLAT},
        {ShadeModeToGL, 2, GL_FLAT},             {FillModeToGL, 0, GL_POINT},
        {FillModeToGL, 1, GL_LINE},              {FillModeToGL, 2, GL_FILL},
        {FillModeToGL, -1, GL_FILL},             {CullFaceToGL, 0, GL_BACK},
        {CullFaceToGL, 1, GL_FRONT},             {CullFaceToGL, 5, GL_FRONT},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(row.map(row.value), row.gl);
    }
}

TEST(GLMappingTest, FiltersDependOnMipmaps) {
    // Mipmaps change only the minifying filter. Filter 2 and -1 act as nearest, and filter 2 with
    // mipmaps still gives plain GL_NEAREST, without mipmap filtering.
    const struct { int filter; bool mipmaps; GLenum mag; GLenum min; } table[] = {
        {0, false, GL_NEAREST, GL_NEAREST}, {0, true, GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST},
        {1, false, GL_LINEAR, GL_LINEAR},   {1, true, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR},
        {2, true, GL_NEAREST, GL_NEAREST},  {-1, false, GL_NEAREST, GL_NEAREST},
    };
    for (const auto& row : table) {
        // Names the filter and whether mipmaps were on, so a failing row can be found.
        SCOPED_TRACE(testing::Message() << row.filter << (row.mipmaps ? " with mipmaps" : ""));
        GLenum mag = 0, min = 0;
        TextureFilterToGL(row.filter, row.mipmaps, mag, min);
        EXPECT_EQ(mag, row.mag);
        EXPECT_EQ(min, row.min);
    }
}

}  // namespace
