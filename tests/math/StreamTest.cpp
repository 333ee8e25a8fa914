/*
 * Checks the byte forms the math types write to and read from a MemoryFile. Each float is four
 * little-endian bytes in a fixed order, and Save and Load match the stream operators. Expected
 * bytes come from FloatBytes, so any change of order, width or byte order fails. Each round trip
 * reads back through a second MemoryFile built from the written buffer. The last test checks that
 * a read one byte short fails and leaves its target unchanged.
 */
#include "Core_MemoryFile.h"
#include "Math_Circle2D.h"
#include "Math_Color.h"
#include "Math_LineSegment2D.h"
#include "Math_Matrix3.h"
#include "Math_Matrix4.h"
#include "Math_Point2D.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

namespace {

using namespace Math;
using Core::MemoryFile;

// Little-endian bytes of a float, bit for bit.
std::vector<unsigned char> FloatBytes(std::initializer_list<float> values) {
    std::vector<unsigned char> out;
    for (float v : values) {
        std::uint32_t bits;
        // memcpy moves the raw bits, so NaN payloads and the sign of zero survive where a numeric
        // conversion might not.
        std::memcpy(&bits, &v, 4);
        // Byte i holds bits 8i to 8i+7, lowest byte first.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(bits >> (8 * i)));
    }
    return out;
}

TEST(StreamTest, PointsAndVectorsAreEightBytes) {
    MemoryFile file;
    file << Point2D(1.5f, -2) << Vector2D(3, 0.25f);
    Point2D(7, 8).Save(file);
    // Point2D and Vector2D both write x then y, and Save writes the same eight bytes as
    // operator<<.
    EXPECT_EQ(file.GetBuffer().bytes, FloatBytes({1.5f, -2, 3, 0.25f, 7, 8}));

    MemoryFile in(file.GetBuffer().bytes);
    Point2D p;
    Vector2D v;
    Point2D q;
    in >> p >> v;
    q.Load(in);
    EXPECT_FALSE(in.HasFailed());
    EXPECT_EQ(p, Point2D(1.5f, -2));
    EXPECT_EQ(v, Vector2D(3, 0.25f));
    EXPECT_EQ(q, Point2D(7, 8));
}

TEST(StreamTest, Matrix4IsColumnMajor) {
    float e[16];
    for (int i = 0; i < 16; ++i) e[i] = static_cast<float>(i) + 0.5f;
    const Matrix4 m(e);
    MemoryFile file;
    file << Matrix4::Translation(10, 20, 30) << m;
    // Two 16-float matrices make exactly 128 bytes, with no header or count.
    ASSERT_EQ(file.GetBuffer().bytes.size(), 128u);
    // The translation is in the fourth column: bytes 48..59.
    EXPECT_EQ(std::vector<unsigned char>(file.GetBuffer().bytes.begin(), file.GetBuffer().bytes.begin() + 64),
              FloatBytes({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1}));

    MemoryFile in(file.GetBuffer().bytes);
    Matrix4 translation;
    Matrix4 back;
    in >> translation >> back;
    EXPECT_EQ(translation, Matrix4::Translation(10, 20, 30));
    EXPECT_EQ(back, m);
}

TEST(StreamTest, Matrix3IsRowMajor) {
    MemoryFile file;
    Matrix3::Translation(4, 5).Save(file);
    // Matrix3 writes by rows: translation (4, 5) lands in the third and sixth floats, the last
    // entry of the first two rows.
    EXPECT_EQ(file.GetBuffer().bytes, FloatBytes({1, 0, 4, 0, 1, 5, 0, 0, 1}));
    const Matrix3 r = Matrix3::Rotation(33);
    file << r;
    MemoryFile in(file.GetBuffer().bytes);
    Matrix3 t;
    Matrix3 back;
    t.Load(in);
    in >> back;
    EXPECT_EQ(t, Matrix3::Translation(4, 5));
    EXPECT_EQ(back, r);
}

TEST(StreamTest, ColorRoundTripsBitForBitIncludingNaNPayloads) {
    const std::uint32_t payload = 0x7FC01234u;  // a quiet NaN with a payload
    const std::uint32_t signalling = 0xFF800001u;
    float nan1;
    float nan2;
    std::memcpy(&nan1, &payload, 4);
    std::memcpy(&nan2, &signalling, 4);
    const Color color(nan1, -0.0f, std::numeric_limits<float>::denorm_min(), nan2);

    MemoryFile file;
    file << color;
    ASSERT_EQ(file.GetBuffer().bytes.size(), 16u);
    // Byte 0 is the payload's low byte 0x34 and byte 3 its high byte 0x7F, showing both the
    // payload and the little-endian order survive.
    EXPECT_EQ(file.GetBuffer().bytes[0], 0x34);
    EXPECT_EQ(file.GetBuffer().bytes[3], 0x7F);
    EXPECT_EQ(file.GetBuffer().bytes[7], 0x80);  // -0.0 keeps its sign

    MemoryFile in(file.GetBuffer().bytes);
    Color back(1, 1, 1, 1);
    in >> back;
    // The colours are compared byte by byte because a NaN never compares equal under ==.
    EXPECT_EQ(std::memcmp(&back, &color, sizeof(Color)), 0);
}

TEST(StreamTest, ShapesHaveFixedForms) {
    MemoryFile file;
    LineSegment2D(1, 2, 3, 4).Save(file);
    Circle2D(Point2D(5, 6), 7).Save(file);
    EXPECT_EQ(file.GetBuffer().bytes, FloatBytes({1, 2, 3, 4, 5, 6, 7}));

    MemoryFile in(file.GetBuffer().bytes);
    LineSegment2D s;
    Circle2D c;
    in >> s >> c;
    EXPECT_EQ(s, LineSegment2D(1, 2, 3, 4));
    EXPECT_EQ(c, Circle2D(Point2D(5, 6), 7));
}

TEST(StreamTest, ShortReadsFailAndLeaveTheTargetAsItWas) {
    // Every form is read whole or not at all: one byte short leaves the
    // target untouched and the file failed.
    const std::vector<unsigned char> data = FloatBytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});

    auto shortFile = [&](std::size_t size) {
        // size is the form's full length, and the file gets one byte fewer; shortFile(8) holds 7
        // bytes. The cast keeps the iterator offset signed.
        return MemoryFile(std::vector<unsigned char>(data.begin(), data.begin() + static_cast<long>(size - 1)));
    };
    {
        MemoryFile in = shortFile(8);
        Point2D p(-1, -1);
        in >> p;
        EXPECT_TRUE(in.HasFailed());
        EXPECT_EQ(p, Point2D(-1, -1));
    }
    {
        MemoryFile in = shortFile(8);
        Vector2D v(-1, -1);
        in >> v;
        EXPECT_TRUE(in.HasFailed());
        EXPECT_EQ(v, Vector2D(-1, -1));
    }
    {
        MemoryFile in = shortFile(16);
        Color c(-1, -1, -1, -1);
        in >> c;
        EXPECT_TRUE(in.HasFailed());
        EXPECT_EQ(c, Color(-1, -1, -1, -1));
    }
    {
        MemoryFile in = shortFile(64);
        Matrix4 m = Matrix4::Scaling(9, 9, 9);
        in >> m;
        EXPECT_TRUE(in.HasFailed());
        EXPECT_EQ(m, Matrix4::Scaling(9, 9, 9));
    }
    {
        MemoryFile in = shortFile(36);
        Matrix3 m = Matrix3::Translation(9, 9);
        in >> m;
        EXPECT_TRUE(in.HasFailed());
        EXPECT_EQ(m, Matrix3::Translation(9, 9));
    }
    {
        MemoryFile in = shortFile(16);
        LineSegment2D s(9, 9, 9, 9);
        in >> s;
        EXPECT_TRUE(in.HasFailed());
        EXPECT_EQ(s, LineSegment2D(9, 9, 9, 9));
    }
    {
        // A circle takes 12 bytes: centre x, centre y, then radius.
        MemoryFile in = shortFile(12);
        Circle2D c(Point2D(9, 9), 9);
        in >> c;
        EXPECT_TRUE(in.HasFailed());
        EXPECT_EQ(c, Circle2D(Point2D(9, 9), 9));
    }
}

}  // namespace
