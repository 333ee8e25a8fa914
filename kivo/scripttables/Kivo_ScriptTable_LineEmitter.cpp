// The "LineEmitter" script table (a line segment): the entries every emitter
// table shares.

#include "Kivo_ScriptTable_ParticleEmitter.h"

namespace Kivo::ScriptBinding {

namespace {
const Script::ScriptClassRecord kRecord("LineEmitter", kParticleEmitterMethods);
}  // namespace

}  // namespace Kivo::ScriptBinding
