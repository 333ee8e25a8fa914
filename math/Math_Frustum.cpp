#include "Math_Frustum.h"

#include <cmath>

namespace Math {

namespace {

// Divides the equation by the length of its normal and stores it. A zero
// normal is stored as it is rather than turned into NaN.
void SetNormalised(Plane& plane, float a, float b, float c, float d) {
    const float length = std::sqrt(a * a + b * b + c * c);
    if (length != 0.0f) {
        a /= length;
        b /= length;
        c /= length;
        d /= length;
    }
    plane.Set(a, b, c, d);
}

// An orthographic (affine) projection has no apex, so the perspective
// formulas for near and far divide 0 by 0; its corners are the NDC cube's
// corners taken back through the inverse projection.
void SetAffineCorners(const Matrix4& m, Vector3D (&corners)[8]) {
    Matrix4 inverse = m;
    inverse.Invert();
    static constexpr float kNdc[8][3] = {{1, 1, -1}, {-1, 1, -1}, {-1, 1, 1}, {1, 1, 1},
                                         {1, -1, -1}, {-1, -1, -1}, {-1, -1, 1}, {1, -1, 1}};
    for (int i = 0; i < 8; ++i) {
        const Vector4D p = inverse * Vector4D(kNdc[i][0], kNdc[i][1], kNdc[i][2], 1.0f);
        corners[i] = (p.w != 0.0f) ? Vector3D(p.x / p.w, p.y / p.w, p.z / p.w) : Vector3D(p.x, p.y, p.z);
    }
}

}  // namespace

void Frustum::SetFromProjection(const Matrix4& matrix) {
    projection = matrix;
    const float* m = matrix.m;

    if (m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f) {
        SetAffineCorners(matrix, corners);
    } else {
        const float farDistance = m[14] / (m[10] + 1.0f);
        const float nearDistance = m[14] / (m[10] - 1.0f);
        const float nearRight = (m[8] + 1.0f) / m[0] * nearDistance;
        const float nearTop = nearDistance * (m[9] + 1.0f) / m[5];
        const float k = farDistance / nearDistance;
        const float farRight = nearRight * k;
        const float farTop = nearTop * k;
        corners[0] = {nearRight, nearTop, -nearDistance};
        corners[1] = {-nearRight, nearTop, -nearDistance};
        corners[2] = {-farRight, farTop, -farDistance};
        corners[3] = {farRight, farTop, -farDistance};
        corners[4] = {nearRight, -nearTop, -nearDistance};
        corners[5] = {-nearRight, -nearTop, -nearDistance};
        corners[6] = {-farRight, -farTop, -farDistance};
        corners[7] = {farRight, -farTop, -farDistance};
    }

    // Row i of the matrix is (m[i], m[4 + i], m[8 + i], m[12 + i]).
    auto row = [m](int i, int e) { return m[4 * e + i]; };
    auto combine = [&](Plane& plane, int i, float sign) {
        SetNormalised(plane, row(3, 0) + sign * row(i, 0), row(3, 1) + sign * row(i, 1),
                      row(3, 2) + sign * row(i, 2), row(3, 3) + sign * row(i, 3));
    };
    combine(planes[kTop], 1, -1.0f);
    combine(planes[kBottom], 1, 1.0f);
    combine(planes[kNear], 2, 1.0f);
    combine(planes[kFar], 2, -1.0f);
    combine(planes[kRight], 0, -1.0f);
    combine(planes[kLeft], 0, 1.0f);
}

void Frustum::Transform(const Matrix4& transform) {
    // Planes move by the transpose of the inverse: p' = (T^-1)^T p.
    Matrix4 inverse = transform;
    inverse.Invert();
    for (Plane& plane : planes) {
        const float p[4] = {plane.a, plane.b, plane.c, plane.d};
        float q[4];
        for (int i = 0; i < 4; ++i) {
            q[i] = 0.0f;
            for (int j = 0; j < 4; ++j) q[i] += inverse.At(j, i) * p[j];
        }
        SetNormalised(plane, q[0], q[1], q[2], q[3]);
    }
    for (Vector3D& corner : corners) corner = transform * corner;
}

int Frustum::Classify(const BoundingBox& box) const {
    int result = kInside;
    for (const Plane& plane : planes) {
        int behind = 0;
        for (const Vector3D& corner : box.corners)
            if (corner.ClassifyToPlane(plane) == kBehind) ++behind;
        if (behind == 8) return kOutside;
        if (behind > 0) result = kCrossing;
    }
    return result;
}

}  // namespace Math
