#pragma once
// The built-in effects of the render queue, text and debug drawing. Each is a
// new effect of one technique with one pass; the technique has collected its
// restore states.
//
// Recurring states, the same in every effect that has them:
//   depth      compare less, test on, writes off;
//   blending   source alpha, one minus source alpha, on;
//   alpha test not equal to 0.0, on (fully transparent fragments are dropped);
//   lighting   off;
//   culling    back faces, off;
//   white      current colour (1, 1, 1, 1).
// Texture unit 0, where present, is enabled without coordinate generation.

#include "Core_SmartPointer.h"
#include "Renderer_Effect.h"
#include "Renderer_ParticleEffect.h"

namespace Renderer {

// Depth, blending, culling; transparent. Debug boxes and frustum meshes.
Core::SmartPointer<Effect> CreateTranslucentEffect();
// Unit 0 (modulate, linear, repeat), depth, blending, alpha test, lighting,
// culling. Text nodes and the GUI.
Core::SmartPointer<Effect> CreateTextEffect();
// Unit 0 (modulate, nearest, clamp to edge), depth, blending, alpha test,
// lighting; no culling state, so culling stays as it was.
Core::SmartPointer<Effect> CreateSharpTextEffect();
// Unit 0 (replace, linear, repeat), depth. Viewport backgrounds.
Core::SmartPointer<Effect> CreateBackgroundEffect();
// White, unit 0 (modulate, linear, clamp to edge), depth, blending, alpha
// test, lighting, culling; transparent. Sprite quads.
Core::SmartPointer<Effect> CreateSpriteEffect();
// The sprite effect for quads whose colour is white: the texture replaces the
// colour instead of being multiplied by it, which gives the same picture.
Core::SmartPointer<Effect> CreateWhiteSpriteEffect();
// White, unit 0 (modulate, linear, repeat), depth, blending (linked to the
// effect, so its factors follow SetSourceFactor/SetDestinationFactor at each
// UpdateStates), alpha test, lighting, culling; transparent.
Core::SmartPointer<ParticleEffect> CreateParticleEffect();
// White, lighting, depth, blending, alpha test. Line items.
Core::SmartPointer<Effect> CreateLineEffect();
// The same as the line effect. Point items.
Core::SmartPointer<Effect> CreatePointEffect();

}  // namespace Renderer
