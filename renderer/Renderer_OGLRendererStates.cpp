/*
 * Mirrors fixed-function OpenGL render state on the renderer, keeping a copy of each state and
 * sending it only when it differs from the copy. Each SetX stores the new state even when nothing
 * is sent, and its bit in sent_ shows whether OpenGL has been sent that state yet; before the
 * first send no comparison is made. Texturing state flows through SelectTextureUnitForState or
 * SelectUnit, which pick the OpenGL unit, and then ApplyTexturingState. That method sends enables,
 * filters, wraps, environment mode and coordinate generation, checking per-unit records in
 * unitSent_ and per-texture records stamped with textureEpoch_. Lights, line stipple and
 * texture-generation planes keep no sent records.
 */
#include "Renderer_OGLRenderer.h"

#include "Renderer_GLMapping.h"
#include "Renderer_ITexture.h"
#include "Renderer_Light.h"
#include "Renderer_OGLInternal.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>

namespace Renderer {

namespace {

// What SetLight sends for one light slot.
struct LightParameters {
    // Type codes are read by SendLight; the defaults are what an empty slot sends, a disabled
    // directional light.
    int type = 2;  // 0 point, 1 spot, 2 directional
    Math::Color ambient{0.0f, 0.0f, 0.0f, 1.0f};
    Math::Color diffuse{1.0f, 1.0f, 1.0f, 1.0f};
    Math::Color specular{1.0f, 1.0f, 1.0f, 1.0f};
    Math::Vector3D position{0.0f, 0.0f, 0.0f};
    Math::Vector3D direction{0.0f, 0.0f, -1.0f};
    float exponent = 0.0f;
    // 180 is OpenGL's cutoff for a light with no spot cone.
    float cutOff = 180.0f;
    float constantAttenuation = 1.0f;
    float linearAttenuation = 0.0f;
    float quadraticAttenuation = 0.0f;
    bool enabled = false;
};

// Sets `sent` to `enabled` and sends it when OpenGL may hold otherwise.
void Switch(GLenum capability, bool enabled, std::int8_t& sent) {
    // Any recorded value other than 0 or 1 never matches, so it forces a send.
    const std::int8_t wanted = enabled ? 1 : 0;
    if (sent == wanted) return;
    sent = wanted;
    if (enabled)
        glEnable(capability);
    else
        glDisable(capability);
}

// Sends every time, with no record.
void Enable(GLenum capability, bool enabled) {
    if (enabled)
        glEnable(capability);
    else
        glDisable(capability);
}

void SendLight(int index, const LightParameters& p) {
    // OpenGL numbers its lights consecutively from GL_LIGHT0; SetLight bounds the index by
    // kLightCount.
    const GLenum light = GL_LIGHT0 + static_cast<GLenum>(index);
    Enable(light, p.enabled);
    glLightfv(light, GL_AMBIENT, &p.ambient.r);
    glLightfv(light, GL_DIFFUSE, &p.diffuse.r);
    glLightfv(light, GL_SPECULAR, &p.specular.r);
    // A w of 0 makes the light directional, and OpenGL takes that position as pointing toward the
    // light, hence the negation: direction (0,0,-1) sends (0,0,1,0).
    if (p.type == 2) {
        const GLfloat position[4] = {-p.direction.x, -p.direction.y, -p.direction.z, 0.0f};
        glLightfv(light, GL_POSITION, position);
        return;
    }
    // A w of 1 places a point or spot light; OpenGL transforms the position by the model-view
    // matrix current at this call.
    const GLfloat position[4] = {p.position.x, p.position.y, p.position.z, 1.0f};
    glLightfv(light, GL_POSITION, position);
    if (p.type == 1) {
        const GLfloat direction[3] = {p.direction.x, p.direction.y, p.direction.z};
        glLightf(light, GL_SPOT_CUTOFF, p.cutOff);
        glLightfv(light, GL_SPOT_DIRECTION, direction);
        glLightf(light, GL_SPOT_EXPONENT, p.exponent);
    } else {
        // Resets any cone a spot light earlier in this slot left behind.
        glLightf(light, GL_SPOT_CUTOFF, 180.0f);
    }
    glLightf(light, GL_CONSTANT_ATTENUATION, p.constantAttenuation);
    glLightf(light, GL_LINEAR_ATTENUATION, p.linearAttenuation);
    glLightf(light, GL_QUADRATIC_ATTENUATION, p.quadraticAttenuation);
}

}  // namespace

// ---------------------------------------------------------------------------
// Render states

void OGLRenderer::SetMaterial(const Material& state) {
    // Until kSentMaterial is set, even a state equal to the stored one is sent, because OpenGL's
    // values are not known yet.
    const bool same = (sent_ & kSentMaterial) && state.ambient == material_.ambient &&
                      state.diffuse == material_.diffuse && state.specular == material_.specular &&
                      state.emission == material_.emission && state.shininess == material_.shininess;
    // Stored before the early return, so GetMaterial always returns the last value set.
    material_ = state;
    if (same) return;
    sent_ |= kSentMaterial;
    // Both faces get the same material.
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
    // glUnit_ mirrors OpenGL's active unit, and a repeat call sends nothing, so changing the
    // active unit any other way would leave the mirror wrong.
    if (glUnit_ == unit) return;
    glUnit_ = unit;
    GetGLEntryPoints().activeTexture(GL_TEXTURE0_ARB + static_cast<GLenum>(unit));
}

void OGLRenderer::ClientActivateUnit(int unit) {
    // The client-side unit is mirrored separately from the server-side one in glUnit_.
    if (glClientUnit_ == unit) return;
    glClientUnit_ = unit;
    GetGLEntryPoints().clientActiveTexture(GL_TEXTURE0_ARB + static_cast<GLenum>(unit));
}

void OGLRenderer::SelectTextureUnitForState(int unit) {
    // Unit 0 is always accepted, but it is activated only when multitexturing has units.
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
    // Unlike SelectTextureUnitForState, unit 0 without multitexturing returns false; SetTexture
    // uses the result.
    if (multitexture_ && unit < unitCount_) {
        activeUnit_ = unit;
        ActivateUnit(unit);
        return true;
    }
    activeUnit_ = 0;
    return false;
}

void OGLRenderer::ApplyTexturingState(const TexturingState& state) {
    // Read by activeUnit_, which a fallback has set to 0.
    const Core::SmartPointer<ITexture>& texture = textures_[static_cast<std::size_t>(activeUnit_)];
    // Filters and wraps belong to the bound texture object: without one
    // there is nothing to apply them to.
    if (!texture) return;
    // The OpenGL unit the settings go to (without multitexturing, or for a
    // unit OpenGL lacks, whichever one is active).
    const int glUnit = glUnit_ < 0 ? 0 : glUnit_;
    // These records are per OpenGL unit, not per renderer unit.
    UnitRecord& unit = unitSent_[static_cast<std::size_t>(glUnit)];
    const GLenum target = state.oneDimensional ? GL_TEXTURE_1D : GL_TEXTURE_2D;
    GLenum magnification = GL_NEAREST, minification = GL_NEAREST;
    // TextureFilterToGL is asked for mipmapping only when the texture has mipmaps and level-zero
    // filtering is off.
    TextureFilterToGL(state.filter, texture->HasMipmaps() && !levelZero_, magnification, minification);
    // Nearest-level filtering keeps linear sampling within a level but picks the nearest mip level
    // instead of blending two.
    if (nearestLevel_ && minification == GL_LINEAR_MIPMAP_LINEAR) minification = GL_LINEAR_MIPMAP_NEAREST;
    const auto wrapS = static_cast<std::int32_t>(TextureWrapToGL(state.wrapS));
    const auto wrapT = static_cast<std::int32_t>(TextureWrapToGL(state.wrapT));
    // Enable records are kept separately for the 1D and 2D targets.
    Switch(target, state.enabled, state.oneDimensional ? unit.enabled1D : unit.enabled2D);

    const std::uint32_t handle = texture->GetHandle();
    // Per-texture records are used only when this texture is the one OpenGL has on this unit's 2D
    // target: type 1, a nonzero handle, and a match with bound2D_.
    if (target == GL_TEXTURE_2D && texture->GetType() == 1 && handle != 0 &&
        bound2D_[static_cast<std::size_t>(glUnit)] == handle) {
        ITexture::SentParameters& sent = texture->GetSentParameters();
        // A record from an older epoch or for another handle is reset to a default record and
        // restamped before comparison.
        if (sent.epoch != textureEpoch_ || sent.handle != handle) {
            sent = ITexture::SentParameters();
            sent.epoch = textureEpoch_;
            sent.handle = handle;
        }
        // Sends a parameter only when it differs from the texture's record.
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
        // 1D textures take only the S wrap.
        if (target == GL_TEXTURE_2D) glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapT);
        // Taking a new epoch makes the stamps of earlier records no longer match.
        textureEpoch_ = NextTextureEpoch();
    }
    const auto mode = static_cast<std::int32_t>(TextureEnvironmentToGL(state.environmentMode));
    // The environment mode is per OpenGL unit and goes to the active one.
    if (unit.environmentMode != mode) {
        unit.environmentMode = mode;
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
    }

    static const GLenum generation[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
    if (!state.textureCoordinateGeneration) {
        // 1D state clears S only, and 2D state clears S, T, R and Q.
        const int count = target == GL_TEXTURE_2D ? 4 : 1;
        for (int i = 0; i < count; ++i)
            Switch(generation[i], false, unit.generation[static_cast<std::size_t>(i)]);
    } else if (state.oneDimensional) {
        // The planes are sent every time: the object plane may have changed,
        // and OpenGL takes eye planes through the model-view matrix of the
        // moment.
        Switch(GL_TEXTURE_GEN_S, true, unit.generation[0]);
        // texGenPlane_ comes from SetTexGenPlane and reaches OpenGL only here.
        glTexGenfv(GL_S, GL_OBJECT_PLANE, texGenPlane_.data());
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    } else {
        // Identity planes: S takes x, T y, R z and Q w, in the eye space fixed by the model-view
        // matrix current at this call.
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
    // Units past 7 give null, so SetTexture reapplies nothing for them.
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

// SetTextureUnitN stores the state and marks bit N in unitsSet_, which SetTexture checks, before
// selecting the unit and applying.
#define OGL_RENDERER_TEXTURE_UNIT(N)                                         \
    void OGLRenderer::SetTextureUnit##N(const TextureUnit##N##State& state) { \
        unit##N##_ = state;                                                   \
        unitsSet_ |= 1u << N;                                                 \
        SelectTextureUnitForState(N);                                         \
        ApplyTexturingState(state);                                           \
    }                                                                         \
    void OGLRenderer::GetTextureUnit##N(TextureUnit##N##State& state) const { state = unit##N##_; }
// Eight units, matching UnitState's cases 0 to 7.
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
    // Same send-once-then-compare pattern as SetMaterial.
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
    // The reference and value mask are sent with the compare function in one call.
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
    // Compared after mapping, so two modes that map to the same OpenGL value send nothing.
    const bool same = (sent_ & kSentShading) && ShadeModeToGL(state.mode) == ShadeModeToGL(shading_.mode);
    shading_ = state;
    if (same) return;
    sent_ |= kSentShading;
    glShadeModel(ShadeModeToGL(state.mode));
}

void OGLRenderer::SetFilling(const FillingState& state) {
    // Also compared after mapping to OpenGL values.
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
    // Every fog parameter is sent, whatever the mode uses.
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
    // The face is sent even while culling is disabled.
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
    // The blend function also depends on reduced_.active; see SendBlendFunction.
    SendBlendFunction();
}

// At reduced resolution the offscreen buffer keeps premultiplied colour: the
// colour blends by the recorded factors, and its alpha as coverage (one and
// one minus source alpha) under source-alpha blending, or not at all under
// additive blending, which leaves what lies behind showing through.
void OGLRenderer::SendBlendFunction() {
    const GLenum source = BlendFactorToGL(alphaBlending_.sourceFactor);
    const GLenum destination = BlendFactorToGL(alphaBlending_.destinationFactor);
    // Example for source alpha over one minus source alpha: a source alpha of 0.5 over a
    // destination alpha of 0.5 stores 0.5 + 0.5 * 0.5 = 0.75.
    if (reduced_.active && alphaBlending_.sourceFactor == kBlendSourceAlpha) {
        const GLEntryPoints& entry = GetGLEntryPoints();
        if (alphaBlending_.destinationFactor == kBlendOneMinusSourceAlpha) {
            entry.blendFuncSeparate(source, destination, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            return;
        }
        if (alphaBlending_.destinationFactor == kBlendOne) {
            entry.blendFuncSeparate(source, destination, GL_ZERO, GL_ONE);
            return;
        }
    }
    // Outside reduced drawing, and for any other factor pair, one function covers both colour and
    // alpha.
    glBlendFunc(source, destination);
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
    // Each channel is mapped to GL_TRUE or GL_FALSE on its own.
    glColorMask(state.red ? GL_TRUE : GL_FALSE, state.green ? GL_TRUE : GL_FALSE, state.blue ? GL_TRUE : GL_FALSE,
                state.alpha ? GL_TRUE : GL_FALSE);
}

void OGLRenderer::ResendScissor() {
    // Clearing the bit forces a send of an unchanged state, which is needed after the origin
    // moves, because the comparison would otherwise skip it.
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
// Lights, colour

void OGLRenderer::SetLight(int index, const Core::SmartPointer<Light>& light) {
    // Out-of-range indices are ignored.
    if (index < 0 || index >= kLightCount) return;
    // Stored before the kind check, so GetLight returns a light of unknown kind even though
    // nothing was sent for it.
    lights_[static_cast<std::size_t>(index)] = light;
    LightParameters p;
    // A null light sends the defaults, which switch the slot off.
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
    // Everything is sent every time, with no record kept.
    SendLight(index, p);
}

Core::SmartPointer<Light> OGLRenderer::GetLight(int index) const {
    if (index < 0 || index >= kLightCount) return nullptr;
    return lights_[static_cast<std::size_t>(index)];
}

// Only stored; it takes effect at the next 1D coordinate-generation apply.
void OGLRenderer::SetTexGenPlane(float a, float b, float c, float d) { texGenPlane_ = {a, b, c, d}; }

void OGLRenderer::SetCurrentColor(const Math::Color& color) {
    // Same send-once-then-compare pattern, over all four channels.
    const bool same = (sent_ & kSentCurrentColor) && color == currentColor_;
    currentColor_ = color;
    if (same) return;
    sent_ |= kSentCurrentColor;
    glColor4f(color.r, color.g, color.b, color.a);
}

Math::Color OGLRenderer::GetCurrentColor() const { return currentColor_; }

// ---------------------------------------------------------------------------
// Line stipple

void OGLRenderer::SetLineStipple(bool enabled) {
    stipple_ = enabled;
    // Sent every time, with no comparison.
    Enable(GL_LINE_STIPPLE, enabled);
}
bool OGLRenderer::GetLineStipple() const { return stipple_; }

void OGLRenderer::SetLineStipplePattern(std::uint16_t pattern) {
    stipplePattern_ = pattern;
    // The factor and pattern always go together in one call, so each setter resends the other's
    // stored value.
    glLineStipple(stippleFactor_, stipplePattern_);
}
std::uint16_t OGLRenderer::GetLineStipplePattern() const { return stipplePattern_; }

void OGLRenderer::SetLineStippleFactor(int factor) {
    stippleFactor_ = factor;
    glLineStipple(stippleFactor_, stipplePattern_);
}
int OGLRenderer::GetLineStippleFactor() const { return stippleFactor_; }

// ---------------------------------------------------------------------------
// Texture filtering

void OGLRenderer::SetLevelZeroFiltering(bool enabled) {
    // No-op when the mode is unchanged.
    if (enabled == levelZero_) return;
    levelZero_ = enabled;
    ApplyUnit0Filtering();
}

void OGLRenderer::SetNearestLevelFiltering(bool enabled) {
    if (enabled == nearestLevel_) return;
    nearestLevel_ = enabled;
    ApplyUnit0Filtering();
}

// Sends unit 0's filters again after a filtering mode changed.
void OGLRenderer::ApplyUnit0Filtering() {
    // Only unit 0 is refreshed, and only when its texture has mipmaps, since both modes change
    // only mipmap filters; other units keep their old filters until their state is set again.
    if (!textures_[0] || !textures_[0]->HasMipmaps()) return;
    // The caller's unit is restored afterwards, but SelectUnit falls back to 0 when it cannot
    // activate that unit.
    const int unit = activeUnit_;
    SelectTextureUnitForState(0);
    ApplyTexturingState(unit0_);
    if (unit != 0) SelectUnit(unit);
}

}  // namespace Renderer
