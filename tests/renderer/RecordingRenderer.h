/*
 * Gives tests an IRenderer with no display behind it. Every setter stores its value in a plain
 * record that the matching getter hands back, and every call, getters included, appends one Call
 * to a single mutable log. The Text overloads and Join turn arguments into the comma-separated
 * strings of that log. Describe does the same for each state record, and the State& overload picks
 * the form by the object's dynamic class. CreateRecordingRenderer builds one and registers it.
 * ClearCalls empties the log between test steps without touching any stored value, so reads after
 * a clear still see earlier settings.
 */
#pragma once
// A renderer for tests without a display: it keeps every value the interface
// lets a caller read back (the current state records, textures, lights,
// matrices, array pointers, ...) exactly as the OpenGL renderer does, and logs
// every call it receives, in order, as a readable record:
//
//   SetDepthBuffer(1, true, false)     a state setter: the fields in order
//   GetDepthBuffer                     a state getter
//   SetVertexPointer(set)              an array pointer ("none" or "set";
//                                      the address is in Call::pointer)
//   DrawRange(0, 35)
//
// Scene-graph, render-queue, GUI and framework tests include this header:
//
//   auto renderer = RendererTest::CreateRecordingRenderer();  // now the single renderer
//   ... code under test ...
//   EXPECT_EQ(renderer->Names(), (std::vector<std::string>{"SetVertexPointer", ...}));
//   EXPECT_EQ(renderer->CallsNamed("DrawRange")[0].args, "0, 35");
//
// Describe(state) gives any state's fields in the same text form, which also
// serves to compare states field by field.

#include "Core_SmartPointer.h"
#include "Math_Color.h"
#include "Math_Matrix4.h"
#include "Math_Vector3D.h"
#include "Renderer_IBufferObject.h"
#include "Renderer_IRenderer.h"
#include "Renderer_ITexture.h"
#include "Renderer_Light.h"
#include "Renderer_States.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace RendererTest {

// ---------------------------------------------------------------------------
// Text forms.

inline std::string Text(float value) {
    // std::to_chars with no format argument writes the shortest text that reads back to the same
    // float, so 1.0f gives "1" and 0.5f gives "0.5". The output does not depend on the locale, and
    // 32 bytes is more than any float needs.
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    // result.ptr marks the end of what to_chars wrote; the buffer is not null-terminated, so the
    // string must be built from this range.
    return std::string(buffer, result.ptr);
}
inline std::string Text(bool value) { return value ? "true" : "false"; }
// Signed and unsigned 32-bit values have separate overloads so both print as plain decimals; a
// 16-bit value is widened to std::uint32_t before it is joined, as SetLineStipplePattern does.
inline std::string Text(std::int32_t value) { return std::to_string(value); }
inline std::string Text(std::uint32_t value) { return std::to_string(value); }
// Colour channels are separated by spaces, not commas, so a colour stays one argument inside a
// Join list: opaque black reads "(0 0 0 1)".
inline std::string Text(const Math::Color& c) {
    return "(" + Text(c.r) + " " + Text(c.g) + " " + Text(c.b) + " " + Text(c.a) + ")";
}
inline std::string Text(const Math::Vector3D& v) {
    return "(" + Text(v.x) + " " + Text(v.y) + " " + Text(v.z) + ")";
}
// Only whether the pointer is null reaches the text. Logs therefore compare equal from run to run;
// the address itself is kept in Call::pointer.
inline std::string Text(const void* pointer) { return pointer ? "set" : "none"; }

// "a, b, c" from the text forms of the arguments.
template <typename... Args>
std::string Join(const Args&... args) {
    std::string out;
    ((out += (out.empty() ? "" : ", ") + Text(args)), ...);
    return out;
}

// The per-type Describe overloads list the fields in a fixed order. This text is exactly what a
// Set... call logs, so reordering fields here changes the strings tests expect.
inline std::string Describe(const Renderer::Material& s) {
    return Join(s.ambient, s.diffuse, s.specular, s.emission, s.shininess);
}
inline std::string Describe(const Renderer::NormalizeNormalsState& s) { return Join(s.enabled); }
inline std::string Describe(const Renderer::LightingState& s) {
    return Join(s.globalAmbient, s.localViewer, s.enabled);
}
inline std::string Describe(const Renderer::TexturingState& s) {
    return Join(s.environmentMode, s.filter, s.wrapS, s.wrapT, s.enabled, s.textureCoordinateGeneration,
                s.oneDimensional);
}
inline std::string Describe(const Renderer::LineState& s) { return Join(s.width); }
inline std::string Describe(const Renderer::PointState& s) { return Join(s.size); }
inline std::string Describe(const Renderer::DitheringState& s) { return Join(s.enabled); }
inline std::string Describe(const Renderer::TriangleOffsetState& s) { return Join(s.factor, s.units, s.enabled); }
inline std::string Describe(const Renderer::StencilBufferState& s) {
    return Join(s.compareFunction, s.failOperation, s.depthFailOperation, s.passOperation, s.reference,
                s.valueMask, s.writeMask, s.enabled);
}
inline std::string Describe(const Renderer::DepthBufferState& s) {
    return Join(s.compareFunction, s.testEnabled, s.writeEnabled);
}
inline std::string Describe(const Renderer::ShadingState& s) { return Join(s.mode); }
inline std::string Describe(const Renderer::FillingState& s) { return Join(s.mode); }
inline std::string Describe(const Renderer::FogState& s) {
    return Join(s.mode, s.color, s.start, s.end, s.density, s.enabled);
}
inline std::string Describe(const Renderer::CullingState& s) { return Join(s.face, s.enabled); }
inline std::string Describe(const Renderer::AlphaTestingState& s) {
    return Join(s.compareFunction, s.reference, s.enabled);
}
inline std::string Describe(const Renderer::AlphaBlendingState& s) {
    return Join(s.sourceFactor, s.destinationFactor, s.enabled);
}
inline std::string Describe(const Renderer::ScissorState& s) {
    return Join(s.x, s.y, s.width, s.height, s.enabled);
}
inline std::string Describe(const Renderer::ColorMaskState& s) { return Join(s.red, s.green, s.blue, s.alpha); }
inline std::string Describe(const Renderer::CurrentColorState& s) { return Join(s.color); }

// Any state by its dynamic class: "ClassName: fields" ("State: tag" for the
// base class). The tag is part of every form, so equal descriptions mean
// equal fields.
inline std::string Describe(const Renderer::State& s) {
    using namespace Renderer;
    // A zero tag adds nothing. Any other tag is appended as " #n", so a state tagged 3 ends in "
    // #3".
    std::string tag = s.tag ? " #" + Text(s.tag) : "";
    // The casts are tried in this order and the first match wins. A class that matched none of
    // them falls through to the bare "State: tag" form.
    if (auto* p = dynamic_cast<const Material*>(&s)) return "Material: " + Describe(*p) + tag;
    if (auto* p = dynamic_cast<const NormalizeNormalsState*>(&s)) return "NormalizeNormals: " + Describe(*p) + tag;
    if (auto* p = dynamic_cast<const LightingState*>(&s)) return "Lighting: " + Describe(*p) + tag;
    // Texturing states are named by the unit their GetUnit reports, so a unit-2 state reads
    // "TextureUnit2: " followed by its fields.
    if (auto* p = dynamic_cast<const TexturingState*>(&s))
        return "TextureUnit" + std::to_string(p->GetUnit()) + ": " + Describe(*p) + tag;
    if (auto* p = dynamic_cast<const LineState*>(&s)) return "Line: " + Describe(*p) + tag;
    if (auto* p = dynamic_cast<const PointState*>(&s)) return "Point: " + Describe(*p) + tag;
    if (auto* p = dynamic_cast<const DitheringState*>(&s)) return "Dithering: " + Describe(*p) + tag;
    if (auto* p = dynamic_cast<const TriangleOffsetState*>(&s)) return "TriangleOffset: " + Describe(*p) + tag;
    if (auto* p = dynamic_cast<const StencilBufferState*>(&s)) return "StencilBuffer: " + Describe(*p) + tag;
    if (auto* p = dynamic_cast<const DepthBufferState*>(&s)) return "DepthBuffer: " + Describe(*p) + tag;
    if (auto* p = dynamic_cast<const ShadingState*>(&s)) return "Shading: " + Describe(*p) + tag;
    if (auto* p = dynamic_cast<const FillingState*>(&s)) return "Filling: " + Describe(*p) + tag;
    if (auto* p = dynamic_cast<const FogState*>(&s)) return "Fog: " + Describe(*p) + tag;
    if (auto* p = dynamic_cast<const CullingState*>(&s)) return "Culling: " + Describe(*p) + tag;
    if (auto* p = dynamic_cast<const AlphaTestingState*>(&s)) return "AlphaTesting: " + Describe(*p) + tag;
    if (auto* p = dynamic_cast<const AlphaBlendingState*>(&s)) return "AlphaBlending: " + Describe(*p) + tag;
    if (auto* p = dynamic_cast<const ScissorState*>(&s)) return "Scissor: " + Describe(*p) + tag;
    if (auto* p = dynamic_cast<const ColorMaskState*>(&s)) return "ColorMask: " + Describe(*p) + tag;
    if (auto* p = dynamic_cast<const CurrentColorState*>(&s)) return "CurrentColor: " + Describe(*p) + tag;
    // Unlike the forms above, the base form prints the tag even when it is zero.
    return "State: " + Text(s.tag);
}

// ---------------------------------------------------------------------------
// Small counted stand-ins for the objects the interface passes around.

class FakeTexture : public Renderer::ITexture {
public:
    // Reports a fixed 64 x 64 size and handle 0, so no graphics object exists. Only the mipmap
    // flag and the type vary, as set at construction.
    explicit FakeTexture(bool mipmaps = false, int type = 1) : mipmaps_(mipmaps), type_(type) {}
    int GetWidth() const override { return 64; }
    int GetHeight() const override { return 64; }
    int GetFormat() const override { return 0; }
    int GetType() const override { return type_; }
    std::uint32_t GetHandle() const override { return 0; }
    void Reload() override {}
    void ReleaseHandle() override {}
    bool HasMipmaps() const override { return mipmaps_; }

private:
    bool mipmaps_;
    int type_;
};

// Logs Bind and Unbind into a shared list.
class FakeBuffer : public Renderer::IBufferObject {
public:
    // A null log is allowed: Bind and Unbind then record nothing.
    FakeBuffer(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
    void Bind() override {
        if (log_) log_->push_back("Bind " + name_);
    }
    void Unbind() override {
        if (log_) log_->push_back("Unbind " + name_);
    }
    // Always answers 32-bit indices and has no data pointer.
    bool HasIndices32() const override { return true; }
    const void* GetData() const override { return nullptr; }

private:
    std::string name_;
    std::vector<std::string>* log_;
};

// ---------------------------------------------------------------------------

class RecordingRenderer : public Renderer::IRenderer {
public:
    // One logged call. Text() joins name and args as "Name(args)", e.g. "DrawRange(0, 35)".
    struct Call {
        std::string name;
        std::string args;
        // Set through LogPointer for the array setters and directly in SetTexture. It stays null
        // for every call logged through Log.
        const void* pointer = nullptr;  // the array pointer of a Set...Pointer call
        std::string Text() const { return name + "(" + args + ")"; }
    };

    // The default size is 1280 x 768.
    explicit RecordingRenderer(const Renderer::DisplaySettings& settings = Renderer::DisplaySettings(1280, 768))
        : settings_(settings) {
        // The viewport starts as the whole window with depth 0 to 1, so Project and UnProject work
        // before any SetViewport call.
        viewport_ = {0, 0, settings.width, settings.height, 0.0f, 1.0f};
    }

    // --- the log --------------------------------------------------------
    const std::vector<Call>& Calls() const { return calls_; }
    // Empties only the log; stored states, pointers, buffers and counters stay as they were.
    void ClearCalls() { calls_.clear(); }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const Call& call : calls_) names.push_back(call.name);
        return names;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const Call& call : calls_) texts.push_back(call.Text());
        return texts;
    }
    // Returns copies of the entries whose name matches exactly, in log order. An unknown name
    // gives an empty vector.
    std::vector<Call> CallsNamed(std::string_view name) const {
        std::vector<Call> found;
        for (const Call& call : calls_)
            if (call.name == name) found.push_back(call);
        return found;
    }
    int CountCalls(std::string_view name) const { return static_cast<int>(CallsNamed(name).size()); }

    // --- what the renderer holds that the interface does not read back ---
    const float* vertexPointer = nullptr;
    const float* normalPointer = nullptr;
    const float* colorPointer = nullptr;
    const float* secondaryColorPointer = nullptr;
    // A later call for another unit overwrites this pointer; texCoordUnit then shows the unit of
    // that last call.
    const float* texCoordPointer = nullptr;  // one pointer, whatever the unit
    int texCoordUnit = 0;
    const void* indexPointer = nullptr;
    // Tells which of the two index setters ran last. The pointer itself is kept untyped in
    // indexPointer.
    bool indices16 = false;
    std::array<float, 4> texGenPlane{};
    std::array<Core::SmartPointer<Renderer::IBufferObject>, Renderer::kVertexStreamCount> vertexBuffers;
    Core::SmartPointer<Renderer::IBufferObject> indexBuffer;
    // Raised by DrawSurface and set back to zero by Present.
    int queuedSurfaces = 0;  // DrawSurface calls since the last Present
    int presents = 0;

    // Makes the device's extension list, for IsExtensionSupported.
    void SetExtensionList(std::vector<std::string> names) { SetExtensions(std::move(names)); }

    // --- render states ----------------------------------------------------
#define RECORDING_RENDERER_STATE(Name, Type, record)                        \
    void Set##Name(const Renderer::Type& state) override {                  \
        Log("Set" #Name, Describe(state));                                  \
        Copy(record, state);                                                \
    }                                                                       \
    void Get##Name(Renderer::Type& state) const override {                  \
        Log("Get" #Name, "");                                               \
        Copy(state, record);                                                \
    }
    // Each line expands to a Set/Get pair. Set logs the record's fields through Describe and
    // copies them in. Get logs an empty argument list and copies them out, so a test counting
    // calls also sees reads. Get is const and can still log because calls_ is mutable.
    RECORDING_RENDERER_STATE(Material, Material, material_)
    RECORDING_RENDERER_STATE(NormalizeNormals, NormalizeNormalsState, normalizeNormals_)
    RECORDING_RENDERER_STATE(Lighting, LightingState, lighting_)
    RECORDING_RENDERER_STATE(TextureUnit7, TextureUnit7State, unit7_)
    RECORDING_RENDERER_STATE(TextureUnit6, TextureUnit6State, unit6_)
    RECORDING_RENDERER_STATE(TextureUnit5, TextureUnit5State, unit5_)
    RECORDING_RENDERER_STATE(TextureUnit4, TextureUnit4State, unit4_)
    RECORDING_RENDERER_STATE(TextureUnit3, TextureUnit3State, unit3_)
    RECORDING_RENDERER_STATE(TextureUnit2, TextureUnit2State, unit2_)
    RECORDING_RENDERER_STATE(TextureUnit1, TextureUnit1State, unit1_)
    RECORDING_RENDERER_STATE(TextureUnit0, TextureUnit0State, unit0_)
    RECORDING_RENDERER_STATE(Line, LineState, line_)
    RECORDING_RENDERER_STATE(Point, PointState, point_)
    RECORDING_RENDERER_STATE(Dithering, DitheringState, dithering_)
    RECORDING_RENDERER_STATE(TriangleOffset, TriangleOffsetState, triangleOffset_)
    RECORDING_RENDERER_STATE(StencilBuffer, StencilBufferState, stencilBuffer_)
    RECORDING_RENDERER_STATE(DepthBuffer, DepthBufferState, depthBuffer_)
    RECORDING_RENDERER_STATE(Shading, ShadingState, shading_)
    RECORDING_RENDERER_STATE(Filling, FillingState, filling_)
    RECORDING_RENDERER_STATE(Fog, FogState, fog_)
    RECORDING_RENDERER_STATE(Culling, CullingState, culling_)
    RECORDING_RENDERER_STATE(AlphaTesting, AlphaTestingState, alphaTesting_)
    RECORDING_RENDERER_STATE(AlphaBlending, AlphaBlendingState, alphaBlending_)
    RECORDING_RENDERER_STATE(Scissor, ScissorState, scissor_)
    RECORDING_RENDERER_STATE(ColorMask, ColorMaskState, colorMask_)
#undef RECORDING_RENDERER_STATE

    // --- textures and lights ----------------------------------------------
    void SetTexture(int unit, const Core::SmartPointer<Renderer::ITexture>& texture) override {
        // The texture itself goes in the call's pointer.
        calls_.push_back({"SetTexture", Join(unit) + ", " + (texture ? "texture" : "none"), texture.Get()});
        // An out-of-range unit is logged but not stored. The held smart pointer keeps the texture
        // alive until it is replaced or the renderer is destroyed.
        if (unit >= 0 && unit < Renderer::kTextureUnitCount) textures_[static_cast<std::size_t>(unit)] = texture;
    }
    Core::SmartPointer<Renderer::ITexture> GetTexture(int unit) const override {
        Log("GetTexture", Join(unit));
        // An out-of-range unit, such as -1, reads back as no texture.
        if (unit < 0 || unit >= Renderer::kTextureUnitCount) return nullptr;
        return textures_[static_cast<std::size_t>(unit)];
    }
    void SetLight(int index, const Core::SmartPointer<Renderer::Light>& light) override {
        Log("SetLight", Join(index) + ", " + (light ? "light" : "none"));
        // As with textures, an out-of-range index is logged and ignored, and GetLight returns null
        // for it.
        if (index >= 0 && index < Renderer::kLightCount) lights_[static_cast<std::size_t>(index)] = light;
    }
    Core::SmartPointer<Renderer::Light> GetLight(int index) const override {
        Log("GetLight", Join(index));
        if (index < 0 || index >= Renderer::kLightCount) return nullptr;
        return lights_[static_cast<std::size_t>(index)];
    }
    void SetTexGenPlane(float a, float b, float c, float d) override {
        Log("SetTexGenPlane", Join(a, b, c, d));
        // The plane has no getter in the interface; tests read the public texGenPlane field.
        texGenPlane = {a, b, c, d};
    }

    void SetCurrentColor(const Math::Color& color) override {
        Log("SetCurrentColor", RendererTest::Text(color));
        currentColor_ = color;
    }
    Math::Color GetCurrentColor() const override {
        // Returns opaque black until SetCurrentColor is called.
        Log("GetCurrentColor", "");
        return currentColor_;
    }

    // --- arrays and drawing -----------------------------------------------
    void SetVertexPointer(const float* xyz) override { LogPointer("SetVertexPointer", "", vertexPointer = xyz); }
    void SetNormalPointer(const float* xyz) override { LogPointer("SetNormalPointer", "", normalPointer = xyz); }
    void SetColorPointer(const float* rgba) override { LogPointer("SetColorPointer", "", colorPointer = rgba); }
    void SetSecondaryColorPointer(const float* rgba) override {
        LogPointer("SetSecondaryColorPointer", "", secondaryColorPointer = rgba);
    }
    // The unit is recorded before logging, and the logged args look like "1, set".
    void SetTexCoordPointer(int unit, const float* uv) override {
        texCoordUnit = unit;
        LogPointer("SetTexCoordPointer", Join(unit) + ", ", texCoordPointer = uv);
    }
    void SetIndexPointer32(const std::uint32_t* indices) override {
        indices16 = false;
        LogPointer("SetIndexPointer32", "", indexPointer = indices);
    }
    void SetIndexPointer16(const std::uint16_t* indices) override {
        indices16 = true;
        LogPointer("SetIndexPointer16", "", indexPointer = indices);
    }
    // Starts as Renderer::kPrimitiveTriangles.
    void SetPrimitiveType(int type) override {
        Log("SetPrimitiveType", Join(type));
        primitiveType_ = type;
    }
    int GetPrimitiveType() const override {
        Log("GetPrimitiveType", "");
        return primitiveType_;
    }
    // The draw calls are only logged: nothing is read from the array pointers, and no counter
    // changes.
    void DrawRange(int first, int last) override { Log("DrawRange", Join(first, last)); }
    void Draw(int count) override { Log("Draw", Join(count)); }
    void DrawArrays(int type, int first, int primitiveCount) override {
        Log("DrawArrays", Join(type, first, primitiveCount));
    }
    void DrawIndexBuffer(int type, int first, int primitiveCount) override {
        Log("DrawIndexBuffer", Join(type, first, primitiveCount));
    }
    // An out-of-range stream is logged, then ignored, without unbinding anything.
    void SetVertexBuffer(int stream, const Core::SmartPointer<Renderer::IBufferObject>& buffer) override {
        Log("SetVertexBuffer", Join(stream) + ", " + (buffer ? "buffer" : "none"));
        if (stream < 0 || stream >= Renderer::kVertexStreamCount) return;
        // Setting buffer a and then buffer b on one stream leaves "Bind a", "Unbind a", "Bind b"
        // in the FakeBuffer log; setting null only unbinds.
        Replace(vertexBuffers[static_cast<std::size_t>(stream)], buffer);
    }
    void SetIndexBuffer(const Core::SmartPointer<Renderer::IBufferObject>& buffer) override {
        Log("SetIndexBuffer", buffer ? "buffer" : "none");
        Replace(indexBuffer, buffer);
    }
    void DrawSurface(const Core::SmartPointer<Renderer::Surface>& surface, int x, int y, int sourceX, int sourceY,
                     int sourceWidth, int sourceHeight, bool flipX, bool flipY) override {
        Log("DrawSurface", std::string(surface ? "surface" : "none") + ", " +
                               Join(x, y, sourceX, sourceY, sourceWidth, sourceHeight, flipX, flipY));
        // Counts surfaces queued for the next Present, whatever the arguments.
        ++queuedSurfaces;
    }
    void DrawRectangle(float x1, float y1, float x2, float y2) override {
        Log("DrawRectangle", Join(x1, y1, x2, y2));
    }

    void SetLineStipple(bool enabled) override {
        Log("SetLineStipple", Join(enabled));
        stipple_ = enabled;
    }
    bool GetLineStipple() const override {
        Log("GetLineStipple", "");
        return stipple_;
    }
    void SetLineStipplePattern(std::uint16_t pattern) override {
        // Widened to 32 bits so the pattern prints as an unsigned decimal, e.g. "43690" for the
        // default.
        Log("SetLineStipplePattern", Join(std::uint32_t{pattern}));
        stipplePattern_ = pattern;
    }
    std::uint16_t GetLineStipplePattern() const override {
        Log("GetLineStipplePattern", "");
        return stipplePattern_;
    }
    void SetLineStippleFactor(int factor) override {
        Log("SetLineStippleFactor", Join(factor));
        stippleFactor_ = factor;
    }
    int GetLineStippleFactor() const override {
        Log("GetLineStippleFactor", "");
        return stippleFactor_;
    }

    // Clears the queued-surface count and counts the frame; the log entry has no arguments.
    void Present() override {
        Log("Present", "");
        queuedSurfaces = 0;
        ++presents;
    }

    // --- viewport and matrices --------------------------------------------
    void SetViewport(const Renderer::ViewportRect& r) override {
        // All six fields go into the log, depth range included.
        Log("SetViewport", Join(r.x, r.y, r.width, r.height, r.nearDepth, r.farDepth));
        viewport_ = r;
    }
    Renderer::ViewportRect GetViewport() const override {
        Log("GetViewport", "");
        return viewport_;
    }
    // Matrices are logged without their values; tests read them back through the getters, which
    // log as well.
    void SetWorldMatrix(const Math::Matrix4& m) override {
        Log("SetWorldMatrix", "");
        world_ = m;
    }
    Math::Matrix4 GetWorldMatrix() const override {
        Log("GetWorldMatrix", "");
        return world_;
    }
    void SetViewMatrix(const Math::Matrix4& m) override {
        Log("SetViewMatrix", "");
        view_ = m;
    }
    Math::Matrix4 GetViewMatrix() const override {
        Log("GetViewMatrix", "");
        return view_;
    }
    void SetProjectionMatrix(const Math::Matrix4& m) override {
        Log("SetProjectionMatrix", "");
        projection_ = m;
    }
    Math::Matrix4 GetProjectionMatrix() const override {
        Log("GetProjectionMatrix", "");
        return projection_;
    }
    void SetTextureMatrix(int unit, const Math::Matrix4& m) override {
        Log("SetTextureMatrix", Join(unit));
        // An out-of-range unit is logged and dropped; the getter then returns a
        // default-constructed Matrix4.
        if (unit >= 0 && unit < Renderer::kTextureMatrixCount) textureMatrices_[static_cast<std::size_t>(unit)] = m;
    }
    Math::Matrix4 GetTextureMatrix(int unit) const override {
        Log("GetTextureMatrix", Join(unit));
        if (unit < 0 || unit >= Renderer::kTextureMatrixCount) return Math::Matrix4();
        return textureMatrices_[static_cast<std::size_t>(unit)];
    }

    // The window point of a world point, as the OpenGL utility library
    // computes it: projection x view x world, divided by w, mapped onto the
    // viewport and the 0..1 depth range.
    bool Project(Math::Vector3D& out, const Math::Vector3D& world) const override {
        Log("Project", RendererTest::Text(world));
        // The point is taken with w = 1 through projection x (view x world). With all three
        // matrices identity and the default 1280 x 768 viewport, world (0, 0, 0) gives clip (0, 0,
        // 0, 1) and window (640, 384, 0.5).
        Math::Vector4D clip = projection_ * (view_ * world_) * Math::Vector4D(world.x, world.y, world.z, 1.0f);
        // Dividing by w is impossible here, so the call fails and `out` is left unchanged.
        if (clip.w == 0.0f) return false;
        float x = clip.x / clip.w, y = clip.y / clip.w, z = clip.z / clip.w;
        out = {static_cast<float>(viewport_.x) + static_cast<float>(viewport_.width) * (x + 1.0f) / 2.0f,
               static_cast<float>(viewport_.y) + static_cast<float>(viewport_.height) * (y + 1.0f) / 2.0f,
               (z + 1.0f) / 2.0f};
        return true;
    }
    bool UnProject(Math::Vector3D& out, const Math::Vector3D& window) const override {
        Log("UnProject", RendererTest::Text(window));
        // A singular matrix cannot be inverted, and a zero-sized viewport would divide by zero
        // below. Either case returns false before `out` is touched.
        Math::Matrix4 all = projection_ * (view_ * world_);
        if (all.Determinant() == 0.0f || viewport_.width == 0 || viewport_.height == 0) return false;
        all.Invert();
        // This reverses the mapping of Project: window (640, 384, 0.5) on a 1280 x 768 viewport at
        // the origin becomes (0, 0, 0, 1). With identity matrices that is the world point (0, 0,
        // 0).
        Math::Vector4D ndc((window.x - static_cast<float>(viewport_.x)) * 2.0f / static_cast<float>(viewport_.width) - 1.0f,
                           (window.y - static_cast<float>(viewport_.y)) * 2.0f / static_cast<float>(viewport_.height) - 1.0f,
                           window.z * 2.0f - 1.0f, 1.0f);
        Math::Vector4D p = all * ndc;
        if (p.w == 0.0f) return false;
        out = {p.x / p.w, p.y / p.w, p.z / p.w};
        return true;
    }

    // --- clears and reading back ------------------------------------------
    void ClearColor(const Math::Color& color) override { Log("ClearColor", RendererTest::Text(color)); }
    void ClearDepth(float depth) override { Log("ClearDepth", Join(depth)); }
    void ClearStencil(int stencil) override { Log("ClearStencil", Join(stencil)); }
    void Clear(const Math::Color& color, float depth, int stencil) override {
        Log("Clear", RendererTest::Text(color) + ", " + Join(depth, stencil));
    }
    std::vector<std::uint8_t> ReadPixels() override {
        Log("ReadPixels", "");
        // The buffer is sized from the display settings, not the viewport, so SetViewport does not
        // change it. A non-positive side gives an empty result.
        if (settings_.width <= 0 || settings_.height <= 0) return {};
        // Three zeroed bytes per pixel: 1280 x 768 gives 2949120 bytes.
        return std::vector<std::uint8_t>(static_cast<std::size_t>(settings_.width) *
                                         static_cast<std::size_t>(settings_.height) * 3u);
    }

    // --- display ----------------------------------------------------------
    void SetDisplaySettings(const Renderer::DisplaySettings& settings) override {
        // Only width and height are logged, but every field is stored. The viewport is not
        // changed, while ReadPixels follows the new size at once.
        Log("SetDisplaySettings", Join(settings.width, settings.height));
        settings_ = settings;
    }
    Renderer::DisplaySettings GetDisplaySettings() const override {
        Log("GetDisplaySettings", "");
        return settings_;
    }
    Renderer::Capabilities GetCapabilities() const override {
        Log("GetCapabilities", "");
        // A fixed answer, independent of the settings.
        return {false, 1, false};
    }
    void ToggleFullScreen() override {
        Log("ToggleFullScreen", "");
        // Flips only the stored flag, which GetDisplaySettings then reports.
        settings_.fullScreen = !settings_.fullScreen;
    }
    void EnableVSync(bool enabled) override {
        Log("EnableVSync", Join(enabled));
        // Kept in the display settings, so IsVSyncEnabled and GetDisplaySettings agree.
        settings_.verticalSync = enabled;
    }
    bool IsVSyncEnabled() const override {
        Log("IsVSyncEnabled", "");
        return settings_.verticalSync;
    }

private:
    // const because the getters log too. Entries made here never carry a pointer.
    void Log(const char* name, std::string args) const { calls_.push_back({name, std::move(args), nullptr}); }
    // The logged args are the prefix followed by "set" or "none"; the address goes only into
    // Call::pointer.
    void LogPointer(const char* name, std::string prefix, const void* pointer) const {
        calls_.push_back({name, std::move(prefix) + RendererTest::Text(pointer), pointer});
    }
    // Field copy: the records are objects of their own and keep their count.
    template <typename T>
    static void Copy(T& to, const T& from) {
        to = from;
    }
    // The previous buffer is unbound, the new one bound.
    static void Replace(Core::SmartPointer<Renderer::IBufferObject>& slot,
                        const Core::SmartPointer<Renderer::IBufferObject>& buffer) {
        // The old buffer is unbound while the slot still holds it. Assigning first could drop its
        // last reference before Unbind runs. Passing the buffer already in the slot gives Unbind
        // and then Bind on that one object.
        if (slot) slot->Unbind();
        slot = buffer;
        if (slot) slot->Bind();
    }

    // mutable so the const getters and the const Log helpers can append.
    mutable std::vector<Call> calls_;

    // Also gives ReadPixels its size and holds the full-screen and vertical-sync flags.
    Renderer::DisplaySettings settings_;
    Renderer::ViewportRect viewport_;

    Renderer::Material material_;
    Renderer::NormalizeNormalsState normalizeNormals_;
    Renderer::LightingState lighting_;
    Renderer::TextureUnit0State unit0_;
    Renderer::TextureUnit1State unit1_;
    Renderer::TextureUnit2State unit2_;
    Renderer::TextureUnit3State unit3_;
    Renderer::TextureUnit4State unit4_;
    Renderer::TextureUnit5State unit5_;
    Renderer::TextureUnit6State unit6_;
    Renderer::TextureUnit7State unit7_;
    Renderer::LineState line_;
    Renderer::PointState point_;
    Renderer::DitheringState dithering_;
    Renderer::TriangleOffsetState triangleOffset_;
    Renderer::StencilBufferState stencilBuffer_;
    Renderer::DepthBufferState depthBuffer_;
    Renderer::ShadingState shading_;
    Renderer::FillingState filling_;
    Renderer::FogState fog_;
    Renderer::CullingState culling_;
    Renderer::AlphaTestingState alphaTesting_;
    Renderer::AlphaBlendingState alphaBlending_;
    Renderer::ScissorState scissor_;
    Renderer::ColorMaskState colorMask_;

    std::array<Core::SmartPointer<Renderer::ITexture>, Renderer::kTextureUnitCount> textures_;
    std::array<Core::SmartPointer<Renderer::Light>, Renderer::kLightCount> lights_;
    // Opaque black until SetCurrentColor changes it.
    Math::Color currentColor_{0.0f, 0.0f, 0.0f, 1.0f};
    int primitiveType_ = Renderer::kPrimitiveTriangles;
    bool stipple_ = false;
    std::uint16_t stipplePattern_ = 0xAAAA;
    int stippleFactor_ = 1;
    Math::Matrix4 world_;
    Math::Matrix4 view_;
    Math::Matrix4 projection_;
    std::array<Math::Matrix4, Renderer::kTextureMatrixCount> textureMatrices_;
};

// A new recording renderer, made the single renderer (Renderer::GetRenderer
// returns it while this reference, or another, is held).
inline Core::SmartPointer<RecordingRenderer> CreateRecordingRenderer(
    const Renderer::DisplaySettings& settings = Renderer::DisplaySettings(1280, 768)) {
    // The settings also set the first viewport to the whole window. The renderer is wrapped before
    // it is registered, so the returned reference owns the object handed to SetRenderer.
    Core::SmartPointer<RecordingRenderer> renderer(ENGINE_NEW RecordingRenderer(settings));
    Renderer::SetRenderer(renderer.Get());
    return renderer;
}

}  // namespace RendererTest
