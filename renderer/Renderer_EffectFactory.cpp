/*
 * Builds the built-in effects from small helpers that each make one preconfigured render state.
 * Build adds the given states to one pass in list order, and Finish wraps that pass in a single
 * technique, has the technique collect its restore states and attaches it with the transparent
 * flag. CollectStates runs after every AddState, so the technique sees the whole pass. The
 * particle effect is put together by hand because its blending state is also handed to the effect
 * itself.
 */
#include "Renderer_EffectFactory.h"

#include "Renderer_States.h"

#include <initializer_list>

namespace Renderer {

namespace {

using Core::SmartPointer;

SmartPointer<State> Depth() {
    SmartPointer<DepthBufferState> state(ENGINE_NEW DepthBufferState());
    state->compareFunction = kCompareLess;
    state->testEnabled = true;
    // Testing on with writes off: items are hidden behind what is already in the depth buffer but
    // leave the buffer unchanged for later draws.
    state->writeEnabled = false;
    return state;
}

SmartPointer<AlphaBlendingState> Blending() {
    SmartPointer<AlphaBlendingState> state(ENGINE_NEW AlphaBlendingState());
    state->sourceFactor = kBlendSourceAlpha;
    state->destinationFactor = kBlendOneMinusSourceAlpha;
    state->enabled = true;
    return state;
}

SmartPointer<State> AlphaTest() {
    SmartPointer<AlphaTestingState> state(ENGINE_NEW AlphaTestingState());
    // Not equal to reference 0.0 drops only fragments whose alpha is exactly 0.
    state->compareFunction = kCompareNotEqual;
    state->reference = 0.0f;
    state->enabled = true;
    return state;
}

SmartPointer<State> Lighting() {
    SmartPointer<LightingState> state(ENGINE_NEW LightingState());
    state->globalAmbient = {0.2f, 0.2f, 0.2f, 1.0f};
    state->localViewer = true;
    state->enabled = false;
    return state;
}

SmartPointer<State> Culling() {
    SmartPointer<CullingState> state(ENGINE_NEW CullingState());
    state->face = kCullBack;
    state->enabled = false;
    return state;
}

SmartPointer<State> White() {
    SmartPointer<CurrentColorState> state(ENGINE_NEW CurrentColorState());
    state->color = {1.0f, 1.0f, 1.0f, 1.0f};
    return state;
}

// Both wrap directions get the same mode, and unit 0 is enabled as a two-dimensional texture
// without coordinate generation.
SmartPointer<State> Unit0(int mode, int filter, int wrap) {
    SmartPointer<TextureUnit0State> state(ENGINE_NEW TextureUnit0State());
    state->environmentMode = mode;
    state->filter = filter;
    state->wrapS = wrap;
    state->wrapT = wrap;
    state->enabled = true;
    state->textureCoordinateGeneration = false;
    state->oneDimensional = false;
    return state;
}

// One technique of `pass` appended to `effect`, restore states collected.
void Finish(Effect& effect, const SmartPointer<Pass>& pass, bool transparent) {
    SmartPointer<Technique> technique(ENGINE_NEW Technique());
    technique->AddPass(pass);
    technique->CollectStates();
    effect.AddTechnique(technique);
    effect.SetTransparent(transparent);
}

SmartPointer<Effect> Build(std::initializer_list<SmartPointer<State>> states, bool transparent) {
    SmartPointer<Effect> effect(ENGINE_NEW Effect());
    SmartPointer<Pass> pass(ENGINE_NEW Pass());
    // States are added in list order; for example, the text effect's pass holds unit 0, depth,
    // blending, alpha test, lighting and culling in that order.
    for (const auto& state : states) pass->AddState(state);
    Finish(*effect, pass, transparent);
    return effect;
}

}  // namespace

SmartPointer<Effect> CreateTranslucentEffect() { return Build({Depth(), Blending(), Culling()}, true); }

SmartPointer<Effect> CreateTextEffect() {
    return Build({Unit0(kEnvironmentModulate, kFilterLinear, kWrapRepeat), Depth(), Blending(), AlphaTest(),
                  Lighting(), Culling()},
                 false);
}

SmartPointer<Effect> CreateSharpTextEffect() {
    return Build({Unit0(kEnvironmentModulate, kFilterNearest, kWrapClampToEdge), Depth(), Blending(),
                  AlphaTest(), Lighting()},
                 false);
}

SmartPointer<Effect> CreateBackgroundEffect() {
    return Build({Unit0(kEnvironmentReplace, kFilterLinear, kWrapRepeat), Depth()}, false);
}

SmartPointer<Effect> CreateSpriteEffect() {
    return Build({White(), Unit0(kEnvironmentModulate, kFilterLinear, kWrapClampToEdge), Depth(), Blending(),
                  AlphaTest(), Lighting(), Culling()},
                 true);
}

SmartPointer<Effect> CreateWhiteSpriteEffect() {
    return Build({White(), Unit0(kEnvironmentReplace, kFilterLinear, kWrapClampToEdge), Depth(), Blending(),
                  AlphaTest(), Lighting(), Culling()},
                 true);
}

SmartPointer<ParticleEffect> CreateParticleEffect() {
    SmartPointer<ParticleEffect> effect(ENGINE_NEW ParticleEffect());
    SmartPointer<AlphaBlendingState> blending(ENGINE_NEW AlphaBlendingState());
    // The effect and the pass hold the same blending object, which links them; the factors stay at
    // the state's defaults here.
    effect->SetBlendingState(blending);
    // Enabled after linking; because the object is shared, the pass sees the change.
    blending->enabled = true;
    SmartPointer<Pass> pass(ENGINE_NEW Pass());
    for (const auto& state : {White(), Unit0(kEnvironmentModulate, kFilterLinear, kWrapRepeat), Depth(),
                              SmartPointer<State>(blending), AlphaTest(), Lighting(), Culling()}) {
        pass->AddState(state);
    }
    Finish(*effect, pass, true);
    return effect;
}

SmartPointer<Effect> CreateLineEffect() {
    return Build({White(), Lighting(), Depth(), Blending(), AlphaTest()}, false);
}

// Returns a new, separate effect built like the line effect, not a shared one.
SmartPointer<Effect> CreatePointEffect() { return CreateLineEffect(); }

}  // namespace Renderer
