// What one script may do to the engine and to other scripts: engine tables
// are out of reach, writes stay in the script's own globals, and values of
// destroyed objects are dead handles. Every script error here is ignored,
// never fatal.

#include "ScriptTestSupport.h"

#include "../support/FakeInputBackend.h"
#include "Core_SmartPointer.h"
#include "Input_Keyboard.h"
#include "Math_LineSegment2D.h"
#include "Script_Values.h"

namespace {

class SandboxTest : public ScriptTest {
protected:
    Core::SmartPointer<LuaScript> Start(const char* path, const std::string& source) {
        ScriptFiles::Table()[path] = source;
        auto script = CreateLuaScript();
        script->Run(path);
        return script;
    }
    // Calls a function of the script; true when it ran without error.
    bool Call(LuaScript& script, const char* name) { return script.CallFunction(name) == 0; }
    bool CallTrue(LuaScript& script, const char* name) {
        lua_State* T = script.GetState();
        if (script.CallFunction(name, 0, 1) != 0) return false;
        const bool value = lua_toboolean(T, -1) != 0;
        lua_pop(T, 1);
        return value;
    }
};

// Engine metatables answer `false` and cannot be changed; the method and
// property tables are reachable neither through them nor through an object.
TEST_F(SandboxTest, EngineTablesAreOutOfReach) {
    FakeInputBackend fake;
    fake.held[static_cast<unsigned char>('A')] = 1;
    Input::KeyboardImp keyboard(Input::InputMode::Local);
    keyboard.CancelResetWait();
    keyboard.Update();

    auto attacker = Start("attack.lua",
                          "function Peek() return getmetatable(self) == false and self.__methods == nil and\n"
                          "  self.__properties == nil and self.__index == nil and self.__engine == nil end\n"
                          "function Rewrite() getmetatable(self).__methods.IsPressed = function() return false end end\n"
                          "function Unmark() local mt = getmetatable(self); mt.__engine = nil end\n"
                          "function Assign() self.IsPressed = 5; self.__newindex = error; self.__index = error end\n");
    auto victim = Start("victim.lua", "function Check() return self:IsPressed(53) end\n");
    attacker->SetGlobalObject("self", &keyboard);
    victim->SetGlobalObject("self", &keyboard);

    EXPECT_TRUE(CallTrue(*attacker, "Peek"));
    for (const char* attack : {"Rewrite", "Unmark", "Assign"}) {
        SCOPED_TRACE(attack);
        Call(*attacker, attack);
        EXPECT_TRUE(CallTrue(*victim, "Check"));
        // Pushing the object again from the engine still works.
        victim->SetGlobalObject("self", &keyboard);
        EXPECT_TRUE(CallTrue(*victim, "Check"));
    }
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(QuitWasPosted());
}

// The input a fuzzer found: a script plants a light userdata from the shared
// globals in a class's property table and reads it back as a property. The
// property table is out of reach and the shared globals hold no pointers.
TEST_F(SandboxTest, ForgedPropertyEntriesAreImpossible) {
    Math::LineSegment2D segment(Math::Point2D(0, 0), Math::Point2D(3, 4));
    auto script = Start("forged.lua",
                        "function Attack()\n"
                        "  local props = segment.__properties\n"
                        "  for k, v in pairs(_G) do\n"
                        "    if type(k) == \"userdata\" and type(v) == \"userdata\" then props.boom = v end\n"
                        "  end\n"
                        "  local x = segment.boom\n"
                        "end\n"
                        "function Boom() return segment.boom == nil and segment.__properties == nil end\n"
                        "function Pointers()\n"
                        "  for _, t in ipairs({_G, getmetatable(_G) or {}, string}) do\n"
                        "    for k, v in pairs(t) do\n"
                        "      if type(k) == 'userdata' or (type(v) == 'userdata' and v ~= segment) then return false end\n"
                        "    end\n"
                        "  end\n"
                        "  return true\n"
                        "end\n");
    script->SetGlobalObject("segment", &segment);
    Call(*script, "Attack");  // fails at the first index of nil: ignored
    EXPECT_TRUE(CallTrue(*script, "Boom"));
    EXPECT_TRUE(CallTrue(*script, "Pointers"));
    // The master's own globals hold no pointers either.
    EXPECT_TRUE(Truth("(function() for k, v in pairs(_G) do if type(k) == 'userdata' or type(v) == 'userdata' "
                      "then return false end end return true end)()"));
    EXPECT_EQ(LuaScript::FromState(script->GetState()), script.Get());
}

// Each script writes only its own globals, through `_G` and rawset too; the
// shared globals and the string metatable stay as the engine made them.
TEST_F(SandboxTest, WritesStayInTheScriptsOwnGlobals) {
    auto first = Start("first.lua",
                       "_G.Shared = 1; rawset(_G, 'Raw', 2); Plain = 3\n"
                       "pcall(setmetatable, _G, {})\n"
                       "pcall(function() getmetatable('').__index.upper = nil end)\n"
                       "function Mine() return Shared == 1 and Raw == 2 and Plain == 3 and _G == getfenv(0) end\n");
    auto second = Start("second.lua",
                        "function Theirs() return Shared == nil and Raw == nil and Plain == nil and\n"
                        "  _G.Shared == nil and ('a'):upper() == 'A' end\n");
    EXPECT_TRUE(CallTrue(*first, "Mine"));
    EXPECT_TRUE(CallTrue(*second, "Theirs"));
    EXPECT_TRUE(Truth("Shared == nil and Raw == nil and Plain == nil"));
    EXPECT_TRUE(Truth("getmetatable('') == false"));
}

// An object destroyed while scripts still hold its value: any use of the
// value is a script error (ignored), never a use of freed memory, wherever the
// value was kept.
TEST_F(SandboxTest, ValuesOfDestroyedObjectsAreDeadHandles) {
    FakeInputBackend fake;
    auto keeper = Start("keeper.lua",
                        "function Keep() Kept = self; string.stash = self; _G.Also = self end\n"
                        "function UseOwn() return Kept:IsPressed(53) end\n"
                        "function UseGlobal() return Also:AnyKey() end\n"
                        "function Property() Kept.Anything = 1 end\n"
                        "function Alive() return type(Kept) == 'userdata' end\n");
    auto other = Start("other.lua", "function UseStash() return string.stash:IsPressed(53) end\n");
    {
        Core::SmartPointer<Input::Keyboard> keyboard(Input::CreateRemoteKeyboard());
        keeper->SetGlobalObject("self", keyboard.Get());
        ASSERT_TRUE(Call(*keeper, "Keep"));
        EXPECT_EQ(keeper->CallFunction("UseOwn"), 0);
    }
    for (const char* use : {"UseOwn", "UseGlobal", "Property"}) EXPECT_EQ(keeper->CallFunction(use), LUA_ERRRUN) << use;
    EXPECT_EQ(other->CallFunction("UseStash"), LUA_ERRRUN);
    EXPECT_TRUE(CallTrue(*keeper, "Alive"));

    // The engine sees null for it and does not copy it to another stack.
    lua_State* T = keeper->GetState();
    lua_getglobal(T, "Kept");
    EXPECT_TRUE(Core::IsDeadScriptObject(T, -1));
    EXPECT_EQ(Core::ToScriptObject(T, -1), nullptr);
    EXPECT_EQ(CopyScriptValues(T, other->GetState(), 0, 1), 0);
    lua_settop(T, 0);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(QuitWasPosted());
}

// Values collected by the script collector leave the handle list; objects
// destroyed afterwards find nothing to clear (the sanitizer build checks
// that no collected userdata is written).
TEST_F(SandboxTest, CollectedValuesAreForgotten) {
    auto script = Start("gc.lua", "function Drop() Kept = nil; collectgarbage('collect') end\n");
    Core::SmartPointer<Input::Keyboard> keyboard(Input::CreateRemoteKeyboard());
    for (int i = 0; i < 100; ++i) {
        script->SetGlobalObject("Kept", keyboard.Get());
        ASSERT_TRUE(Call(*script, "Drop"));
    }
    keyboard.Reset();
    script->SetGlobalObject("Kept", nullptr);
}

}  // namespace
