#pragma once
// The binding of the framework's classes to scripts, on the helpers of
// Script_Binding.h (argument readers, pushers, member wrappers).
//
// The game-object classes' tables begin with the shared game-object entries
// (kGameObjectMethods) and end with their own; JoinMethods makes such a table.

#include "Script_Binding.h"

#include <vector>

struct lua_State;
class LuaScript;
namespace Core {
class File;
class Object;
}  // namespace Core

namespace Kivo::ScriptBinding {

using namespace ::Script::Binding;

// Pushes `object` with a counted reference tied to the pushed value: a new
// object (a clone) lives while the script holds it, and longer when
// something else takes a reference too.
int PushHeldObject(lua_State* L, Core::Object* object);
// Gives the userdata on top of the stack the private metatable `key` (made
// on first use), whose __gc is `collect`; scripts can neither read nor
// change it.
void SetCollectingMetatable(lua_State* L, const char* key, int (*collect)(lua_State*));

// The shared entries of the game-object tables, ending with a null entry.
extern const Script::Method kGameObjectMethods[];

// The game-object entries without "ChangeNetworkOwner" and the four
// "GetCollided...Data" queries, in their order and without a null entry:
// the start of the tables of the text, camera, sound and particle-system
// classes, which add the script values of network records instead.
std::vector<Script::Method> DataClassGameObjectMethods();
// Moves the entry `name` to just behind the entry `after` (to the end when
// `after` is not there); nothing when `name` is not there.
void MoveMethodBehind(std::vector<Script::Method>& methods, const char* name, const char* after);
// A table of `shared` (entries without a null one, as above) followed by
// `own` (ending with a null entry), ending with the null entry.
std::vector<Script::Method> DataClassTable(std::vector<Script::Method> shared, const Script::Method* own);

// The script-value records of network records (see Kivo_GameObjectScript.cpp
// for the format). WriteScriptValues writes the values from stack index
// `first` to the top; it checks every value first and returns -1, writing
// nothing, for a table without a string "className"; else the number
// written (0 writes nothing at all). ReadScriptValues pushes one value per
// record read (nil for records that restore nothing) and returns how many;
// a record of more values than the script can take fails the file.
int WriteScriptValues(lua_State* L, int first, Core::File& file);
int ReadScriptValues(lua_State* L, Core::File& file);

// Methods the game-object tables share.
int SaveNetworkData(lua_State* L);
int LoadNetworkData(lua_State* L);
int ObjectFunction(lua_State* L);
// Counts the calls from one script into another that are under way; past
// a fixed depth a call is not made.
class NestedScriptCall {
public:
    NestedScriptCall();
    ~NestedScriptCall();
    NestedScriptCall(const NestedScriptCall&) = delete;
    NestedScriptCall& operator=(const NestedScriptCall&) = delete;
    bool Allowed() const { return allowed_; }

private:
    static constexpr int kMaxDepth = 32;
    static int depth_;
    bool allowed_;
};

// "ObjectFunction" on `script` (a function name at index 2, the result count
// at 3, the further arguments after it); null or not loaded: no results.
int CallOwnScript(lua_State* L, LuaScript* script);
int SetScript(lua_State* L);
int RunScript(lua_State* L);
int AddManagedObject(lua_State* L);
// "AddManagedObject" (object, name): the object at index 2 and the name at 3,
// true when they may be attached to `self` (never itself, and only an object
// the engine holds by counted references).
bool ReadManagedObject(lua_State* L, const Core::Object* self, Core::Object*& object, Core::String& name);
template <typename T>
int AddManagedObjectTo(lua_State* L) {
    T* self = Self<T>(L);
    Core::Object* object = nullptr;
    Core::String name;
    if (ReadManagedObject(L, self, object, name)) self->AddManagedObject(object, name);
    return 0;
}
int Clone(lua_State* L);

}  // namespace Kivo::ScriptBinding
