#pragma once
// The fixture of the framework's script tests: the script host tests' one
// (its file table, message boxes recorded) with scripts found by file name
// under the game's script folder, and the session tests' loopback settings
// for the rows that go online.

#include "Core_Scriptable.h"
#include "KivoSessionTestSupport.h"
#include "Script_LuaScript.h"
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <map>
#include <string>

namespace KivoTest {

// Script files by their file name (the part after the last separator), in
// the script host tests' table.
inline bool ReadByFileName(const char* path, std::string& contents) {
    std::string name = path;
    const std::size_t cut = name.find_last_of("\\/");
    if (cut != std::string::npos) name = name.substr(cut + 1);
    return ScriptFiles::Read(name.c_str(), contents);
}

struct Scripts {
    static std::map<std::string, std::string>& Files() { return ScriptFiles::Table(); }
    static std::map<std::string, int>& Reads() { return ScriptFiles::Reads(); }
};

class KivoScriptTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        Script::SetFileReader(&ReadByFileName);  // the fixture restores the one before
    }
    void TearDown() override {
        // No script ended the program or showed an error box.
        EXPECT_FALSE(QuitWasPosted());
        EXPECT_TRUE(Boxes().empty());
        ScriptTest::TearDown();
    }

    void SetGlobal(const char* name, Core::Scriptable* object) {
        object->PushToLua(L);
        lua_setglobal(L, name);
    }
};

// While it lives, the network binds, hosts and announces on 127.0.0.1 only.
using LoopbackNetwork = KivoSessionTest::LoopbackSettings;

}  // namespace KivoTest
