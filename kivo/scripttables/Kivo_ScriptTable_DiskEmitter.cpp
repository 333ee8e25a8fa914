// The "DiskEmitter" script table (a filled disk): the entries every emitter
// table shares.

#include "Kivo_ScriptTable_ParticleEmitter.h"

namespace Kivo::ScriptBinding {

namespace {
const Script::ScriptClassRecord kRecord("DiskEmitter", kParticleEmitterMethods);
}  // namespace

}  // namespace Kivo::ScriptBinding
