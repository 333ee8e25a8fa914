// The "RectangleEmitter" script table (a rectangle outline): the entries every emitter
// table shares.

#include "Kivo_ScriptTable_ParticleEmitter.h"

namespace Kivo::ScriptBinding {

namespace {
const Script::ScriptClassRecord kRecord("RectangleEmitter", kParticleEmitterMethods);
}  // namespace

}  // namespace Kivo::ScriptBinding
