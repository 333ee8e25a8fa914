// The "KivRect" script table: no methods, the float properties top, left,
// right and bottom. An assignment of anything but a finite number leaves the
// side as it is.

#include "Collision_KivRect.h"
#include "Script_ClassTable.h"
#include "Script_Values.h"

namespace Collision2D {

namespace {

const Script::Method kMethods[] = {
    {nullptr, nullptr},
};

const Script::Property kProperties[] = {
    {"top", &ScriptSetFloat, &ScriptGetFloat, &Script::LocateField<&KivRect::top>},
    {"left", &ScriptSetFloat, &ScriptGetFloat, &Script::LocateField<&KivRect::left>},
    {"right", &ScriptSetFloat, &ScriptGetFloat, &Script::LocateField<&KivRect::right>},
    {"bottom", &ScriptSetFloat, &ScriptGetFloat, &Script::LocateField<&KivRect::bottom>},
    {nullptr, nullptr, nullptr, nullptr},
};

const Script::ScriptClassRecord kRecord("KivRect", kMethods, kProperties);

}  // namespace

}  // namespace Collision2D
