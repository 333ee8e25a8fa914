/*
 * Counts the vertices taken by a number of primitives of each type.
 */
#include "Renderer_Enumerations.h"

#include <climits>

namespace Renderer {

int PrimitiveVertexCount(int type, int primitiveCount) {
    if (primitiveCount <= 0) return 0;
    // Widening to 64 bits keeps the products from overflowing; for example, 800,000,000 triangles
    // need 2,400,000,000 vertices, which is clamped to INT_MAX.
    long long n = primitiveCount;
    long long vertices = 0;
    switch (type) {
        case kPrimitivePoints: vertices = n; break;
        case kPrimitiveLines: vertices = 2 * n; break;
        case kPrimitiveLineStrip: vertices = n + 1; break;
        case kPrimitiveTriangles: vertices = 3 * n; break;
        case kPrimitiveTriangleStrip:
        case kPrimitiveTriangleFan: vertices = n + 2; break;
        default: return 0;
    }
    return vertices > INT_MAX ? INT_MAX : static_cast<int>(vertices);
}

}  // namespace Renderer
