// GUI rectangles: intersection, clipping of textured rectangles with their
// texture coordinates, the inside test and the stream form.

#include "Core_MemoryFile.h"
#include "Gui_Rectangle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using GUI::NRectangle;
using GUI::TRectangle;

// Each case traces max of the left and bottom edges and min of the right and top edges, e.g.
// overlap gives x = max(0, 50) = 50, y = max(0, 25) = 25, width = min(100, 150) - 50 = 50, height
// = min(100, 125) - 25 = 75. The output is written even on a miss (disjoint gives width 10 - 30 =
// -20), and the result is true only when both extents reach one pixel: 0.5 fails, 1 passes.
TEST(GuiRectangle, IntersectTable) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        NRectangle a, b;
        bool result;
        NRectangle out;
    };
    const Case cases[] = {
        {"overlap", {0, 0, 100, 100}, {50, 25, 100, 100}, true, {50, 25, 50, 75}},
        {"contained", {10, 10, 5, 5}, {0, 0, 100, 100}, true, {10, 10, 5, 5}},
        {"shared edge", {0, 0, 10, 10}, {10, 0, 10, 10}, false, {10, 0, 0, 10}},
        {"disjoint", {0, 0, 10, 10}, {30, 50, 10, 10}, false, {30, 50, -20, -40}},
        {"thinner than a pixel", {0, 0, 10, 10}, {9.5f, 0, 10, 10}, false, {9.5f, 0, 0.5f, 10}},
        {"exactly one pixel", {0, 0, 10, 10}, {9, 9, 10, 10}, true, {9, 9, 1, 1}},
    };
    for (const Case& c : cases) {
        // Prefilled with -1 so that every case proves the output was written, including the cases
        // that return false.
        NRectangle out(-1, -1, -1, -1);
        EXPECT_EQ(GUI::IntersectRectangles(out, c.a, c.b), c.result) << c.what;
        EXPECT_TRUE(out == c.out) << c.what << ": " << out.x << " " << out.y << " " << out.width << " " << out.height;
    }
    NRectangle out;
    // A NaN in any coordinate makes the test fail.
    EXPECT_FALSE(GUI::IntersectRectangles(out, {nan, 0, 10, 10}, {0, 0, 10, 10}));
    EXPECT_FALSE(GUI::IntersectRectangles(out, {0, 0, 10, nan}, {0, 0, 10, 10}));
}

// Texture coordinates are interpolated along with the cut. For example, the right half clipped at
// x = 50 of a 0-to-1 span over 100 pixels gives u = 0.5 on the left corners. Corners run 0 at the
// origin, 1 along x, 2 diagonal, 3 along y.
TEST(GuiRectangle, ClipTable) {
    struct Case {
        const char* what;
        TRectangle in;
        NRectangle clip;
        NRectangle out;
        float u[4], v[4];
    };
    // Corner 0 samples u = 1, so cutting 25 pixels off the left gives u = 0.75 there rather than
    // 0.25.
    TRectangle mirrored(0, 0, 100, 100);
    mirrored.texCoords[0] = {1, 0};
    mirrored.texCoords[1] = {0, 0};
    mirrored.texCoords[2] = {0, 1};
    mirrored.texCoords[3] = {1, 1};
    TRectangle cell(0, 0, 40, 20);
    cell.texCoords[0] = {0.25f, 0.5f};
    cell.texCoords[1] = {0.75f, 0.5f};
    cell.texCoords[2] = {0.75f, 1.0f};
    cell.texCoords[3] = {0.25f, 1.0f};
    // In the last case, the cell's v runs from 0.5 to 1.0 over 20 pixels. Clipping y to 5..15
    // gives 0.5 + 0.5 * 5/20 = 0.625 and 0.875, while the x clip covers the whole width.
    const Case cases[] = {
        {"right half", TRectangle(0, 0, 100, 100), {50, 0, 100, 100}, {50, 0, 50, 100}, {0.5f, 1, 1, 0.5f}, {0, 0, 1, 1}},
        {"mirrored, left quarter cut", mirrored, {25, 0, 100, 100}, {25, 0, 75, 100}, {0.75f, 0, 0, 0.75f}, {0, 0, 1, 1}},
        {"inside: unchanged", TRectangle(10, 10, 20, 20), {0, 0, 100, 100}, {10, 10, 20, 20}, {0, 1, 1, 0}, {0, 0, 1, 1}},
        {"top and bottom cut", cell, {-5, 5, 100, 10}, {0, 5, 40, 10}, {0.25f, 0.75f, 0.75f, 0.25f},
         {0.625f, 0.625f, 0.875f, 0.875f}},
    };
    for (const Case& c : cases) {
        TRectangle out;
        ASSERT_TRUE(GUI::ClipTexturedRectangle(out, c.in, c.clip)) << c.what;
        // The cast compares only the rectangle part and leaves the texture coordinates to the
        // loops below.
        EXPECT_TRUE(static_cast<const NRectangle&>(out) == c.out) << c.what;
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(out.texCoords[i].x, c.u[i]) << c.what << " corner " << i;
            EXPECT_FLOAT_EQ(out.texCoords[i].y, c.v[i]) << c.what << " corner " << i;
        }
    }
    // A miss leaves the output as it was.
    TRectangle out(7, 8, 9, 10);
    out.texCoords[2] = {5, 5};
    EXPECT_FALSE(GUI::ClipTexturedRectangle(out, TRectangle(0, 0, 10, 10), {20, 20, 10, 10}));
    // An overlap 0.5 wide counts as a miss here too, as it does for IntersectRectangles.
    EXPECT_FALSE(GUI::ClipTexturedRectangle(out, TRectangle(0, 0, 10, 10), {9.5f, 0, 10, 10}));
    EXPECT_EQ(out.x, 7);
    EXPECT_EQ(out.height, 10);
    EXPECT_EQ(out.texCoords[2].x, 5);
}

// Inside spans x 10..40 and y 20..60 with every edge included.
TEST(GuiRectangle, InsideIncludesEveryEdge) {
    const NRectangle r(10, 20, 30, 40);
    struct Case {
        float x, y;
        bool inside;
    };
    const Case cases[] = {{10, 20, true},  {40, 20, true},     {40, 60, true},  {10, 60, true}, {25, 40, true},
                          {9.99f, 30, false}, {40.01f, 30, false}, {25, 60.01f, false}, {25, 19.9f, false}};
    for (const Case& c : cases) EXPECT_EQ(r.IsInside(c.x, c.y), c.inside) << c.x << ", " << c.y;
    // A rectangle is valid only when each side is at least one pixel; 0.9 wide fails.
    EXPECT_FALSE(GUI::IsValidRectangle(NRectangle(0, 0, 0.9f, 5)));
    EXPECT_TRUE(GUI::IsValidRectangle(NRectangle(0, 0, 1, 1)));
}

// Four floats take 16 bytes, and a textured rectangle adds four corners of two floats, which makes
// 48 bytes. Corner 2 not set keeps its default u of 1.
TEST(GuiRectangle, StreamForms) {
    Core::MemoryFile file;
    TRectangle t(1, 2, 3, 4);
    t.texCoords[1] = {0.5f, -0.25f};
    file << NRectangle(5, 6, 7, 8) << t;
    EXPECT_EQ(file.GetSize(), 16u + 48u);
    NRectangle n;
    TRectangle back;
    file >> n >> back;
    ASSERT_FALSE(file.HasFailed());
    EXPECT_TRUE(n == NRectangle(5, 6, 7, 8));
    EXPECT_TRUE(static_cast<const NRectangle&>(back) == NRectangle(1, 2, 3, 4));
    EXPECT_EQ(back.texCoords[1].x, 0.5f);
    EXPECT_EQ(back.texCoords[1].y, -0.25f);
    EXPECT_EQ(back.texCoords[2].x, 1.0f);
}

}  // namespace
