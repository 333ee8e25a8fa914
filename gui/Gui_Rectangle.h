#pragma once
// GUI::NRectangle and GUI::TRectangle: rectangles in window coordinates with
// y up, given by the bottom-left corner and the size. The textured one also
// carries the texture coordinates of its corners (bottom left, bottom right,
// top right, top left), so that cutting a quad against a clip rectangle keeps
// the visible part of its picture in place.
//
// A rectangle is valid (drawable) when it is at least 1 x 1.
//
// Stream form: x, y, width, height as floats; a textured rectangle follows
// them with U0, V0 .. U3, V3.

#include "Math_Point2D.h"

struct lua_State;

namespace Core {
class File;
}

namespace GUI {

class NRectangle {
public:
    NRectangle() = default;
    NRectangle(float x_, float y_, float width_, float height_) : x(x_), y(y_), width(width_), height(height_) {}

    void SetPosition(const Math::Point2D& p) {
        x = p.x;
        y = p.y;
    }
    Math::Point2D GetPosition() const { return {x, y}; }

    float GetLeft() const { return x; }
    float GetBottom() const { return y; }
    float GetWidth() const { return width; }
    float GetHeight() const { return height; }
    float GetRight() const { return x + width; }
    float GetTop() const { return y + height; }
    void SetLeft(float v) { x = v; }
    void SetBottom(float v) { y = v; }
    void SetWidth(float v) { width = v; }
    void SetHeight(float v) { height = v; }

    // Both edges included.
    bool IsInside(float px, float py) const {
        return x <= px && px <= x + width && y <= py && py <= y + height;
    }

    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// Exact comparison of the four fields.
inline bool operator!=(const NRectangle& a, const NRectangle& b) {
    return a.x != b.x || a.y != b.y || a.width != b.width || a.height != b.height;
}
inline bool operator==(const NRectangle& a, const NRectangle& b) { return !(a != b); }

class TRectangle : public NRectangle {
public:
    TRectangle() = default;
    TRectangle(float x_, float y_, float width_, float height_) : NRectangle(x_, y_, width_, height_) {}
    explicit TRectangle(const NRectangle& r) : NRectangle(r) {}

    // The index is a corner 0..3 (bottom left, bottom right, top right, top
    // left).
    void SetTexCoord(int index, const Math::Point2D& uv) { texCoords[index] = uv; }
    const Math::Point2D& GetTexCoord(int index) const { return texCoords[index]; }

    Math::Point2D texCoords[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
};

// Width and height at least 1 (false for NaN).
inline bool IsValidRectangle(const NRectangle& r) { return r.width >= 1.0f && r.height >= 1.0f; }

// `out` always receives the overlap of a and b (a negative size when they do
// not meet); the result says whether it is valid.
bool IntersectRectangles(NRectangle& out, const NRectangle& a, const NRectangle& b);

// `in` cut against `clip`, its texture coordinates cut in the same
// proportion (mirrored coordinates included). False, leaving `out` as it
// was, when less than 1 x 1 remains.
bool ClipTexturedRectangle(TRectangle& out, const TRectangle& in, const NRectangle& clip);

Core::File& operator<<(Core::File& file, const NRectangle& r);
Core::File& operator>>(Core::File& file, NRectangle& r);
Core::File& operator<<(Core::File& file, const TRectangle& r);
Core::File& operator>>(Core::File& file, TRectangle& r);

}  // namespace GUI
