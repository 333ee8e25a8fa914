#pragma once
// Shared fixture: scripts come from an in-memory file table (reads counted),
// message boxes are recorded instead of shown, and every test ends with the
// master state closed and the quit messages drained.

#include "PAL_MessageBox.h"
#include "PAL_MessagePump.h"
#include "Script_LuaScript.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <map>
#include <string>
#include <vector>

struct ScriptFiles {
    static std::map<std::string, std::string>& Table() {
        static std::map<std::string, std::string> files;
        return files;
    }
    static std::map<std::string, int>& Reads() {
        static std::map<std::string, int> reads;
        return reads;
    }
    static bool Read(const char* path, std::string& contents) {
        ++Reads()[path];
        auto it = Table().find(path);
        if (it == Table().end()) return false;
        contents = it->second;
        return true;
    }
};

struct Box {
    std::string caption;
    std::string text;
    int icon;
    int buttons;
};

inline std::vector<Box>& Boxes() {
    static std::vector<Box> boxes;
    return boxes;
}

inline int RecordBox(const char* caption, const char* text, int icon, int buttons) {
    Boxes().push_back({caption ? caption : "", text ? text : "", icon, buttons});
    return PAL::MessageBoxOK;
}

// True when a quit message was waiting; drains everything queued.
inline bool QuitWasPosted() {
    bool quit = false;
    while (!PAL::PumpMessages()) quit = true;
    return quit;
}

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScriptFiles::Table().clear();
        ScriptFiles::Reads().clear();
        Boxes().clear();
        previousReader_ = Script::SetFileReader(&ScriptFiles::Read);
        previousHandler_ = PAL::SetMessageBoxHandler(&RecordBox);
        QuitWasPosted();
        L = Script::GetMasterState();
        ASSERT_NE(L, nullptr);
    }
    void TearDown() override {
        Script::CloseMasterState();
        Script::SetFileReader(previousReader_);
        PAL::SetMessageBoxHandler(previousHandler_);
        QuitWasPosted();
    }

    // Runs Lua source in the master state; fails the test on an error.
    void Do(const std::string& source) {
        if (luaL_dostring(L, source.c_str()) != 0) {
            ADD_FAILURE() << lua_tostring(L, -1);
            lua_pop(L, 1);
        }
    }
    // Evaluates a Lua expression in the master state as a number / boolean.
    double Number(const std::string& expression) {
        Do("__result = " + expression);
        lua_getglobal(L, "__result");
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }
    bool Truth(const std::string& expression) {
        Do("__result = " + expression);
        lua_getglobal(L, "__result");
        const bool value = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        return value;
    }

    lua_State* L = nullptr;
    Script::FileReader previousReader_ = nullptr;
    PAL::MessageBoxHandler previousHandler_ = nullptr;
};
