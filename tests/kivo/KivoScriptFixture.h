#pragma once
// The fixture of the framework's script tests: the script host tests' file
// table (scripts found by their file name under the game's script folder)
// and recorded message boxes; no test may end the program or show a box.
// The session tests' loopback settings serve the rows that go online.

#include "Core_Scriptable.h"
#include "KivoSessionTestSupport.h"
#include "Script_LuaScript.h"
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <map>
#include <string>

namespace KivoTest {

struct Scripts {
    static std::map<std::string, std::string>& Files() { return ScriptFiles::Table(); }
    static std::map<std::string, int>& Reads() { return ScriptFiles::Reads(); }
};

// Script files by their file name (the part after the last separator).
inline bool ReadScriptByFileName(const char* path, std::string& contents) {
    const std::string full = path;
    const std::size_t cut = full.find_last_of("\\/");
    return ScriptFiles::Read(cut == std::string::npos ? path : full.c_str() + cut + 1, contents);
}

class KivoScriptFixture : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        Script::SetFileReader(&ReadScriptByFileName);  // the base restores the one before
    }
    void TearDown() override {
        EXPECT_FALSE(QuitWasPosted());
        EXPECT_TRUE(Boxes().empty());
        ScriptTest::TearDown();
    }

    void SetGlobal(const char* name, Core::Scriptable* object) {
        object->PushToLua(L);
        lua_setglobal(L, name);
    }
    // The wrong selves of KivoTest::SweepMethods: a dead handle (of a
    // destroyed `Dead`) in "dead" and `other` in "e".
    template <typename Dead>
    void SetWrongSelves(Dead* dead, Core::Scriptable* other) {
        dead->PushToLua(L);
        lua_setglobal(L, "dead");
        delete dead;
        SetGlobal("e", other);
    }
};

using KivoScriptTest = KivoScriptFixture;

// While it lives, the network binds, hosts and announces on 127.0.0.1 only.
using LoopbackNetwork = KivoSessionTest::LoopbackSettings;

}  // namespace KivoTest
