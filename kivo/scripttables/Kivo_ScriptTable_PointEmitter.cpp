// The "PointEmitter" script table (a point with an angle range): the entries every emitter
// table shares.

#include "Kivo_ScriptTable_ParticleEmitter.h"

namespace Kivo::ScriptBinding {

namespace {
const Script::ScriptClassRecord kRecord("PointEmitter", kParticleEmitterMethods);
}  // namespace

}  // namespace Kivo::ScriptBinding
