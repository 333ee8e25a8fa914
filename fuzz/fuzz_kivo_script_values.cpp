// The script values of network records, as an object's script reads them
// with "LoadNetworkData": the input is the record (a count, then tagged
// values). Whatever it holds, the reader must push exactly as many values as
// it reports, leave nothing else on the stack, and what it pushed must write
// back as a record that reads again to the same number of values.
//
// The seeds are written by "SaveNetworkData" through fuzz/MakeSeeds.cpp.

#include "Core_MemoryFile.h"
#include "Kivo_ScriptBinding.h"
#include "Script_LuaScript.h"

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lua_State* L = Script::GetMasterState();
    if (!L || size > (1u << 20)) return 0;
    lua_settop(L, 0);
    lua_pushliteral(L, "below");
    Core::MemoryFile in(data, static_cast<std::uint32_t>(size));
    const int pushed = Kivo::ScriptBinding::ReadScriptValues(L, in);
    if (pushed < 0 || lua_gettop(L) != 1 + pushed || !lua_isstring(L, 1)) std::abort();

    Core::MemoryFile out;
    const int written = Kivo::ScriptBinding::WriteScriptValues(L, 2, out);
    if (written != pushed) std::abort();
    lua_settop(L, 1);
    if (written > 0) {
        // No values write nothing at all, not even a count.
        Core::MemoryFile again(out.GetData(), out.GetSize());
        if (Kivo::ScriptBinding::ReadScriptValues(L, again) != pushed || again.HasFailed()) std::abort();
    } else if (out.GetSize() != 0) {
        std::abort();
    }
    lua_settop(L, 0);
    lua_gc(L, LUA_GCSTEP, 64);
    return 0;
}
