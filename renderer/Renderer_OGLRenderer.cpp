#include "Renderer_OGLRenderer.h"

#include "Renderer_BufferObjectOGL.h"
#include "Renderer_GLMapping.h"
#include "Renderer_ITexture.h"
#include "Renderer_IBufferObject.h"
#include "Renderer_Light.h"
#include "Renderer_Surface.h"
#include "Renderer_TextureCache.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glx.h>
#include <SDL.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace Renderer {

namespace {

// The renderer CreateRenderer made the single one; its destructor gives the
// record up before anything else happens.
OGLRenderer* g_created = nullptr;

bool g_reportedNoVSync = false;

// Renderers number their epochs from one counter, so that no texture record
// made under an earlier renderer (or context) passes for a current one.
std::uint32_t g_textureEpoch = 0;

std::uint32_t NextTextureEpoch() {
    if (++g_textureEpoch == 0) ++g_textureEpoch;
    return g_textureEpoch;
}

const GLenum kArrays[4] = {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_SECONDARY_COLOR_ARRAY_EXT};
constexpr int kArrayVertex = 0;
constexpr int kArrayNormal = 1;
constexpr int kArrayColor = 2;
constexpr int kArraySecondaryColor = 3;

// What SetLight sends for one light slot.
struct LightParameters {
    int type = 2;  // 0 point, 1 spot, 2 directional
    Math::Color ambient{0.0f, 0.0f, 0.0f, 1.0f};
    Math::Color diffuse{1.0f, 1.0f, 1.0f, 1.0f};
    Math::Color specular{1.0f, 1.0f, 1.0f, 1.0f};
    Math::Vector3D position{0.0f, 0.0f, 0.0f};
    Math::Vector3D direction{0.0f, 0.0f, -1.0f};
    float exponent = 0.0f;
    float cutOff = 180.0f;
    float constantAttenuation = 1.0f;
    float linearAttenuation = 0.0f;
    float quadraticAttenuation = 0.0f;
    bool enabled = false;
};

// Sets `sent` to `enabled` and sends it when OpenGL may hold otherwise.
void Switch(GLenum capability, bool enabled, std::int8_t& sent) {
    const std::int8_t wanted = enabled ? 1 : 0;
    if (sent == wanted) return;
    sent = wanted;
    if (enabled)
        glEnable(capability);
    else
        glDisable(capability);
}

void Enable(GLenum capability, bool enabled) {
    if (enabled)
        glEnable(capability);
    else
        glDisable(capability);
}

// Client-side arrays are client state: glEnable would be an error outside a
// compatibility driver's goodwill.
void EnableClient(GLenum array, bool enabled) {
    if (enabled)
        glEnableClientState(array);
    else
        glDisableClientState(array);
}

void SendLight(int index, const LightParameters& p) {
    const GLenum light = GL_LIGHT0 + static_cast<GLenum>(index);
    Enable(light, p.enabled);
    glLightfv(light, GL_AMBIENT, &p.ambient.r);
    glLightfv(light, GL_DIFFUSE, &p.diffuse.r);
    glLightfv(light, GL_SPECULAR, &p.specular.r);
    if (p.type == 2) {
        const GLfloat position[4] = {-p.direction.x, -p.direction.y, -p.direction.z, 0.0f};
        glLightfv(light, GL_POSITION, position);
        return;
    }
    const GLfloat position[4] = {p.position.x, p.position.y, p.position.z, 1.0f};
    glLightfv(light, GL_POSITION, position);
    if (p.type == 1) {
        const GLfloat direction[3] = {p.direction.x, p.direction.y, p.direction.z};
        glLightf(light, GL_SPOT_CUTOFF, p.cutOff);
        glLightfv(light, GL_SPOT_DIRECTION, direction);
        glLightf(light, GL_SPOT_EXPONENT, p.exponent);
    } else {
        glLightf(light, GL_SPOT_CUTOFF, 180.0f);
    }
    glLightf(light, GL_CONSTANT_ATTENUATION, p.constantAttenuation);
    glLightf(light, GL_LINEAR_ATTENUATION, p.linearAttenuation);
    glLightf(light, GL_QUADRATIC_ATTENUATION, p.quadraticAttenuation);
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

PAL::GLAttributes GLAttributesFor(const DisplaySettings& settings, PAL::GLAttributes base) {
    base.depthBits = settings.depthBits;
    base.stencilBits = settings.stencilBits;
    base.samples = settings.multisampleCount > 0 ? settings.multisampleCount : 0;
    base.doubleBuffer = true;
    return base;
}

CORE_IMPLEMENT_CLASS_NAME(Renderer::OGLRenderer, "Renderer::OGLRenderer")

// ---------------------------------------------------------------------------
// Start-up and shut-down

OGLRenderer::OGLRenderer(const DisplaySettings& settings) : settings_(settings) {
    // A software driver builds every frame in large blocks it frees again at
    // the swap; with the C library's default thresholds those go back to the
    // system each frame and are faulted in again in the next. Keep them.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    arraySent_.fill(-1);
    textureEpoch_ = NextTextureEpoch();
    contextNumber_ = NextTextureEpoch();
    viewport_ = {0, 0, settings_.width, settings_.height, 0.0f, 1.0f};
    drawableWidth_ = settings_.width;
    drawableHeight_ = settings_.height;
    windowWidth_ = settings_.width;
    windowHeight_ = settings_.height;

    // The surface first: giving the window another one replaces its native
    // window, which would drop a full-screen switch made before.
    CreateContext();
    SetLiveContextNumber(contextNumber_);

    adapter_->SetWindow(settings_.window);
    if (settings_.fullScreen) {
        if (!ChooseFullScreenMode() || !adapter_->SetFullScreenMode(true)) settings_.fullScreen = false;
    }

    FillExtensions();
    DetectFeatures();
    SetVSync();
    ApplyFixedSettings();

    SetWorldMatrix(Math::Matrix4());
    SetViewMatrix(Math::Matrix4());
    SetProjectionMatrix(Math::Matrix4());
    if (multitexture_ && unitCount_ > 0) ActivateUnit(0);
    activeUnit_ = 0;
    textureMatrices_[0] = Math::Matrix4();
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(textureMatrices_[0].m);

    if (settings_.fullScreen && !PlacePicture()) {
        adapter_->SetFullScreenMode(false);
        settings_.fullScreen = false;
        PlacePicture();
    }
    if (settings_.fullScreen) {
            ClearWholeDrawable();
    }
    SetViewport({0, 0, settings_.width, settings_.height, 0.0f, 1.0f});
    // A new depth buffer holds whatever the driver left there (0.0 on
    // software GL, which rejects every depth-tested fragment).
    ClearDepthAndStencil();

    textureCache_ = std::make_unique<TextureCache>();
}

OGLRenderer::~OGLRenderer() {
    if (g_created == this) {
        g_created = nullptr;
        SetRenderer(nullptr);
    }
    // Textures, buffers and queued surfaces may hold the last reference to
    // objects that free OpenGL names: let them go while the context exists.
    rasterQueue_.clear();
    for (auto& texture : textures_) texture = nullptr;
    for (auto& light : lights_) light = nullptr;
    for (auto& buffer : vertexBuffers_) buffer = nullptr;
    indexBuffer_ = nullptr;
    // Buffer objects held elsewhere outlive the context: from now on they
    // leave OpenGL alone.
    if (GetLiveContextNumber() == contextNumber_) SetLiveContextNumber(0);

    textureCache_.reset();
    context_ = nullptr;
    if (settings_.fullScreen) adapter_->SetFullScreenMode(false);
    if (adapter_->GetWindow() == settings_.window) adapter_->SetWindow(nullptr);
}

void OGLRenderer::CreateContext() {
    PAL::Window* window = settings_.window;
    PAL::GLAttributes wanted = GLAttributesFor(settings_, window->GetGLAttributes());
    if (!window->SetGLAttributes(wanted) && wanted.samples > 0) {
        wanted.samples = 0;
        window->SetGLAttributes(wanted);
    }
    const bool multisampled = window->GetGLAttributes().samples > 0;
    context_ = ENGINE_NEW RenderingContext(window, multisampled);
    if (!context_->IsValid()) {
        // Retried once without multisampling; failing again is fatal.
        wanted = window->GetGLAttributes();
        wanted.samples = 0;
        window->SetGLAttributes(wanted);
        context_ = ENGINE_NEW RenderingContext(window);
    }
    context_->MakeCurrent();

    // Record what the surface turned out to be.
    auto attribute = [](SDL_GLattr name) {
        int value = 0;
        SDL_GL_GetAttribute(name, &value);
        return value;
    };
    pixelFormat_.index = 1;
    pixelFormat_.redBits = attribute(SDL_GL_RED_SIZE);
    pixelFormat_.greenBits = attribute(SDL_GL_GREEN_SIZE);
    pixelFormat_.blueBits = attribute(SDL_GL_BLUE_SIZE);
    pixelFormat_.alphaBits = attribute(SDL_GL_ALPHA_SIZE);
    pixelFormat_.colorBits = pixelFormat_.redBits + pixelFormat_.greenBits + pixelFormat_.blueBits +
                             pixelFormat_.alphaBits;
    pixelFormat_.depthBits = attribute(SDL_GL_DEPTH_SIZE);
    pixelFormat_.stencilBits = attribute(SDL_GL_STENCIL_SIZE);
    pixelFormat_.sampleBuffers = attribute(SDL_GL_MULTISAMPLEBUFFERS) > 0;
    pixelFormat_.samples = pixelFormat_.sampleBuffers ? attribute(SDL_GL_MULTISAMPLESAMPLES) : 0;
    pixelFormat_.swapMethod = 1;
    settings_.multisampleCount = pixelFormat_.samples;
    window->SetPixelFormat(pixelFormat_.index);
}

void OGLRenderer::FillExtensions() {
    SetExtensions(SplitExtensionString(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS))));
    gluExtensions_ = SplitExtensionString(reinterpret_cast<const char*>(gluGetString(GLU_EXTENSIONS)));
    windowSystemExtensions_.clear();
}

void OGLRenderer::DetectFeatures() {
    const GLEntryPoints& entry = GetGLEntryPoints();
    multitexture_ = HasExtension("GL_ARB_multitexture") && entry.activeTexture && entry.clientActiveTexture;
    unitCount_ = 1;
    if (multitexture_) {
        GLint units = 1;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
        // Units past the renderer's slots are never selected (the records
        // of what each unit holds have as many entries as there are slots).
        unitCount_ = std::clamp(static_cast<int>(units), 1, kTextureUnitCount);
    }
    bufferObjects_ = HasExtension("GL_ARB_vertex_buffer_object") && entry.genBuffers && entry.bindBuffer &&
                     entry.bufferData && entry.deleteBuffers;
}

void OGLRenderer::ApplyFixedSettings() {
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glHint(GL_FOG_HINT, GL_NICEST);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_POINT_SMOOTH);
}

void OGLRenderer::SetVSync() {
    // The driver's answer is the only test there is: X servers without the
    // swap-control extensions (Xvfb among them) refuse, and then the flag is
    // kept and frames are simply not synchronised.
    swapControl_ = SDL_GL_SetSwapInterval(settings_.verticalSync ? 1 : 0) == 0;
    if (!swapControl_ && settings_.verticalSync && !g_reportedNoVSync) {
        g_reportedNoVSync = true;
        std::fprintf(stderr, "Renderer: vertical sync is not available (%s); frames are not synchronised.\n",
                     SDL_GetError());
    }
}

// ---------------------------------------------------------------------------
// Render states

void OGLRenderer::SetMaterial(const Material& state) {
    const bool same = (sent_ & kSentMaterial) && state.ambient == material_.ambient &&
                      state.diffuse == material_.diffuse && state.specular == material_.specular &&
                      state.emission == material_.emission && state.shininess == material_.shininess;
    material_ = state;
    if (same) return;
    sent_ |= kSentMaterial;
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &material_.ambient.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &material_.diffuse.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &material_.specular.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &material_.emission.r);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, material_.shininess);
}

void OGLRenderer::SetNormalizeNormals(const NormalizeNormalsState& state) {
    const bool same = (sent_ & kSentNormalize) && state.enabled == normalizeNormals_.enabled;
    normalizeNormals_ = state;
    if (same) return;
    sent_ |= kSentNormalize;
    Enable(GL_NORMALIZE, state.enabled);
}

void OGLRenderer::SetLighting(const LightingState& state) {
    const bool same = (sent_ & kSentLighting) && state.enabled == lighting_.enabled &&
                      state.localViewer == lighting_.localViewer && state.globalAmbient == lighting_.globalAmbient;
    lighting_ = state;
    if (same) return;
    sent_ |= kSentLighting;
    Enable(GL_LIGHTING, state.enabled);
    glLightModelf(GL_LIGHT_MODEL_LOCAL_VIEWER, state.localViewer ? 1.0f : 0.0f);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, &lighting_.globalAmbient.r);
}

void OGLRenderer::ActivateUnit(int unit) {
    if (glUnit_ == unit) return;
    glUnit_ = unit;
    GetGLEntryPoints().activeTexture(GL_TEXTURE0_ARB + static_cast<GLenum>(unit));
}

void OGLRenderer::ClientActivateUnit(int unit) {
    if (glClientUnit_ == unit) return;
    glClientUnit_ = unit;
    GetGLEntryPoints().clientActiveTexture(GL_TEXTURE0_ARB + static_cast<GLenum>(unit));
}

void OGLRenderer::SelectTextureUnitForState(int unit) {
    if (unit == 0) {
        activeUnit_ = 0;
        if (multitexture_ && unitCount_ > 0) ActivateUnit(0);
    } else if (multitexture_ && unitCount_ > unit) {
        activeUnit_ = unit;
        ActivateUnit(unit);
    } else {
        activeUnit_ = 0;
    }
}

bool OGLRenderer::SelectUnit(int unit) {
    if (multitexture_ && unit < unitCount_) {
        activeUnit_ = unit;
        ActivateUnit(unit);
        return true;
    }
    activeUnit_ = 0;
    return false;
}

void OGLRenderer::ApplyTexturingState(const TexturingState& state) {
    const Core::SmartPointer<ITexture>& texture = textures_[static_cast<std::size_t>(activeUnit_)];
    // Filters and wraps belong to the bound texture object: without one
    // there is nothing to apply them to.
    if (!texture) return;
    // The OpenGL unit the settings go to (without multitexturing, or for a
    // unit OpenGL lacks, whichever one is active).
    const int glUnit = glUnit_ < 0 ? 0 : glUnit_;
    UnitRecord& unit = unitSent_[static_cast<std::size_t>(glUnit)];
    const GLenum target = state.oneDimensional ? GL_TEXTURE_1D : GL_TEXTURE_2D;
    GLenum magnification = GL_NEAREST, minification = GL_NEAREST;
    TextureFilterToGL(state.filter, texture->HasMipmaps() && !levelZero_, magnification, minification);
    const auto wrapS = static_cast<std::int32_t>(TextureWrapToGL(state.wrapS));
    const auto wrapT = static_cast<std::int32_t>(TextureWrapToGL(state.wrapT));
    Switch(target, state.enabled, state.oneDimensional ? unit.enabled1D : unit.enabled2D);

    const std::uint32_t handle = texture->GetHandle();
    if (target == GL_TEXTURE_2D && texture->GetType() == 1 && handle != 0 &&
        bound2D_[static_cast<std::size_t>(glUnit)] == handle) {
        ITexture::SentParameters& sent = texture->GetSentParameters();
        if (sent.epoch != textureEpoch_ || sent.handle != handle) {
            sent = ITexture::SentParameters();
            sent.epoch = textureEpoch_;
            sent.handle = handle;
        }
        auto send = [target](GLenum name, std::int32_t value, std::int32_t& record) {
            if (record == value) return;
            record = value;
            glTexParameteri(target, name, value);
        };
        send(GL_TEXTURE_MAG_FILTER, static_cast<std::int32_t>(magnification), sent.magnification);
        send(GL_TEXTURE_MIN_FILTER, static_cast<std::int32_t>(minification), sent.minification);
        send(GL_TEXTURE_WRAP_S, wrapS, sent.wrapS);
        send(GL_TEXTURE_WRAP_T, wrapT, sent.wrapT);
    } else {
        // The parameters go to whatever OpenGL has bound on the target, which
        // may be a texture whose record would then be wrong: every record is
        // given up.
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magnification));
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minification));
        glTexParameteri(target, GL_TEXTURE_WRAP_S, wrapS);
        if (target == GL_TEXTURE_2D) glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapT);
        textureEpoch_ = NextTextureEpoch();
    }
    const auto mode = static_cast<std::int32_t>(TextureEnvironmentToGL(state.environmentMode));
    if (unit.environmentMode != mode) {
        unit.environmentMode = mode;
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
    }

    static const GLenum generation[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
    if (!state.textureCoordinateGeneration) {
        const int count = target == GL_TEXTURE_2D ? 4 : 1;
        for (int i = 0; i < count; ++i)
            Switch(generation[i], false, unit.generation[static_cast<std::size_t>(i)]);
    } else if (state.oneDimensional) {
        // The planes are sent every time: the object plane may have changed,
        // and OpenGL takes eye planes through the model-view matrix of the
        // moment.
        Switch(GL_TEXTURE_GEN_S, true, unit.generation[0]);
        glTexGenfv(GL_S, GL_OBJECT_PLANE, texGenPlane_.data());
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    } else {
        static const GLfloat planes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        static const GLenum coordinates[4] = {GL_S, GL_T, GL_R, GL_Q};
        for (int i = 0; i < 4; ++i) {
            Switch(generation[i], true, unit.generation[static_cast<std::size_t>(i)]);
            glTexGenfv(coordinates[i], GL_EYE_PLANE, planes[i]);
            glTexGeni(coordinates[i], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        }
    }
}

const TexturingState* OGLRenderer::UnitState(int unit) const {
    switch (unit) {
        case 0: return &unit0_;
        case 1: return &unit1_;
        case 2: return &unit2_;
        case 3: return &unit3_;
        case 4: return &unit4_;
        case 5: return &unit5_;
        case 6: return &unit6_;
        case 7: return &unit7_;
        default: return nullptr;
    }
}

#define OGL_RENDERER_TEXTURE_UNIT(N)                                         \
    void OGLRenderer::SetTextureUnit##N(const TextureUnit##N##State& state) { \
        unit##N##_ = state;                                                   \
        unitsSet_ |= 1u << N;                                                 \
        SelectTextureUnitForState(N);                                         \
        ApplyTexturingState(state);                                           \
    }                                                                         \
    void OGLRenderer::GetTextureUnit##N(TextureUnit##N##State& state) const { state = unit##N##_; }
OGL_RENDERER_TEXTURE_UNIT(0)
OGL_RENDERER_TEXTURE_UNIT(1)
OGL_RENDERER_TEXTURE_UNIT(2)
OGL_RENDERER_TEXTURE_UNIT(3)
OGL_RENDERER_TEXTURE_UNIT(4)
OGL_RENDERER_TEXTURE_UNIT(5)
OGL_RENDERER_TEXTURE_UNIT(6)
OGL_RENDERER_TEXTURE_UNIT(7)
#undef OGL_RENDERER_TEXTURE_UNIT

void OGLRenderer::SetLine(const LineState& state) {
    const bool same = (sent_ & kSentLine) && state.width == line_.width;
    line_ = state;
    if (same) return;
    sent_ |= kSentLine;
    glLineWidth(state.width);
}

void OGLRenderer::SetPoint(const PointState& state) {
    const bool same = (sent_ & kSentPoint) && state.size == point_.size;
    point_ = state;
    if (same) return;
    sent_ |= kSentPoint;
    glPointSize(state.size);
}

void OGLRenderer::SetDithering(const DitheringState& state) {
    const bool same = (sent_ & kSentDithering) && state.enabled == dithering_.enabled;
    dithering_ = state;
    if (same) return;
    sent_ |= kSentDithering;
    Enable(GL_DITHER, state.enabled);
}

void OGLRenderer::SetTriangleOffset(const TriangleOffsetState& state) {
    const bool same = (sent_ & kSentTriangleOffset) && state.enabled == triangleOffset_.enabled &&
                      state.factor == triangleOffset_.factor && state.units == triangleOffset_.units;
    triangleOffset_ = state;
    if (same) return;
    sent_ |= kSentTriangleOffset;
    Enable(GL_POLYGON_OFFSET_FILL, state.enabled);
    glPolygonOffset(state.factor, state.units);
}

void OGLRenderer::SetStencilBuffer(const StencilBufferState& state) {
    const StencilBufferState& was = stencilBuffer_;
    const bool same = (sent_ & kSentStencil) && state.enabled == was.enabled && state.writeMask == was.writeMask &&
                      state.compareFunction == was.compareFunction && state.reference == was.reference &&
                      state.valueMask == was.valueMask && state.failOperation == was.failOperation &&
                      state.depthFailOperation == was.depthFailOperation && state.passOperation == was.passOperation;
    stencilBuffer_ = state;
    if (same) return;
    sent_ |= kSentStencil;
    Enable(GL_STENCIL_TEST, state.enabled);
    glStencilMask(state.writeMask);
    glStencilFunc(CompareFunctionToGL(state.compareFunction), state.reference, state.valueMask);
    glStencilOp(StencilOperationToGL(state.failOperation), StencilOperationToGL(state.depthFailOperation),
                StencilOperationToGL(state.passOperation));
}

void OGLRenderer::SetDepthBuffer(const DepthBufferState& state) {
    const bool same = (sent_ & kSentDepth) && state.testEnabled == depthBuffer_.testEnabled &&
                      state.writeEnabled == depthBuffer_.writeEnabled &&
                      state.compareFunction == depthBuffer_.compareFunction;
    depthBuffer_ = state;
    if (same) return;
    sent_ |= kSentDepth;
    Enable(GL_DEPTH_TEST, state.testEnabled);
    glDepthMask(state.writeEnabled ? GL_TRUE : GL_FALSE);
    glDepthFunc(CompareFunctionToGL(state.compareFunction));
}

void OGLRenderer::SetShading(const ShadingState& state) {
    const bool same = (sent_ & kSentShading) && ShadeModeToGL(state.mode) == ShadeModeToGL(shading_.mode);
    shading_ = state;
    if (same) return;
    sent_ |= kSentShading;
    glShadeModel(ShadeModeToGL(state.mode));
}

void OGLRenderer::SetFilling(const FillingState& state) {
    const bool same = (sent_ & kSentFilling) && FillModeToGL(state.mode) == FillModeToGL(filling_.mode);
    filling_ = state;
    if (same) return;
    sent_ |= kSentFilling;
    glPolygonMode(GL_FRONT_AND_BACK, FillModeToGL(state.mode));
}

void OGLRenderer::SetFog(const FogState& state) {
    const bool same = (sent_ & kSentFog) && state.enabled == fog_.enabled && state.mode == fog_.mode &&
                      state.color == fog_.color && state.density == fog_.density && state.start == fog_.start &&
                      state.end == fog_.end;
    fog_ = state;
    if (same) return;
    sent_ |= kSentFog;
    Enable(GL_FOG, state.enabled);
    glFogi(GL_FOG_MODE, static_cast<GLint>(FogModeToGL(state.mode)));
    glFogfv(GL_FOG_COLOR, &fog_.color.r);
    glFogf(GL_FOG_DENSITY, state.density);
    glFogf(GL_FOG_START, state.start);
    glFogf(GL_FOG_END, state.end);
}

void OGLRenderer::SetCulling(const CullingState& state) {
    const bool same = (sent_ & kSentCulling) && state.enabled == culling_.enabled && state.face == culling_.face;
    culling_ = state;
    if (same) return;
    sent_ |= kSentCulling;
    Enable(GL_CULL_FACE, state.enabled);
    glCullFace(CullFaceToGL(state.face));
}

void OGLRenderer::SetAlphaTesting(const AlphaTestingState& state) {
    const bool same = (sent_ & kSentAlphaTesting) && state.enabled == alphaTesting_.enabled &&
                      state.compareFunction == alphaTesting_.compareFunction &&
                      state.reference == alphaTesting_.reference;
    alphaTesting_ = state;
    if (same) return;
    sent_ |= kSentAlphaTesting;
    Enable(GL_ALPHA_TEST, state.enabled);
    glAlphaFunc(CompareFunctionToGL(state.compareFunction), state.reference);
}

void OGLRenderer::SetAlphaBlending(const AlphaBlendingState& state) {
    const bool same = (sent_ & kSentAlphaBlending) && state.enabled == alphaBlending_.enabled &&
                      state.sourceFactor == alphaBlending_.sourceFactor &&
                      state.destinationFactor == alphaBlending_.destinationFactor;
    alphaBlending_ = state;
    if (same) return;
    sent_ |= kSentAlphaBlending;
    Enable(GL_BLEND, state.enabled);
    glBlendFunc(BlendFactorToGL(state.sourceFactor), BlendFactorToGL(state.destinationFactor));
}

void OGLRenderer::SetScissor(const ScissorState& state) {
    const bool same = (sent_ & kSentScissor) && state.enabled == scissor_.enabled && state.x == scissor_.x &&
                      state.y == scissor_.y && state.width == scissor_.width && state.height == scissor_.height;
    scissor_ = state;
    if (same) return;
    sent_ |= kSentScissor;
    Enable(GL_SCISSOR_TEST, state.enabled);
    // A negative size is an OpenGL error that would leave the old box.
    glScissor(state.x + originX_, state.y + originY_, std::max(state.width, 0), std::max(state.height, 0));
}

void OGLRenderer::SetColorMask(const ColorMaskState& state) {
    const bool same = (sent_ & kSentColorMask) && state.red == colorMask_.red && state.green == colorMask_.green &&
                      state.blue == colorMask_.blue && state.alpha == colorMask_.alpha;
    colorMask_ = state;
    if (same) return;
    sent_ |= kSentColorMask;
    glColorMask(state.red ? GL_TRUE : GL_FALSE, state.green ? GL_TRUE : GL_FALSE, state.blue ? GL_TRUE : GL_FALSE,
                state.alpha ? GL_TRUE : GL_FALSE);
}

void OGLRenderer::ResendScissor() {
    sent_ &= ~static_cast<std::uint32_t>(kSentScissor);
    SetScissor(scissor_);
}

void OGLRenderer::GetMaterial(Material& state) const { state = material_; }
void OGLRenderer::GetNormalizeNormals(NormalizeNormalsState& state) const { state = normalizeNormals_; }
void OGLRenderer::GetLighting(LightingState& state) const { state = lighting_; }
void OGLRenderer::GetLine(LineState& state) const { state = line_; }
void OGLRenderer::GetPoint(PointState& state) const { state = point_; }
void OGLRenderer::GetDithering(DitheringState& state) const { state = dithering_; }
void OGLRenderer::GetTriangleOffset(TriangleOffsetState& state) const { state = triangleOffset_; }
void OGLRenderer::GetStencilBuffer(StencilBufferState& state) const { state = stencilBuffer_; }
void OGLRenderer::GetDepthBuffer(DepthBufferState& state) const { state = depthBuffer_; }
void OGLRenderer::GetShading(ShadingState& state) const { state = shading_; }
void OGLRenderer::GetFilling(FillingState& state) const { state = filling_; }
void OGLRenderer::GetFog(FogState& state) const { state = fog_; }
void OGLRenderer::GetCulling(CullingState& state) const { state = culling_; }
void OGLRenderer::GetAlphaTesting(AlphaTestingState& state) const { state = alphaTesting_; }
void OGLRenderer::GetAlphaBlending(AlphaBlendingState& state) const { state = alphaBlending_; }
void OGLRenderer::GetScissor(ScissorState& state) const { state = scissor_; }
void OGLRenderer::GetColorMask(ColorMaskState& state) const { state = colorMask_; }

// ---------------------------------------------------------------------------
// Textures, lights, colour

void OGLRenderer::SetTexture(int unit, const Core::SmartPointer<ITexture>& texture) {
    if (unit < 0 || unit >= kTextureUnitCount) return;
    const bool selected = SelectUnit(unit);
    Core::SmartPointer<ITexture>& slot = textures_[static_cast<std::size_t>(unit)];
    slot = texture;
    std::uint32_t& bound = bound2D_[static_cast<std::size_t>(glUnit_ < 0 ? 0 : glUnit_)];
    if (slot) {
        const bool twoDimensional = slot->GetType() == 1;
        glBindTexture(twoDimensional ? GL_TEXTURE_2D : GL_TEXTURE_1D, slot->GetHandle());
        if (twoDimensional) bound = slot->GetHandle();
    } else {
        glBindTexture(GL_TEXTURE_1D, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        bound = 0;
    }
    // Filters and wraps belong to the texture object: a texture bound takes
    // its unit's state as recorded (when one was ever set), even where no
    // texture-unit state is applied after binding. Only what differs is
    // sent.
    const TexturingState* state = UnitState(unit);
    if (slot && state && (selected || unit == 0) && (unitsSet_ & (1u << unit))) ApplyTexturingState(*state);
}

Core::SmartPointer<ITexture> OGLRenderer::GetTexture(int unit) const {
    if (unit < 0 || unit >= kTextureUnitCount) return nullptr;
    return textures_[static_cast<std::size_t>(unit)];
}

void OGLRenderer::SetLight(int index, const Core::SmartPointer<Light>& light) {
    if (index < 0 || index >= kLightCount) return;
    lights_[static_cast<std::size_t>(index)] = light;
    LightParameters p;
    if (light) {
        p.ambient = light->ambient;
        p.diffuse = light->diffuse;
        p.specular = light->specular;
        p.enabled = light->enabled;
        if (auto* directional = dynamic_cast<const DirectionalLight*>(light.Get())) {
            p.type = 2;
            p.direction = directional->direction;
        } else if (auto* point = dynamic_cast<const PointLight*>(light.Get())) {
            p.type = 0;
            p.position = point->position;
            p.constantAttenuation = point->constantAttenuation;
            p.linearAttenuation = point->linearAttenuation;
            p.quadraticAttenuation = point->quadraticAttenuation;
        } else if (auto* spot = dynamic_cast<const SpotLight*>(light.Get())) {
            p.type = 1;
            p.position = spot->position;
            p.direction = spot->direction;
            p.exponent = spot->exponent;
            p.cutOff = spot->cutOff;
            p.constantAttenuation = spot->constantAttenuation;
            p.linearAttenuation = spot->linearAttenuation;
            p.quadraticAttenuation = spot->quadraticAttenuation;
        } else {
            return;  // a light of no known kind sends nothing
        }
    }
    SendLight(index, p);
}

Core::SmartPointer<Light> OGLRenderer::GetLight(int index) const {
    if (index < 0 || index >= kLightCount) return nullptr;
    return lights_[static_cast<std::size_t>(index)];
}

void OGLRenderer::SetTexGenPlane(float a, float b, float c, float d) { texGenPlane_ = {a, b, c, d}; }

void OGLRenderer::SetCurrentColor(const Math::Color& color) {
    const bool same = (sent_ & kSentCurrentColor) && color == currentColor_;
    currentColor_ = color;
    if (same) return;
    sent_ |= kSentCurrentColor;
    glColor4f(color.r, color.g, color.b, color.a);
}

Math::Color OGLRenderer::GetCurrentColor() const { return currentColor_; }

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

void OGLRenderer::SetVertexBuffer(int stream, const Core::SmartPointer<IBufferObject>& buffer) {
    if (stream < 0 || stream >= kVertexStreamCount) return;
    Core::SmartPointer<IBufferObject>& slot = vertexBuffers_[static_cast<std::size_t>(stream)];
    const bool hadArrays = slot && slot->GetVertexLayout();
    if (slot) slot->Unbind();
    slot = buffer;
    if (slot) slot->Bind();
    if (stream != 0) return;
    const VertexLayout* layout = slot && slot->GetBufferName() != 0 ? slot->GetVertexLayout() : nullptr;
    if (layout || hadArrays) SetBufferArrays(layout);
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

Core::SmartPointer<IBufferObject> OGLRenderer::CreateBufferObject(const void* data, std::size_t bytes,
                                                                  const VertexLayout* layout) {
    if (!bufferObjects_ || !bufferObjectsAllowed_ || !data || bytes == 0) return nullptr;
    Core::SmartPointer<BufferObjectOGL> buffer(ENGINE_NEW BufferObjectOGL(contextNumber_, data, bytes, layout));
    if (buffer->GetBufferName() == 0) return nullptr;
    return buffer;
}

void OGLRenderer::SetIndexBuffer(const Core::SmartPointer<IBufferObject>& buffer) {
    if (indexBuffer_) indexBuffer_->Unbind();
    indexBuffer_ = buffer;
    if (indexBuffer_) indexBuffer_->Bind();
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

void OGLRenderer::SetLineStipple(bool enabled) {
    stipple_ = enabled;
    Enable(GL_LINE_STIPPLE, enabled);
}
bool OGLRenderer::GetLineStipple() const { return stipple_; }

void OGLRenderer::SetLineStipplePattern(std::uint16_t pattern) {
    stipplePattern_ = pattern;
    glLineStipple(stippleFactor_, stipplePattern_);
}
std::uint16_t OGLRenderer::GetLineStipplePattern() const { return stipplePattern_; }

void OGLRenderer::SetLineStippleFactor(int factor) {
    stippleFactor_ = factor;
    glLineStipple(stippleFactor_, stipplePattern_);
}
int OGLRenderer::GetLineStippleFactor() const { return stippleFactor_; }

// ---------------------------------------------------------------------------
// Viewport and matrices

void OGLRenderer::SetViewport(const ViewportRect& viewport) {
    viewport_ = viewport;
    glViewport(viewport.x + originX_, viewport.y + originY_, std::max(viewport.width, 0),
               std::max(viewport.height, 0));
    glDepthRange(viewport.nearDepth, viewport.farDepth);
}

ViewportRect OGLRenderer::GetViewport() const {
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
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection_.m);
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

void OGLRenderer::SetLevelZeroFiltering(bool enabled) {
    if (enabled == levelZero_) return;
    levelZero_ = enabled;
    if (!textures_[0] || !textures_[0]->HasMipmaps()) return;
    const int unit = activeUnit_;
    SelectTextureUnitForState(0);
    ApplyTexturingState(unit0_);
    if (unit != 0) SelectUnit(unit);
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
// Display

void OGLRenderer::SetDisplaySettings(const DisplaySettings& settings) {
    // The window, the full-screen flag and the vertical-sync flag describe
    // what the renderer has, not a wish: only ToggleFullScreen and
    // EnableVSync change them.
    const DisplaySettings live = settings_;
    settings_ = settings;
    settings_.window = live.window;
    settings_.fullScreen = live.fullScreen;
    settings_.verticalSync = live.verticalSync;
}

DisplaySettings OGLRenderer::GetDisplaySettings() const { return settings_; }

Capabilities OGLRenderer::GetCapabilities() const { return {false, 1, false}; }

void OGLRenderer::EnableVSync(bool enabled) {
    settings_.verticalSync = enabled;
    SetVSync();
}

bool OGLRenderer::IsVSyncEnabled() const { return settings_.verticalSync; }

void OGLRenderer::ToggleFullScreen() {
    if (settings_.fullScreen)
        LeaveFullScreen();
    else
        EnterFullScreen();
}

bool OGLRenderer::ChooseFullScreenMode() {
    const DisplayMode request{settings_.width, settings_.height, settings_.colorBits, settings_.refreshRate};
    DisplayMode best;
    // A mode of the picture's own size first.
    if (adapter_->FindBestMode(request, best) && best.width == request.width && best.height == request.height) {
        adapter_->SetRequestedMode(request);
        return adapter_->TestRequestedMode();
    }
    // Else the desktop mode, when the picture fits on it; else a window.
    const DisplayMode desktop = adapter_->GetDesktopMode();
    if (desktop.width < request.width || desktop.height < request.height) return false;
    adapter_->SetRequestedMode(desktop);
    return adapter_->TestRequestedMode();
}

bool OGLRenderer::PlacePicture() {
    int width = settings_.width, height = settings_.height;
    if (settings_.fullScreen) {
        // The window system applies a mode switch in its own time: wait (two
        // seconds at most, for a busy display server) for the drawable to
        // take the mode's size, then go by the size it has. A later resize is
        // followed at the next present.
        DisplayMode mode;
        const bool known = adapter_->FindBestMode(adapter_->GetRequestedMode(), mode);
        for (int i = 0; i < 400; ++i) {
            SDL_PumpEvents();
            DrawableSize(width, height);
            if (!known || (width == mode.width && height == mode.height)) break;
            SDL_Delay(5);
        }
    }
    if (width < settings_.width || height < settings_.height) {
        drawableWidth_ = settings_.width;
        drawableHeight_ = settings_.height;
        originX_ = originY_ = 0;
        return false;
    }
    drawableWidth_ = width;
    drawableHeight_ = height;
    originX_ = (width - settings_.width) / 2;
    originY_ = (height - settings_.height) / 2;
    // Some drivers look at the window's size only when the viewport is set.
    SetViewport(viewport_);
    return true;
}

void OGLRenderer::DrawableSize(int& width, int& height) const {
    width = settings_.width;
    height = settings_.height;
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (!display || !drawable) return;
    unsigned int w = 0, h = 0;
    glXQueryDrawable(display, drawable, GLX_WIDTH, &w);
    glXQueryDrawable(display, drawable, GLX_HEIGHT, &h);
    if (w > 0 && h > 0) {
        width = static_cast<int>(w);
        height = static_cast<int>(h);
    }
}

bool OGLRenderer::FollowDrawable() {
    if (!settings_.fullScreen) return false;
    int width = 0, height = 0;
    DrawableSize(width, height);
    if (width == drawableWidth_ && height == drawableHeight_) return false;
    drawableWidth_ = width;
    drawableHeight_ = height;
    // 1:1 and centred; a drawable smaller than the picture shows its middle.
    originX_ = (width - settings_.width) / 2;
    originY_ = (height - settings_.height) / 2;
    ClearWholeDrawable();
    SetViewport(viewport_);
    ResendScissor();
    return true;
}

void OGLRenderer::ClearWholeDrawable() {
    const bool scissor = scissor_.enabled;
    if (scissor) glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    glClearStencil(0);
    const bool depth = !depthBuffer_.writeEnabled;
    const bool stencil = stencilBuffer_.writeMask != 0xFFFFFFFFu;
    if (depth) glDepthMask(GL_TRUE);
    if (stencil) glStencilMask(0xFFFFFFFFu);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    depthClean_ = true;
    stencilClean_ = true;
    layered_ = false;
    if (depth) glDepthMask(GL_FALSE);
    if (stencil) glStencilMask(stencilBuffer_.writeMask);
    if (scissor) glEnable(GL_SCISSOR_TEST);
}

void OGLRenderer::ClearBorders() {
    if (originX_ == 0 && originY_ == 0 && drawableWidth_ == settings_.width && drawableHeight_ == settings_.height)
        return;
    const int right = originX_ + settings_.width, top = originY_ + settings_.height;
    const int boxes[4][4] = {{0, 0, drawableWidth_, originY_},
                             {0, top, drawableWidth_, drawableHeight_ - top},
                             {0, originY_, originX_, settings_.height},
                             {right, originY_, drawableWidth_ - right, settings_.height}};
    GLfloat color[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glEnable(GL_SCISSOR_TEST);
    for (const auto& box : boxes) {
        if (box[2] <= 0 || box[3] <= 0) continue;
        glScissor(box[0], box[1], box[2], box[3]);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glClearColor(color[0], color[1], color[2], color[3]);
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    ResendScissor();
}

void OGLRenderer::EnterFullScreen() {
    PAL::Window* window = settings_.window;
    adapter_->SetWindow(window);
    if (!ChooseFullScreenMode()) {
        SetVSync();
        return;
    }
    glFinish();
    window->GetPosition(&savedX_, &savedY_);
    window->SetVisible(false);
    if (!adapter_->SetFullScreenMode(true)) {
        // The display did not switch: the window stays as it was.
        window->SetVisible(true);
        SetVSync();
        return;
    }
    settings_.fullScreen = true;
    const bool placed = PlacePicture();
    window->SetDecorated(false);
    window->SetPosition(0, 0);
    // The window covers the mode, which may be larger than the picture.
    window->SetClientSize(drawableWidth_, drawableHeight_);
    window->SetVisible(true);
    window->SetTopMost(true);
    if (!placed) {
        // The mode turned out smaller than the picture: back to a window.
        LeaveFullScreen();
        return;
    }
    SetVSync();
    // The picture sits centred in the mode; everything around it is black,
    // and no buffer keeps what the old drawable held.
    ClearWholeDrawable();
    SetViewport(viewport_);
    ResendScissor();
}

void OGLRenderer::LeaveFullScreen() {
    PAL::Window* window = settings_.window;
    glFinish();
    adapter_->SetFullScreenMode(false);
    window->SetDecorated(true);
    window->SetClientSize(settings_.width, settings_.height);
    window->SetPosition(savedX_, savedY_);
    window->SetVisible(true);
    window->SetTopMost(false);
    settings_.fullScreen = false;
    SetVSync();
    PlacePicture();
    ClearWholeDrawable();
    SetViewport(viewport_);
    ResendScissor();
}

// ---------------------------------------------------------------------------
// Presenting and raster commands

void OGLRenderer::DrawSurface(const Core::SmartPointer<Surface>& surface, int x, int y, int sourceX, int sourceY,
                              int sourceWidth, int sourceHeight, bool flipX, bool flipY) {
    rasterQueue_.emplace_back(ENGINE_NEW DrawSurfaceCommand(surface, x, y, sourceX, sourceY, sourceWidth,
                                                            sourceHeight, flipX, flipY));
}

void OGLRenderer::Present() {
    FlushRasterCommands();
    // Every frame looks at the drawable: a window manager may resize the
    // window at any time after a switch. A frame drawn for the old size is
    // not shown (it goes out black); the next one is placed for the new size.
    FollowDrawable();
    ClearBorders();
    SDL_GL_SwapWindow(settings_.window->GetNativeHandle());
}

void OGLRenderer::FlushRasterCommands() {
    if (rasterQueue_.empty()) return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0.0, viewport_.width, 0.0, viewport_.height);

    const DepthBufferState saved = depthBuffer_;
    DepthBufferState off;
    off.compareFunction = kCompareLess;
    off.testEnabled = false;
    off.writeEnabled = false;
    SetDepthBuffer(off);

    // Taken out first: the commands (and the surfaces they hold) go when
    // this list does.
    std::vector<Core::SmartPointer<RasterCommand>> queue;
    queue.swap(rasterQueue_);
    for (const auto& command : queue) command->Execute(*this);

    SetDepthBuffer(saved);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void OGLRenderer::DrawSurfaceNow(const Surface* surface, int x, int y, int sourceX, int sourceY, int sourceWidth,
                                 int sourceHeight, bool flipX, bool flipY) {
    if (!surface) return;
    const long long width = surface->GetWidth();
    const long long height = surface->GetHeight();
    if (width <= 0 || height <= 0 ||
        surface->GetPixelBytes() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u)
        return;

    // The source rectangle lies inside the surface, or nothing is drawn:
    // glDrawPixels would otherwise read past the pixels.
    const long long sx = std::max(sourceX, 0);
    const long long sy = std::max(sourceY, 0);
    const long long sw = std::min<long long>(sourceWidth, width - sx);
    const long long sh = std::min<long long>(sourceHeight, height - sy);
    if (sw <= 0 || sh <= 0) return;

    // The destination, cut to the viewport's size (window pixels, y up).
    const long long left = std::max<long long>(x, 0);
    const long long bottom = std::max<long long>(y, 0);
    const long long right = std::min<long long>(static_cast<long long>(x) + sw, viewport_.width);
    const long long top = std::min<long long>(static_cast<long long>(y) + sh, viewport_.height);
    if (right <= left || bottom >= top) return;
    const long long drawnWidth = right - left;
    const long long drawnHeight = top - bottom;

    // Whatever is cut off one side of the destination is skipped on the same
    // side of the source; mirrored, the screen's left edge shows the source's
    // right edge, so the cut comes off the other side.
    const long long cutLeft = left - x;
    const long long cutRight = static_cast<long long>(x) + sw - right;
    const long long cutBottom = bottom - y;
    const long long cutTop = static_cast<long long>(y) + sh - top;
    const long long skipX = sx + (flipX ? cutRight : cutLeft);
    const long long skipY = sy + (flipY ? cutTop : cutBottom);

    const GLfloat zoomX = flipX ? -1.0f : 1.0f;
    const GLfloat zoomY = flipY ? -1.0f : 1.0f;
    const GLint rasterX = static_cast<GLint>(flipX ? right : left);
    const GLint rasterY = static_cast<GLint>(flipY ? top : bottom);

    GLint alignment = 4, rowLength = 0, skipPixels = 0, skipRows = 0;
    GLfloat oldZoomX = 1.0f, oldZoomY = 1.0f;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &skipPixels);
    glGetIntegerv(GL_UNPACK_SKIP_ROWS, &skipRows);
    glGetFloatv(GL_ZOOM_X, &oldZoomX);
    glGetFloatv(GL_ZOOM_Y, &oldZoomY);

    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(width));
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, static_cast<GLint>(skipX));
    glPixelStorei(GL_UNPACK_SKIP_ROWS, static_cast<GLint>(skipY));
    glPixelZoom(zoomX, zoomY);
    glRasterPos2i(rasterX, rasterY);
    if (layered_ && (depthBuffer_.testEnabled || stencilBuffer_.enabled)) RestoreLayeredDepth();
    if (depthBuffer_.testEnabled && depthBuffer_.writeEnabled) depthClean_ = false;
    if (stencilBuffer_.enabled) stencilClean_ = false;
    glDrawPixels(static_cast<GLsizei>(drawnWidth), static_cast<GLsizei>(drawnHeight), GL_RGBA, GL_UNSIGNED_BYTE,
                 surface->GetPixels());

    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, skipPixels);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, skipRows);
    glPixelZoom(oldZoomX, oldZoomY);
    glRasterPos2i(0, 0);
}

// ---------------------------------------------------------------------------

Core::SmartPointer<IRenderer> CreateRenderer(const DisplaySettings& settings) {
    if (!settings.window || !settings.window->GetNativeHandle()) return nullptr;
    Core::SmartPointer<OGLRenderer> renderer(ENGINE_NEW OGLRenderer(settings));
    g_created = renderer.Get();
    SetRenderer(renderer.Get());
    return renderer;
}

}  // namespace Renderer
