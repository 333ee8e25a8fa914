// The "FilledRectangleEmitter" script table (a filled rectangle): the entries every emitter
// table shares.

#include "Kivo_ScriptTable_ParticleEmitter.h"

namespace Kivo::ScriptBinding {

namespace {
const Script::ScriptClassRecord kRecord("FilledRectangleEmitter", kParticleEmitterMethods);
}  // namespace

}  // namespace Kivo::ScriptBinding
