/*
 * Checks Matrix4, Matrix3 and Quaternion against hand-derived values. For Matrix4 it covers the
 * perspective and orthographic makers, the column-major layout, product order, and the two
 * inversion routines with their different singular limits. For Matrix3 it covers the row-major
 * layout, the bottom-row point transform and the guarded Invert. For Quaternion it covers
 * axis-angle setup, the Hamilton product, self-product and conversion to a matrix.
 */
#include "Math_Matrix3.h"
#include "Math_Matrix4.h"
#include "Math_Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Math;

void ExpectMatrixNear(const Matrix4& actual, const Matrix4& expected, float tolerance) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
}

void ExpectMatrixNear(const Matrix3& actual, const Matrix3& expected, float tolerance) {
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
}

TEST(Matrix4Test, PerspectiveMatchesAnalyticValues) {
    struct Case {
        float fov, aspect, n, f;
    };
    const Case cases[] = {{90, 2, 1, 101}, {60, 1280.0f / 768.0f, 0.5f, 1000}, {45, 1, 10, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fov);
        // t is tan(fov / 2), computed in double. For fov 90, aspect 2, n 1 and f 101, this gives
        // 0.5 at element 0, 1 at element 5, -1.02 at element 10 and -2.02 at element 14.
        const double t = std::tan(c.fov / 2.0 * M_PI / 180.0);
        float expected[16] = {};
        expected[0] = static_cast<float>(1.0 / t / c.aspect);
        expected[5] = static_cast<float>(1.0 / t);
        expected[10] = (c.n + c.f) / (c.n - c.f);
        expected[14] = 2 * c.f * c.n / (c.n - c.f);
        expected[11] = -1;
        const Matrix4 m = Matrix4::Perspective(c.fov, c.aspect, c.n, c.f);
        ExpectMatrixNear(m, Matrix4(expected), 2e-6f);
        // With element 15 at 0 and element 11 at -1, w becomes -z, and dividing by w gives the
        // perspective.
        EXPECT_EQ(m.m[15], 0.0f);

        // A point on the near plane's top right edge lands on the NDC corner
        // (1, 1, -1); one on the far plane on z = +1.
        const float nearTop = static_cast<float>(c.n * t);
        // The near plane's top-right corner sits at (n t aspect, n t, -n) in eye space.
        const Vector4D clip = m * Vector4D(nearTop * c.aspect, nearTop, -c.n, 1);
        EXPECT_NEAR(clip.x / clip.w, 1.0f, 1e-5f);
        EXPECT_NEAR(clip.y / clip.w, 1.0f, 1e-5f);
        EXPECT_NEAR(clip.z / clip.w, -1.0f, 1e-5f);
        const Vector4D far = m * Vector4D(0, 0, -c.f, 1);
        EXPECT_NEAR(far.z / far.w, 1.0f, 1e-5f);
    }
}

TEST(Matrix4Test, OrthographicMatchesAnalyticValues) {
    const Matrix4 m = Matrix4::Orthographic(0, 1280, 0, 768);
    float expected[16] = {};
    // -(r + l) / (r - l) = -(1280 + 0) / 1280 puts -1 in element 12, and the same holds for 13
    // with 768.
    expected[0] = 2.0f / 1280;
    expected[5] = 2.0f / 768;
    expected[10] = -1;
    expected[12] = -1;
    expected[13] = -1;
    expected[15] = 1;
    EXPECT_EQ(m, Matrix4(expected));

    const Matrix4 centred = Matrix4::Orthographic(-4, 4, -2, 6);
    // x: 4 × 2/8 = 1; y: 6 × 2/8 - 4/8 = 1; z: 0.5 maps to -0.5.
    const Vector3D topRight = centred * Vector3D(4, 6, 0.5f);
    EXPECT_FLOAT_EQ(topRight.x, 1);
    EXPECT_FLOAT_EQ(topRight.y, 1);
    EXPECT_FLOAT_EQ(topRight.z, -0.5f);
}

TEST(Matrix4Test, MakersProductsAndPoints) {
    // Column-major: translation in 12..14.
    const Matrix4 t = Matrix4::Translation(1, 2, 3);
    EXPECT_EQ(t.m[12], 1);
    EXPECT_EQ(t.m[13], 2);
    EXPECT_EQ(t.m[14], 3);
    // At(row, column) reads m[column × 4 + row], so At(0, 3) is m[12].
    EXPECT_EQ(t.At(0, 3), 1);

    // this x other: the right-hand matrix acts first.
    const Matrix4 scaleThenMove = Matrix4::Translation(10, 0, 0) * Matrix4::Scaling(2, 3, 4);
    // (1, 1, 1) scales to (2, 3, 4), then moves to (12, 3, 4). In the other order it moves to (11,
    // 1, 1), then scales to (22, 3, 4).
    EXPECT_EQ(scaleThenMove * Vector3D(1, 1, 1), Vector3D(12, 3, 4));
    const Matrix4 moveThenScale = Matrix4::Scaling(2, 3, 4) * Matrix4::Translation(10, 0, 0);
    EXPECT_EQ(moveThenScale * Vector3D(1, 1, 1), Vector3D(22, 3, 4));
    // Points take the translation without a division by w.
    EXPECT_EQ(Matrix4::Translation(1, 2, 3) * Vector3D(1, 1, 1), Vector3D(2, 3, 4));
    EXPECT_EQ(Matrix4::Translation(1, 2, 3) * Vector4D(1, 1, 1, 0), Vector4D(1, 1, 1, 0));

    const Matrix4 r = Matrix4::RotationZ(90);
    const Vector3D turned = r * Vector3D(1, 0, 5);
    EXPECT_NEAR(turned.x, 0, 1e-6f);
    EXPECT_NEAR(turned.y, 1, 1e-6f);
    EXPECT_EQ(turned.z, 5);
    Matrix4 inPlace = Matrix4::Translation(7, 7, 7);
    // SetRotationZ overwrites the whole matrix, dropping the translation it held.
    inPlace.SetRotationZ(90);
    EXPECT_EQ(inPlace, r);

    // The scalar reaches element 15 too, so w becomes 2.
    const Matrix4 doubled = Matrix4::Translation(1, 2, 3) * 2.0f;
    EXPECT_EQ(doubled.m[0], 2);
    EXPECT_EQ(doubled.m[13], 4);
    EXPECT_EQ(doubled.m[15], 2);
}

TEST(Matrix4Test, TransposeAndDeterminant) {
    float e[16];
    for (int i = 0; i < 16; ++i) e[i] = static_cast<float>(i + 1);
    Matrix4 m(e);
    m.Transpose();
    // After transposing, m[1] holds what was m[4] and the other way round.
    EXPECT_EQ(m.m[1], 5);
    EXPECT_EQ(m.m[4], 2);
    EXPECT_EQ(m.m[15], 16);
    EXPECT_EQ(m.Determinant(), 0.0f);  // rows in arithmetic progression

    EXPECT_FLOAT_EQ(Matrix4::Scaling(2, 3, 4).Determinant(), 24.0f);
    const float general[16] = {2, 0, 1, 0, 1, 3, 0, 0, 0, 1, 4, 0, 5, -2, 1, 1};
    EXPECT_FLOAT_EQ(Matrix4(general).Determinant(), 25.0f);
}

TEST(Matrix4Test, InverseAndInvertTolerances) {
    // Determinant 0.0001: Inverse treats it as singular, Invert does not.
    const Matrix4 small = Matrix4::Scaling(0.1f, 0.1f, 0.01f);
    // Inverse hands back its argument unchanged when it judges the matrix singular.
    EXPECT_EQ(Inverse(small), small);
    Matrix4 inverted = small;
    inverted.Invert();
    ExpectMatrixNear(inverted, Matrix4::Scaling(10, 10, 100), 1e-3f);

    // Exactly singular: Invert leaves it unchanged.
    const Matrix4 singular = Matrix4::Scaling(1, 0, 1);
    Matrix4 unchanged = singular;
    unchanged.Invert();
    EXPECT_EQ(unchanged, singular);
    EXPECT_EQ(Inverse(singular), singular);

    // A general matrix: A x A^-1 = I both ways, and both forms agree.
    const float general[16] = {2, 0, 1, 0, 1, 3, 0, 0, 0, 1, 4, 0, 5, -2, 1, 1};
    const Matrix4 a(general);
    const Matrix4 inverse = Inverse(a);
    ExpectMatrixNear(a * inverse, Matrix4(), 1e-5f);
    ExpectMatrixNear(inverse * a, Matrix4(), 1e-5f);
    Matrix4 b = a;
    b.Invert();
    // Both routines give bit-identical results on this well-conditioned matrix.
    EXPECT_EQ(b, inverse);

    const Matrix4 rigid = Matrix4::Translation(3, -4, 5) * Matrix4::RotationZ(30);
    // The inverse of T R is R⁻¹ T⁻¹: undo the move, then turn back.
    ExpectMatrixNear(Inverse(rigid), Matrix4::RotationZ(-30) * Matrix4::Translation(-3, 4, -5), 1e-5f);
}

TEST(Matrix3Test, RotationTranslationAndProduct) {
    const Point2D turned = Matrix3::Rotation(90) * Point2D(1, 0);
    EXPECT_NEAR(turned.x, 0, 1e-6f);
    EXPECT_NEAR(turned.y, 1, 1e-6f);

    // Row-major: translation in elements 2 and 5.
    const Matrix3 t = Matrix3::Translation(Point2D(4, 5));
    EXPECT_EQ(t.m[2], 4);
    EXPECT_EQ(t.m[5], 5);
    EXPECT_EQ(t * Point2D(1, 1), Point2D(5, 6));

    // Rotate first, then move.
    const Point2D p = (Matrix3::Translation(10, 0) * Matrix3::Rotation(90)) * Point2D(1, 0);
    EXPECT_NEAR(p.x, 10, 1e-6f);
    EXPECT_NEAR(p.y, 1, 1e-6f);

    const Matrix3 twice = 2.0f * t;
    EXPECT_EQ(twice, t * 2.0f);
    EXPECT_EQ(twice.m[8], 2);
}

TEST(Matrix3Test, TransformPointRowTranslationUsesTheBottomRow) {
    // An affine matrix: the direction turns but does not move.
    const Matrix3 m = Matrix3::Translation(100, 200) * Matrix3::Rotation(90);
    // m keeps its translation in elements 2 and 5, which this transform ignores, so (1, 0) only
    // turns.
    const Point2D axis = m.TransformPointRowTranslation(Point2D(1, 0));
    EXPECT_NEAR(axis.x, 0, 1e-6f);
    EXPECT_NEAR(axis.y, 1, 1e-6f);
    // Elements 6 and 7 are what it adds.
    const float e[9] = {1, 0, 100, 0, 1, 200, 3, 4, 1};
    // (1, 1) maps to (1 + 3, 1 + 4); the 100 and 200 in elements 2 and 5 play no part.
    EXPECT_EQ(Matrix3(e).TransformPointRowTranslation(Point2D(1, 1)), Point2D(4, 5));
}

TEST(Matrix3Test, InvertWritesOnlyWhenTheDeterminantIsClearOfZero) {
    const Matrix3 affine = Matrix3::Translation(3, -2) * Matrix3::Rotation(30);
    Matrix3 target;
    Invert(affine, target);
    ExpectMatrixNear(affine * target, Matrix3(), 1e-6f);

    // In place.
    Matrix3 self = affine;
    // Passing one matrix as both source and target must give exactly the result of a separate
    // target.
    Invert(self, self);
    ExpectMatrixNear(self, target, 0);

    const float sentinel[9] = {9, 9, 9, 9, 9, 9, 9, 9, 9};
    const float singular[9] = {1, 2, 3, 2, 4, 6, 0, 0, 1};
    const float nearlySingular[9] = {0.02f, 0, 0, 0, 0.02f, 0, 0, 0, 1};  // determinant 0.0004
    // The first matrix has row 2 equal to twice row 1, so its determinant is 0. The second has
    // 0.0004, which Invert still refuses, though Matrix4's Invert accepted 0.0001.
    for (const Matrix3& source : {Matrix3(singular), Matrix3(nearlySingular)}) {
        Matrix3 untouched(sentinel);
        Invert(source, untouched);
        EXPECT_EQ(untouched, Matrix3(sentinel));
    }
}

TEST(QuaternionTest, FromAxisAngleNormalisesTheCallersAxis) {
    Vector3D axis(0, 0, 2);
    Quaternion q(5, 5, 5, 5);
    q.FromAxisAngle(axis, 90);
    // The axis is taken by reference and normalised in place: (0, 0, 2) becomes (0, 0, 1).
    EXPECT_EQ(axis, Vector3D(0, 0, 1));
    // The angle is given in degrees and halved: w = cos 45° and z = sin 45°, which have the same
    // value.
    const float c45 = std::cos(static_cast<float>(M_PI / 4));
    EXPECT_NEAR(q.w, c45, 1e-6f);
    EXPECT_EQ(q.x, 0);
    EXPECT_EQ(q.y, 0);
    EXPECT_NEAR(q.z, c45, 1e-6f);
}

TEST(QuaternionTest, HamiltonProduct) {
    Quaternion i(0, 1, 0, 0);
    // a *= b sets a to a × b, so the operand order matches the products noted.
    i *= Quaternion(0, 0, 1, 0);  // i j = k
    EXPECT_EQ(i, Quaternion(0, 0, 0, 1));
    Quaternion j(0, 0, 1, 0);
    j *= Quaternion(0, 1, 0, 0);  // j i = -k
    EXPECT_EQ(j, Quaternion(0, 0, 0, -1));

    Vector3D axis(0, 0, 1);
    Quaternion quarter;
    quarter.FromAxisAngle(axis, 90);
    Quaternion half = quarter;
    // Two quarter turns make a half turn: w = cos 90° = 0 and z = sin 90° = 1.
    half *= quarter;
    EXPECT_NEAR(half.w, 0, 1e-6f);
    EXPECT_NEAR(half.z, 1, 1e-6f);

    Quaternion zero(0, 0, 0, 0);
    // A zero quaternion stays zero, with no NaN.
    zero.Normalize();
    EXPECT_EQ(zero, Quaternion(0, 0, 0, 0));
    Quaternion scaled(0, 0, 3, 4);
    // The length is 5, so (3, 4) becomes (0.6, 0.8).
    scaled.Normalize();
    EXPECT_FLOAT_EQ(scaled.y, 0.6f);
    EXPECT_FLOAT_EQ(scaled.z, 0.8f);
}

// Multiplying a quaternion by itself reads both operands as they were.
TEST(QuaternionTest, SelfProductUsesTheValuesBeforeTheOperation) {
    struct Case {
        Quaternion q, square;
    } cases[] = {
        {Quaternion(0, 1, 0, 0), Quaternion(-1, 0, 0, 0)},  // i i = -1
        {Quaternion(0, 0, 1, 0), Quaternion(-1, 0, 0, 0)},
        {Quaternion(0, 0, 0, 1), Quaternion(-1, 0, 0, 0)},
        {Quaternion(1, 2, 3, 4), Quaternion(-28, 4, 6, 8)},
    };
    for (const Case& c : cases) {
        Quaternion q = c.q;
        // For (1, 2, 3, 4): w = 1 - 4 - 9 - 16 = -28, and the vector part is 2 × 1 × (2, 3, 4) =
        // (4, 6, 8).
        q *= q;
        EXPECT_EQ(q, c.square);
        Quaternion copy = c.q;
        // A separate copy as operand must give the same square as multiplying q by itself.
        copy *= Quaternion(c.q);
        EXPECT_EQ(copy, c.square);
    }
}

TEST(QuaternionTest, ToMatrixGivesTheInverseRotation) {
    Vector3D axis(0, 0, 1);
    Quaternion q;
    q.FromAxisAngle(axis, 90);
    Matrix4 m = Matrix4::Translation(9, 9, 9);
    // The conversion replaces the whole matrix, translation included, leaving element 15 at 1.
    QuaternionToMatrix(q, m);
    EXPECT_EQ(m.m[12], 0);
    EXPECT_EQ(m.m[15], 1);
    // The quaternion turns x towards +y; the matrix turns it towards -y.
    const Vector3D v = m * Vector3D(1, 0, 0);
    EXPECT_NEAR(v.x, 0, 1e-6f);
    EXPECT_NEAR(v.y, -1, 1e-6f);
    ExpectMatrixNear(m, Matrix4::RotationZ(-90), 1e-6f);
}

}  // namespace
