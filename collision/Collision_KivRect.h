#pragma once
// Collision2D::KivRect: a float rectangle with y pointing up, and the
// rectangle operations of the collision step.

#include "Core_Base.h"
#include "Core_Scriptable.h"

namespace Core {
class File;
}

namespace Collision2D {

class KivRect : public Core::Scriptable {
public:
    // Sides start at 0 (they are meant to be set before use).
    KivRect() = default;
    KivRect(float top_, float left_, float right_, float bottom_)
        : top(top_), left(left_), right(right_), bottom(bottom_) {}
    KivRect(const KivRect&) = default;
    KivRect& operator=(const KivRect&) = default;
    ~KivRect() = default;

    int PushToLua(lua_State* state) override;

    bool operator==(const KivRect& r) const {
        return top == r.top && left == r.left && right == r.right && bottom == r.bottom;
    }
    bool operator!=(const KivRect& r) const { return !(*this == r); }

    // 16 bytes: top, left, right, bottom.
    void Save(Core::File& file) const;
    bool Load(Core::File& file);

    float top = 0.0f;
    float left = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// All four sides finite.
bool IsFinite(const KivRect& r);
// Finite, with left <= right and bottom <= top.
bool IsWellFormed(const KivRect& r);

// Closed intervals overlap on both axes (touching counts).
bool RectanglesOverlap(const KivRect& a, const KivRect& b);
// Writes the intersection into `out` in every case; true only when its width
// and height, truncated toward zero, are both above 0.
bool IntersectRectangles(const KivRect& a, const KivRect& b, KivRect& out);
void UniteRectangles(const KivRect& a, const KivRect& b, KivRect& out);
// The world box of `local` turned by `angleDegrees` about the local origin and
// placed at (x, y). Angles of exactly 0 or 360 skip the rotation.
void ComputeBoundingRectangle(const KivRect& local, KivRect& out, float x, float y, float angleDegrees);

}  // namespace Collision2D
