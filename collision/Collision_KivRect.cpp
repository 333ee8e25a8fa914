/*
 * Holds the float rectangle helpers of the collision code, where y points up so top is the larger
 * y. It covers finiteness checks, script exposure, a four-float save and load that refuses
 * non-finite sides, and overlap, intersection, union and rotated bounding-box operations.
 */
#include "Collision_KivRect.h"

#include "Collision_Common.h"
#include "Core_File.h"
#include "Math_Matrix3.h"

namespace Collision2D {

bool IsFinite(const KivRect& r) {
    return IsFinite(r.top) && IsFinite(r.left) && IsFinite(r.right) && IsFinite(r.bottom);
}

bool IsWellFormed(const KivRect& r) { return IsFinite(r) && r.left <= r.right && r.bottom <= r.top; }

int KivRect::PushToLua(lua_State* state) { return Core::PushScriptObject(state, this, "KivRect"); }

void KivRect::Save(Core::File& file) const { file << top << left << right << bottom; }

// The sides are read into locals first, so a short read or a non-finite side returns false and
// leaves this rectangle unchanged.
bool KivRect::Load(Core::File& file) {
    float t = 0, l = 0, r = 0, b = 0;
    file >> t >> l >> r >> b;
    if (!RequireFinite(file, IsFinite(t) && IsFinite(l) && IsFinite(r) && IsFinite(b))) return false;
    top = t;
    left = l;
    right = r;
    bottom = b;
    return true;
}

bool RectanglesOverlap(const KivRect& a, const KivRect& b) {
    return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

// Example: a spans x 0..5 and b spans x 4.5..9, with equal heights; out gets left 4.5 and right 5,
// a width of 0.5, so the call returns false although RectanglesOverlap would say true.
bool IntersectRectangles(const KivRect& a, const KivRect& b, KivRect& out) {
    out.right = a.right < b.right ? a.right : b.right;
    out.bottom = a.bottom > b.bottom ? a.bottom : b.bottom;
    out.left = a.left > b.left ? a.left : b.left;
    out.top = a.top < b.top ? a.top : b.top;
    // A difference truncated toward zero is above 0 exactly when it is at
    // least 1 (and a NaN never is).
    return (out.right - out.left) >= 1.0f && (out.top - out.bottom) >= 1.0f;
}

void UniteRectangles(const KivRect& a, const KivRect& b, KivRect& out) {
    out.top = a.top > b.top ? a.top : b.top;
    out.bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
    out.left = a.left < b.left ? a.left : b.left;
    out.right = a.right > b.right ? a.right : b.right;
}

// Angles such as -360 or 720 are not caught by the shortcut and go through the rotation. The
// offset (x, y) is added after the box of the four turned corners is taken, so the turn is about
// the local origin.
void ComputeBoundingRectangle(const KivRect& local, KivRect& out, float x, float y, float angleDegrees) {
    KivRect r;
    if (angleDegrees == 0.0f || angleDegrees == 360.0f) {
        r = local;
    } else {
        const Math::Matrix3 rotation = Math::Matrix3::Rotation(angleDegrees);
        const Math::Point2D corners[4] = {{local.right, local.top},
                                          {local.left, local.top},
                                          {local.left, local.bottom},
                                          {local.right, local.bottom}};
        float minX = 99999.0f, minY = 99999.0f, maxX = -99999.0f, maxY = -99999.0f;
        for (const Math::Point2D& c : corners) {
            const Math::Point2D p = rotation * c;
            if (p.x < minX) minX = p.x;
            if (p.x > maxX) maxX = p.x;
            if (p.y < minY) minY = p.y;
            if (p.y > maxY) maxY = p.y;
        }
        // The constructor's order is top, left, right, bottom, so the largest turned y becomes top
        // and the smallest becomes bottom.
        r = KivRect(maxY, minX, maxX, minY);
    }
    out.top = r.top + y;
    out.bottom = r.bottom + y;
    out.left = r.left + x;
    out.right = r.right + x;
}

}  // namespace Collision2D
