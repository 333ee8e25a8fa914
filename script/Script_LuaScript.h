#pragma once
// LuaScript: one script instance. Every instance runs in its own thread of one
// shared master state; the thread's globals are a private table that falls
// back to the master globals, so a script's assignments stay its own while it
// still sees everything the engine defined. `_G` names the private table (so
// writes through it stay private too), and its metatable is protected: no
// script reaches the shared globals to change them for the others. The map
// from threads to instances lives in the registry, out of scripts' reach.
//
// A file is compiled once: further instances for the same path are loaded
// from the compiled bytes of the first (CloneFrom). Script files are source
// only; precompiled chunks are refused, since crafted bytecode can corrupt
// the virtual machine.
//
// A script that does not compile shows "Script Error" and ends the program
// (the quit message); errors while a script runs are only reported through
// the status codes returned here. So are failures of the engine's own work on
// a script thread (making it, handing it values): they run protected, so a
// script that has spent the memory fails like any other script, not the
// program.

#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Core_String.h"

#include <cstdint>
#include <string>
#include <vector>

struct lua_State;

class LuaScript : public Core::Object {
public:
    // Creates the script thread in the master state. Prefer CreateLuaScript,
    // which also registers the instance.
    LuaScript();
    ~LuaScript() override;

    Core::Object* Clone() const override;
    const char* GetClassName() const override;
    std::uint32_t GetSize() const override;

    // True until Run or CloneFrom started the main chunk.
    bool IsNotLoaded() const { return state_ != 1; }

    // Compiles the file at `path` (an engine path) and keeps its compiled
    // bytes; the compiled function is left on the thread's stack. On failure
    // the error is shown in a "Script Error" box, the quit message is posted
    // and false is returned. Messages, the script's own included, name the
    // file by its native path.
    bool Load(const char* path);
    // The object's stream reader stays visible beside it.
    using Core::Object::Load;
    // Stores the path, compiles the file and starts the main chunk. Returns
    // the status of starting it (0 when it ran to its end); a null path or a
    // compile failure leaves the instance not loaded and returns non-zero.
    int Run(const char* path);
    // Loads the compiled bytes of `other` (under the chunk name
    // "loaded_chunk"), keeps a copy and starts the main chunk. The path stays
    // empty. Non-zero when `other` has nothing compiled.
    int CloneFrom(const LuaScript* other);
    // Load and Run for script names that come from outside the game (a save
    // file, a network record): a compile failure is reported on stderr and
    // returned, and the program goes on.
    bool LoadReported(const char* path);
    int RunReported(const char* path);

    // Calls the global function `name` of this script with the
    // `argumentCount` values on top of the thread's stack, in protected mode.
    // On success `resultCount` results are left on the stack and 0 returned;
    // otherwise the arguments are gone, nothing is left, and the error status
    // is returned. Skipped (non-zero) while the script is not loaded.
    int CallFunction(const char* name, int argumentCount = 0, int resultCount = 0);
    bool HasFunction(const char* name) const;
    // Sets the script's own global `name` to the object (pushed through its
    // PushToLua); the framework stores the owning object as "self".
    void SetGlobalObject(const char* name, Core::Scriptable* object);

    // The script thread; null once the master state is gone, and when no
    // thread could be made for the instance (or none to replace one that
    // died).
    lua_State* GetState() const;
    const Core::String& GetPath() const { return path_; }
    const std::vector<char>& GetCompiledChunk() const { return compiled_; }

    // The instance whose thread is `thread`, or null.
    static LuaScript* FromState(lua_State* thread);

private:
    bool Compile(const char* path, bool quitOnError);
    int Start(const char* path, bool quitOnError);
    int Resume();
    // 0, or the status to return when no chunk can start.
    int PrepareForChunk();
    // Creates the script thread, or replaces a dead one (keeping the
    // globals). 0, or the error status when no thread could be made (the
    // instance keeps what it had).
    int CreateThread();
    void ReleaseThreadOnly();
    void ReleaseThread();

    lua_State* thread_ = nullptr;
    int threadRef_ = -1;   // keeps the thread alive in the master registry
    int globalsRef_ = -1;  // the script's own globals table
    unsigned generation_ = 0;
    int state_ = 0;
    std::vector<char> compiled_;
    Core::String path_;
};

// Creates an instance and appends it to the script registry, which holds a
// counted reference to it.
Core::SmartPointer<LuaScript> CreateLuaScript();
// The first registered instance whose path is `path`; null for a null or
// empty path or when there is none.
LuaScript* FindLuaScript(const char* path);
// Drops the registry's reference (other holders keep the instance alive);
// an instance that is not registered is left alone.
void RemoveLuaScript(LuaScript* instance);

namespace Script {

// The master state, created on first use: the base library without dofile,
// loadfile (load and loadstring take source only) and newproxy (a script
// makes no finaliser), string, table and math, the value constructors
// CreatePoint, CreateVector, CreateColor and CreateSize, the creators of
// the collision engine's contact-record tables (CreateBRECT_C, CreateCIR_C,
// CreateLNS_C, CreateDGEO_C, CreateTMAP_C, CreateTMAP_DATA,
// CreateTMAP_DATA_BASE: a new empty table each) and their array fillers
// (CreateArrayTable(t, a, b, c, d) stores the four values at t[1] .. t[4];
// CreateArrayTableVar(t, ...) stores every value after t), and every
// registered class table. Null if it cannot be made.
lua_State* GetMasterState();
// Empties the script registry and closes the master state. Instances still
// held elsewhere become inert.
void CloseMasterState();

// Number of registered instances.
std::size_t GetLuaScriptCount();

// How script files are read. The default reads the native file that the
// engine path names. Returns false when the file cannot be read.
using FileReader = bool (*)(const char* path, std::string& contents);
// Installs a reader (null restores the default) and returns the previous one.
FileReader SetFileReader(FileReader reader);

}  // namespace Script
