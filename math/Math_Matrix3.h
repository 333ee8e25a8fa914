#pragma once
// Math::Matrix3: a 3x3 matrix stored row after row (element 3r + c), used for
// the 2D affine transforms of collision shapes and rigid bodies: the
// translation sits in elements 2 and 5 and the last row is 0, 0, 1.

#include "Math_Point2D.h"

namespace Core {
class File;
}

namespace Math {

struct Matrix3 {
    float m[9];

    // The identity.
    Matrix3() { SetIdentity(); }
    // The 9 elements in storage (row-major) order.
    explicit Matrix3(const float (&elements)[9]);

    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }
    float& At(int r, int c) { return m[3 * r + c]; }
    float At(int r, int c) const { return m[3 * r + c]; }

    void SetIdentity();

    static Matrix3 Translation(float x, float y);
    static Matrix3 Translation(const Point2D& p) { return Translation(p.x, p.y); }
    // Counter-clockwise rotation by `degrees`.
    static Matrix3 Rotation(float degrees);

    // this x other.
    Matrix3 operator*(const Matrix3& other) const;
    Matrix3 operator*(float scalar) const;
    // x' = m0 x + m1 y + m2, y' = m3 x + m4 y + m5.
    Point2D operator*(const Point2D& p) const;

    bool operator==(const Matrix3& other) const;
    bool operator!=(const Matrix3& other) const { return !(*this == other); }

    // x' = m0 x + m1 y + m6, y' = m3 x + m4 y + m7. Elements 6 and 7 of the
    // affine matrices the engine builds are 0, so this turns a direction
    // without translating it (the physics joints use it for their axes).
    Point2D TransformPointRowTranslation(const Point2D& p) const;

    // 36 bytes: the 9 elements in storage order.
    void Save(Core::File& file) const;
    void Load(Core::File& file);
};

inline Matrix3 operator*(float scalar, const Matrix3& matrix) { return matrix * scalar; }

// Writes the inverse of `source` into `target`. When the determinant lies
// within kTolerance of 0 nothing is written and the target keeps its value.
void Invert(const Matrix3& source, Matrix3& target);

Core::File& operator<<(Core::File& file, const Matrix3& matrix);
Core::File& operator>>(Core::File& file, Matrix3& matrix);

}  // namespace Math
