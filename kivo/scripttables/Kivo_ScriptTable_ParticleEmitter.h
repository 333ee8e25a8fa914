#pragma once
// The entries every emitter table holds: the base emitter's table
// ("ParticleEmitter") and each kind's table (Kivo_ScriptTable_*Emitter.cpp)
// have the same six, in this order.

#include "Kivo_ScriptBinding.h"

namespace Kivo::ScriptBinding {

// "ObjectFunction", "GetPositionAndDirection", "Clone", "SetScript",
// "RunScript", "AddManagedObject", ending with a null entry.
extern const Script::Method kParticleEmitterMethods[];

}  // namespace Kivo::ScriptBinding
