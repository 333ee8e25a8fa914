// Scripts: the whole input is the source of a script run as an object's
// script, with the global `segment` bound to a 2D line-segment value; then
// the functions a game object's script may define are called. Each input
// gets a fresh master state.
//
// A script may loop for ever or ask for all the memory there is; those are
// the content's own faults, not the host's, so the harness gives every input
// an instruction budget, a memory budget and a budget of bytes made in all
// (a script over any of them fails with an error like any other). The last
// bounds the work done inside library calls, which count as one instruction
// each: a loop that makes and drops megabyte strings holds little memory at
// a time but would take minutes within the instruction budget. It counts
// what the allocator hands out and what string.rep makes (the same string
// made again is found, not allocated). Both memory budgets are small enough
// that a script spends them in well under the fuzzer's second per input,
// even with the sanitizers. (Pattern matching that backtracks stays
// unbounded: no budget reaches inside one library call.)

#include "FuzzSupport.h"
#include "Math_LineSegment2D.h"
#include "PAL_MessageBox.h"
#include "PAL_MessagePump.h"
#include "Script_LuaScript.h"

#include <lua.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const std::uint8_t* g_source = nullptr;
std::size_t g_sourceSize = 0;

constexpr long kInstructionBudget = 2'000'000;
constexpr int kHookInterval = 1000;
constexpr long long kMemoryBudget = 8ll << 20;
constexpr long long kMakingBudget = 2 * kMemoryBudget;

long g_instructions = 0;
long long g_memory = 0;  // may go negative: blocks made before counting began
long long g_made = 0;  // bytes allocated, and made by string.rep
lua_CFunction g_stringRep = nullptr;
lua_Alloc g_baseAlloc = nullptr;
void* g_baseAllocData = nullptr;

bool ReadSource(const char*, std::string& contents) {
    contents.assign(reinterpret_cast<const char*>(g_source), g_sourceSize);
    return true;
}

int SilentBox(const char*, const char*, int, int) { return PAL::MessageBoxOK; }

void CountInstructions(lua_State* L, lua_Debug*) {
    g_instructions += kHookInterval;
    if (g_instructions > kInstructionBudget) {
        // From now on every instruction fails, so no protected call can keep
        // a loop going.
        lua_sethook(L, &CountInstructions, LUA_MASKCOUNT, 1);
        luaL_error(L, "instruction budget spent");
    }
}

void* BudgetedAlloc(void* data, void* block, std::size_t oldSize, std::size_t newSize) {
    if (block == nullptr) oldSize = 0;  // Lua passes the type for new blocks
    const long long growth = newSize > oldSize ? static_cast<long long>(newSize - oldSize) : 0;
    if (growth > 0 && (g_memory + growth > kMemoryBudget || g_made + growth > kMakingBudget)) return nullptr;
    void* result = g_baseAlloc(data, block, oldSize, newSize);
    if (newSize == 0 || result) {
        g_memory += static_cast<long long>(newSize) - static_cast<long long>(oldSize);
        g_made += growth;
    }
    return result;
}

// string.rep, charged with the bytes it is asked to make first.
int BudgetedRep(lua_State* L) {
    std::size_t length = 0;
    luaL_checklstring(L, 1, &length);
    const lua_Number count = luaL_checknumber(L, 2);
    if (count > 0 && static_cast<lua_Number>(length) * count > static_cast<lua_Number>(kMakingBudget - g_made))
        return luaL_error(L, "making budget spent");
    if (count > 0) g_made += static_cast<long long>(static_cast<lua_Number>(length) * count);
    return g_stringRep(L);
}

int InstallBudgetedRep(lua_State* L) {
    lua_getglobal(L, "string");
    lua_getfield(L, -1, "rep");
    if (lua_tocfunction(L, -1) != &BudgetedRep) g_stringRep = lua_tocfunction(L, -1);
    lua_pushcfunction(L, &BudgetedRep);
    lua_setfield(L, -3, "rep");
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Script::SetFileReader(&ReadSource);
    PAL::SetMessageBoxHandler(&SilentBox);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    g_source = data;
    g_sourceSize = size;
    g_instructions = 0;
    g_memory = 0;
    g_made = 0;
    lua_State* master = Script::GetMasterState();
    if (!master || lua_cpcall(master, &InstallBudgetedRep, nullptr) != 0 || !g_stringRep) return 0;
    // Every allocation from here on is counted; what the master state holds
    // already is not.
    g_baseAlloc = lua_getallocf(master, &g_baseAllocData);
    lua_setallocf(master, &BudgetedAlloc, g_baseAllocData);
    // Threads made later copy the master's hook.
    lua_sethook(master, &CountInstructions, LUA_MASKCOUNT, kHookInterval);
    {
        Math::LineSegment2D segment(0.0f, 0.0f, 3.0f, 4.0f);
        Core::SmartPointer<LuaScript> script = CreateLuaScript();
        if (lua_State* thread = script->GetState())
            lua_sethook(thread, &CountInstructions, LUA_MASKCOUNT, kHookInterval);
        script->SetGlobalObject("segment", &segment);
        script->Run("fuzz.lua");
        for (const char* name : {"OnCreate", "Update", "OnCollision", "OnDestroy"}) {
            if (script->HasFunction(name)) script->CallFunction(name);
        }
        RemoveLuaScript(script.Get());
        // The segment goes out of scope here: the state must not outlive it.
        lua_setallocf(master, g_baseAlloc, g_baseAllocData);
        Script::CloseMasterState();
    }
    while (!PAL::PumpMessages()) {
    }
    return 0;
}
