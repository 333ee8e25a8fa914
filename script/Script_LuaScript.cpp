#include "Script_LuaScript.h"

#include "PAL_MessageBox.h"
#include "PAL_MessagePump.h"
#include "PAL_NativePath.h"
#include "Script_ClassTable.h"
#include "Script_ProtectedCall.h"
#include "Script_Values.h"

#include <lua.hpp>

#include <cstdio>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

lua_State* g_master = nullptr;
// Bumped whenever the master closes, so instances that outlive it know their
// thread is gone.
unsigned g_generation = 1;
// Collects one compiled chunk during LuaScript::Load.
std::vector<char> g_compileBuffer;
Script::FileReader g_fileReader = nullptr;

// Private registry key (a light userdata scripts cannot name) of the table
// that maps each script thread to its instance. It lives in the registry, out
// of every script's reach.
const char kInstancesKey = 0;

// Pushes the instance table of the master state, creating it when missing.
void PushInstanceTable(lua_State* master) {
    lua_pushlightuserdata(master, const_cast<char*>(&kInstancesKey));
    lua_rawget(master, LUA_REGISTRYINDEX);
    if (lua_istable(master, -1)) return;
    lua_pop(master, 1);
    lua_newtable(master);
    lua_pushlightuserdata(master, const_cast<char*>(&kInstancesKey));
    lua_pushvalue(master, -2);
    lua_rawset(master, LUA_REGISTRYINDEX);
}

std::vector<Core::SmartPointer<LuaScript>>& Registry() {
    static std::vector<Core::SmartPointer<LuaScript>> registry;
    return registry;
}

bool ReadNativeFile(const char* path, std::string& contents) {
    const std::string native = PAL::NativePath(path);
    std::error_code error;
    if (!std::filesystem::is_regular_file(native, error)) return false;
    std::ifstream in(native, std::ios::binary);
    if (!in) return false;
    contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool ReadScriptFile(const char* path, std::string& contents) {
    return (g_fileReader ? g_fileReader : &ReadNativeFile)(path, contents);
}

int AppendToBuffer(lua_State*, const void* bytes, std::size_t size, void* buffer) {
    auto* out = static_cast<std::vector<char>*>(buffer);
    const char* begin = static_cast<const char*>(bytes);
    out->insert(out->end(), begin, begin + size);
    return 0;
}

struct ChunkReader {
    const char* data;
    std::size_t size;
};

const char* ReadWholeChunk(lua_State*, void* state, std::size_t* size) {
    auto* reader = static_cast<ChunkReader*>(state);
    *size = reader->size;
    reader->size = 0;
    return *size ? reader->data : nullptr;
}

constexpr const char* kBinaryRefused = "precompiled chunks are not accepted";

// loadstring (text [, chunk name]) for source text only.
int LoadStringSource(lua_State* L) {
    std::size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const char* name = luaL_optstring(L, 2, text);
    if (length > 0 && text[0] == LUA_SIGNATURE[0]) {
        lua_pushnil(L);
        lua_pushstring(L, kBinaryRefused);
        return 2;
    }
    if (luaL_loadbuffer(L, text, length, name) == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

struct PieceReader {
    bool first = true;
    bool binary = false;
};

// Calls the reader function at index 1 for the next piece, as load does;
// stops at once when the first piece is precompiled.
const char* ReadPiece(lua_State* L, void* state, std::size_t* size) {
    auto* reader = static_cast<PieceReader*>(state);
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(L, -1)) luaL_error(L, "reader function must return a string");
    lua_replace(L, 3);  // keeps the piece alive while the parser reads it
    const char* piece = lua_tolstring(L, 3, size);
    if (reader->first && *size > 0) {
        reader->first = false;
        if (piece[0] == LUA_SIGNATURE[0]) {
            reader->binary = true;
            *size = 0;
            return nullptr;
        }
    }
    return piece;
}

// load (reader function [, chunk name]) for source text only.
int LoadSource(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* name = luaL_optstring(L, 2, "=(load)");
    lua_settop(L, 3);
    PieceReader reader;
    const int status = lua_load(L, &ReadPiece, &reader, name);
    if (reader.binary) {
        lua_pop(L, 1);
        lua_pushnil(L);
        lua_pushstring(L, kBinaryRefused);
        return 2;
    }
    if (status == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

void SetNumberField(lua_State* L, const char* field, lua_Number value) {
    lua_pushnumber(L, value);
    lua_setfield(L, -2, field);
}

void NewValueTable(lua_State* L, const char* className, int fields) {
    lua_createtable(L, 0, fields + 1);
    if (className) {
        lua_pushstring(L, className);
        lua_setfield(L, -2, "className");
    }
}

// The script-side constructors; arguments are optional.
int CreatePoint(lua_State* L) {
    NewValueTable(L, "Point2D", 2);
    SetNumberField(L, "X", lua_tonumber(L, 1));
    SetNumberField(L, "Y", lua_tonumber(L, 2));
    return 1;
}

int CreateVector(lua_State* L) {
    NewValueTable(L, "Vector2D", 2);
    SetNumberField(L, "X", lua_tonumber(L, 1));
    SetNumberField(L, "Y", lua_tonumber(L, 2));
    return 1;
}

int CreateColor(lua_State* L) {
    NewValueTable(L, "Color", 4);
    SetNumberField(L, "R", lua_tonumber(L, 1));
    SetNumberField(L, "G", lua_tonumber(L, 2));
    SetNumberField(L, "B", lua_tonumber(L, 3));
    SetNumberField(L, "A", lua_isnoneornil(L, 4) ? 1.0 : lua_tonumber(L, 4));
    return 1;
}

int CreateSize(lua_State* L) {
    NewValueTable(L, nullptr, 2);
    SetNumberField(L, "Width", lua_tonumber(L, 1));
    SetNumberField(L, "Height", lua_tonumber(L, 2));
    return 1;
}

// The creators of the collision engine's contact-record tables: each answers
// a new empty table that the engine then fills field by field.
int CreateRecordTable(lua_State* L) {
    lua_newtable(L);
    return 1;
}

// CreateArrayTable(t, a, b, c, d): t[1] .. t[4] = a .. d.
// CreateArrayTableVar(t, ...): t[i] = the i-th value after t.
template <int most>
int FillArrayTable(lua_State* L) {
    if (!lua_istable(L, 1)) return 0;
    const int values = lua_gettop(L) - 1;
    const int count = most > 0 && values > most ? most : values;
    for (int i = 1; i <= count; ++i) {
        lua_pushvalue(L, i + 1);
        lua_rawseti(L, 1, i);
    }
    return 0;
}

int PrepareMaster(lua_State* L) {
    // Only what scripts need: no os, io, package or debug, and nothing that
    // reads files by itself.
    const luaL_Reg libraries[] = {
        {"", luaopen_base},
        {LUA_STRLIBNAME, luaopen_string},
        {LUA_TABLIBNAME, luaopen_table},
        {LUA_MATHLIBNAME, luaopen_math},
    };
    for (const luaL_Reg& library : libraries) {
        lua_pushcfunction(L, library.func);
        lua_pushstring(L, library.name);
        lua_call(L, 1, 0);
    }
    lua_pushnil(L);
    lua_setglobal(L, "dofile");
    lua_pushnil(L);
    lua_setglobal(L, "loadfile");
    // newproxy makes a userdata whose metatable the script writes: its __gc
    // would run when the state closes, outside any budget the host sets on
    // the script's instructions. Every userdata a script sees is the
    // engine's, with a metatable scripts can neither read nor replace, and
    // tables take no __gc, so without it a script makes no finaliser.
    lua_pushnil(L);
    lua_setglobal(L, "newproxy");
    lua_register(L, "loadstring", &LoadStringSource);
    lua_register(L, "load", &LoadSource);

    lua_register(L, "CreatePoint", &CreatePoint);
    lua_register(L, "CreateVector", &CreateVector);
    lua_register(L, "CreateColor", &CreateColor);
    lua_register(L, "CreateSize", &CreateSize);
    for (const char* creator : {"CreateBRECT_C", "CreateCIR_C", "CreateLNS_C", "CreateDGEO_C", "CreateTMAP_C",
                                "CreateTMAP_DATA", "CreateTMAP_DATA_BASE"})
        lua_register(L, creator, &CreateRecordTable);
    lua_register(L, "CreateArrayTable", &FillArrayTable<4>);
    lua_register(L, "CreateArrayTableVar", &FillArrayTable<0>);

    // The string metatable is shared by every script: protected like the
    // engine's own, so no script can change string methods for the others.
    lua_pushliteral(L, "");
    if (lua_getmetatable(L, -1)) {
        lua_pushliteral(L, "__metatable");
        lua_pushboolean(L, 0);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);

    Script::RegisterAllClasses(L);
    Script::PrepareProtectedCalls(L);
    return 0;
}

struct GlobalObject {
    const char* name;
    Core::Scriptable* object;
};

// Runs in protected mode on a script thread: sets its own global.
int SetGlobalObjectProtected(lua_State* L, void* data) {
    const auto* global = static_cast<const GlobalObject*>(data);
    lua_pushstring(L, global->name);
    if (!global->object || global->object->PushToLua(L) != 1) {
        lua_settop(L, 1);
        lua_pushnil(L);
    }
    lua_rawset(L, LUA_GLOBALSINDEX);
    return 0;
}

// Runs in protected mode (CallProtected): looks the global up in the
// caller's globals and calls it with the body's arguments.
int CallGlobal(lua_State* L, void* name) {
    lua_getglobal(L, static_cast<const char*>(name));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

struct FunctionLookup {
    const char* name;
    bool found;
};

int LookUpFunction(lua_State* L, void* data) {
    auto* lookup = static_cast<FunctionLookup*>(data);
    lua_getglobal(L, lookup->name);
    lookup->found = lua_isfunction(L, -1) != 0;
    return 0;
}

// A script thread in the making (MakeThread, in protected mode on the
// master). The references are recorded as they are taken, so that a failure
// part-way can give them back (UndoThread); the instance entry comes last,
// so a thread that was not made is never mapped to an instance.
struct ThreadMaking {
    const void* instance;
    int globalsRef;  // the globals to keep; LUA_NOREF: new ones
    lua_State* thread = nullptr;
    int newGlobalsRef = LUA_NOREF;
    int threadRef = LUA_NOREF;
};

int MakeThread(lua_State* master, void* data) {
    auto& making = *static_cast<ThreadMaking*>(data);
    lua_State* thread = lua_newthread(master);  // thread
    // The thread is anchored in the registry, not left on the master's
    // stack, so the stack does not grow with every instance.
    lua_pushvalue(master, -1);
    making.threadRef = luaL_ref(master, LUA_REGISTRYINDEX);
    if (making.globalsRef == LUA_NOREF) {
        // The script's own globals: a table whose misses fall back to the
        // shared globals. Writes always land in it, also through `_G`, which
        // names the table itself; its metatable is protected, so no script
        // can reach the shared globals through it.
        lua_newtable(master);
        lua_pushliteral(master, "_G");
        lua_pushvalue(master, -2);
        lua_rawset(master, -3);
        lua_newtable(master);
        lua_pushliteral(master, "__index");
        lua_pushvalue(master, LUA_GLOBALSINDEX);
        lua_rawset(master, -3);
        lua_pushliteral(master, "__metatable");
        lua_pushboolean(master, 0);
        lua_rawset(master, -3);
        lua_setmetatable(master, -2);
        lua_pushvalue(master, -1);
        making.newGlobalsRef = luaL_ref(master, LUA_REGISTRYINDEX);
    } else {
        lua_rawgeti(master, LUA_REGISTRYINDEX, making.globalsRef);
    }  // thread, globals

    PushInstanceTable(master);
    lua_pushlightuserdata(master, thread);
    lua_pushlightuserdata(master, const_cast<void*>(making.instance));
    lua_rawset(master, -3);
    lua_pop(master, 1);

    // Nothing from here on allocates: the thread takes its globals.
    making.thread = thread;
    lua_xmove(master, thread, 1);
    lua_replace(thread, LUA_GLOBALSINDEX);
    return 0;
}

// Runs in protected mode on the master: gives back the references a failed
// MakeThread had taken.
int UndoThread(lua_State* master, void* data) {
    const auto& making = *static_cast<const ThreadMaking*>(data);
    luaL_unref(master, LUA_REGISTRYINDEX, making.newGlobalsRef);
    luaL_unref(master, LUA_REGISTRYINDEX, making.threadRef);
    return 0;
}

// What ReleaseThreadOnly and ReleaseThread let go of in the master.
struct ThreadRelease {
    lua_State* thread;
    int threadRef;
    int globalsRef;  // LUA_NOREF: the globals stay
};

// Runs in protected mode on the master. Dropping the instance entry comes
// first: it allocates nothing, so a thread that is let go of never stays
// mapped to its instance.
int ReleaseInMaster(lua_State* master, void* data) {
    const auto& release = *static_cast<const ThreadRelease*>(data);
    PushInstanceTable(master);
    lua_pushlightuserdata(master, release.thread);
    lua_pushnil(master);
    lua_rawset(master, -3);
    lua_pop(master, 1);
    luaL_unref(master, LUA_REGISTRYINDEX, release.threadRef);
    luaL_unref(master, LUA_REGISTRYINDEX, release.globalsRef);
    return 0;
}

struct InstanceLookup {
    lua_State* thread;
    LuaScript* instance;
};

// Runs in protected mode on the master.
int LookUpInstance(lua_State* master, void* data) {
    auto& lookup = *static_cast<InstanceLookup*>(data);
    PushInstanceTable(master);
    lua_pushlightuserdata(master, lookup.thread);
    lua_rawget(master, -2);
    if (lua_type(master, -1) == LUA_TLIGHTUSERDATA)
        lookup.instance = static_cast<LuaScript*>(lua_touserdata(master, -1));
    return 0;
}

}  // namespace

// --- LuaScript ---------------------------------------------------------------

LuaScript::LuaScript() { CreateThread(); }

LuaScript::~LuaScript() { ReleaseThread(); }

Core::Object* LuaScript::Clone() const { return ENGINE_NEW LuaScript(); }

const char* LuaScript::GetClassName() const { return "LuaScript"; }

std::uint32_t LuaScript::GetSize() const { return sizeof(LuaScript); }

lua_State* LuaScript::GetState() const { return (g_master && generation_ == g_generation) ? thread_ : nullptr; }

int LuaScript::CreateThread() {
    lua_State* master = Script::GetMasterState();
    if (!master) return LUA_ERRMEM;
    const bool replacing = GetState() != nullptr;
    ThreadMaking making{this, replacing ? globalsRef_ : LUA_NOREF};
    const int status = Script::CallProtected(master, &MakeThread, &making, 0, 0);
    if (status != 0) {
        Script::CallProtected(master, &UndoThread, &making, 0, 0);
        return status;
    }
    if (replacing) ReleaseThreadOnly();
    thread_ = making.thread;
    threadRef_ = making.threadRef;
    if (!replacing) globalsRef_ = making.newGlobalsRef;
    generation_ = g_generation;
    // Room for the values the engine hands the script; calls that need more
    // ask for it themselves.
    Script::CheckStack(thread_, 100);
    return 0;
}

void LuaScript::ReleaseThreadOnly() {
    ThreadRelease release{thread_, threadRef_, LUA_NOREF};
    Script::CallProtected(g_master, &ReleaseInMaster, &release, 0, 0);
    thread_ = nullptr;
    threadRef_ = LUA_NOREF;
}

void LuaScript::ReleaseThread() {
    if (GetState()) {
        ThreadRelease release{thread_, threadRef_, globalsRef_};
        Script::CallProtected(g_master, &ReleaseInMaster, &release, 0, 0);
    }
    thread_ = nullptr;
    threadRef_ = LUA_NOREF;
    globalsRef_ = LUA_NOREF;
}

bool LuaScript::Load(const char* path) { return Compile(path, true); }

bool LuaScript::LoadReported(const char* path) { return Compile(path, false); }

bool LuaScript::Compile(const char* path, bool quitOnError) {
    g_compileBuffer.clear();
    lua_State* L = GetState();
    if (!L) return false;

    const std::string enginePath = path ? path : "";
    // Messages, and the chunk name the script's own errors show, give the
    // file as it is found on disk.
    const std::string shown = PAL::NativePath(enginePath);
    std::string source;
    std::string error;
    if (!ReadScriptFile(enginePath.c_str(), source)) {
        error = "cannot open " + shown;
    } else {
        // An interpreter line is skipped; its newline stays, so line numbers
        // in messages still match the file.
        std::size_t first = 0;
        if (!source.empty() && source[0] == '#') {
            source.erase(0, std::min(source.find('\n'), source.size()));
            first = 1;
        }
        if (source.size() > first && source[first] == LUA_SIGNATURE[0]) {
            error = shown + ": " + kBinaryRefused;
        } else {
            const std::string chunkName = "@" + shown;
            if (!Script::CheckStack(L, 2)) {
                error = "not enough memory";
            } else if (luaL_loadbuffer(L, source.data(), source.size(), chunkName.c_str()) != 0) {
                const char* message = lua_tostring(L, -1);
                error = message ? message : "unknown error";
                lua_pop(L, 1);
            }
        }
    }
    if (!error.empty()) {
        if (quitOnError) {
            PAL::ShowMessageBox("Script Error", error.c_str(), PAL::MessageBoxIconError, PAL::MessageBoxOK);
            PAL::PostQuit();
        } else {
            std::fprintf(stderr, "Script Error: %s\n", error.c_str());
        }
        return false;
    }

    // Lua 5.1 cannot strip debug information from a dump; the bytes keep
    // line numbers, which only shows in error messages.
    lua_dump(L, &AppendToBuffer, &g_compileBuffer);
    compiled_.assign(g_compileBuffer.begin(), g_compileBuffer.end());
    g_compileBuffer.clear();
    return true;
}

int LuaScript::Run(const char* path) { return Start(path, true); }

int LuaScript::RunReported(const char* path) { return Start(path, false); }

int LuaScript::Start(const char* path, bool quitOnError) {
    if (!path) return LUA_ERRFILE;
    path_ = path;
    if (const int status = PrepareForChunk()) return status;
    // A script that does not compile stays not loaded: nothing would answer
    // its calls.
    if (!Compile(path, quitOnError)) return LUA_ERRSYNTAX;
    state_ = 1;
    return Resume();
}

int LuaScript::CloneFrom(const LuaScript* other) {
    if (!other || other->compiled_.empty()) return LUA_ERRFILE;
    if (other != this) compiled_ = other->compiled_;
    if (const int status = PrepareForChunk()) return status;
    ChunkReader reader{compiled_.data(), compiled_.size()};
    const int status = lua_load(thread_, &ReadWholeChunk, &reader, "loaded_chunk");
    if (status != 0) {
        lua_pop(thread_, 1);
        return status;
    }
    state_ = 1;
    return Resume();
}

int LuaScript::PrepareForChunk() {
    if (!GetState()) return LUA_ERRFILE;
    // A main chunk that is still suspended cannot take a new one: start over
    // on a fresh thread with the same globals.
    if (lua_status(thread_) != 0) {
        if (const int status = CreateThread()) return status;
    }
    lua_settop(thread_, 0);
    return 0;
}

int LuaScript::Resume() {
    const int status = lua_resume(thread_, 0);
    if (status == 0) {
        lua_settop(thread_, 0);
    } else if (status != LUA_YIELD) {
        // The error is ignored, but the thread is dead; later calls go to a
        // fresh thread over the same globals, which keep whatever the chunk
        // defined before it failed. When not even a fresh thread can be made
        // (the memory is spent), the instance lets go of both and stays
        // inert: its calls fail like those of a script whose master is gone.
        if (CreateThread() != 0) ReleaseThread();
    }
    return status;
}

int LuaScript::CallFunction(const char* name, int argumentCount, int resultCount) {
    lua_State* L = GetState();
    if (!L) return LUA_ERRRUN;
    argumentCount = std::clamp(argumentCount, 0, lua_gettop(L));
    // The results take the arguments' places and need room beyond them.
    if (IsNotLoaded() || !name || !Script::CheckStack(L, resultCount - argumentCount)) {
        lua_pop(L, argumentCount);
        return LUA_ERRRUN;
    }
    return Script::CallProtected(L, &CallGlobal, const_cast<char*>(name), argumentCount, resultCount);
}

bool LuaScript::HasFunction(const char* name) const {
    lua_State* L = GetState();
    if (!L || !name) return false;
    FunctionLookup lookup{name, false};
    return Script::CallProtected(L, &LookUpFunction, &lookup, 0, 0) == 0 && lookup.found;
}

void LuaScript::SetGlobalObject(const char* name, Core::Scriptable* object) {
    lua_State* L = GetState();
    if (!L || !name) return;
    // Protected: a push is the engine's code calling into Lua, and nothing
    // a script does may turn it into an unprotected error.
    GlobalObject global{name, object};
    Script::CallProtected(L, &SetGlobalObjectProtected, &global, 0, 0);
}

LuaScript* LuaScript::FromState(lua_State* thread) {
    if (!g_master || !thread) return nullptr;
    InstanceLookup lookup{thread, nullptr};
    Script::CallProtected(g_master, &LookUpInstance, &lookup, 0, 0);
    return lookup.instance;
}

// --- registry and master -----------------------------------------------------

Core::SmartPointer<LuaScript> CreateLuaScript() {
    Core::SmartPointer<LuaScript> script(ENGINE_NEW LuaScript());
    Registry().push_back(script);
    return script;
}

LuaScript* FindLuaScript(const char* path) {
    if (!path || !*path) return nullptr;
    for (const auto& script : Registry()) {
        if (script->GetPath().View() == path) return script.Get();
    }
    return nullptr;
}

void RemoveLuaScript(LuaScript* instance) {
    auto& registry = Registry();
    auto it = std::find_if(registry.begin(), registry.end(), [&](const auto& s) { return s.Get() == instance; });
    if (it == registry.end()) return;
    // Out of the list first: the release may destroy the instance.
    Core::SmartPointer<LuaScript> held = std::move(*it);
    registry.erase(it);
    held.Reset();
}

namespace Script {

lua_State* GetMasterState() {
    if (g_master) return g_master;
    lua_State* L = luaL_newstate();
    if (!L) return nullptr;
    if (lua_cpcall(L, &PrepareMaster, nullptr) != 0) {
        lua_close(L);
        return nullptr;
    }
    g_master = L;
    return g_master;
}

void CloseMasterState() {
    // Instances held elsewhere see the new generation and leave the old
    // state alone.
    auto registry = std::move(Registry());
    Registry().clear();
    registry.clear();
    if (g_master) {
        lua_close(g_master);
        g_master = nullptr;
    }
    ++g_generation;
}

std::size_t GetLuaScriptCount() { return Registry().size(); }

FileReader SetFileReader(FileReader reader) {
    FileReader previous = g_fileReader;
    g_fileReader = reader;
    return previous;
}

}  // namespace Script
