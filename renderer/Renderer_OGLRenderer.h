#pragma once
// Renderer::OGLRenderer: the renderer on OpenGL 1.x fixed function and GLU,
// drawing into the PAL window named by its display settings, through an SDL
// GL context.
//
// Created once, by CreateRenderer, which also makes it the single renderer.
// Everything here runs on the main thread with the renderer's context
// current.
//
// Start-up, in order:
//   1. the window's GL surface gets the settings' depth, stencil and
//      multisample counts (SDL fixes the X11 visual when a window is created,
//      so a different surface means a new native window; see
//      PAL::Window::SetGLAttributes). A multisampled surface or context that
//      cannot be had is retried once without multisampling;
//   2. full screen when the settings ask for it and the display can give the
//      nearest mode; otherwise the stored full-screen flag is cleared;
//   3. the context is created and made current, the extension entry points
//      are looked up and the OpenGL and GLU extension lists are filled;
//   4. multitexturing is used when "GL_ARB_multitexture" is listed and its
//      entry points exist, on GL_MAX_TEXTURE_UNITS_ARB units;
//   5. vertical sync as the settings say; fixed settings (two-sided light
//      model, separate specular colour, nicest hints, smooth lines and
//      points); identity matrices; the viewport over the settings' size;
//   6. the texture cache, which then lives exactly as long as the context.
// The render-state records start with the class defaults and are not sent:
// they say what the renderer believes is current, so the first Set of each
// class sends it for real. Later Sets send only what changes: every state
// class, the current colour, the client-array switches, and per texture unit
// its enable flags, environment mode and coordinate-generation switches.
// Filters and wraps belong to the texture object: each texture carries a
// record of what was last sent to it, and applying a texture-unit state sends
// the parameters that differ for the texture bound then (so a new texture
// always gets the unit's parameters, even when the unit state is unchanged).
// Binding a texture on a unit whose state was ever set applies that state
// again, so that a texture is never drawn with parameters meant for another.
//
// Vertical sync is available when the driver accepts a swap interval
// (SDL_GL_SetSwapInterval succeeds); Xvfb's does not, and then EnableVSync
// only stores the flag.
//
// Out-of-range indexes (texture units outside 0..31, texture matrices and
// lights outside 0..7, vertex streams outside 0..15) make a call do nothing;
// getters give none or the identity for them.

#include "Core_ClassRegistry.h"
#include "Core_SmartPointer.h"
#include "PAL_Window.h"
#include "Renderer_Adapter.h"
#include "Renderer_IRenderer.h"
#include "Renderer_RasterCommand.h"
#include "Renderer_RenderingContext.h"
#include "Renderer_States.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Renderer {

class TextureCache;

// The window surface the settings ask for: `base` (the colour channels the
// window was made with) with the settings' depth, stencil and multisample
// counts and double buffering.
PAL::GLAttributes GLAttributesFor(const DisplaySettings& settings, PAL::GLAttributes base = PAL::GLAttributes());

class OGLRenderer : public IRenderer {
    CORE_DECLARE_CLASS_NAME(OGLRenderer)
public:
    // Use CreateRenderer. `settings.window` must be a live window.
    explicit OGLRenderer(const DisplaySettings& settings);
    // Stops being the single renderer first; releases what it holds while
    // its context still exists, then the texture cache (textures still held
    // elsewhere are detached and leave OpenGL alone from then on), then the
    // context; puts the desktop mode back when in full screen.
    ~OGLRenderer() override;

    OGLRenderer(const OGLRenderer&) = delete;
    OGLRenderer& operator=(const OGLRenderer&) = delete;

    // --- render states ----------------------------------------------------
    void SetMaterial(const Material& state) override;
    void SetNormalizeNormals(const NormalizeNormalsState& state) override;
    void SetLighting(const LightingState& state) override;
    void SetTextureUnit7(const TextureUnit7State& state) override;
    void SetTextureUnit6(const TextureUnit6State& state) override;
    void SetTextureUnit5(const TextureUnit5State& state) override;
    void SetTextureUnit4(const TextureUnit4State& state) override;
    void SetTextureUnit3(const TextureUnit3State& state) override;
    void SetTextureUnit2(const TextureUnit2State& state) override;
    void SetTextureUnit1(const TextureUnit1State& state) override;
    void SetTextureUnit0(const TextureUnit0State& state) override;
    void SetLine(const LineState& state) override;
    void SetPoint(const PointState& state) override;
    void SetDithering(const DitheringState& state) override;
    void SetTriangleOffset(const TriangleOffsetState& state) override;
    void SetStencilBuffer(const StencilBufferState& state) override;
    void SetDepthBuffer(const DepthBufferState& state) override;
    void SetShading(const ShadingState& state) override;
    void SetFilling(const FillingState& state) override;
    void SetFog(const FogState& state) override;
    void SetCulling(const CullingState& state) override;
    void SetAlphaTesting(const AlphaTestingState& state) override;
    void SetAlphaBlending(const AlphaBlendingState& state) override;
    void SetScissor(const ScissorState& state) override;
    void SetColorMask(const ColorMaskState& state) override;

    void GetMaterial(Material& state) const override;
    void GetNormalizeNormals(NormalizeNormalsState& state) const override;
    void GetLighting(LightingState& state) const override;
    void GetTextureUnit7(TextureUnit7State& state) const override;
    void GetTextureUnit6(TextureUnit6State& state) const override;
    void GetTextureUnit5(TextureUnit5State& state) const override;
    void GetTextureUnit4(TextureUnit4State& state) const override;
    void GetTextureUnit3(TextureUnit3State& state) const override;
    void GetTextureUnit2(TextureUnit2State& state) const override;
    void GetTextureUnit1(TextureUnit1State& state) const override;
    void GetTextureUnit0(TextureUnit0State& state) const override;
    void GetLine(LineState& state) const override;
    void GetPoint(PointState& state) const override;
    void GetDithering(DitheringState& state) const override;
    void GetTriangleOffset(TriangleOffsetState& state) const override;
    void GetStencilBuffer(StencilBufferState& state) const override;
    void GetDepthBuffer(DepthBufferState& state) const override;
    void GetShading(ShadingState& state) const override;
    void GetFilling(FillingState& state) const override;
    void GetFog(FogState& state) const override;
    void GetCulling(CullingState& state) const override;
    void GetAlphaTesting(AlphaTestingState& state) const override;
    void GetAlphaBlending(AlphaBlendingState& state) const override;
    void GetScissor(ScissorState& state) const override;
    void GetColorMask(ColorMaskState& state) const override;

    // --- textures, lights, colour -------------------------------------------
    // Selects the unit (when multitexturing covers it; otherwise the active
    // unit index becomes 0 and the texture is bound on whatever unit OpenGL
    // has active), stores the texture in slot `unit` and binds it (GL_TEXTURE_2D
    // for type 1, else GL_TEXTURE_1D); none binds texture 0 to both targets.
    // A texture bound on units 0..7 then gets that unit's recorded
    // texture-unit state (once the unit's state has been set at all).
    void SetTexture(int unit, const Core::SmartPointer<ITexture>& texture) override;
    Core::SmartPointer<ITexture> GetTexture(int unit) const override;
    void SetLight(int index, const Core::SmartPointer<Light>& light) override;
    Core::SmartPointer<Light> GetLight(int index) const override;
    void SetTexGenPlane(float a, float b, float c, float d) override;
    void SetCurrentColor(const Math::Color& color) override;
    Math::Color GetCurrentColor() const override;

    // --- arrays and drawing -------------------------------------------------
    void SetVertexPointer(const float* xyz) override;
    void SetNormalPointer(const float* xyz) override;
    void SetColorPointer(const float* rgba) override;
    // Three components of each four-float colour (stride 16 bytes); only the
    // pointer is kept when the driver has no secondary-colour arrays.
    void SetSecondaryColorPointer(const float* rgba) override;
    void SetTexCoordPointer(int unit, const float* uv) override;
    void SetIndexPointer32(const std::uint32_t* indices) override;
    void SetIndexPointer16(const std::uint16_t* indices) override;
    void SetPrimitiveType(int type) override;
    int GetPrimitiveType() const override;
    void DrawRange(int first, int last) override;
    void Draw(int count) override;
    void DrawArrays(int type, int first, int primitiveCount) override;
    // Nothing without an index buffer.
    void DrawIndexBuffer(int type, int first, int primitiveCount) override;
    void SetVertexBuffer(int stream, const Core::SmartPointer<IBufferObject>& buffer) override;
    void SetIndexBuffer(const Core::SmartPointer<IBufferObject>& buffer) override;
    // An OpenGL buffer object (Renderer_BufferObjectOGL.h) when the driver
    // has them and they are allowed; none otherwise.
    Core::SmartPointer<IBufferObject> CreateBufferObject(const void* data, std::size_t bytes,
                                                         const VertexLayout* layout) override;
    void DrawSurface(const Core::SmartPointer<Surface>& surface, int x, int y, int sourceX, int sourceY,
                     int sourceWidth, int sourceHeight, bool flipX, bool flipY) override;
    void DrawRectangle(float x1, float y1, float x2, float y2) override;

    void SetLineStipple(bool enabled) override;
    bool GetLineStipple() const override;
    void SetLineStipplePattern(std::uint16_t pattern) override;
    std::uint16_t GetLineStipplePattern() const override;
    void SetLineStippleFactor(int factor) override;
    int GetLineStippleFactor() const override;

    // Runs the queued raster commands (when there are any), then swaps the
    // buffers. The frame-rate limit is the application's.
    void Present() override;

    // --- viewport and matrices ----------------------------------------------
    void SetViewport(const ViewportRect& viewport) override;
    // Read back from OpenGL, not the stored copy.
    ViewportRect GetViewport() const override;
    void SetWorldMatrix(const Math::Matrix4& matrix) override;
    Math::Matrix4 GetWorldMatrix() const override;
    void SetViewMatrix(const Math::Matrix4& matrix) override;
    Math::Matrix4 GetViewMatrix() const override;
    void SetProjectionMatrix(const Math::Matrix4& matrix) override;
    Math::Matrix4 GetProjectionMatrix() const override;
    // Leaves the matrix mode at GL_TEXTURE.
    void SetTextureMatrix(int unit, const Math::Matrix4& matrix) override;
    Math::Matrix4 GetTextureMatrix(int unit) const override;
    bool Project(Math::Vector3D& out, const Math::Vector3D& world) const override;
    bool UnProject(Math::Vector3D& out, const Math::Vector3D& window) const override;

    // --- clears and reading back --------------------------------------------
    void ClearColor(const Math::Color& color) override;
    void ClearDepth(float depth) override;
    void ClearStencil(int stencil) override;
    void Clear(const Math::Color& color, float depth, int stencil) override;
    // The back buffer (the front buffer is not reliable once swapped), with
    // a pack alignment of 1; call it before Present.
    std::vector<std::uint8_t> ReadPixels() override;
    void SetLevelZeroFiltering(bool enabled) override;
    void SetNearestLevelFiltering(bool enabled) override;
    bool BeginDepthLayers(int count, float& first, float& step) override;
    void EndDepthLayers() override;
    void FlushCommands() override;
    // The offscreen buffer is a framebuffer object with one colour texture
    // of half the viewport's size (rounded up; a power of two where the
    // driver needs one), kept from frame to frame and made again when the
    // viewport's size changes. The draws between the two calls go there
    // through the projection fitted to it (GetProjectionMatrix still gives
    // the one set) and with the blend factors mapped as IRenderer says;
    // GetViewport still gives the viewport set.
    bool BeginReducedDraw(const ReducedBox& box, int source, int destination, int factor) override;
    void EndReducedDraw() override;
    void CompositeReduced() override;

    // --- display --------------------------------------------------------------
    void SetDisplaySettings(const DisplaySettings& settings) override;
    DisplaySettings GetDisplaySettings() const override;
    Capabilities GetCapabilities() const override;
    // Windowed -> full screen: a mode of the settings' size (the nearest of
    // that size in depth and rate); else the desktop mode, when the picture
    // fits on it, with the picture centred and black around it; else the
    // renderer stays windowed. When the switch itself fails the window is
    // put back. Depth and stencil are cleared after every switch.
    // Full screen -> windowed: the desktop mode, the frame, the settings'
    // client size and the position saved on entering come back.
    void ToggleFullScreen() override;
    void EnableVSync(bool enabled) override;
    bool IsVSyncEnabled() const override;

    // --- OpenGL-specific --------------------------------------------------------
    bool IsMultitextureAvailable() const { return multitexture_; }
    // Buffer objects: offered when the driver has the vertex-buffer-object
    // entry points. Allowing them is the default; with them disallowed (or
    // unavailable) CreateBufferObject makes none and geometry stays in
    // client arrays. Buffers made before stay usable.
    bool AreBufferObjectsAvailable() const { return bufferObjects_; }
    void AllowBufferObjects(bool allowed) { bufferObjectsAllowed_ = allowed; }
    bool AreBufferObjectsAllowed() const { return bufferObjectsAllowed_; }
    // Reduced drawing: offered when the driver has framebuffer objects (the
    // extension or the core names) and separate blend factors (OpenGL 1.4
    // or the extension). Allowed by default; disallowed, BeginReducedDraw
    // is always false.
    bool IsReducedDrawAvailable() const { return reducedDraw_; }
    void AllowReducedDraw(bool allowed) { reducedDrawAllowed_ = allowed; }
    bool IsReducedDrawAllowed() const { return reducedDrawAllowed_; }
    // The size of the offscreen buffer's texture (0 x 0 before the first
    // reduced draw: half the viewport's size, rounded up, whatever the
    // factor), and the factor of the last reduced draw, for inspection.
    int GetReducedTextureWidth() const { return reduced_.textureWidth; }
    int GetReducedTextureHeight() const { return reduced_.textureHeight; }
    int GetReducedFactor() const { return reduced_.factor; }
    // This renderer's context among all the renderers of the run (buffer
    // objects belong to one).
    std::uint32_t GetContextNumber() const { return contextNumber_; }
    int GetTextureUnitCount() const { return unitCount_; }
    // Whether the last swap-interval request was accepted.
    bool IsSwapControlAvailable() const { return swapControl_; }
    int GetActiveTextureUnit() const { return activeUnit_; }
    const std::vector<std::string>& GetGLUExtensions() const { return gluExtensions_; }
    // What the window's surface turned out to be.
    const PixelFormatDescription& GetPixelFormat() const { return pixelFormat_; }
    int GetQueuedRasterCommandCount() const { return static_cast<int>(rasterQueue_.size()); }
    // The saved window position for leaving full screen.
    void GetSavedWindowPosition(int& x, int& y) const {
        x = savedX_;
        y = savedY_;
    }

    // Copies part of a surface to the window at once (DrawSurface queues
    // this for Present). The source rectangle is clamped to the surface and
    // the destination to the viewport's size; the part cut off at the left
    // or bottom is skipped in the source (the right or top when mirrored).
    void DrawSurfaceNow(const Surface* surface, int x, int y, int sourceX, int sourceY, int sourceWidth,
                        int sourceHeight, bool flipX, bool flipY);

    // Runs the queued raster commands now, one window unit one pixel, with
    // the depth test off, and empties the queue (Present starts with this).
    // Matrices, matrix mode (GL_MODELVIEW) and the depth state are as before.
    void FlushRasterCommands();

private:
    // Around every draw call: leaves out the tests that cannot change a
    // pixel of this draw, and notes depth writes.
    class DrawScope {
    public:
        explicit DrawScope(OGLRenderer& renderer);
        ~DrawScope();
        DrawScope(const DrawScope&) = delete;
        DrawScope& operator=(const DrawScope&) = delete;

    private:
        bool skipDepth_ = false;
        bool skipAlpha_ = false;
    };

    void CreateContext();
    void FillExtensions();
    void DetectFeatures();
    void ApplyFixedSettings();
    void SetVSync();
    void SelectTextureUnitForState(int unit);
    // glActiveTextureARB when the OpenGL unit changes.
    void ActivateUnit(int unit);
    void ClientActivateUnit(int unit);
    // A client array switched on or off when it changes.
    void EnableArray(int array, bool enabled);
    // Sends the scissor state as recorded, whatever OpenGL is believed to
    // hold (after the picture moved in the drawable, or a clear changed it).
    void ResendScissor();
    // Points the vertex arrays at a vertex buffer's arrays (with none, after
    // one, switches them all off).
    void SetBufferArrays(const VertexLayout* layout);
    // After a draw from a colour array OpenGL's current colour is undefined.
    void ForgetColorAfterArrayDraw();
    void ApplyTexturingState(const TexturingState& state);
    void ApplyUnit0Filtering();
    // The record of texture-unit state `unit` (0..7), else none.
    const TexturingState* UnitState(int unit) const;
    bool SelectUnit(int unit);
    void LoadModelView();
    void DrawElements(int first, int count);
    void EnterFullScreen();
    void LeaveFullScreen();
    void ClearMasked(unsigned int buffers);
    // `buffers` without the depth and stencil bits a clear need not touch.
    unsigned int LeaveCleanBuffers(unsigned int buffers);
    // Full screen: the mode of the picture's size, else the desktop mode when
    // the picture fits on it; false (stay windowed) otherwise. Sets the
    // adapter's requested mode.
    bool ChooseFullScreenMode();
    // Measures the drawable and centres the picture in it; false when the
    // drawable is smaller than the picture.
    bool PlacePicture();
    // Full screen: when the drawable's size changed since the picture was
    // placed (a window manager resizes the window after the switch), centres
    // the picture in it and clears it all to black. True when it did.
    bool FollowDrawable();
    // The size of the window's drawable as the driver has it.
    void DrawableSize(int& width, int& height) const;
    // Black, depth 1 and stencil 0 over the whole drawable.
    void ClearWholeDrawable();
    // Black around a picture smaller than the drawable.
    void ClearBorders();
    // Depth to 1 and stencil to 0 over the whole drawable.
    void ClearDepthAndStencil();
    // Puts back the depth buffer that depth layers used.
    void RestoreLayeredDepth();
    // The blend function of the recorded blending state (mapped while
    // drawing at reduced resolution).
    void SendBlendFunction();
    // The recorded projection (fitted to the offscreen buffer while drawing
    // at reduced resolution).
    void LoadProjection();
    // Makes (or keeps) the offscreen buffer for a viewport of this size;
    // false when the driver refuses it.
    bool PrepareReducedBuffer(int viewportWidth, int viewportHeight);
    void ReleaseReducedBuffer();

    DisplaySettings settings_;
    AdapterHandle adapter_;
    bool multitexture_ = false;
    int unitCount_ = 1;
    bool swapControl_ = false;
    bool bufferObjects_ = false;
    bool bufferObjectsAllowed_ = true;
    std::uint32_t contextNumber_ = 0;

    std::array<Core::SmartPointer<ITexture>, kTextureUnitCount> textures_;
    Math::Matrix4 world_;
    Math::Matrix4 view_;
    Math::Matrix4 modelView_;
    Math::Matrix4 projection_;
    std::array<Math::Matrix4, kTextureMatrixCount> textureMatrices_;
    ViewportRect viewport_;
    int activeUnit_ = 0;

    std::array<Core::SmartPointer<IBufferObject>, kVertexStreamCount> vertexBuffers_;
    Core::SmartPointer<IBufferObject> indexBuffer_;

    const float* vertexPointer_ = nullptr;
    const float* colorPointer_ = nullptr;
    const float* secondaryColorPointer_ = nullptr;
    const float* texCoordPointer_ = nullptr;
    const float* normalPointer_ = nullptr;
    const void* indexPointer_ = nullptr;
    bool indices16_ = false;

    int count_ = 0;
    int first_ = 0;
    int last_ = 0;
    int primitiveType_ = kPrimitiveTriangles;

    Math::Color currentColor_{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<Core::SmartPointer<Light>, kLightCount> lights_;
    std::vector<Core::SmartPointer<RasterCommand>> rasterQueue_;
    std::array<float, 4> texGenPlane_{0.0f, 0.0f, 0.0f, 0.0f};

    Material material_;
    ColorMaskState colorMask_;
    ScissorState scissor_;
    AlphaBlendingState alphaBlending_;
    AlphaTestingState alphaTesting_;
    CullingState culling_;
    FogState fog_;
    FillingState filling_;
    ShadingState shading_;
    DepthBufferState depthBuffer_;
    StencilBufferState stencilBuffer_;
    TriangleOffsetState triangleOffset_;
    DitheringState dithering_;
    PointState point_;
    LineState line_;
    TextureUnit0State unit0_;
    TextureUnit1State unit1_;
    TextureUnit2State unit2_;
    TextureUnit3State unit3_;
    TextureUnit4State unit4_;
    TextureUnit5State unit5_;
    TextureUnit6State unit6_;
    TextureUnit7State unit7_;
    LightingState lighting_;
    NormalizeNormalsState normalizeNormals_;

    int savedX_ = 0;
    int savedY_ = 0;
    // The drawable's size and where the picture's lower-left corner sits in
    // it: the drawable is larger than the picture only in a full-screen mode
    // of another size, where the picture is centred with black around it.
    // The state classes (and the current colour) whose record OpenGL holds:
    // setting one of them to what it already is sends nothing (the effects'
    // save, apply and restore around every run of items would otherwise
    // resend them all). What changes a setting for a moment (clears, draws,
    // border clears) puts it back; what cannot (a scissor box moved with the
    // picture, a draw from a colour array) clears the bit, so that the next
    // Set sends again.
    enum : std::uint32_t {
        kSentDepth = 1u << 0,
        kSentAlphaBlending = 1u << 1,
        kSentAlphaTesting = 1u << 2,
        kSentCulling = 1u << 3,
        kSentLighting = 1u << 4,
        kSentMaterial = 1u << 5,
        kSentNormalize = 1u << 6,
        kSentLine = 1u << 7,
        kSentPoint = 1u << 8,
        kSentDithering = 1u << 9,
        kSentTriangleOffset = 1u << 10,
        kSentStencil = 1u << 11,
        kSentShading = 1u << 12,
        kSentFilling = 1u << 13,
        kSentFog = 1u << 14,
        kSentScissor = 1u << 15,
        kSentColorMask = 1u << 16,
        kSentCurrentColor = 1u << 17,
    };
    std::uint32_t sent_ = 0;
    // What each OpenGL texture unit was last sent: -1 unknown, else 0 or 1
    // for the switches; 0 unknown for the environment mode.
    struct UnitRecord {
        std::int8_t enabled1D = -1;
        std::int8_t enabled2D = -1;
        std::array<std::int8_t, 4> generation{-1, -1, -1, -1};  // S, T, R, Q
        std::int32_t environmentMode = 0;
    };
    std::array<UnitRecord, kTextureUnitCount> unitSent_{};
    // The texture-unit states (bit N: unit N) set at least once.
    std::uint32_t unitsSet_ = 0;
    // The OpenGL texture names the renderer bound to GL_TEXTURE_2D on each
    // OpenGL unit (a texture-unit state uses a texture's record only when
    // that texture is the one bound where the parameters go).
    std::array<std::uint32_t, kTextureUnitCount> bound2D_{};
    // The OpenGL units made active for texturing and for client arrays (-1
    // unknown).
    int glUnit_ = -1;
    int glClientUnit_ = -1;
    // The client arrays: vertex, normal, colour, secondary colour, then the
    // texture coordinates of each client unit; -1 unknown.
    static constexpr int kArrayTexCoord0 = 4;
    std::array<std::int8_t, kArrayTexCoord0 + kTextureUnitCount> arraySent_{};
    // Parameters sent to a texture are valid for this renderer's context
    // only: records of another epoch count as unknown.
    std::uint32_t textureEpoch_ = 0;
    // Whether the whole depth buffer holds 1, the clear value, and nothing
    // drawn since has written depth.
    bool depthClean_ = false;
    // The stencil buffer holds nothing but 0 (cleared whole, no stencil test
    // since).
    bool stencilClean_ = false;
    // The drawable's size when the two were last known clean.
    int cleanWidth_ = 0;
    int cleanHeight_ = 0;
    // Depth layers: the buffer holds layers (layered_), a batch is drawing
    // them (inLayers_), and the next free depth.
    bool layered_ = false;
    bool inLayers_ = false;
    float layerDepth_ = 1.0f;
    bool levelZero_ = false;
    bool nearestLevel_ = false;
    // Reduced drawing: available, allowed, and the offscreen buffer.
    bool reducedDraw_ = false;
    bool reducedDrawAllowed_ = true;
    bool powerOfTwoTextures_ = true;
    struct ReducedBuffer {
        // Texels of the buffer: left and bottom inclusive, right and top not.
        struct Box {
            int left = 0, bottom = 0, right = 0, top = 0;
        };
        static constexpr int kMostBoxes = 16;
        std::uint32_t framebuffer = 0;
        std::uint32_t texture = 0;
        int textureWidth = 0;
        int textureHeight = 0;
        // The viewport size it was made for, and whether the driver refused
        // it at that size.
        int viewportWidth = 0;
        int viewportHeight = 0;
        bool refused = false;
        // Drawing into it now; drawn into and bound, not yet put over the
        // frame (for this viewport, within these boxes, margins included).
        bool active = false;
        bool pending = false;
        ViewportRect viewport;
        // Viewport pixels per texel along each axis, and the texels the
        // viewport takes at that factor.
        int factor = 2;
        int texelsX = 0;
        int texelsY = 0;
        std::array<Box, kMostBoxes> boxes{};
        int boxCount = 0;
    };
    ReducedBuffer reduced_;
    int drawableWidth_ = 0;
    int drawableHeight_ = 0;
    int originX_ = 0;
    int originY_ = 0;
    int windowWidth_ = 0;
    int windowHeight_ = 0;

    bool stipple_ = false;
    std::uint16_t stipplePattern_ = 0xAAAA;
    int stippleFactor_ = 1;

    std::vector<std::string> gluExtensions_;
    // Window-system extensions; nothing on Linux needs them, so it stays empty.
    std::vector<std::string> windowSystemExtensions_;
    PixelFormatDescription pixelFormat_;
    Core::SmartPointer<RenderingContext> context_;
    std::unique_ptr<TextureCache> textureCache_;
};

// Creates the OpenGL renderer on `settings.window` and makes it the single
// renderer. None when the settings name no live window.
Core::SmartPointer<IRenderer> CreateRenderer(const DisplaySettings& settings);

}  // namespace Renderer
