// Surfaces copied to the window by the OpenGL renderer: clipped to the
// viewport on every side, mirrored, with source rectangles that reach past
// the surface. Each frame is compared pixel by pixel with a per-pixel model:
// the source rectangle (clamped to the surface) is laid at (x, y), mirrored
// when asked, and whatever falls outside the viewport is not drawn.

#include "GLTestSupport.h"
#include "RecordingRenderer.h"
#include "Renderer_Surface.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

namespace {

using Core::SmartPointer;
using RendererTest::PixelAt;
using RendererTest::Rgb;

// The window size is also the row length that PixelAt is given, and it is the area that Expected
// is asked about, pixel by pixel.
constexpr int kWidth = 40;
constexpr int kHeight = 30;
// Larger than the window both ways, so that a surface at (0, 0) is cut on
// the right and at the top.
constexpr int kSurfaceWidth = 50;
constexpr int kSurfaceHeight = 36;

// Every surface pixel gets its own colour, so a shifted or mirrored copy shows as wrong pixels.
// The largest values are 10 + 4 * 49 = 206 and 10 + 6 * 35 = 220, so the byte casts in MakeSurface
// never wrap.
Rgb SurfaceColour(int x, int y) { return {10 + 4 * x, 10 + 6 * y, 200}; }

// Fills the whole 50 x 36 surface with SurfaceColour, fully opaque.
SmartPointer<Renderer::Surface> MakeSurface() {
    SmartPointer<Renderer::Surface> surface(ENGINE_NEW Renderer::Surface(kSurfaceWidth, kSurfaceHeight, 0));
    for (int y = 0; y < kSurfaceHeight; ++y) {
        for (int x = 0; x < kSurfaceWidth; ++x) {
            // GetPixel points at four bytes, written here as red, green, blue and then alpha 255.
            std::uint8_t* p = surface->GetPixel(x, y);
            const Rgb c = SurfaceColour(x, y);
            p[0] = static_cast<std::uint8_t>(c[0]);
            p[1] = static_cast<std::uint8_t>(c[1]);
            p[2] = static_cast<std::uint8_t>(c[2]);
            p[3] = 255;
        }
    }
    return surface;
}

// One DrawSurface call's arguments, plus a label for SCOPED_TRACE.
struct Blit {
    const char* what;
    int x, y, sourceX, sourceY, sourceWidth, sourceHeight;
    bool flipX, flipY;
};

// What the window shows at (column, row) after `b` on a black frame.
Rgb Expected(const Blit& b, int column, int row) {
    const long long sx = std::max(b.sourceX, 0), sy = std::max(b.sourceY, 0);
    const long long sw = std::min<long long>(b.sourceWidth, kSurfaceWidth - sx);
    const long long sh = std::min<long long>(b.sourceHeight, kSurfaceHeight - sy);
    // i and j are offsets from the blit's origin. For x = INT_MIN, column - x is at least 2^31,
    // which is far above any sw, so the pixel is black.
    const long long i = column - static_cast<long long>(b.x), j = row - static_cast<long long>(b.y);
    // An empty or negative clamped size, or a pixel outside the drawn rectangle, leaves the
    // cleared black; clipping to the window follows from only asking about window pixels.
    if (sw <= 0 || sh <= 0 || i < 0 || j < 0 || i >= sw || j >= sh) return {0, 0, 0};
    // Mirroring reads the clamped rectangle from its far edge. With sx 0 and sw 12, offset i = 0
    // takes column 11.
    const long long u = b.flipX ? sx + sw - 1 - i : sx + i;
    const long long v = b.flipY ? sy + sh - 1 - j : sy + j;
    return SurfaceColour(static_cast<int>(u), static_cast<int>(v));
}

class SurfaceDrawTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the window exists before the surface is made.
    SurfaceDrawTest() : gl_(kWidth, kHeight), surface_(MakeSurface()) {}

    // Each draw starts from a black frame so nothing from the previous blit remains. DrawSurface
    // only queues its command, so FlushRasterCommands must run before ReadPixels.
    std::vector<std::uint8_t> Draw(const Blit& b) {
        gl_.Renderer().ClearColor({0.0f, 0.0f, 0.0f, 1.0f});
        gl_.Renderer().DrawSurface(surface_, b.x, b.y, b.sourceX, b.sourceY, b.sourceWidth, b.sourceHeight, b.flipX,
                                   b.flipY);
        gl_.Renderer().FlushRasterCommands();
        return gl_.Renderer().ReadPixels();
    }

    RendererTest::GLWindow gl_;
    SmartPointer<Renderer::Surface> surface_;
};

TEST_F(SurfaceDrawTest, ShowsTheRightPartOfTheSourceWhereverItIsCut) {
    const Blit blits[] = {
        {"whole, inside", 5, 4, 0, 0, 12, 9, false, false},
        {"sub-rectangle", 5, 4, 3, 2, 6, 5, false, false},
        {"cut at the left", -3, 4, 0, 0, 12, 9, false, false},
        {"cut at the bottom", 5, -2, 0, 0, 12, 9, false, false},
        {"cut left and bottom, sub-rectangle", -2, -3, 4, 5, 10, 8, false, false},
        {"cut at the right", 34, 4, 0, 0, 12, 9, false, false},
        {"cut at the top", 5, 25, 0, 0, 12, 9, false, false},
        {"wider and taller than the window at 0, 0", 0, 0, 0, 0, kSurfaceWidth, kSurfaceHeight, false, false},
        {"wider than the window, sub-rectangle at 0, 0", 0, 0, 5, 3, 45, 33, false, false},
        {"cut on all four sides", -4, -5, 0, 0, kSurfaceWidth, kSurfaceHeight, false, false},
        {"mirrored", 5, 4, 0, 0, 12, 9, true, false},
        {"upside down", 5, 4, 0, 0, 12, 9, false, true},
        {"both, sub-rectangle", 5, 4, 3, 2, 6, 5, true, true},
        {"mirrored, cut at the left", -3, 4, 0, 0, 12, 9, true, false},
        {"mirrored, cut at the right", 34, 4, 2, 0, 12, 9, true, false},
        {"upside down, cut at the bottom", 5, -2, 0, 1, 12, 9, false, true},
        {"upside down, cut at the top", 5, 25, 0, 0, 12, 9, false, true},
        {"both, cut on all four sides", -4, -5, 1, 2, 48, 34, true, true},
    };
    for (const Blit& b : blits) {
        SCOPED_TRACE(b.what);
        const std::vector<std::uint8_t> frame = Draw(b);
        // Every wrong pixel is counted, but only the first three are reported, to keep a broken
        // case from flooding the output.
        int wrong = 0;
        for (int row = 0; row < kHeight; ++row)
            for (int column = 0; column < kWidth; ++column)
                if (PixelAt(frame, kWidth, column, row) != Expected(b, column, row) && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << column << "," << row;
        EXPECT_EQ(wrong, 0);
    }
}

// "huge position" puts x at INT_MAX, so every column gives a negative i and the whole frame must
// stay black. "past the right edge" must draw only columns 45 to 49, at window x 2 to 6.
TEST_F(SurfaceDrawTest, SourceRectanglesBeyondTheSurfaceAreClampedToIt) {
    // glDrawPixels reads straight from the surface's pixels: a rectangle
    // reaching past them would read past the buffer.
    const Blit blits[] = {
        {"past the right edge", 2, 2, 45, 0, 20, 9, false, false},
        {"past the top edge", 2, 2, 0, 30, 12, 20, false, false},
        {"past both, mirrored", 2, 2, 40, 28, 30, 30, true, true},
        {"negative source start", 2, 2, -5, -7, 12, 9, false, false},
        {"starting beyond the surface", 2, 2, kSurfaceWidth, 0, 10, 10, false, false},
        {"starting above the surface", 2, 2, 0, kSurfaceHeight + 3, 10, 10, false, false},
        {"empty", 2, 2, 0, 0, 0, 9, false, false},
        {"negative size", 2, 2, 0, 0, 12, -9, false, false},
        {"wholly left of the window", -60, 2, 0, 0, 12, 9, false, false},
        {"wholly above the window", 2, 40, 0, 0, 12, 9, false, false},
        {"huge position and size", INT_MAX, INT_MAX, 0, 0, INT_MAX, INT_MAX, false, false},
        {"most negative position", INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, INT_MAX, true, true},
    };
    for (const Blit& b : blits) {
        SCOPED_TRACE(b.what);
        const std::vector<std::uint8_t> frame = Draw(b);
        int wrong = 0;
        for (int row = 0; row < kHeight; ++row)
            for (int column = 0; column < kWidth; ++column)
                wrong += PixelAt(frame, kWidth, column, row) != Expected(b, column, row);
        EXPECT_EQ(wrong, 0);
    }
    // A single check after all draws shows that none of them left an OpenGL error.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SurfaceDrawTest, PresentRunsTheQueueReleasesTheSurfacesAndRestoresTheState) {
    Renderer::OGLRenderer& r = gl_.Renderer();
    // The depth state, projection and world matrix are set before drawing so that the checks after
    // Present show them still in effect.
    Renderer::DepthBufferState depth;
    depth.compareFunction = Renderer::kCompareLessEqual;
    depth.testEnabled = true;
    depth.writeEnabled = true;
    r.SetDepthBuffer(depth);
    const Math::Matrix4 projection = Math::Matrix4::Orthographic(0.0f, 2.0f, 0.0f, 2.0f);
    r.SetProjectionMatrix(projection);
    r.SetWorldMatrix(Math::Matrix4::Translation(1.0f, 0.0f, 0.0f));

    // Three commands are queued, including one fully outside the window and one with no surface.
    // The count of 3 matches the fixture's reference plus one for each of the two commands that
    // carry the surface.
    r.DrawSurface(surface_, 1, 1, 0, 0, 4, 4, false, false);
    r.DrawSurface(surface_, -100, -100, 0, 0, 4, 4, false, false);  // outside: drawn as nothing
    r.DrawSurface(nullptr, 1, 1, 0, 0, 4, 4, false, false);
    EXPECT_EQ(r.GetQueuedRasterCommandCount(), 3);
    EXPECT_EQ(surface_->GetRefCount(), 3);
    // Present runs the queue and empties it; the reference count falling back to 1 shows that the
    // commands no longer hold the surface.
    r.Present();
    EXPECT_EQ(r.GetQueuedRasterCommandCount(), 0);
    EXPECT_EQ(surface_->GetRefCount(), 1);

    Renderer::DepthBufferState after;
    r.GetDepthBuffer(after);
    EXPECT_EQ(RendererTest::Describe(after), RendererTest::Describe(depth));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint value = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LEQUAL);
    glGetIntegerv(GL_MATRIX_MODE, &value);
    EXPECT_EQ(value, GL_MODELVIEW);
    Math::Matrix4 m;
    // glGetFloatv writes 16 floats straight into the matrix's storage for comparison with the
    // matrix set above.
    glGetFloatv(GL_PROJECTION_MATRIX, m.m);
    EXPECT_EQ(m, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, m.m);
    EXPECT_EQ(m, Math::Matrix4::Translation(1.0f, 0.0f, 0.0f));
    GLint unpack = 0;
    // A non-zero unpack row length left behind would make later pixel uploads step through rows
    // with the wrong stride.
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &unpack);
    EXPECT_EQ(unpack, 0);
}

}  // namespace
