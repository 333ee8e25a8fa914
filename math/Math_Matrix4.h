#pragma once
// Math::Matrix4: a 4x4 matrix stored column after column, as OpenGL takes it:
// element 4c + r is row r, column c; the translation sits in elements 12-14.

#include "Math_Vector3D.h"
#include "Math_Vector4D.h"

namespace Core {
class File;
}

namespace Math {

struct Matrix4 {
    float m[16];

    // The identity.
    Matrix4() { SetIdentity(); }
    // The 16 elements in storage (column-major) order.
    explicit Matrix4(const float (&elements)[16]);

    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }
    // Row r, column c.
    float& At(int r, int c) { return m[4 * c + r]; }
    float At(int r, int c) const { return m[4 * c + r]; }

    void SetIdentity();
    // Rotation about z by `degrees`, counter-clockwise.
    void SetRotationZ(float degrees);

    static Matrix4 Identity();
    static Matrix4 Scaling(float x, float y, float z);
    static Matrix4 Translation(float x, float y, float z);
    static Matrix4 RotationZ(float degrees);
    // Vertical field of view in degrees; maps the view volume to the -1..1 cube.
    static Matrix4 Perspective(float fovDegrees, float aspect, float nearPlane, float farPlane);
    // Depth range -1..1.
    static Matrix4 Orthographic(float left, float right, float bottom, float top);

    // this x other.
    Matrix4 operator*(const Matrix4& other) const;
    // Every element scaled.
    Matrix4 operator*(float scalar) const;
    Vector4D operator*(const Vector4D& v) const;
    // Transforms a point: rotation, scale and translation, no division by w.
    Vector3D operator*(const Vector3D& p) const;

    bool operator==(const Matrix4& other) const;
    bool operator!=(const Matrix4& other) const { return !(*this == other); }

    void Transpose();
    float Determinant() const;
    // Adjugate over determinant, in place. A singular matrix (determinant
    // exactly 0) is left unchanged.
    void Invert();
};

// The inverse as a new matrix. Unlike Invert, a nearly-singular matrix
// (determinant within kTolerance of 0) comes back as a copy of the input.
Matrix4 Inverse(const Matrix4& matrix);

// 64 bytes: the 16 elements in storage order.
Core::File& operator<<(Core::File& file, const Matrix4& matrix);
Core::File& operator>>(Core::File& file, Matrix4& matrix);

}  // namespace Math
