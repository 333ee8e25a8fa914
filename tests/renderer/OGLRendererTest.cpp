// The OpenGL renderer for real, under Xvfb: the interface suite, and what
// each operation leaves in OpenGL (read back with glGet and from the back
// buffer before Present).

#include "OGLTestSupport.h"
#include "RecordingRenderer.h"
#include "RendererInterfaceTest.h"
#include "StateSamples.h"

#include "Renderer_GLMapping.h"
#include "Renderer_Light.h"
#include "Renderer_Surface.h"
#include "Renderer_TextureCache.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <ostream>

namespace {

using Core::SmartPointer;
using RendererTest::Describe;
using RendererTest::GLTexture;
using RendererTest::GLWindow;
using RendererTest::PixelAt;
using RendererTest::RendererInterfaceTest;
using RendererTest::Rgb;

// Runs the shared interface suite on a real OpenGL renderer whose factory lambda builds a
// self-contained renderer of 101 by 37 pixels; FactoryName gives the instance its name in test
// output.
INSTANTIATE_TEST_SUITE_P(OpenGL, RendererInterfaceTest,
                         ::testing::Values(RendererTest::RendererFactory{
                             "OpenGL", [] { return RendererTest::SelfContainedRenderer::Create(101, 37); }}),
                         RendererTest::FactoryName);

// An odd width: 3 x 67 bytes per row is not a multiple of 4.
constexpr int kWidth = 67;
// With the odd width, a full frame read back is 67 × 45 × 3 = 9045 bytes, and half the window is
// 1507 pixels by integer division.
constexpr int kHeight = 45;

// Starts at 0, so a query that writes nothing reads as 0 rather than as stack garbage.
GLint GetInt(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}
float GetFloat(GLenum name) {
    GLfloat value = 0.0f;
    glGetFloatv(name, &value);
    return value;
}
// Only an exact GL_TRUE counts as true.
bool GetBool(GLenum name) {
    GLboolean value = GL_FALSE;
    glGetBooleanv(name, &value);
    return value == GL_TRUE;
}
// Unsigned values in full (glGetIntegerv clamps them to INT_MAX).
std::uint32_t GetUnsigned(GLenum name) {
    // Looked up at run time on each call; when the entry point is missing the value stays 0 and
    // the result is 0. The cast keeps the low 32 bits, so an all-ones mask read as 4294967295
    // comes back as 0xFFFFFFFF.
    auto get64 = reinterpret_cast<PFNGLGETINTEGER64VPROC>(SDL_GL_GetProcAddress("glGetInteger64v"));
    GLint64 value = 0;
    if (get64) get64(name, &value);
    return static_cast<std::uint32_t>(value);
}
// Reads four floats in r, g, b, a order, as OpenGL returns colours such as the fog colour or the
// current colour.
Math::Color GetColor(GLenum name) {
    GLfloat c[4] = {0, 0, 0, 0};
    glGetFloatv(name, c);
    return {c[0], c[1], c[2], c[3]};
}
// glGetFloatv writes 16 floats straight into m.m, so this only works while Matrix4 stores its
// elements contiguously in the order OpenGL returns them.
Math::Matrix4 GetMatrix(GLenum name) {
    Math::Matrix4 m;
    glGetFloatv(name, m.m);
    return m;
}

// The engine value in first..last that maps to `value` (-1 when none does).
int EngineValue(const std::function<GLenum(int)>& toGL, GLint value, int first, int last) {
    // Linear search from first upward, so if two engine values map to the same OpenGL enum the
    // lower one wins. For example, a value equal to toGL(4) returns 4 after five calls. The -1 for
    // no match makes a stray OpenGL value show up as a mismatch in Describe.
    for (int i = first; i <= last; ++i)
        if (static_cast<GLint>(toGL(i)) == value) return i;
    return -1;
}

// A state of the class of `kind` holding what OpenGL has now.
SmartPointer<Renderer::State> ReadFromGL(const Renderer::State& kind) {
    using namespace Renderer;
    // The ranges fix how many engine values are tried: eight compare functions (0..7), eleven
    // blend factors (0..10) and six stencil operations (0..5); a value outside them reads back as
    // -1.
    auto compare = [](GLenum name) { return EngineValue(CompareFunctionToGL, GetInt(name), 0, 7); };
    auto blend = [](GLenum name) { return EngineValue(BlendFactorToGL, GetInt(name), 0, 10); };
    auto stencil = [](GLenum name) { return EngineValue(StencilOperationToGL, GetInt(name), 0, 5); };
    // First matching dynamic_cast wins, and each branch builds a fresh state of that class from
    // live OpenGL queries, ignoring the fields of `kind`.
    if (dynamic_cast<const Material*>(&kind)) {
        auto* s = ENGINE_NEW Material();
        // Each call writes four floats starting at the r member, so Color's r, g, b and a must sit
        // contiguously; only the front-face material is read.
        glGetMaterialfv(GL_FRONT, GL_AMBIENT, &s->ambient.r);
        glGetMaterialfv(GL_FRONT, GL_DIFFUSE, &s->diffuse.r);
        glGetMaterialfv(GL_FRONT, GL_SPECULAR, &s->specular.r);
        glGetMaterialfv(GL_FRONT, GL_EMISSION, &s->emission.r);
        glGetMaterialfv(GL_FRONT, GL_SHININESS, &s->shininess);
        return s;
    }
    if (dynamic_cast<const NormalizeNormalsState*>(&kind)) {
        auto* s = ENGINE_NEW NormalizeNormalsState();
        s->enabled = glIsEnabled(GL_NORMALIZE);
        return s;
    }
    if (dynamic_cast<const LightingState*>(&kind)) {
        auto* s = ENGINE_NEW LightingState();
        s->enabled = glIsEnabled(GL_LIGHTING);
        s->localViewer = GetBool(GL_LIGHT_MODEL_LOCAL_VIEWER);
        s->globalAmbient = GetColor(GL_LIGHT_MODEL_AMBIENT);
        return s;
    }
    if (dynamic_cast<const LineState*>(&kind)) {
        auto* s = ENGINE_NEW LineState();
        s->width = GetFloat(GL_LINE_WIDTH);
        return s;
    }
    if (dynamic_cast<const PointState*>(&kind)) {
        auto* s = ENGINE_NEW PointState();
        s->size = GetFloat(GL_POINT_SIZE);
        return s;
    }
    if (dynamic_cast<const DitheringState*>(&kind)) {
        auto* s = ENGINE_NEW DitheringState();
        s->enabled = glIsEnabled(GL_DITHER);
        return s;
    }
    if (dynamic_cast<const TriangleOffsetState*>(&kind)) {
        auto* s = ENGINE_NEW TriangleOffsetState();
        s->factor = GetFloat(GL_POLYGON_OFFSET_FACTOR);
        s->units = GetFloat(GL_POLYGON_OFFSET_UNITS);
        s->enabled = glIsEnabled(GL_POLYGON_OFFSET_FILL);
        return s;
    }
    if (dynamic_cast<const StencilBufferState*>(&kind)) {
        auto* s = ENGINE_NEW StencilBufferState();
        s->compareFunction = compare(GL_STENCIL_FUNC);
        s->failOperation = stencil(GL_STENCIL_FAIL);
        s->depthFailOperation = stencil(GL_STENCIL_PASS_DEPTH_FAIL);
        s->passOperation = stencil(GL_STENCIL_PASS_DEPTH_PASS);
        s->reference = GetInt(GL_STENCIL_REF);
        // Masks go through GetUnsigned so an all-ones 32-bit mask compares equal to what was set
        // instead of a clamped value.
        s->valueMask = GetUnsigned(GL_STENCIL_VALUE_MASK);
        s->writeMask = GetUnsigned(GL_STENCIL_WRITEMASK);
        s->enabled = glIsEnabled(GL_STENCIL_TEST);
        return s;
    }
    if (dynamic_cast<const DepthBufferState*>(&kind)) {
        auto* s = ENGINE_NEW DepthBufferState();
        s->compareFunction = compare(GL_DEPTH_FUNC);
        s->testEnabled = glIsEnabled(GL_DEPTH_TEST);
        s->writeEnabled = GetBool(GL_DEPTH_WRITEMASK);
        return s;
    }
    if (dynamic_cast<const ShadingState*>(&kind)) {
        auto* s = ENGINE_NEW ShadingState();
        // Only GL_SMOOTH maps to smooth; any other shade model reads as flat.
        s->mode = GetInt(GL_SHADE_MODEL) == GL_SMOOTH ? kShadeSmooth : kShadeFlat;
        return s;
    }
    if (dynamic_cast<const FillingState*>(&kind)) {
        auto* s = ENGINE_NEW FillingState();
        GLint modes[2] = {0, 0};
        glGetIntegerv(GL_POLYGON_MODE, modes);
        // GL_POLYGON_MODE returns front then back; the renderer is expected to set both alike, and
        // only the front value is mapped.
        EXPECT_EQ(modes[0], modes[1]) << "front and back";
        s->mode = EngineValue(FillModeToGL, modes[0], 0, 2);
        return s;
    }
    if (dynamic_cast<const FogState*>(&kind)) {
        auto* s = ENGINE_NEW FogState();
        s->mode = EngineValue(FogModeToGL, GetInt(GL_FOG_MODE), 0, 2);
        s->color = GetColor(GL_FOG_COLOR);
        s->start = GetFloat(GL_FOG_START);
        s->end = GetFloat(GL_FOG_END);
        s->density = GetFloat(GL_FOG_DENSITY);
        s->enabled = glIsEnabled(GL_FOG);
        return s;
    }
    if (dynamic_cast<const CullingState*>(&kind)) {
        auto* s = ENGINE_NEW CullingState();
        // Only two engine faces are tried, so a mode with no engine value (such as
        // GL_FRONT_AND_BACK) reads as -1.
        s->face = EngineValue(CullFaceToGL, GetInt(GL_CULL_FACE_MODE), 0, 1);
        s->enabled = glIsEnabled(GL_CULL_FACE);
        return s;
    }
    if (dynamic_cast<const AlphaTestingState*>(&kind)) {
        auto* s = ENGINE_NEW AlphaTestingState();
        s->compareFunction = compare(GL_ALPHA_TEST_FUNC);
        s->reference = GetFloat(GL_ALPHA_TEST_REF);
        s->enabled = glIsEnabled(GL_ALPHA_TEST);
        return s;
    }
    if (dynamic_cast<const AlphaBlendingState*>(&kind)) {
        auto* s = ENGINE_NEW AlphaBlendingState();
        s->sourceFactor = blend(GL_BLEND_SRC);
        s->destinationFactor = blend(GL_BLEND_DST);
        s->enabled = glIsEnabled(GL_BLEND);
        return s;
    }
    if (dynamic_cast<const ScissorState*>(&kind)) {
        auto* s = ENGINE_NEW ScissorState();
        GLint box[4] = {0, 0, 0, 0};
        // The box comes back as x, y, width, height in window pixels.
        glGetIntegerv(GL_SCISSOR_BOX, box);
        s->x = box[0];
        s->y = box[1];
        s->width = box[2];
        s->height = box[3];
        s->enabled = glIsEnabled(GL_SCISSOR_TEST);
        return s;
    }
    if (dynamic_cast<const ColorMaskState*>(&kind)) {
        auto* s = ENGINE_NEW ColorMaskState();
        GLboolean mask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        s->red = mask[0];
        s->green = mask[1];
        s->blue = mask[2];
        s->alpha = mask[3];
        return s;
    }
    if (dynamic_cast<const CurrentColorState*>(&kind)) {
        auto* s = ENGINE_NEW CurrentColorState();
        s->color = GetColor(GL_CURRENT_COLOR);
        return s;
    }
    // Classes without a branch, such as the texturing states, give nullptr. Callers ASSERT_TRUE on
    // the result, so a new state class needs a branch here before the state tests can pass.
    return nullptr;
}

// An index buffer whose indices stay in client memory.
class ClientIndexBuffer : public Renderer::IBufferObject {
public:
    // Bind and Unbind do nothing, so no OpenGL buffer is involved and draws must read the indices
    // through GetData. `data` is not copied and must outlive every draw; `wide` selects 32-bit
    // indices.
    explicit ClientIndexBuffer(const void* data, bool wide) : data_(data), wide_(wide) {}
    void Bind() override {}
    void Unbind() override {}
    bool HasIndices32() const override { return wide_; }
    const void* GetData() const override { return data_; }

private:
    const void* data_;
    bool wide_;
};

class OGLRendererTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for every TEST_F, so each test gets a fresh kWidth × kHeight
    // window and renderer.
    OGLRendererTest() : gl_(kWidth, kHeight) {}

    Renderer::OGLRenderer& r() { return gl_.Renderer(); }

    // An orthographic projection of one unit per pixel.
    void PixelProjection() {
        // Maps x in 0..kWidth and y in 0..kHeight onto the viewport, so a vertex at (kWidth, 0)
        // lands on the right edge. The identity world and view matrices leave the projection as
        // the only transform.
        r().SetProjectionMatrix(Math::Matrix4::Orthographic(0.0f, kWidth, 0.0f, kHeight));
        r().SetWorldMatrix(Math::Matrix4());
        r().SetViewMatrix(Math::Matrix4());
    }

    // Scans all 3015 pixels and counts exact matches, so blended or antialiased edge pixels are
    // not counted.
    int CountPixels(const std::vector<std::uint8_t>& frame, Rgb colour) {
        int count = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) count += PixelAt(frame, kWidth, x, y) == colour;
        return count;
    }

    GLWindow gl_;
};

TEST_F(OGLRendererTest, StartsWithItsContextFeaturesAndExtensions) {
    // The renderer made by the window is the one registered globally.
    EXPECT_EQ(Renderer::GetRenderer().Get(), &r());
    EXPECT_TRUE(Renderer::IsExtensionSupported("GL_ARB_multitexture"));
    // A prefix of a real extension name must not match; the lookup compares whole names.
    EXPECT_FALSE(Renderer::IsExtensionSupported("GL_ARB_multitextur"));
    // Mesa offers multitexturing with 8 fixed-function units.
    EXPECT_TRUE(r().IsMultitextureAvailable());
    // The unit count is what OpenGL reports, not a fixed number.
    EXPECT_EQ(r().GetTextureUnitCount(), GetInt(GL_MAX_TEXTURE_UNITS_ARB));
    EXPECT_GE(r().GetTextureUnitCount(), 2);
    const Renderer::PixelFormatDescription& format = r().GetPixelFormat();
    EXPECT_GE(format.depthBits, 24);
    EXPECT_GE(format.stencilBits, 8);
    // The pixel format the renderer reports is the one the window actually has.
    EXPECT_EQ(gl_.Window().GetPixelFormat(), format.index);
    // The fixed settings.
    EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH));
    EXPECT_TRUE(glIsEnabled(GL_POINT_SMOOTH));
    EXPECT_EQ(GetInt(GL_LIGHT_MODEL_COLOR_CONTROL), GL_SEPARATE_SPECULAR_COLOR);
    EXPECT_EQ(GetInt(GL_FOG_HINT), GL_NICEST);
    // Right after creation the viewport covers the whole window with depth range 0..1.
    EXPECT_EQ(r().GetViewport(), (Renderer::ViewportRect{0, 0, kWidth, kHeight, 0.0f, 1.0f}));
}

TEST_F(OGLRendererTest, ReadPixelsReturnsTheClearedBackBufferRowByRow) {
    // Rows are unpadded: with a pack alignment of 4 every row after the first
    // would start one byte late and the buffer would overrun.
    GLint alignment = 0;
    // A pack alignment of 8 is set first, so the check below shows ReadPixels restores the
    // caller's value rather than setting a fixed one.
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    r().Clear({1.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    std::vector<std::uint8_t> frame = r().ReadPixels();
    // 67 × 45 × 3 = 9045 bytes: three bytes per pixel with no row padding.
    ASSERT_EQ(frame.size(), static_cast<std::size_t>(kWidth * kHeight * 3));
    EXPECT_EQ(CountPixels(frame, {255, 0, 0}), kWidth * kHeight);
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 8);  // the caller's setting is put back

    // ClearColor on its own must clear the whole frame too; the top-right pixel (66, 44) checks
    // the last row and column.
    r().ClearColor({0.0f, 0.0f, 1.0f, 1.0f});
    frame = r().ReadPixels();
    EXPECT_EQ(PixelAt(frame, kWidth, kWidth - 1, kHeight - 1), (Rgb{0, 0, 255}));
    EXPECT_EQ(CountPixels(frame, {0, 0, 255}), kWidth * kHeight);
}

TEST_F(OGLRendererTest, DrawsATriangleWithTheArraysAndNothingForEmptyOrUnknownDraws) {
    PixelProjection();
    // A right triangle covering the lower-left half of the window.
    const float vertices[] = {0.0f, 0.0f, 0.0f, kWidth, 0.0f, 0.0f, 0.0f, kHeight, 0.0f,
                              0.0f, 0.0f, 0.0f, kWidth, 0.0f, 0.0f, 0.0f, kHeight, 0.0f};
    // Positions 0..2 name the second copy in reverse order, and 3..5 name the first.
    const std::uint16_t indices16[] = {5, 4, 3, 0, 1, 2};
    // Index 9 lies past the six vertices, so this list only draws cleanly when reading starts at
    // position 3, which reaches 2, 1, 0.
    const std::uint32_t indices32[] = {9, 9, 9, 2, 1, 0};
    r().SetVertexPointer(vertices);
    r().SetCurrentColor({0.0f, 1.0f, 0.0f, 1.0f});

    // `draws` says whether the case must leave the green triangle or an untouched black frame.
    struct Case {
        const char* what;
        std::function<void(Renderer::OGLRenderer&)> draw;
        bool draws;
    };
    // Each generic lambda converts to std::function taking OGLRenderer&, so every case calls the
    // real renderer directly.
    const Case cases[] = {
        {"Draw(3)", [](auto& g) { g.Draw(3); }, true},
        {"DrawRange(3, 5)", [](auto& g) { g.DrawRange(3, 5); }, true},
        {"DrawArrays(triangles, 3, 1)", [](auto& g) { g.DrawArrays(Renderer::kPrimitiveTriangles, 3, 1); }, true},
        {"16-bit indices", [&](auto& g) { g.SetIndexPointer16(indices16); g.DrawRange(0, 2); }, true},
        {"32-bit indices from 3", [&](auto& g) { g.SetIndexPointer32(indices32); g.DrawRange(3, 5); }, true},
        {"Draw(0)", [](auto& g) { g.Draw(0); }, false},
        {"Draw(-3)", [](auto& g) { g.Draw(-3); }, false},
        {"DrawRange(5, 4)", [](auto& g) { g.DrawRange(5, 4); }, false},
        {"DrawRange(-3, -1)", [](auto& g) { g.DrawRange(-3, -1); }, false},
        {"DrawRange(INT_MIN, INT_MAX)", [](auto& g) { g.DrawRange(INT_MIN, INT_MAX); }, false},
        {"type 3", [](auto& g) { g.SetPrimitiveType(3); g.Draw(3); }, false},
        {"type 7", [](auto& g) { g.SetPrimitiveType(7); g.DrawRange(0, 2); }, false},
        {"DrawArrays type 3", [](auto& g) { g.DrawArrays(3, 0, 1); }, false},
        {"DrawArrays type -1", [](auto& g) { g.DrawArrays(-1, 0, 1); }, false},
        {"DrawArrays from -3", [](auto& g) { g.DrawArrays(Renderer::kPrimitiveTriangles, -3, 1); }, false},
        {"index buffer, 32-bit, from 3",
         [&](auto& g) {
             // The wide client buffer over indices32, drawn from position 3, must skip the three
             // out-of-range 9s just as the pointer case does.
             g.SetIndexBuffer(SmartPointer<Renderer::IBufferObject>(ENGINE_NEW ClientIndexBuffer(indices32, true)));
             g.DrawIndexBuffer(Renderer::kPrimitiveTriangles, 3, 1);
         },
         true},
        {"DrawIndexBuffer without a buffer", [](auto& g) { g.DrawIndexBuffer(Renderer::kPrimitiveTriangles, 0, 1); }, false},
        {"index buffer without data or an OpenGL buffer",
         [](auto& g) {
             // No data and no OpenGL buffer: the draw must be refused rather than read through a
             // null pointer.
             g.SetIndexBuffer(SmartPointer<Renderer::IBufferObject>(ENGINE_NEW ClientIndexBuffer(nullptr, false)));
             g.DrawIndexBuffer(Renderer::kPrimitiveTriangles, 0, 1);
         },
         false},
        {"no vertex array", [](auto& g) { g.SetVertexPointer(nullptr); g.Draw(3); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases change the vertex pointer, the index pointers, the index buffer and the primitive
        // type. Resetting all of them here keeps one case's leftovers from turning the next case
        // into a draw or a no-draw.
        r().SetVertexPointer(vertices);
        r().SetIndexPointer16(nullptr);
        r().SetIndexBuffer(nullptr);
        r().SetPrimitiveType(Renderer::kPrimitiveTriangles);
        r().ClearColor({0.0f, 0.0f, 0.0f, 1.0f});
        c.draw(r());
        const std::vector<std::uint8_t> frame = r().ReadPixels();
        if (c.draws) {
            // (5, 5) lies inside the lower-left triangle. (64, 42) lies outside it, since 64/67 +
            // 42/45 ≈ 1.89 exceeds 1.
            EXPECT_EQ(PixelAt(frame, kWidth, 5, 5), (Rgb{0, 255, 0}));
            EXPECT_EQ(PixelAt(frame, kWidth, kWidth - 3, kHeight - 3), (Rgb{0, 0, 0}));
            const int green = CountPixels(frame, {0, 255, 0});
            // Half the window is 1507 pixels; the tolerance of 67 + 45 = 112 allows for the pixels
            // along the hypotenuse.
            EXPECT_NEAR(green, kWidth * kHeight / 2, kWidth + kHeight);
        } else {
            // A refused draw must leave every one of the 3015 pixels black.
            EXPECT_EQ(CountPixels(frame, {0, 0, 0}), kWidth * kHeight);
        }
        // Checked per case, so a rejected draw that still passed bad arguments to OpenGL is caught
        // in that case.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(OGLRendererTest, EveryStateSetterSendsItsFieldsToOpenGL) {
    // Every class with every field changed, then back to the defaults: what
    // OpenGL holds afterwards reads back as the state that was set.
    for (const RendererTest::StateList& list : {RendererTest::ChangedStates(), RendererTest::DefaultStates()}) {
        for (const auto& state : list) {
            // Texturing states have no branch in ReadFromGL and send nothing without a bound
            // texture.
            if (dynamic_cast<const Renderer::TexturingState*>(state.Get())) continue;  // below
            SCOPED_TRACE(Describe(*state));
            state->Apply(r());
            SmartPointer<Renderer::State> read = ReadFromGL(*state);
            ASSERT_TRUE(read);
            // Comparing Describe strings shows the whole differing state in the failure message.
            EXPECT_EQ(Describe(*read), Describe(*state));
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OGLRendererTest, TextureUnitStatesGoToTheBoundTextureOnTheirUnit) {
    // Unit 2, so the checks below show the state selects its own OpenGL unit.
    Renderer::TextureUnit2State state;
    state.environmentMode = Renderer::kEnvironmentModulate;
    state.filter = Renderer::kFilterLinear;
    state.wrapS = Renderer::kWrapClampToEdge;
    state.wrapT = Renderer::kWrapRepeat;
    state.enabled = true;

    // Nothing bound on the unit: nothing is sent, not even the enable flag.
    state.Apply(r());
    // Even with nothing bound, applying the state makes unit 2 active.
    EXPECT_EQ(GetInt(GL_ACTIVE_TEXTURE), GL_TEXTURE2);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

    // With mipmaps, the linear filter expands to GL_LINEAR_MIPMAP_LINEAR for minification.
    SmartPointer<Renderer::ITexture> texture(ENGINE_NEW GLTexture(/*mipmaps*/ true));
    r().SetTexture(2, texture);
    EXPECT_EQ(r().GetActiveTextureUnit(), 2);
    EXPECT_EQ(GetInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(texture->GetHandle()));
    // Leaves unit 0 active, so the next Apply must switch back to unit 2 itself before sending
    // anything.
    r().SetTextureUnit0(Renderer::TextureUnit0State());  // another unit in between
    EXPECT_EQ(GetInt(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    state.Apply(r());
    EXPECT_EQ(GetInt(GL_ACTIVE_TEXTURE), GL_TEXTURE2);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR_MIPMAP_LINEAR);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
    EXPECT_EQ(value, GL_CLAMP_TO_EDGE);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
    EXPECT_EQ(value, GL_REPEAT);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
    EXPECT_EQ(value, GL_MODULATE);
    // Coordinate generation stays off while textureCoordinateGeneration is false.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));

    // Coordinate generation, two-dimensional: all four in eye-linear mode.
    state.textureCoordinateGeneration = true;
    state.Apply(r());
    for (GLenum coordinate : {GL_S, GL_T, GL_R, GL_Q}) {
        glGetTexGeniv(coordinate, GL_TEXTURE_GEN_MODE, &value);
        EXPECT_EQ(value, GL_EYE_LINEAR);
    }
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_Q));

    // Disabled and unbound: texture 0 on both targets.
    state.enabled = false;
    state.textureCoordinateGeneration = false;
    state.Apply(r());
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_Q));
    // Unbinding clears both the 2D and the 1D binding on the unit.
    r().SetTexture(2, nullptr);
    EXPECT_EQ(GetInt(GL_TEXTURE_BINDING_2D), 0);
    EXPECT_EQ(GetInt(GL_TEXTURE_BINDING_1D), 0);
    // A count of 1 means the renderer released its reference and only the test's own pointer
    // remains.
    EXPECT_EQ(texture->GetRefCount(), 1);
}

TEST_F(OGLRendererTest, UnitsWithoutAnOpenGLUnitFallBackToTheActiveOneAndBadIndexesAreIgnored) {
    SmartPointer<Renderer::ITexture> texture(ENGINE_NEW GLTexture());
    // Makes OpenGL unit 1 active, so what happens to slot 20 can be seen against it.
    r().SetTexture(1, nullptr);  // GL unit 1 active
    ASSERT_LT(r().GetTextureUnitCount(), 20);
    // Slot 20 is past the OpenGL unit count but is still stored. It reports active unit 0 and
    // binds on whichever OpenGL unit is active, without a unit call.
    r().SetTexture(20, texture);
    EXPECT_EQ(r().GetTexture(20), texture);
    EXPECT_EQ(r().GetActiveTextureUnit(), 0);
    EXPECT_EQ(GetInt(GL_ACTIVE_TEXTURE), GL_TEXTURE1);  // no unit call was made
    EXPECT_EQ(GetInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(texture->GetHandle()));
    r().SetTexture(20, nullptr);

    // Slot 20 is accepted while these indexes are rejected outright. Nothing may reach OpenGL, no
    // reference may be kept and no OpenGL error may be raised.
    for (int bad : {-1, 32, INT_MIN}) {
        r().SetTexture(bad, texture);
        r().SetTextureMatrix(bad, Math::Matrix4::Scaling(2, 2, 2));
        r().SetLight(bad, SmartPointer<Renderer::Light>(ENGINE_NEW Renderer::DirectionalLight()));
    }
    EXPECT_EQ(GetInt(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    EXPECT_EQ(GetInt(GL_TEXTURE_BINDING_2D), 0);
    EXPECT_EQ(texture->GetRefCount(), 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OGLRendererTest, MatricesGoToTheirOpenGLStacks) {
    const Math::Matrix4 world = Math::Matrix4::Translation(1.0f, 2.0f, 3.0f);
    const Math::Matrix4 view = Math::Matrix4::RotationZ(30.0f);
    r().SetWorldMatrix(world);
    r().SetViewMatrix(view);
    EXPECT_EQ(GetInt(GL_MATRIX_MODE), GL_MODELVIEW);
    // The model-view matrix is view × world, whichever of the two was set last.
    EXPECT_EQ(GetMatrix(GL_MODELVIEW_MATRIX), view * world);

    const Math::Matrix4 projection = Math::Matrix4::Orthographic(0.0f, 100.0f, 0.0f, 50.0f);
    r().SetProjectionMatrix(projection);
    EXPECT_EQ(GetMatrix(GL_PROJECTION_MATRIX), projection);

    const Math::Matrix4 scaled = Math::Matrix4::Scaling(2.0f, 3.0f, 1.0f);
    r().SetTextureMatrix(3, scaled);
    // A texture matrix leaves OpenGL in GL_TEXTURE mode on its own unit.
    EXPECT_EQ(GetInt(GL_MATRIX_MODE), GL_TEXTURE);
    EXPECT_EQ(GetInt(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
    EXPECT_EQ(GetMatrix(GL_TEXTURE_MATRIX), scaled);
    // Units 8 and up have no slot: nothing changes.
    r().SetTextureMatrix(8, Math::Matrix4::Scaling(5.0f, 5.0f, 5.0f));
    EXPECT_EQ(GetInt(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
    EXPECT_EQ(GetMatrix(GL_TEXTURE_MATRIX), scaled);

    // Setting a model-view matrix again switches the mode back, so the renderer must select the
    // mode before each matrix and not rely on the mode it left.
    r().SetWorldMatrix(world);
    EXPECT_EQ(GetInt(GL_MATRIX_MODE), GL_MODELVIEW);
}

TEST_F(OGLRendererTest, ViewportIsReadBackFromOpenGLWhileProjectUsesTheStoredOne) {
    r().SetViewport({2, 3, 40, 30, 0.25f, 0.75f});
    r().SetProjectionMatrix(Math::Matrix4::Orthographic(0.0f, 40.0f, 0.0f, 30.0f));
    // The viewport and depth range are changed behind the renderer's back: GetViewport must report
    // OpenGL's values, while Project keeps using the stored {2, 3, 40, 30}.
    glViewport(0, 0, 10, 10);
    glDepthRange(0.0, 0.5);
    EXPECT_EQ(r().GetViewport(), (Renderer::ViewportRect{0, 0, 10, 10, 0.0f, 0.5f}));
    Math::Vector3D window;
    ASSERT_TRUE(r().Project(window, {20.0f, 15.0f, 0.0f}));
    // Trace: (20, 15) is the centre of the 0..40 × 0..30 projection, so it maps to NDC (0, 0).
    // Then x = 2 + 40 × 0.5 = 22 and y = 3 + 30 × 0.5 = 18.
    EXPECT_NEAR(window.x, 22.0f, 1e-4f);
    EXPECT_NEAR(window.y, 18.0f, 1e-4f);
    Math::Vector3D world;
    // UnProject inverts the same stored viewport and projection, giving back (20, 15).
    ASSERT_TRUE(r().UnProject(world, window));
    EXPECT_NEAR(world.x, 20.0f, 1e-4f);
    EXPECT_NEAR(world.y, 15.0f, 1e-4f);
}

TEST_F(OGLRendererTest, LightsAreSentByKind) {
    SmartPointer<Renderer::DirectionalLight> sun(ENGINE_NEW Renderer::DirectionalLight());
    sun->direction = {0.0f, -1.0f, 0.0f};
    sun->diffuse = {0.5f, 0.25f, 1.0f, 1.0f};
    sun->enabled = true;
    r().SetLight(1, sun);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    GLfloat v[4] = {0, 0, 0, 0};
    glGetLightfv(GL_LIGHT1, GL_POSITION, v);
    // A directional light goes out as its direction negated with w = 0: (0, -1, 0) becomes (0, 1,
    // 0, 0).
    EXPECT_EQ((Math::Color{v[0], v[1], v[2], v[3]}), (Math::Color{0.0f, 1.0f, 0.0f, 0.0f}));
    glGetLightfv(GL_LIGHT1, GL_DIFFUSE, v);
    EXPECT_EQ((Math::Color{v[0], v[1], v[2], v[3]}), sun->diffuse);

    SmartPointer<Renderer::SpotLight> spot(ENGINE_NEW Renderer::SpotLight());
    spot->position = {1.0f, 2.0f, 3.0f};
    spot->cutOff = 30.0f;
    spot->linearAttenuation = 0.5f;
    spot->enabled = true;
    r().SetLight(7, spot);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT7));
    glGetLightfv(GL_LIGHT7, GL_POSITION, v);
    // A positional light gets w = 1.
    EXPECT_EQ((Math::Color{v[0], v[1], v[2], v[3]}), (Math::Color{1.0f, 2.0f, 3.0f, 1.0f}));
    glGetLightfv(GL_LIGHT7, GL_SPOT_CUTOFF, v);
    EXPECT_EQ(v[0], 30.0f);
    glGetLightfv(GL_LIGHT7, GL_LINEAR_ATTENUATION, v);
    EXPECT_EQ(v[0], 0.5f);

    // None sends the disabled default light.
    r().SetLight(1, nullptr);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
    glGetLightfv(GL_LIGHT1, GL_POSITION, v);
    EXPECT_EQ((Math::Color{v[0], v[1], v[2], v[3]}), (Math::Color{0.0f, 0.0f, 1.0f, 0.0f}));
}

TEST_F(OGLRendererTest, SecondaryColoursAreTheFirstThreeFloatsOfEachColour) {
    const Math::Color colours[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    r().SetSecondaryColorPointer(&colours[0].r);
    // Only r, g and b are taken (size 3), with a stride of one whole Color, so each colour's alpha
    // is skipped.
    EXPECT_TRUE(glIsEnabled(GL_SECONDARY_COLOR_ARRAY));
    EXPECT_EQ(GetInt(GL_SECONDARY_COLOR_ARRAY_SIZE), 3);
    EXPECT_EQ(GetInt(GL_SECONDARY_COLOR_ARRAY_STRIDE), static_cast<GLint>(sizeof(Math::Color)));
    EXPECT_EQ(GetInt(GL_SECONDARY_COLOR_ARRAY_TYPE), GL_FLOAT);
    r().SetSecondaryColorPointer(nullptr);
    EXPECT_FALSE(glIsEnabled(GL_SECONDARY_COLOR_ARRAY));
}

// Present must not reset state: the matrix mode left by SetTextureMatrix and the depth settings
// survive the swap.
TEST_F(OGLRendererTest, PresentWithNothingQueuedOnlySwaps) {
    Renderer::DepthBufferState depth;
    depth.compareFunction = Renderer::kCompareGreater;
    depth.testEnabled = true;
    depth.writeEnabled = false;
    r().SetDepthBuffer(depth);
    r().SetTextureMatrix(0, Math::Matrix4());
    r().Present();
    EXPECT_EQ(GetInt(GL_MATRIX_MODE), GL_TEXTURE);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(GetInt(GL_DEPTH_FUNC), GL_GREATER);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OGLRendererTest, VerticalSyncIsStoredWhetherOrNotTheDriverTakesIt) {
    // Xvfb's GLX has no swap control: the flag is kept, nothing ends.
    r().EnableVSync(true);
    EXPECT_TRUE(r().IsVSyncEnabled());
    EXPECT_TRUE(r().GetDisplaySettings().verticalSync);
    // Swap control counts as available exactly when SDL reports the interval of 1 was taken.
    EXPECT_EQ(r().IsSwapControlAvailable(), SDL_GL_GetSwapInterval() == 1);
    r().Present();
    r().EnableVSync(false);
    EXPECT_FALSE(r().IsVSyncEnabled());
    EXPECT_EQ(r().GetCapabilities(), (Renderer::Capabilities{false, 1, false}));
}

TEST_F(OGLRendererTest, SettingsKeepTheLiveWindowAndFlags) {
    Renderer::DisplaySettings settings = r().GetDisplaySettings();
    // The settings carry the window the renderer actually draws into.
    EXPECT_EQ(settings.window, &gl_.Window());
    Renderer::DisplaySettings changed = settings;
    changed.width = 33;
    changed.refreshRate = 99;
    changed.fullScreen = true;
    changed.verticalSync = !settings.verticalSync;
    changed.window = nullptr;
    // Width and refresh rate are stored, but full screen, vertical sync and a null window are not
    // taken over from the record.
    r().SetDisplaySettings(changed);
    settings = r().GetDisplaySettings();
    EXPECT_EQ(settings.width, 33);
    EXPECT_EQ(settings.refreshRate, 99);
    EXPECT_FALSE(settings.fullScreen);
    EXPECT_NE(settings.verticalSync, changed.verticalSync);
    EXPECT_EQ(settings.window, &gl_.Window());

    // A new record of a size takes the desktop's depth and rate (Xvfb: 24
    // bits, no rate), not the bare defaults.
    const Renderer::DisplayMode desktop = Renderer::DisplayModes::GetCurrentDisplayMode();
    ASSERT_GT(desktop.bitsPerPixel, 0);
    // The size constructor takes colour bits and refresh rate from the current desktop mode, with
    // depth 24 and stencil 8.
    const Renderer::DisplaySettings sized(640, 480);
    EXPECT_EQ(sized.colorBits, desktop.bitsPerPixel);
    EXPECT_EQ(sized.refreshRate, desktop.refreshRate);
    EXPECT_EQ(sized.depthBits, 24);
    EXPECT_EQ(sized.stencilBits, 8);
}

// What OpenGL holds for the texture unit `unit` and the texture `handle`,
// in the terms of a two-dimensional texturing state. Reads behind the
// renderer's back and puts the active unit and the binding back.
struct UnitInGL {
    // The enums are kept as GLint, the type OpenGL's queries return, so reads and expectations
    // compare directly.
    bool enabled = false;
    GLint environment = 0;
    GLint magnification = 0;
    GLint minification = 0;
    GLint wrapS = 0;
    GLint wrapT = 0;
    bool generation = false;

    // The defaulted == compares every field, so EXPECT_EQ reports any single difference.
    bool operator==(const UnitInGL&) const = default;
};
// Found by gtest through argument-dependent lookup, so failures print every field instead of raw
// bytes.
std::ostream& operator<<(std::ostream& out, const UnitInGL& u) {
    return out << "enabled " << u.enabled << " env " << u.environment << " filters " << u.magnification << "/"
               << u.minification << " wraps " << u.wrapS << "/" << u.wrapT << " generation " << u.generation;
}
UnitInGL ReadUnit(int unit, GLuint handle) {
    // The active unit and the unit's 2D binding are saved first and restored last in reverse
    // order. Otherwise this read would leave OpenGL differing from the renderer's record and break
    // the next step.
    const GLint active = GetInt(GL_ACTIVE_TEXTURE);
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    const GLint bound = GetInt(GL_TEXTURE_BINDING_2D);
    // Filters and wraps belong to the texture, so `handle` is bound to read them; the enable flags
    // and the environment belong to the unit.
    glBindTexture(GL_TEXTURE_2D, handle);
    UnitInGL u;
    u.enabled = glIsEnabled(GL_TEXTURE_2D);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &u.environment);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &u.magnification);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &u.minification);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &u.wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &u.wrapT);
    // True only when all four coordinates are generated, matching the renderer turning on S, T, R
    // and Q together.
    u.generation = glIsEnabled(GL_TEXTURE_GEN_S) && glIsEnabled(GL_TEXTURE_GEN_T) && glIsEnabled(GL_TEXTURE_GEN_R) &&
                   glIsEnabled(GL_TEXTURE_GEN_Q);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    glActiveTexture(static_cast<GLenum>(active));
    return u;
}
// What a two-dimensional texturing state puts into OpenGL for `texture`.
UnitInGL Expected(const Renderer::TexturingState& s, const Renderer::ITexture& texture) {
    UnitInGL u;
    GLenum magnification = 0, minification = 0;
    // The minification filter depends on HasMipmaps, so the same state expects different values
    // for the plain and the mipmapped texture.
    Renderer::TextureFilterToGL(s.filter, texture.HasMipmaps(), magnification, minification);
    u.enabled = s.enabled;
    u.environment = static_cast<GLint>(Renderer::TextureEnvironmentToGL(s.environmentMode));
    u.magnification = static_cast<GLint>(magnification);
    u.minification = static_cast<GLint>(minification);
    u.wrapS = static_cast<GLint>(Renderer::TextureWrapToGL(s.wrapS));
    u.wrapT = static_cast<GLint>(Renderer::TextureWrapToGL(s.wrapT));
    u.generation = s.textureCoordinateGeneration;
    return u;
}

// Sequences of state changes, some repeated (sent once), some around the
// renderer's own direct uses of OpenGL (clears, raster commands, texture
// changes, drawing from a colour array): after each, OpenGL holds exactly
// what the renderer has on record.
TEST_F(OGLRendererTest, OpenGLHoldsWhatTheRendererRecordsAfterEveryStep) {
    using namespace Renderer;
    const SmartPointer<ITexture> plain(ENGINE_NEW GLTexture());
    const SmartPointer<ITexture> mipmapped(ENGINE_NEW GLTexture(/*mipmaps*/ true));
    // A cache texture can be reloaded into a new OpenGL texture, which a GLTexture cannot.
    const SmartPointer<ITexture> pattern = GetTexture("", false);  // a texture of the cache, which can reload
    ASSERT_TRUE(pattern);

    TextureUnit0State linear;
    linear.enabled = true;
    linear.environmentMode = kEnvironmentModulate;
    linear.filter = kFilterLinear;
    linear.wrapS = kWrapClampToEdge;
    linear.wrapT = kWrapClamp;
    TextureUnit0State generated = linear;
    generated.textureCoordinateGeneration = true;
    generated.filter = kFilterNearest;
    TextureUnit0State repeating = linear;
    repeating.filter = kFilterNearest;
    repeating.wrapS = repeating.wrapT = kWrapRepeat;
    TextureUnit0State off;  // the renderer-initial unit state
    TextureUnit1State second;
    second.enabled = true;
    second.environmentMode = kEnvironmentReplace;
    second.wrapS = kWrapClampToBorder;

    SmartPointer<Surface> surface(ENGINE_NEW Surface(4, 4, 0));
    const float triangle[] = {0, 0, 0, 10, 0, 0, 0, 10, 0};
    const Math::Color corners[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    const Math::Color grey{0.5f, 0.5f, 0.5f, 1.0f};
    // Stays null for the first four steps, which skip the unit check because nothing is bound on
    // unit 0 yet.
    const ITexture* texture0 = nullptr;  // bound on unit 0 once a step has run

    // Texturing states are skipped because they act on the bound texture and are driven by the
    // steps below.
    auto applyAll = [this](const RendererTest::StateList& list) {
        for (const auto& state : list)
            if (!dynamic_cast<const TexturingState*>(state.Get())) state->Apply(r());
    };
    struct Step {
        const char* what;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"every class at its defaults", [&] { applyAll(RendererTest::DefaultStates()); }},
        {"every class changed", [&] { applyAll(RendererTest::ChangedStates()); }},
        {"the same again", [&] { applyAll(RendererTest::ChangedStates()); }},
        {"back to the defaults, twice",
         [&] {
             applyAll(RendererTest::DefaultStates());
             applyAll(RendererTest::DefaultStates());
         }},
        {"a texture and its unit state",
         [&] {
             r().SetTexture(0, plain);
             linear.Apply(r());
             texture0 = plain.Get();
         }},
        {"another texture under the same unit state",
         [&] {
             r().SetTexture(0, mipmapped);
             linear.Apply(r());
             texture0 = mipmapped.Get();
         }},
        {"the first texture again under another state, then the first state",
         [&] {
             r().SetTexture(0, plain);
             generated.Apply(r());
             r().SetTexture(0, mipmapped);
             linear.Apply(r());
             texture0 = mipmapped.Get();
         }},
        {"coordinate generation", [&] { generated.Apply(r()); }},
        {"a unit state applied without a texture reaches the next texture bound",
         [&] {
             r().SetTexture(0, nullptr);
             off.Apply(r());
             // `off` would disable texturing, but with nothing bound it must not be sent yet.
             // Binding `plain` afterwards must then carry off's settings.
             EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << "nothing sent without a texture";
             r().SetTexture(0, plain);
             texture0 = plain.Get();
         }},
        {"a texture bound under an unchanged unit state gets its parameters",
         [&] {
             // `repeating` reaches `plain`. Binding `mipmapped`, which last had `linear`, must
             // send the current unit state to it even though the state did not change.
             repeating.Apply(r());  // to the first texture
             r().SetTexture(0, mipmapped);  // which last had `linear`
             texture0 = mipmapped.Get();
         }},
        {"unit 1 between two applications of unit 0",
         [&] {
             // Gives `plain` the unit 1 state, which the last check reads back as
             // GL_CLAMP_TO_BORDER.
             r().SetTexture(1, plain);
             second.Apply(r());
             r().SetTexture(0, mipmapped);
             linear.Apply(r());
         }},
        {"a texture reloaded into a new OpenGL texture",
         [&] {
             r().SetTexture(0, pattern);
             linear.Apply(r());
             // Reloading replaces the OpenGL texture behind the same pointer. Binding the same
             // pointer again must bind the new handle and send the unit state to it.
             pattern->Reload();
             r().SetTexture(0, pattern);
             linear.Apply(r());
             texture0 = pattern.Get();
         }},
        {"a full clear", [&] { r().Clear({0.1f, 0.2f, 0.3f, 1.0f}, 1.0f, 0); }},
        {"a clear inside a scissor box",
         [&] {
             // Clears inside a scissor box must leave the scissor state as recorded.
             ScissorState box;
             box.x = 3;
             box.y = 4;
             box.width = 20;
             box.height = 10;
             box.enabled = true;
             r().SetScissor(box);
             r().ClearColor({0, 0, 0, 1});
             r().ClearDepth(1.0f);
         }},
        {"raster commands",
         [&] {
             // Raster drawing is queued and run on the flush; whatever OpenGL state it touches
             // must match the record afterwards.
             r().DrawSurface(surface, 2, 3, 0, 0, 4, 4, true, false);
             r().FlushRasterCommands();
         }},
        {"a draw from a colour array, then the colour it had",
         [&] {
             // After a draw from a colour array OpenGL may leave the current colour changed. The
             // second SetCurrentColor(grey) must therefore reach OpenGL although the record
             // already holds grey.
             r().SetCurrentColor(grey);
             r().SetVertexPointer(triangle);
             r().SetColorPointer(&corners[0].r);
             r().Draw(3);
             r().SetColorPointer(nullptr);
             r().SetVertexPointer(nullptr);
             r().SetCurrentColor(grey);
         }},
        {"present", [&] { r().Present(); }},
    };

    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        // For each class, the renderer's record (Retrieve into a clone) must equal what OpenGL
        // actually holds (ReadFromGL).
        for (const auto& kind : RendererTest::DefaultStates()) {
            if (dynamic_cast<const TexturingState*>(kind.Get())) continue;
            SmartPointer<State> recorded(kind->Clone());
            recorded->Retrieve(r());
            SmartPointer<State> held = ReadFromGL(*kind);
            ASSERT_TRUE(held);
            EXPECT_EQ(Describe(*held), Describe(*recorded));
        }
        if (texture0) {
            TextureUnit0State recorded;
            r().GetTextureUnit0(recorded);
            EXPECT_EQ(ReadUnit(0, texture0->GetHandle()), Expected(recorded, *texture0));
        }
        // No step may leave the colour array enabled.
        EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    EXPECT_EQ(ReadUnit(1, plain->GetHandle()).wrapS, GL_CLAMP_TO_BORDER);
    // Both units are unbound so the renderer releases its references before the textures go out of
    // scope.
    r().SetTexture(0, nullptr);
    r().SetTexture(1, nullptr);
}

TEST(OGLRendererCreationTest, NeedsALiveWindow) {
    Renderer::DisplaySettings settings(64, 64);
    // Without a live window creation fails and no renderer is registered.
    EXPECT_FALSE(Renderer::CreateRenderer(settings));
    EXPECT_FALSE(Renderer::GetRenderer());
}

TEST(OGLRendererCreationTest, IsNoLongerReachableOnceDestroyed) {
    SmartPointer<Renderer::ITexture> texture;
    {
        // The renderer lives only as long as this window.
        GLWindow gl(32, 32);
        EXPECT_TRUE(Renderer::GetRenderer());
        texture = Renderer::GetTexture("", false);  // the cache's test pattern
        ASSERT_TRUE(texture);
        gl.Renderer().SetTexture(0, texture);
    }
    // Once the window is gone, no renderer is reachable.
    EXPECT_FALSE(Renderer::GetRenderer());
    // The texture outlived the renderer; releasing it now touches nothing.
    EXPECT_EQ(texture->GetRefCount(), 1);
    texture = nullptr;
}

}  // namespace
