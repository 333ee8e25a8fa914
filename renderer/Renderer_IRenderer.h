#pragma once
// Renderer::IRenderer: the engine's only drawing interface. Render states and
// effects, meshes, the render queue, the scene graph, the GUI and the
// application all draw through the single renderer that GetRenderer returns.
//
// Render states: for each state class X there is SetX, which copies the
// state's fields into the renderer's current record of that class and sends
// them to the device, and GetX, which copies the current record into the
// caller's state. Get never reads the device: the records describe what was
// last set through the renderer, and until then the class defaults (which are
// not sent at creation).
//
// Engine values (compare functions, blend factors, primitive types, ...) are
// those of Renderer_Enumerations.h.

#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Math_Color.h"
#include "Math_Matrix4.h"
#include "Math_Vector3D.h"
#include "Renderer_DisplaySettings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Renderer {

class AlphaBlendingState;
class AlphaTestingState;
class ColorMaskState;
class CullingState;
class DepthBufferState;
class DitheringState;
class FillingState;
class FogState;
class IBufferObject;
struct VertexLayout;
class ITexture;
class Light;
class LightingState;
class LineState;
class Material;
class NormalizeNormalsState;
class PointState;
class ScissorState;
class ShadingState;
class StencilBufferState;
class Surface;
class TriangleOffsetState;
template <int Unit>
class TextureUnitState;
using TextureUnit0State = TextureUnitState<0>;
using TextureUnit1State = TextureUnitState<1>;
using TextureUnit2State = TextureUnitState<2>;
using TextureUnit3State = TextureUnitState<3>;
using TextureUnit4State = TextureUnitState<4>;
using TextureUnit5State = TextureUnitState<5>;
using TextureUnit6State = TextureUnitState<6>;
using TextureUnit7State = TextureUnitState<7>;

// Window pixels, origin bottom left; near and far are the depth range.
struct ViewportRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    float nearDepth = 0.0f;
    float farDepth = 1.0f;

    bool operator==(const ViewportRect&) const = default;
};

struct Capabilities {
    bool multitexture = false;
    std::int32_t textureUnitCount = 1;
    bool swapControl = false;

    bool operator==(const Capabilities&) const = default;
};

// Index ranges every renderer honours: a call whose index lies outside is
// ignored, and a getter outside returns none (or the identity matrix).
inline constexpr int kTextureUnitCount = 32;    // SetTexture / GetTexture
inline constexpr int kTextureMatrixCount = 8;   // SetTextureMatrix / GetTextureMatrix
inline constexpr int kLightCount = 8;           // SetLight / GetLight
inline constexpr int kVertexStreamCount = 16;   // SetVertexBuffer

class IRenderer : public Core::Object {
public:
    // Clears the single-renderer record if it names this renderer.
    ~IRenderer() override;

    // Render states, Set.
    virtual void SetMaterial(const Material& state) = 0;
    virtual void SetNormalizeNormals(const NormalizeNormalsState& state) = 0;
    virtual void SetLighting(const LightingState& state) = 0;
    virtual void SetTextureUnit7(const TextureUnit7State& state) = 0;
    virtual void SetTextureUnit6(const TextureUnit6State& state) = 0;
    virtual void SetTextureUnit5(const TextureUnit5State& state) = 0;
    virtual void SetTextureUnit4(const TextureUnit4State& state) = 0;
    virtual void SetTextureUnit3(const TextureUnit3State& state) = 0;
    virtual void SetTextureUnit2(const TextureUnit2State& state) = 0;
    virtual void SetTextureUnit1(const TextureUnit1State& state) = 0;
    virtual void SetTextureUnit0(const TextureUnit0State& state) = 0;
    virtual void SetLine(const LineState& state) = 0;
    virtual void SetPoint(const PointState& state) = 0;
    virtual void SetDithering(const DitheringState& state) = 0;
    virtual void SetTriangleOffset(const TriangleOffsetState& state) = 0;
    virtual void SetStencilBuffer(const StencilBufferState& state) = 0;
    virtual void SetDepthBuffer(const DepthBufferState& state) = 0;
    virtual void SetShading(const ShadingState& state) = 0;
    virtual void SetFilling(const FillingState& state) = 0;
    virtual void SetFog(const FogState& state) = 0;
    virtual void SetCulling(const CullingState& state) = 0;
    virtual void SetAlphaTesting(const AlphaTestingState& state) = 0;
    virtual void SetAlphaBlending(const AlphaBlendingState& state) = 0;
    virtual void SetScissor(const ScissorState& state) = 0;
    virtual void SetColorMask(const ColorMaskState& state) = 0;

    // Render states, Get: the current record into `state`.
    virtual void GetMaterial(Material& state) const = 0;
    virtual void GetNormalizeNormals(NormalizeNormalsState& state) const = 0;
    virtual void GetLighting(LightingState& state) const = 0;
    virtual void GetTextureUnit7(TextureUnit7State& state) const = 0;
    virtual void GetTextureUnit6(TextureUnit6State& state) const = 0;
    virtual void GetTextureUnit5(TextureUnit5State& state) const = 0;
    virtual void GetTextureUnit4(TextureUnit4State& state) const = 0;
    virtual void GetTextureUnit3(TextureUnit3State& state) const = 0;
    virtual void GetTextureUnit2(TextureUnit2State& state) const = 0;
    virtual void GetTextureUnit1(TextureUnit1State& state) const = 0;
    virtual void GetTextureUnit0(TextureUnit0State& state) const = 0;
    virtual void GetLine(LineState& state) const = 0;
    virtual void GetPoint(PointState& state) const = 0;
    virtual void GetDithering(DitheringState& state) const = 0;
    virtual void GetTriangleOffset(TriangleOffsetState& state) const = 0;
    virtual void GetStencilBuffer(StencilBufferState& state) const = 0;
    virtual void GetDepthBuffer(DepthBufferState& state) const = 0;
    virtual void GetShading(ShadingState& state) const = 0;
    virtual void GetFilling(FillingState& state) const = 0;
    virtual void GetFog(FogState& state) const = 0;
    virtual void GetCulling(CullingState& state) const = 0;
    virtual void GetAlphaTesting(AlphaTestingState& state) const = 0;
    virtual void GetAlphaBlending(AlphaBlendingState& state) const = 0;
    virtual void GetScissor(ScissorState& state) const = 0;
    virtual void GetColorMask(ColorMaskState& state) const = 0;

    // Textures on units 0..kTextureUnitCount-1; none empties the unit.
    virtual void SetTexture(int unit, const Core::SmartPointer<ITexture>& texture) = 0;
    virtual Core::SmartPointer<ITexture> GetTexture(int unit) const = 0;
    // Lights 0..kLightCount-1; none sends a disabled default light.
    virtual void SetLight(int index, const Core::SmartPointer<Light>& light) = 0;
    virtual Core::SmartPointer<Light> GetLight(int index) const = 0;
    // The object plane of one-dimensional texture units that generate
    // their coordinates.
    virtual void SetTexGenPlane(float a, float b, float c, float d) = 0;

    // The colour of vertices drawn without a colour array; (0, 0, 0, 1) at
    // creation.
    virtual void SetCurrentColor(const Math::Color& color) = 0;
    virtual Math::Color GetCurrentColor() const = 0;

    // Client-side arrays, tightly packed; null disables the array. The
    // arrays must stay alive until they are replaced or unset.
    virtual void SetVertexPointer(const float* xyz) = 0;
    virtual void SetNormalPointer(const float* xyz) = 0;
    virtual void SetColorPointer(const float* rgba) = 0;
    virtual void SetSecondaryColorPointer(const float* rgba) = 0;
    virtual void SetTexCoordPointer(int unit, const float* uv) = 0;
    virtual void SetIndexPointer32(const std::uint32_t* indices) = 0;
    virtual void SetIndexPointer16(const std::uint16_t* indices) = 0;
    virtual void SetPrimitiveType(int type) = 0;
    virtual int GetPrimitiveType() const = 0;

    // Draws elements first..last (inclusive) of the bound arrays, through the
    // index array when one is set; nothing when last < first or no vertex
    // array is set.
    virtual void DrawRange(int first, int last) = 0;
    // Draws `count` elements from element 0.
    virtual void Draw(int count) = 0;
    // Draws `primitiveCount` primitives of `type` from vertex `first`
    // (PrimitiveVertexCount gives the vertices taken).
    virtual void DrawArrays(int type, int first, int primitiveCount) = 0;
    // The same through the bound index buffer, from index `first`.
    virtual void DrawIndexBuffer(int type, int first, int primitiveCount) = 0;
    virtual void SetVertexBuffer(int stream, const Core::SmartPointer<IBufferObject>& buffer) = 0;
    virtual void SetIndexBuffer(const Core::SmartPointer<IBufferObject>& buffer) = 0;
    // A buffer object holding `bytes` of geometry that will not change: a
    // vertex buffer with the arrays of `layout`, or with none an index buffer
    // of 32-bit indices. None where the renderer has no buffer objects (the
    // caller keeps its client arrays); this default has none.
    virtual Core::SmartPointer<IBufferObject> CreateBufferObject(const void* data, std::size_t bytes,
                                                                 const VertexLayout* layout);
    // Queues a surface blit at window pixel (x, y), executed by Present.
    virtual void DrawSurface(const Core::SmartPointer<Surface>& surface, int x, int y, int sourceX,
                             int sourceY, int sourceWidth, int sourceHeight, bool flipX,
                             bool flipY) = 0;
    virtual void DrawRectangle(float x1, float y1, float x2, float y2) = 0;

    // Line stipple: off, pattern 0xAAAA, factor 1 at creation.
    virtual void SetLineStipple(bool enabled) = 0;
    virtual bool GetLineStipple() const = 0;
    virtual void SetLineStipplePattern(std::uint16_t pattern) = 0;
    virtual std::uint16_t GetLineStipplePattern() const = 0;
    virtual void SetLineStippleFactor(int factor) = 0;
    virtual int GetLineStippleFactor() const = 0;

    // Ends a frame: runs the queued surface blits, then swaps the buffers.
    virtual void Present() = 0;

    virtual void SetViewport(const ViewportRect& viewport) = 0;
    virtual ViewportRect GetViewport() const = 0;
    // The model-view matrix is always view x world.
    virtual void SetWorldMatrix(const Math::Matrix4& matrix) = 0;
    virtual Math::Matrix4 GetWorldMatrix() const = 0;
    virtual void SetViewMatrix(const Math::Matrix4& matrix) = 0;
    virtual Math::Matrix4 GetViewMatrix() const = 0;
    virtual void SetProjectionMatrix(const Math::Matrix4& matrix) = 0;
    virtual Math::Matrix4 GetProjectionMatrix() const = 0;
    // Units 0..kTextureMatrixCount-1.
    virtual void SetTextureMatrix(int unit, const Math::Matrix4& matrix) = 0;
    virtual Math::Matrix4 GetTextureMatrix(int unit) const = 0;
    // World point -> window point and back, with the stored matrices and
    // viewport; false (and `out` untouched) when it cannot be computed.
    virtual bool Project(Math::Vector3D& out, const Math::Vector3D& world) const = 0;
    virtual bool UnProject(Math::Vector3D& out, const Math::Vector3D& window) const = 0;

    // Helpers for batches of blended quads; a renderer without them keeps
    // these defaults, and callers draw the plain way.
    //
    // While set, textures with mipmaps are sampled from level 0 only, with
    // the minification filter of the same kind (linear or nearest). For draws
    // that are known not to shrink their texture, where the picture is the
    // same and the sampling cheaper.
    virtual void SetLevelZeroFiltering(bool enabled) { (void)enabled; }
    // While set, textures with linear mipmap filtering are sampled from the
    // one level nearest their size on screen instead of a blend of the two
    // around it: half the texture reads, a slightly sharper or softer
    // picture. For large pictures drawn a little shrunk (backdrop panels),
    // where the reads are most of the cost.
    virtual void SetNearestLevelFiltering(bool enabled) { (void)enabled; }
    // Depth layers. While the depth buffer holds nothing a later draw could
    // tell from the clear value (and the stencil buffer nothing but 0), a
    // caller may order `count` layers of its own in it: on true, layer k
    // (0 the farthest) is drawn at window depth first - k * step with the
    // depth test "less", which lets the caller draw opaque parts front to
    // back before the blended rest. Between BeginDepthLayers and
    // EndDepthLayers nothing else may draw; after EndDepthLayers the renderer
    // puts the depth buffer back before any draw that could see it.
    virtual bool BeginDepthLayers(int count, float& first, float& step) {
        (void)count;
        (void)first;
        (void)step;
        return false;
    }
    virtual void EndDepthLayers() {}
    // Hands the draws so far to the driver to carry out while the caller
    // goes on (a software rasteriser starts on them at once).
    virtual void FlushCommands() {}
    // Reduced-resolution drawing, for translucent draws that pile up many
    // layers over a large part of the window (smoke). On true, the draws up
    // to EndReducedDraw go into an offscreen colour buffer of 1 / `factor`
    // of the viewport's resolution in each axis (`factor` 2, 4 or 8: a buffer
    // texel covers factor x factor viewport pixels), cleared to (0, 0, 0, 0)
    // over `box` (viewport pixels, grown to whole texels): each blends into
    // it with the blending state set, its colour weighted as the factors say
    // and its alpha kept premultiplied (source alpha over one minus source
    // alpha: alpha one and one minus source alpha; source alpha and one: the
    // alpha is left as it is). The buffer goes over the frame within the
    // box, blended by one and one minus its alpha, at CompositeReduced or
    // before anything else reaches the frame (a draw, a clear, reading it
    // back, the present): the picture of the same draws made directly, at
    // the reduced resolution. Reduced draws begun before then, for the same
    // viewport and factor and in boxes apart, share the buffer and its one
    // composite.
    // The draws must blend by the factor pair named (`source`,
    // `destination`), write no depth and use no stencil test, and nothing
    // but state changes and such draws may come between the two calls.
    // False (draw directly) where the renderer cannot: another pair or
    // factor, no framebuffer objects or separate blend factors, a depth
    // buffer that may hold something a depth test would see, a stencil test
    // or a colour mask on; and this default.
    struct ReducedBox {
        float left = 0.0f, bottom = 0.0f, right = 0.0f, top = 0.0f;
    };
    static constexpr int kLeastReduction = 2;
    static constexpr int kMostReduction = 8;
    virtual bool BeginReducedDraw(const ReducedBox& box, int source, int destination, int factor) {
        (void)box;
        (void)source;
        (void)destination;
        (void)factor;
        return false;
    }
    virtual void EndReducedDraw() {}
    virtual void CompositeReduced() {}

    // Each clear also clears its buffer at once.
    virtual void ClearColor(const Math::Color& color) = 0;
    virtual void ClearDepth(float depth) = 0;
    virtual void ClearStencil(int stencil) = 0;
    virtual void Clear(const Math::Color& color, float depth, int stencil) = 0;
    // The frame drawn so far, as width x height RGB byte triples (the display
    // settings' size), bottom row first, rows unpadded. Read from the back
    // buffer, so call it before Present.
    virtual std::vector<std::uint8_t> ReadPixels() = 0;

    virtual void SetDisplaySettings(const DisplaySettings& settings) = 0;
    virtual DisplaySettings GetDisplaySettings() const = 0;
    // {false, 1, false}.
    virtual Capabilities GetCapabilities() const = 0;
    virtual void ToggleFullScreen() = 0;
    virtual void EnableVSync(bool enabled) = 0;
    virtual bool IsVSyncEnabled() const = 0;

    // True when the device's extension list holds exactly `name`.
    bool HasExtension(std::string_view name) const;

protected:
    // The device's extension names, filled by the implementation at start-up.
    void SetExtensions(std::vector<std::string> names) { extensions_ = std::move(names); }

private:
    std::vector<std::string> extensions_;
};

// Names in an extension string separated by spaces (runs of spaces give no
// empty names); null gives none.
std::vector<std::string> SplitExtensionString(const char* extensions);

// Makes `renderer` the single renderer. No reference is taken: the creator's
// counted reference keeps it alive, and its destructor clears the record.
void SetRenderer(IRenderer* renderer);

// The single renderer, or none: before one was made, after it was destroyed,
// and while it is being destroyed (a counted reference made then would
// destroy it a second time).
Core::SmartPointer<IRenderer> GetRenderer();

// True when the single renderer's OpenGL extension list holds exactly `name`
// (case-sensitive); false without a renderer.
bool IsExtensionSupported(std::string_view name);

}  // namespace Renderer
