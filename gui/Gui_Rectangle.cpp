/*
 * Rectangle overlap, textured clipping and stream operators. ClipTexturedRectangle first takes the
 * overlap with IntersectRectangles. It then moves each texture coordinate inward by the fraction
 * of the quad cut from that side, so the picture stays in place.
 */
#include "Gui_Rectangle.h"

#include "Core_File.h"

#include <algorithm>

namespace GUI {

bool IntersectRectangles(NRectangle& out, const NRectangle& a, const NRectangle& b) {
    const float left = std::max(a.x, b.x);
    const float bottom = std::max(a.y, b.y);
    const float aRight = a.x + a.width;
    const float bRight = b.x + b.width;
    const float aTop = a.y + a.height;
    const float bTop = b.y + b.height;
    const float right = std::min(aRight, bRight);
    const float top = std::min(aTop, bTop);
    // For a (0,0,10,10) and b (5,5,10,10): left 5, bottom 5, right 10, top 10, giving (5,5,5,5).
    // Disjoint rectangles give a negative width or height.
    out = NRectangle(left, bottom, right - left, top - bottom);
    return IsValidRectangle(out);
}

bool ClipTexturedRectangle(TRectangle& out, const TRectangle& in, const NRectangle& clip) {
    NRectangle inter;
    if (!IntersectRectangles(inter, in, clip)) return false;
    const Math::Point2D* t = in.texCoords;
    const float dU = t[1].x - t[0].x;
    // dU runs from bottom left to bottom right and dV from bottom left to top left. Both are
    // negative for mirrored coordinates, so the same formulas cut those too.
    const float dV = t[3].y - t[0].y;
    const float inRight = in.x + in.width;
    const float inTop = in.y + in.height;
    const float interRight = inter.x + inter.width;
    const float interTop = inter.y + inter.height;
    // The overlap is at least 1 wide and high here, so in.width and in.height are too. For in
    // (0,0,100,50) with default coordinates, clipped by (25,0,100,50): fl 0.25 and fr 0, so U0
    // becomes 0.25 and U1 stays 1.
    const float fl = (inter.x - in.x) / in.width;
    const float fb = (inter.y - in.y) / in.height;
    const float fr = (inRight - interRight) / in.width;
    const float ft = (inTop - interTop) / in.height;
    const float lU = fl * dU, rU = fr * dU, bV = fb * dV, tV = ft * dV;
    TRectangle result(inter);
    result.texCoords[0] = {t[0].x + lU, t[0].y + bV};
    result.texCoords[1] = {t[1].x - rU, t[1].y + bV};
    result.texCoords[2] = {t[2].x - rU, t[2].y - tV};
    result.texCoords[3] = {t[3].x + lU, t[3].y - tV};
    out = result;
    return true;
}

// Field order x, y, width, height. The textured operators write this first, then the four corners'
// U and V.
Core::File& operator<<(Core::File& file, const NRectangle& r) { return file << r.x << r.y << r.width << r.height; }

Core::File& operator>>(Core::File& file, NRectangle& r) { return file >> r.x >> r.y >> r.width >> r.height; }

Core::File& operator<<(Core::File& file, const TRectangle& r) {
    file << static_cast<const NRectangle&>(r);
    for (const Math::Point2D& uv : r.texCoords) file << uv.x << uv.y;
    return file;
}

Core::File& operator>>(Core::File& file, TRectangle& r) {
    file >> static_cast<NRectangle&>(r);
    for (Math::Point2D& uv : r.texCoords) file >> uv.x >> uv.y;
    return file;
}

}  // namespace GUI
