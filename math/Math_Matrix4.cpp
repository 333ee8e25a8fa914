/*
 * Implements the column-major 4x4 matrix: identity, scaling, translation, z rotation, perspective
 * and orthographic projections, products, transpose, determinant and two inversions. Determinant,
 * Invert and Inverse share the file-local Minor, Cofactor and Adjugate helpers, which expand 3x3
 * minors by cofactors. Invert rejects only an exactly zero determinant, while Inverse rejects one
 * within kTolerance of zero. The stream operators write the sixteen floats in storage order, and
 * reading replaces the matrix only when every read succeeds.
 */
#include "Math_Matrix4.h"

#include "Core_File.h"

#include <cmath>

namespace Math {

namespace {

// Determinant of the 3x3 minor of `a` without row `skipRow` and column
// `skipCol`.
float Minor(const Matrix4& a, int skipRow, int skipCol) {
    // rows and cols list the three indices that are kept; with skipRow 1, rows becomes 0, 2, 3.
    int rows[3];
    int cols[3];
    for (int i = 0, r = 0; i < 4; ++i)
        if (i != skipRow) rows[r++] = i;
    for (int i = 0, c = 0; i < 4; ++i)
        if (i != skipCol) cols[c++] = i;
    auto e = [&](int r, int c) { return a.At(rows[r], cols[c]); };
    return e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) -
           e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
           e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
}

float Cofactor(const Matrix4& a, int r, int c) {
    const float minor = Minor(a, r, c);
    return ((r + c) % 2 == 0) ? minor : -minor;
}

// The adjugate (transposed cofactors) and the determinant, expanded along the
// first row.
float Adjugate(const Matrix4& a, Matrix4& adjugate) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) adjugate.At(c, r) = Cofactor(a, r, c);
    float determinant = 0.0f;
    // adjugate(c, 0) holds cofactor (0, c), so this is the first-row expansion, reusing cofactors
    // already computed.
    for (int c = 0; c < 4; ++c) determinant += a.At(0, c) * adjugate.At(c, 0);
    return determinant;
}

}  // namespace

Matrix4::Matrix4(const float (&elements)[16]) {
    for (int i = 0; i < 16; ++i) m[i] = elements[i];
}

void Matrix4::SetIdentity() {
    // The diagonal indices 0, 5, 10 and 15 are the multiples of 5 below 16.
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void Matrix4::SetRotationZ(float degrees) {
    const float radians = degrees * kDegreesToRadians;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    for (float& e : m) e = 0.0f;
    m[0] = c;
    // m[1] is row 1, column 0, so in column-major storage this is the usual counter-clockwise
    // rotation with +s below the diagonal.
    m[1] = s;
    m[4] = -s;
    m[5] = c;
    m[10] = 1.0f;
    m[15] = 1.0f;
}

Matrix4 Matrix4::Identity() { return Matrix4(); }

Matrix4 Matrix4::Scaling(float x, float y, float z) {
    Matrix4 r;
    r.m[0] = x;
    r.m[5] = y;
    r.m[10] = z;
    return r;
}

Matrix4 Matrix4::Translation(float x, float y, float z) {
    Matrix4 r;
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

Matrix4 Matrix4::RotationZ(float degrees) {
    Matrix4 r;
    r.SetRotationZ(degrees);
    return r;
}

Matrix4 Matrix4::Perspective(float fovDegrees, float aspect, float nearPlane, float farPlane) {
    // t is the tangent of half the field of view. At 90 degrees t = 1, and the two scale terms
    // reduce to 1/aspect and 1.
    const float t = std::tan(fovDegrees * kHalfDegreesToRadians);
    Matrix4 r;
    for (float& e : r.m) e = 0.0f;
    r.m[0] = (1.0f / t) / aspect;
    r.m[5] = 1.0f / t;
    r.m[10] = (nearPlane + farPlane) / (nearPlane - farPlane);
    r.m[14] = 2.0f * farPlane * nearPlane / (nearPlane - farPlane);
    // This is row 3, column 2: the output w becomes -z, which supplies the perspective divide.
    r.m[11] = -1.0f;
    return r;
}

Matrix4 Matrix4::Orthographic(float left, float right, float bottom, float top) {
    Matrix4 r;
    for (float& e : r.m) e = 0.0f;
    r.m[0] = 2.0f / (right - left);
    // Maps left to -1 and right to +1. With left 0 and right 800, the x scale is 1/400 and the
    // offset is -1.
    r.m[12] = (right + left) / (left - right);
    r.m[5] = 2.0f / (top - bottom);
    r.m[13] = (top + bottom) / (bottom - top);
    // z is only negated, since there are no near or far planes to map.
    r.m[10] = -1.0f;
    r.m[15] = 1.0f;
    return r;
}

Matrix4 Matrix4::operator*(const Matrix4& other) const {
    Matrix4 r;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += At(row, k) * other.At(k, col);
            r.At(row, col) = sum;
        }
    }
    return r;
}

Matrix4 Matrix4::operator*(float scalar) const {
    Matrix4 r;
    for (int i = 0; i < 16; ++i) r.m[i] = m[i] * scalar;
    return r;
}

Vector4D Matrix4::operator*(const Vector4D& v) const {
    Vector4D r;
    r.x = m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w;
    r.y = m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w;
    r.z = m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w;
    r.w = m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w;
    return r;
}

Vector3D Matrix4::operator*(const Vector3D& p) const {
    // w is taken as 1, so column 3 (elements 12-14) adds the translation.
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

bool Matrix4::operator==(const Matrix4& other) const {
    for (int i = 0; i < 16; ++i)
        if (m[i] != other.m[i]) return false;
    return true;
}

void Matrix4::Transpose() {
    for (int r = 0; r < 4; ++r) {
        // c starts past the diagonal so that each pair is swapped once; visiting both halves would
        // swap them back.
        for (int c = r + 1; c < 4; ++c) {
            const float t = At(r, c);
            At(r, c) = At(c, r);
            At(c, r) = t;
        }
    }
}

float Matrix4::Determinant() const {
    float determinant = 0.0f;
    for (int c = 0; c < 4; ++c) determinant += At(0, c) * Cofactor(*this, 0, c);
    return determinant;
}

void Matrix4::Invert() {
    Matrix4 adjugate;
    const float determinant = Adjugate(*this, adjugate);
    if (determinant == 0.0f) return;
    for (int i = 0; i < 16; ++i) m[i] = adjugate.m[i] / determinant;
}

Matrix4 Inverse(const Matrix4& matrix) {
    Matrix4 adjugate;
    const float determinant = Adjugate(matrix, adjugate);
    if (IsNearZero(determinant)) return matrix;
    for (int i = 0; i < 16; ++i) adjugate.m[i] /= determinant;
    return adjugate;
}

Core::File& operator<<(Core::File& file, const Matrix4& matrix) {
    for (float e : matrix.m) file << e;
    return file;
}

Core::File& operator>>(Core::File& file, Matrix4& matrix) {
    Matrix4 read;
    for (float& e : read.m) file >> e;
    if (!file.HasFailed()) matrix = read;
    return file;
}

}  // namespace Math
