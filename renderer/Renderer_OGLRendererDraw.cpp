#include "Renderer_OGLRenderer.h"

#include "Renderer_GLMapping.h"
#include "Renderer_IBufferObject.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Renderer {

namespace {

const GLenum kArrays[4] = {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_SECONDARY_COLOR_ARRAY_EXT};
constexpr int kArrayVertex = 0;
constexpr int kArrayNormal = 1;
constexpr int kArrayColor = 2;
constexpr int kArraySecondaryColor = 3;

// Client-side arrays are client state: glEnable would be an error outside a
// compatibility driver's goodwill.
void EnableClient(GLenum array, bool enabled) {
    if (enabled)
        glEnableClientState(array);
    else
        glDisableClientState(array);
}

// An address `bytes` past `base`. Buffer objects hand out offsets into the
// bound buffer as pointers, so this must not assume `base` points anywhere.
const void* Advance(const void* base, std::size_t bytes) {
    return reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(base) + bytes);
}

void ToDouble(const Math::Matrix4& m, GLdouble out[16]) {
    for (int i = 0; i < 16; ++i) out[i] = static_cast<GLdouble>(m.m[i]);
}

}  // namespace

// ---------------------------------------------------------------------------
// Arrays and drawing

void OGLRenderer::SetVertexPointer(const float* xyz) {
    vertexPointer_ = xyz;
    EnableArray(kArrayVertex, xyz != nullptr);
    if (xyz) glVertexPointer(3, GL_FLOAT, 0, xyz);
}

void OGLRenderer::SetNormalPointer(const float* xyz) {
    normalPointer_ = xyz;
    EnableArray(kArrayNormal, xyz != nullptr);
    if (xyz) glNormalPointer(GL_FLOAT, 0, xyz);
}

void OGLRenderer::SetColorPointer(const float* rgba) {
    colorPointer_ = rgba;
    EnableArray(kArrayColor, rgba != nullptr);
    if (rgba) glColorPointer(4, GL_FLOAT, 0, rgba);
}

void OGLRenderer::SetSecondaryColorPointer(const float* rgba) {
    secondaryColorPointer_ = rgba;
    const GLEntryPoints& entry = GetGLEntryPoints();
    PFNGLSECONDARYCOLORPOINTEREXTPROC pointer =
        entry.secondaryColorPointerEXT ? entry.secondaryColorPointerEXT : entry.secondaryColorPointer;
    if (!pointer) return;
    EnableArray(kArraySecondaryColor, rgba != nullptr);
    // Secondary colours are stored as four floats like every colour; the
    // array takes their first three.
    if (rgba) pointer(3, GL_FLOAT, static_cast<GLsizei>(sizeof(Math::Color)), rgba);
}

void OGLRenderer::SetTexCoordPointer(int unit, const float* uv) {
    if (multitexture_ && unit >= 0 && unit < unitCount_) ClientActivateUnit(unit);
    texCoordPointer_ = uv;
    EnableArray(kArrayTexCoord0 + (glClientUnit_ < 0 ? 0 : glClientUnit_), uv != nullptr);
    if (uv) glTexCoordPointer(2, GL_FLOAT, 0, uv);
}

void OGLRenderer::EnableArray(int array, bool enabled) {
    std::int8_t& sent = arraySent_[static_cast<std::size_t>(array)];
    const std::int8_t wanted = enabled ? 1 : 0;
    if (sent == wanted) return;
    sent = wanted;
    EnableClient(array < kArrayTexCoord0 ? kArrays[array] : GL_TEXTURE_COORD_ARRAY, enabled);
}

void OGLRenderer::ForgetColorAfterArrayDraw() {
    // OpenGL leaves the current colour undefined after drawing from a colour
    // array (in practice the last vertex's): it is sent again next time.
    if (arraySent_[kArrayColor] != 0) sent_ &= ~static_cast<std::uint32_t>(kSentCurrentColor);
}

void OGLRenderer::SetIndexPointer32(const std::uint32_t* indices) {
    indexPointer_ = indices;
    indices16_ = false;
}

void OGLRenderer::SetIndexPointer16(const std::uint16_t* indices) {
    indexPointer_ = indices;
    indices16_ = true;
}

void OGLRenderer::SetPrimitiveType(int type) { primitiveType_ = type; }
int OGLRenderer::GetPrimitiveType() const { return primitiveType_; }

void OGLRenderer::DrawElements(int first, int count) {
    GLenum mode = GL_POINTS;
    if (!PrimitiveTypeToGL(primitiveType_, mode)) return;
    if (indexPointer_) {
        const std::size_t size = indices16_ ? sizeof(std::uint16_t) : sizeof(std::uint32_t);
        const DrawScope scope(*this);
        glDrawElements(mode, count, indices16_ ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                       Advance(indexPointer_, static_cast<std::size_t>(first) * size));
    } else {
        const DrawScope scope(*this);
        glDrawArrays(mode, first, count);
    }
    ForgetColorAfterArrayDraw();
}

void OGLRenderer::Draw(int count) {
    count_ = count;
    if (vertexPointer_ && count_ > 0) DrawElements(0, count_);
    count_ = 0;
}

void OGLRenderer::DrawRange(int first, int last) {
    const long long count = static_cast<long long>(last) - first + 1;
    first_ = first;
    last_ = last;
    count_ = count > 0 && count <= INT32_MAX ? static_cast<int>(count) : 0;
    // A negative first element would index before the arrays.
    if (vertexPointer_ && count_ > 0 && first >= 0) DrawElements(first_, count_);
    count_ = first_ = last_ = 0;
}

void OGLRenderer::DrawArrays(int type, int first, int primitiveCount) {
    GLenum mode = GL_POINTS;
    const int vertices = PrimitiveVertexCount(type, primitiveCount);
    if (!PrimitiveTypeToGL(type, mode) || vertices <= 0 || first < 0) return;
    const DrawScope scope(*this);
    glDrawArrays(mode, first, vertices);
    ForgetColorAfterArrayDraw();
}

void OGLRenderer::DrawIndexBuffer(int type, int first, int primitiveCount) {
    GLenum mode = GL_POINTS;
    const int vertices = PrimitiveVertexCount(type, primitiveCount);
    if (!indexBuffer_ || !PrimitiveTypeToGL(type, mode) || vertices <= 0 || first < 0) return;
    const void* data = indexBuffer_->GetData();
    // Null is offset 0 into a bound element buffer; without one OpenGL would
    // read the indices from address 0.
    if (!data && indexBuffer_->GetBufferName() == 0) {
        GLint bound = 0;
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB, &bound);
        if (bound == 0) return;
    }
    const bool wide = indexBuffer_->HasIndices32();
    const std::size_t size = wide ? sizeof(std::uint32_t) : sizeof(std::uint16_t);
    const DrawScope scope(*this);
    glDrawElements(mode, vertices, wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                   Advance(data, static_cast<std::size_t>(first) * size));
    ForgetColorAfterArrayDraw();
}

void OGLRenderer::SetBufferArrays(const VertexLayout* layout) {
    // The arrays point into the buffer bound now; the binding itself is not
    // needed afterwards, and left bound it would turn later client pointers
    // into offsets.
    auto at = [](std::ptrdiff_t offset) -> const GLvoid* {
        return reinterpret_cast<const GLvoid*>(static_cast<std::uintptr_t>(offset));
    };
    auto has = [layout](std::ptrdiff_t VertexLayout::*array) { return layout && layout->*array >= 0; };
    vertexPointer_ = normalPointer_ = colorPointer_ = secondaryColorPointer_ = texCoordPointer_ = nullptr;

    EnableArray(kArrayVertex, has(&VertexLayout::position));
    if (has(&VertexLayout::position)) glVertexPointer(3, GL_FLOAT, 0, at(layout->position));
    EnableArray(kArrayNormal, has(&VertexLayout::normal));
    if (has(&VertexLayout::normal)) glNormalPointer(GL_FLOAT, 0, at(layout->normal));
    EnableArray(kArrayColor, has(&VertexLayout::color));
    if (has(&VertexLayout::color)) glColorPointer(4, GL_FLOAT, 0, at(layout->color));
    const GLEntryPoints& entry = GetGLEntryPoints();
    PFNGLSECONDARYCOLORPOINTEREXTPROC secondary =
        entry.secondaryColorPointerEXT ? entry.secondaryColorPointerEXT : entry.secondaryColorPointer;
    if (secondary) {
        EnableArray(kArraySecondaryColor, has(&VertexLayout::secondaryColor));
        if (has(&VertexLayout::secondaryColor))
            secondary(3, GL_FLOAT, static_cast<GLsizei>(sizeof(Math::Color)), at(layout->secondaryColor));
    }
    if (multitexture_ && unitCount_ > 0) ClientActivateUnit(0);
    EnableArray(kArrayTexCoord0 + (glClientUnit_ < 0 ? 0 : glClientUnit_), has(&VertexLayout::texCoord));
    if (has(&VertexLayout::texCoord)) glTexCoordPointer(2, GL_FLOAT, 0, at(layout->texCoord));
    if (layout) entry.bindBuffer(GL_ARRAY_BUFFER_ARB, 0);
}

void OGLRenderer::DrawRectangle(float x1, float y1, float x2, float y2) {
    const DrawScope scope(*this);
    glRectf(x1, y1, x2, y2);
}

// Tests that cannot change a pixel are left out of a draw, and put back after
// it, so that OpenGL shows the recorded states between draws:
//   - the depth test, while the depth buffer holds nothing but the clear
//     value 1 (nothing has written depth since a full clear) and the test
//     passes everything nearer (less, less-or-equal, always), unless the
//     draw writes depth;
//   - an alpha test that only rejects alpha 0, under source-alpha blending
//     (alpha 0 leaves the pixel as it was) when the draw writes no depth and
//     no stencil test runs.
OGLRenderer::DrawScope::DrawScope(OGLRenderer& renderer) {
    // A buffer of reduced draws waiting goes over the frame before anything
    // else is drawn there.
    if (!renderer.reduced_.active) renderer.CompositeReduced();
    const DepthBufferState& depth = renderer.depthBuffer_;
    if (renderer.layered_ && !renderer.inLayers_ && (depth.testEnabled || renderer.stencilBuffer_.enabled))
        renderer.RestoreLayeredDepth();
    if (renderer.stencilBuffer_.enabled) renderer.stencilClean_ = false;
    const bool passesEverything = depth.compareFunction == kCompareLess ||
                                  depth.compareFunction == kCompareLessEqual ||
                                  depth.compareFunction == kCompareAlways;
    const bool writesDepth = depth.testEnabled && depth.writeEnabled;
    skipDepth_ = depth.testEnabled && !depth.writeEnabled && renderer.depthClean_ && passesEverything;
    const AlphaTestingState& alpha = renderer.alphaTesting_;
    const AlphaBlendingState& blending = renderer.alphaBlending_;
    const bool rejectsOnlyZero =
        alpha.reference == 0.0f &&
        (alpha.compareFunction == kCompareNotEqual || alpha.compareFunction == kCompareGreater);
    skipAlpha_ = alpha.enabled && rejectsOnlyZero && blending.enabled &&
                 blending.sourceFactor == kBlendSourceAlpha &&
                 blending.destinationFactor == kBlendOneMinusSourceAlpha && !writesDepth &&
                 !renderer.stencilBuffer_.enabled;
    if (skipDepth_) glDisable(GL_DEPTH_TEST);
    if (skipAlpha_) glDisable(GL_ALPHA_TEST);
    if (writesDepth) renderer.depthClean_ = false;
}

OGLRenderer::DrawScope::~DrawScope() {
    if (skipDepth_) glEnable(GL_DEPTH_TEST);
    if (skipAlpha_) glEnable(GL_ALPHA_TEST);
}

// ---------------------------------------------------------------------------
// Viewport and matrices

void OGLRenderer::SetViewport(const ViewportRect& viewport) {
    viewport_ = viewport;
    glViewport(viewport.x + originX_, viewport.y + originY_, std::max(viewport.width, 0),
               std::max(viewport.height, 0));
    glDepthRange(viewport.nearDepth, viewport.farDepth);
}

ViewportRect OGLRenderer::GetViewport() const {
    // OpenGL holds the offscreen buffer's while it is bound.
    if (reduced_.pending) return viewport_;
    GLint box[4] = {0, 0, 0, 0};
    GLfloat range[2] = {0.0f, 1.0f};
    glGetIntegerv(GL_VIEWPORT, box);
    glGetFloatv(GL_DEPTH_RANGE, range);
    return {box[0] - originX_, box[1] - originY_, box[2], box[3], range[0], range[1]};
}

void OGLRenderer::LoadModelView() {
    modelView_ = view_ * world_;
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(modelView_.m);
}

void OGLRenderer::SetWorldMatrix(const Math::Matrix4& matrix) {
    world_ = matrix;
    LoadModelView();
}
Math::Matrix4 OGLRenderer::GetWorldMatrix() const { return world_; }

void OGLRenderer::SetViewMatrix(const Math::Matrix4& matrix) {
    view_ = matrix;
    LoadModelView();
}
Math::Matrix4 OGLRenderer::GetViewMatrix() const { return view_; }

void OGLRenderer::SetProjectionMatrix(const Math::Matrix4& matrix) {
    projection_ = matrix;
    LoadProjection();
}
Math::Matrix4 OGLRenderer::GetProjectionMatrix() const { return projection_; }

void OGLRenderer::SetTextureMatrix(int unit, const Math::Matrix4& matrix) {
    if (unit < 0 || unit >= kTextureMatrixCount) return;
    SelectUnit(unit);
    textureMatrices_[static_cast<std::size_t>(unit)] = matrix;
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(matrix.m);
}

Math::Matrix4 OGLRenderer::GetTextureMatrix(int unit) const {
    if (unit < 0 || unit >= kTextureMatrixCount) return Math::Matrix4();
    return textureMatrices_[static_cast<std::size_t>(unit)];
}

bool OGLRenderer::Project(Math::Vector3D& out, const Math::Vector3D& world) const {
    GLdouble modelView[16], projection[16];
    ToDouble(modelView_, modelView);
    ToDouble(projection_, projection);
    const GLint viewport[4] = {viewport_.x, viewport_.y, viewport_.width, viewport_.height};
    GLdouble x = 0, y = 0, z = 0;
    if (gluProject(world.x, world.y, world.z, modelView, projection, viewport, &x, &y, &z) != GL_TRUE) return false;
    out = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    return true;
}

bool OGLRenderer::UnProject(Math::Vector3D& out, const Math::Vector3D& window) const {
    GLdouble modelView[16], projection[16];
    ToDouble(modelView_, modelView);
    ToDouble(projection_, projection);
    const GLint viewport[4] = {viewport_.x, viewport_.y, viewport_.width, viewport_.height};
    // A viewport without area has no inverse mapping (GLU would divide by 0).
    if (viewport_.width == 0 || viewport_.height == 0) return false;
    GLdouble x = 0, y = 0, z = 0;
    if (gluUnProject(window.x, window.y, window.z, modelView, projection, viewport, &x, &y, &z) != GL_TRUE)
        return false;
    out = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    return true;
}

// ---------------------------------------------------------------------------
// Clears and reading back

void OGLRenderer::ClearColor(const Math::Color& color) {
    glClearColor(color.r, color.g, color.b, color.a);
    ClearMasked(GL_COLOR_BUFFER_BIT);
}

// glClear honours the depth and stencil write masks: a clear asked for
// clears, whatever the current depth and stencil states say, and leaves
// those states as they were.
void OGLRenderer::ClearMasked(GLbitfield buffers) {
    CompositeReduced();
    buffers = LeaveCleanBuffers(buffers);
    if (buffers == 0) return;
    const bool depth = (buffers & GL_DEPTH_BUFFER_BIT) != 0 && !depthBuffer_.writeEnabled;
    const bool stencil = (buffers & GL_STENCIL_BUFFER_BIT) != 0 && stencilBuffer_.writeMask != 0xFFFFFFFFu;
    // A picture smaller than the drawable: clears stay inside it.
    const bool framed = !scissor_.enabled && (drawableWidth_ != settings_.width || drawableHeight_ != settings_.height);
    if (depth) glDepthMask(GL_TRUE);
    if (stencil) glStencilMask(0xFFFFFFFFu);
    if (framed) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(originX_, originY_, settings_.width, settings_.height);
    }
    glClear(buffers);
    if (buffers & GL_DEPTH_BUFFER_BIT) {
        GLfloat value = 0.0f;
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &value);
        // A clear inside a scissor box leaves the rest as it was.
        const bool whole = !scissor_.enabled || (scissor_.x <= 0 && scissor_.y <= 0 &&
                                                 scissor_.x + scissor_.width >= settings_.width &&
                                                 scissor_.y + scissor_.height >= settings_.height);
        if (value != 1.0f)
            depthClean_ = false;
        else if (whole)
            depthClean_ = true;
        if (whole) layered_ = false;
    }
    if (buffers & GL_STENCIL_BUFFER_BIT) {
        GLint value = 0;
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &value);
        const bool whole = !scissor_.enabled || (scissor_.x <= 0 && scissor_.y <= 0 &&
                                                 scissor_.x + scissor_.width >= settings_.width &&
                                                 scissor_.y + scissor_.height >= settings_.height);
        if (value != 0)
            stencilClean_ = false;
        else if (whole)
            stencilClean_ = true;
    }
    if (framed) ResendScissor();
    if (depth) glDepthMask(GL_FALSE);
    if (stencil) glStencilMask(stencilBuffer_.writeMask);
}

// Depth and stencil that still hold nothing but the values a clear would
// write are not cleared again: a software rasteriser fills them pixel by
// pixel, as dear as the colour. Clean means cleared whole to 1 and 0 with
// nothing drawn into them since, in a drawable that has kept its size (a
// resized drawable gets new buffers). Depth alone is left only when the
// stencil is not to be cleared or is clean too: a packed buffer clears
// both at memory speed, while one of them must keep the other's bytes.
GLbitfield OGLRenderer::LeaveCleanBuffers(GLbitfield buffers) {
    const GLbitfield both = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    if ((buffers & both) == 0) return buffers;
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(settings_.window->GetNativeHandle(), &width, &height);
    if (width != cleanWidth_ || height != cleanHeight_) {
        cleanWidth_ = width;
        cleanHeight_ = height;
        depthClean_ = stencilClean_ = false;
        return buffers;
    }
    GLfloat depth = 0.0f;
    GLint stencil = 0;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencil);
    const bool depthKept = !(buffers & GL_DEPTH_BUFFER_BIT) || (depthClean_ && depth == 1.0f);
    const bool stencilKept = !(buffers & GL_STENCIL_BUFFER_BIT) || (stencilClean_ && stencil == 0);
    if (depthKept && stencilKept) return buffers & ~both;
    if (stencilKept && !(buffers & GL_DEPTH_BUFFER_BIT)) return buffers & ~GL_STENCIL_BUFFER_BIT;
    return buffers;
}

void OGLRenderer::ClearDepth(float depth) {
    glClearDepth(depth);
    ClearMasked(GL_DEPTH_BUFFER_BIT);
}

void OGLRenderer::ClearStencil(int stencil) {
    glClearStencil(stencil);
    ClearMasked(GL_STENCIL_BUFFER_BIT);
}

void OGLRenderer::Clear(const Math::Color& color, float depth, int stencil) {
    glClearColor(color.r, color.g, color.b, color.a);
    glClearDepth(depth);
    glClearStencil(stencil);
    ClearMasked(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void OGLRenderer::ClearDepthAndStencil() {
    // The whole drawable, whatever the scissor box says.
    const bool scissor = scissor_.enabled;
    if (scissor) glDisable(GL_SCISSOR_TEST);
    glClearDepth(1.0);
    glClearStencil(0);
    ClearMasked(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    depthClean_ = true;
    stencilClean_ = true;
    layered_ = false;
}

void OGLRenderer::RestoreLayeredDepth() {
    // Depth and stencil together: a packed buffer clears both at memory
    // speed, while depth alone must keep every stencil byte. Layers are only
    // begun while the stencil buffer holds nothing but 0.
    ClearDepthAndStencil();
}

bool OGLRenderer::BeginDepthLayers(int count, float& first, float& step) {
    const int bits = std::min(pixelFormat_.depthBits, 24);
    if (count <= 0 || bits < 16 || inLayers_ || stencilBuffer_.enabled || !stencilClean_) return false;
    if (viewport_.nearDepth != 0.0f || viewport_.farDepth != 1.0f) return false;
    if (!layered_) {
        if (!depthClean_) return false;
        layerDepth_ = 1.0f;
    }
    // Four steps of the buffer's precision apart, so that rounding cannot
    // merge two layers; the lower half of the range is left alone.
    step = std::ldexp(1.0f, 2 - bits);
    if (layerDepth_ - static_cast<float>(count + 1) * step < 0.5f) {
        if (!layered_) return false;
        ClearDepthAndStencil();
        layerDepth_ = 1.0f;
        if (layerDepth_ - static_cast<float>(count + 1) * step < 0.5f) return false;
    }
    first = layerDepth_ - step;
    layerDepth_ -= static_cast<float>(count + 1) * step;
    layered_ = true;
    inLayers_ = true;
    depthClean_ = false;
    return true;
}

void OGLRenderer::EndDepthLayers() { inLayers_ = false; }

void OGLRenderer::FlushCommands() { glFlush(); }

std::vector<std::uint8_t> OGLRenderer::ReadPixels() {
    CompositeReduced();
    if (settings_.width <= 0 || settings_.height <= 0) return {};
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(settings_.width) *
                                     static_cast<std::size_t>(settings_.height) * 3u);
    // Rows tightly packed: with the default alignment of 4 a row of 3 x width
    // bytes would be padded and overrun the buffer.
    const TightPacking packing;
    glReadBuffer(GL_BACK);
    glReadPixels(originX_, originY_, settings_.width, settings_.height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// ---------------------------------------------------------------------------
// Reduced-resolution drawing
//
// At factor f the buffer's texel (i, j) covers viewport pixels [f i, f i + f)
// x [f j, f j + f): the projection is fitted so that a viewport point (x, y)
// lands at (x / f, y / f) of the buffer whatever the viewport's size. The
// texture has half the viewport's size (rounded up), so that every factor
// uses its lower left part. The draws accumulate premultiplied colour P and
// coverage A in the buffer, cleared to (0, 0, 0, 0): a particle of colour c
// and alpha a over the buffer gives P' = c a + (1 - a) P and
// A' = a + (1 - a) A (source-alpha blending), or P' = P + c a and A' = A
// (additive). Put over the frame's colour F by one and one minus its alpha,
// the buffer gives P + (1 - A) F: by induction over the draws, what drawing
// them over F directly gives, since
// c a + (1 - a)(P + (1 - A) F) = P' + (1 - A') F, and
// P + c a + (1 - A) F = P' + (1 - A') F. Additive colour beyond 1 saturates
// both ways. The frame's depth buffer holds nothing a depth test would see,
// so the buffer needs none.

bool OGLRenderer::BeginReducedDraw(const ReducedBox& box, int source, int destination, int factor) {
    if (!reducedDraw_ || !reducedDrawAllowed_ || reduced_.active || inLayers_) return false;
    if (factor != kLeastReduction && factor != 2 * kLeastReduction && factor != kMostReduction) return false;
    const bool over = source == kBlendSourceAlpha && destination == kBlendOneMinusSourceAlpha;
    const bool additive = source == kBlendSourceAlpha && destination == kBlendOne;
    if (!over && !additive) return false;
    if (stencilBuffer_.enabled || !colorMask_.red || !colorMask_.green || !colorMask_.blue || !colorMask_.alpha)
        return false;
    if (!(std::isfinite(box.left) && std::isfinite(box.bottom) && std::isfinite(box.right) &&
          std::isfinite(box.top)))
        return false;
    const int width = viewport_.width, height = viewport_.height;
    if (width <= 0 || height <= 0) return false;
    // A depth-tested draw would put back the depth buffer depth layers used
    // (a clear, which puts a waiting buffer over the frame first).
    if (layered_) RestoreLayeredDepth();
    if (!depthClean_) return false;

    // A waiting buffer drawn for another viewport or at another factor goes
    // over the frame first.
    if (reduced_.pending && (!(reduced_.viewport == viewport_) || reduced_.factor != factor)) CompositeReduced();
    if (!reduced_.pending && !PrepareReducedBuffer(width, height)) return false;
    // Texels of the buffer, with one of clear margin that the composite's
    // filter reads beside the draws (within the texture, which may have
    // texels more than the viewport needs).
    const int texelsX = (width + factor - 1) / factor, texelsY = (height + factor - 1) / factor;
    const float scale = 1.0f / static_cast<float>(factor);
    auto texel = [scale](float pixels, int margin, int most) {
        const float t = margin < 0 ? std::floor(pixels * scale) : std::ceil(pixels * scale);
        return static_cast<int>(std::clamp(t + static_cast<float>(margin), 0.0f, static_cast<float>(most)));
    };
    const ReducedBuffer::Box texels = {
        texel(box.left, -1, texelsX), texel(box.bottom, -1, texelsY),
        texel(std::min(box.right, static_cast<float>(width)), 1, reduced_.textureWidth),
        texel(std::min(box.top, static_cast<float>(height)), 1, reduced_.textureHeight)};
    if (texels.right <= texels.left || texels.top <= texels.bottom) return false;

    // A waiting buffer takes this draw too when this box meets none of its
    // boxes (whose texels hold draws that must not be cleared, and go over
    // the frame once).
    if (reduced_.pending) {
        bool joins = reduced_.boxCount < ReducedBuffer::kMostBoxes;
        for (int i = 0; joins && i < reduced_.boxCount; ++i) {
            const ReducedBuffer::Box& b = reduced_.boxes[static_cast<std::size_t>(i)];
            joins = texels.right <= b.left || b.right <= texels.left || texels.top <= b.bottom ||
                    b.top <= texels.bottom;
        }
        if (!joins) CompositeReduced();
    }
    if (!reduced_.pending) {
        GetGLEntryPoints().bindFramebuffer(GL_FRAMEBUFFER_EXT, reduced_.framebuffer);
        reduced_.pending = true;
        reduced_.viewport = viewport_;
        reduced_.factor = factor;
        reduced_.texelsX = texelsX;
        reduced_.texelsY = texelsY;
        reduced_.boxCount = 0;
    }
    reduced_.boxes[static_cast<std::size_t>(reduced_.boxCount++)] = texels;
    reduced_.active = true;
    glViewport(0, 0, texelsX, texelsY);
    glEnable(GL_SCISSOR_TEST);
    glScissor(texels.left, texels.bottom, texels.right - texels.left, texels.top - texels.bottom);
    sent_ &= ~static_cast<std::uint32_t>(kSentScissor);
    GLfloat clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    SendBlendFunction();
    LoadProjection();
    return true;
}

void OGLRenderer::EndReducedDraw() {
    if (!reduced_.active) return;
    reduced_.active = false;
    SendBlendFunction();
    LoadProjection();
    // The buffer stays bound until it goes over the frame: the viewport and
    // scissor box are sent again then.
}

void OGLRenderer::LoadProjection() {
    glMatrixMode(GL_PROJECTION);
    if (!reduced_.active) {
        glLoadMatrixf(projection_.m);
        return;
    }
    // Normalised x becomes s x + s - 1, s = width / (f x texels): -1 stays
    // -1, and a viewport pixel x lands at buffer pixel x / f.
    const float sx = static_cast<float>(viewport_.width) / static_cast<float>(reduced_.factor * reduced_.texelsX);
    const float sy = static_cast<float>(viewport_.height) / static_cast<float>(reduced_.factor * reduced_.texelsY);
    Math::Matrix4 fit = Math::Matrix4::Identity();
    fit.m[0] = sx;
    fit.m[12] = sx - 1.0f;
    fit.m[5] = sy;
    fit.m[13] = sy - 1.0f;
    glLoadMatrixf((fit * projection_).m);
}

// The boxes, as textured quads in one draw with every state they need;
// OpenGL's own states are put back after it (the records stay true).
void OGLRenderer::CompositeReduced() {
    if (!reduced_.pending || reduced_.active) return;
    reduced_.pending = false;
    GetGLEntryPoints().bindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    SetViewport(viewport_);
    ResendScissor();

    const ViewportRect& viewport = reduced_.viewport;
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT | GL_VIEWPORT_BIT |
                 GL_TRANSFORM_BIT | GL_POLYGON_BIT);
    const GLEntryPoints& entry = GetGLEntryPoints();
    for (int unit = multitexture_ ? unitCount_ - 1 : 0; unit >= 0; --unit) {
        if (multitexture_) entry.activeTexture(GL_TEXTURE0_ARB + static_cast<GLenum>(unit));
        glDisable(GL_TEXTURE_1D);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        glDisable(GL_TEXTURE_GEN_Q);
        if (unit > 0) glDisable(GL_TEXTURE_2D);
    }
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, reduced_.texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(viewport.x + originX_, viewport.y + originY_, viewport.width, viewport.height);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, viewport.width, 0.0, viewport.height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBegin(GL_QUADS);
    const int f = reduced_.factor;
    const float texelWidth = 1.0f / static_cast<float>(f * reduced_.textureWidth);
    const float texelHeight = 1.0f / static_cast<float>(f * reduced_.textureHeight);
    for (int i = 0; i < reduced_.boxCount; ++i) {
        const ReducedBuffer::Box& b = reduced_.boxes[static_cast<std::size_t>(i)];
        // Viewport pixels, cut to the viewport (a size that is not a
        // multiple of the factor leaves the last texel partly outside). The
        // outermost half texel of pixels would read texels outside the box,
        // which hold older draws: those pixels show the clear margin, and are
        // left out, but at the texture's edges (where the texture's own
        // texels are read).
        const int half = f / 2;
        const float x0 = static_cast<float>(f * b.left + (b.left > 0 ? half : 0));
        const float y0 = static_cast<float>(f * b.bottom + (b.bottom > 0 ? half : 0));
        const float x1 = static_cast<float>(
            std::min(f * b.right - (b.right < reduced_.textureWidth ? half : 0), viewport.width));
        const float y1 = static_cast<float>(
            std::min(f * b.top - (b.top < reduced_.textureHeight ? half : 0), viewport.height));
        if (x1 <= x0 || y1 <= y0) continue;
        const float u0 = x0 * texelWidth, u1 = x1 * texelWidth;
        const float v0 = y0 * texelHeight, v1 = y1 * texelHeight;
        glTexCoord2f(u0, v0);
        glVertex2f(x0, y0);
        glTexCoord2f(u1, v0);
        glVertex2f(x1, y0);
        glTexCoord2f(u1, v1);
        glVertex2f(x1, y1);
        glTexCoord2f(u0, v1);
        glVertex2f(x0, y1);
    }
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glPopAttrib();
}

}  // namespace Renderer
