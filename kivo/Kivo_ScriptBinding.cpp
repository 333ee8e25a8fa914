// The game-object entries the framework's tables share or rearrange.

#include "Kivo_ScriptBinding.h"

#include <algorithm>
#include <cstring>

namespace Kivo::ScriptBinding {

// Copies kGameObjectMethods up to its null terminator and skips the five names by strcmp; the
// returned vector has no null entry.
std::vector<Script::Method> DataClassGameObjectMethods() {
    static const char* const kLeftOut[] = {"ChangeNetworkOwner", "GetCollidedCircleData",
                                           "GetCollidedLineSegmentData", "GetCollidedTileMapData",
                                           "GetCollidedSpriteData"};
    std::vector<Script::Method> methods;
    for (const Script::Method* m = kGameObjectMethods; m->name; ++m) {
        const bool leftOut = std::any_of(std::begin(kLeftOut), std::end(kLeftOut),
                                         [&](const char* name) { return std::strcmp(name, m->name) == 0; });
        if (!leftOut) methods.push_back(*m);
    }
    return methods;
}

// The matcher skips entries with a null name, so a terminator is never moved. The anchor is
// searched after the erase, so the indexes have already shifted: for A,B,C with name A and after
// C, the result is B,C,A.
void MoveMethodBehind(std::vector<Script::Method>& methods, const char* name, const char* after) {
    auto named = [](const char* wanted) {
        return [wanted](const Script::Method& m) { return m.name && std::strcmp(m.name, wanted) == 0; };
    };
    auto moved = std::find_if(methods.begin(), methods.end(), named(name));
    if (moved == methods.end()) return;
    const Script::Method entry = *moved;
    methods.erase(moved);
    auto anchor = std::find_if(methods.begin(), methods.end(), named(after));
    methods.insert(anchor == methods.end() ? anchor : anchor + 1, entry);
}

std::vector<Script::Method> DataClassTable(std::vector<Script::Method> shared, const Script::Method* own) {
    // The null terminator makes `shared` a terminated table, so JoinMethods receives two
    // terminated tables.
    shared.push_back({nullptr, nullptr});
    return JoinMethods({shared.data(), own});
}

}  // namespace Kivo::ScriptBinding
