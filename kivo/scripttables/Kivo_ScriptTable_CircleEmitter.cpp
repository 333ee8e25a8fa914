// The "CircleEmitter" script table (a circle outline): the entries every emitter
// table shares.

#include "Kivo_ScriptTable_ParticleEmitter.h"

namespace Kivo::ScriptBinding {

namespace {
const Script::ScriptClassRecord kRecord("CircleEmitter", kParticleEmitterMethods);
}  // namespace

}  // namespace Kivo::ScriptBinding
