// The engine's work on script threads when a script has spent the memory:
// every such path fails like a script error, and the process goes on.

#include "ScriptTestSupport.h"

#include "Script_ProtectedCall.h"
#include "Script_Values.h"

#include <functional>
#include <new>

namespace {

// The master's allocator with a switch: while the memory is "spent", every
// allocation that grows fails, as it does for a script over its budget.
// Scripts spend it by calling SpendMemory(). FailNext fails only the next
// allocation that grows.
class SpendableMemory {
public:
    explicit SpendableMemory(lua_State* master) : master_(master) {
        base_ = lua_getallocf(master, &baseData_);
        lua_setallocf(master, &Allocate, this);
        lua_pushlightuserdata(master, this);
        lua_pushcclosure(master, &Spend, 1);
        lua_setglobal(master, "SpendMemory");
    }
    ~SpendableMemory() { lua_setallocf(master_, base_, baseData_); }

    void Set(bool spent) { spent_ = spent; }
    void FailNext() { failNext_ = true; }

private:
    static void* Allocate(void* data, void* block, std::size_t oldSize, std::size_t newSize) {
        auto* self = static_cast<SpendableMemory*>(data);
        if (!block) oldSize = 0;  // Lua passes the type for new blocks
        if (newSize > oldSize && (self->spent_ || self->failNext_)) {
            self->failNext_ = false;
            return nullptr;
        }
        return self->base_(self->baseData_, block, oldSize, newSize);
    }
    static int Spend(lua_State* L) {
        static_cast<SpendableMemory*>(lua_touserdata(L, lua_upvalueindex(1)))->spent_ = true;
        return 0;
    }

    lua_State* master_;
    lua_Alloc base_ = nullptr;
    void* baseData_ = nullptr;
    bool spent_ = false;
    bool failNext_ = false;
};

TEST_F(ScriptTest, SpentMemoryFailsLikeAnyOtherScriptError) {
    SpendableMemory memory(L);
    // G needs memory to answer.
    ScriptFiles::Table()["f.lua"] = "function F() return 1 end function G() return {} end";
    // The main chunk's error needs memory it no longer has; then its dead
    // thread must be replaced.
    ScriptFiles::Table()["spends.lua"] = "function F() return 1 end SpendMemory() error('over')";

    struct Case {
        const char* what;
        // Given a script loaded from f.lua, spends the memory (or has a
        // script spend it) and asserts the failures while it stays spent.
        std::function<void(LuaScript& loaded)> fail;
    };
    const Case cases[] = {
        {"a main chunk that spends it, then fails",
         [&](LuaScript&) {
             auto script = CreateLuaScript();
             EXPECT_NE(script->Run("spends.lua"), 0);
             EXPECT_FALSE(script->HasFunction("F"));
             EXPECT_NE(script->CallFunction("F", 0, 1), 0);
             // No thread could take the dead one's place: the instance is
             // inert rather than calling into a dead thread.
             EXPECT_EQ(script->GetState(), nullptr);
         }},
        {"a new instance",
         [&](LuaScript&) {
             memory.Set(true);
             auto script = CreateLuaScript();
             EXPECT_EQ(script->GetState(), nullptr);
             EXPECT_NE(script->Run("f.lua"), 0);
             EXPECT_TRUE(script->IsNotLoaded());
         }},
        {"a call",
         [&](LuaScript& loaded) {
             lua_State* T = loaded.GetState();
             const int top = lua_gettop(T);
             memory.Set(true);
             // The script's own memory error comes back as it is.
             EXPECT_EQ(loaded.CallFunction("G", 0, 1), LUA_ERRMEM);
             EXPECT_EQ(lua_gettop(T), top);
         }},
        {"a value handed to a script",
         [&](LuaScript& loaded) {
             lua_State* T = loaded.GetState();
             const int top = lua_gettop(T);
             PushScriptPoint2D(L, 1, 2);  // a new table on the other side
             memory.Set(true);
             EXPECT_EQ(CopyScriptValues(L, T, 0, 1), 0);
             EXPECT_EQ(lua_gettop(T), top);
             lua_pop(L, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto loaded = CreateLuaScript();
        ASSERT_EQ(loaded->Run("f.lua"), 0);
        c.fail(*loaded);
        memory.Set(false);
        // Neither a box nor the end of the program, and nothing is poisoned:
        // the loaded script still answers, and a new one runs.
        EXPECT_TRUE(Boxes().empty());
        EXPECT_FALSE(QuitWasPosted());
        auto next = CreateLuaScript();
        ASSERT_EQ(next->Run("f.lua"), 0);
        for (LuaScript* script : {loaded.Get(), next.Get()}) {
            lua_State* T = script->GetState();
            ASSERT_EQ(script->CallFunction("G", 0, 1), 0);
            EXPECT_TRUE(lua_istable(T, -1));
            lua_pop(T, 1);
            EXPECT_EQ(LuaScript::FromState(T), script);
        }
    }
}

TEST_F(ScriptTest, ProtectedCallsTakeArgumentsAndAnswerResults) {
    lua_settop(L, 0);
    lua_pushinteger(L, 99);  // stays below
    lua_pushinteger(L, 2);
    lua_pushinteger(L, 3);
    const auto sum = [](lua_State* state) {
        lua_pushinteger(state, lua_tointeger(state, 1) + lua_tointeger(state, 2));
        lua_pushinteger(state, lua_gettop(state));
        return 2;
    };
    ASSERT_EQ(Script::CallProtected(L, sum, 2, LUA_MULTRET), 0);
    ASSERT_EQ(lua_gettop(L), 3);
    EXPECT_EQ(lua_tointeger(L, 2), 5);
    EXPECT_EQ(lua_tointeger(L, 3), 3);  // the body saw only its own arguments
    lua_settop(L, 1);

    // An error, a C++ exception: a status, and nothing left but what lay
    // below the arguments.
    const auto raise = [](lua_State* state) { return luaL_error(state, "raised"); };
    const auto thrower = [](lua_State*) -> int { throw std::bad_alloc(); };
    lua_pushinteger(L, 1);
    EXPECT_EQ(Script::CallProtected(L, raise, 1, 1), LUA_ERRRUN);
    EXPECT_EQ(lua_gettop(L), 1);
    lua_pushinteger(L, 1);
    EXPECT_NE(Script::CallProtected(L, thrower, 1, 0), 0);
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(lua_tointeger(L, 1), 99);
    lua_settop(L, 0);
    // Lua's own errors pass through as they are: a memory error stays one.
    SpendableMemory memory(L);
    memory.FailNext();
    const auto allocate = [](lua_State* state) {
        lua_newtable(state);
        return 1;
    };
    EXPECT_EQ(Script::CallProtected(L, allocate, 0, 1), LUA_ERRMEM);
    EXPECT_EQ(lua_gettop(L), 0);

    // Room that is asked for stays the caller's; room beyond the limit is
    // refused without an error.
    EXPECT_TRUE(Script::CheckStack(L, 5000));
    for (int i = 0; i < 5000; ++i) lua_pushinteger(L, i);
    EXPECT_EQ(lua_tointeger(L, 5000), 4999);
    EXPECT_FALSE(Script::CheckStack(L, LUAI_MAXCSTACK));
    EXPECT_EQ(lua_gettop(L), 5000);
    lua_settop(L, 0);
}

}  // namespace
