/*
 * Implements the row-major 3x3 affine matrix: it builds translations and rotations, multiplies by
 * matrices, scalars and points, compares exactly, inverts, and saves or loads through Core::File.
 * Transforms compose with operator*, so in A * B applied to a point, B acts first and A second.
 * Save and Load handle the nine floats in storage order. Load changes the matrix only when all
 * nine reads succeed.
 */
#include "Math_Matrix3.h"

#include "Core_File.h"

#include <cmath>

namespace Math {

Matrix3::Matrix3(const float (&elements)[9]) {
    for (int i = 0; i < 9; ++i) m[i] = elements[i];
}

void Matrix3::SetIdentity() {
    // Row r, column r is index 3r + r = 4r, so i % 4 == 0 picks exactly the diagonal indices 0, 4
    // and 8.
    for (int i = 0; i < 9; ++i) m[i] = (i % 4 == 0) ? 1.0f : 0.0f;
}

Matrix3 Matrix3::Translation(float x, float y) {
    Matrix3 r;
    r.m[2] = x;
    r.m[5] = y;
    return r;
}

Matrix3 Matrix3::Rotation(float degrees) {
    const float radians = degrees * kDegreesToRadians;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    Matrix3 r;
    r.m[0] = c;
    // Row 0 is (c, -s) and row 1 is (s, c), so at 90 degrees the point (1, 0) maps to (0, 1).
    r.m[1] = -s;
    r.m[3] = s;
    r.m[4] = c;
    return r;
}

Matrix3 Matrix3::operator*(const Matrix3& other) const {
    Matrix3 r;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k) sum += At(row, k) * other.At(k, col);
            r.At(row, col) = sum;
        }
    }
    return r;
}

Matrix3 Matrix3::operator*(float scalar) const {
    Matrix3 r;
    for (int i = 0; i < 9; ++i) r.m[i] = m[i] * scalar;
    return r;
}

Point2D Matrix3::operator*(const Point2D& p) const {
    // The last row is never read: the point is taken with w = 1 and there is no division.
    return {m[0] * p.x + m[1] * p.y + m[2], m[3] * p.x + m[4] * p.y + m[5]};
}

bool Matrix3::operator==(const Matrix3& other) const {
    for (int i = 0; i < 9; ++i)
        if (m[i] != other.m[i]) return false;
    return true;
}

Point2D Matrix3::TransformPointRowTranslation(const Point2D& p) const {
    return {m[0] * p.x + m[1] * p.y + m[6], m[3] * p.x + m[4] * p.y + m[7]};
}

void Matrix3::Save(Core::File& file) const {
    for (float e : m) file << e;
}

void Matrix3::Load(Core::File& file) {
    Matrix3 read;
    // Reading into a copy keeps this matrix whole if the file fails partway through.
    for (float& e : read.m) file >> e;
    if (!file.HasFailed()) *this = read;
}

void Invert(const Matrix3& s, Matrix3& target) {
    // Cofactors of the first row give the determinant.
    const float c00 = s.m[4] * s.m[8] - s.m[5] * s.m[7];
    const float c01 = s.m[5] * s.m[6] - s.m[3] * s.m[8];
    const float c02 = s.m[3] * s.m[7] - s.m[4] * s.m[6];
    // This expands along the first row. For a pure translation c00 = 1 and c01 = c02 = 0, so the
    // determinant is 1.
    const float determinant = s.m[0] * c00 + s.m[1] * c01 + s.m[2] * c02;
    if (IsNearZero(determinant)) return;

    Matrix3 r;
    r.m[0] = c00 / determinant;
    r.m[1] = (s.m[2] * s.m[7] - s.m[1] * s.m[8]) / determinant;
    r.m[2] = (s.m[1] * s.m[5] - s.m[2] * s.m[4]) / determinant;
    // Each element is a transposed cofactor (the adjugate) over the determinant, so the first-row
    // cofactors land in column 0, at elements 0, 3 and 6.
    r.m[3] = c01 / determinant;
    r.m[4] = (s.m[0] * s.m[8] - s.m[2] * s.m[6]) / determinant;
    r.m[5] = (s.m[2] * s.m[3] - s.m[0] * s.m[5]) / determinant;
    r.m[6] = c02 / determinant;
    r.m[7] = (s.m[1] * s.m[6] - s.m[0] * s.m[7]) / determinant;
    r.m[8] = (s.m[0] * s.m[4] - s.m[1] * s.m[3]) / determinant;
    // Written last, so that source and target may be the same matrix.
    target = r;
}

Core::File& operator<<(Core::File& file, const Matrix3& matrix) {
    matrix.Save(file);
    return file;
}

Core::File& operator>>(Core::File& file, Matrix3& matrix) {
    matrix.Load(file);
    return file;
}

}  // namespace Math
