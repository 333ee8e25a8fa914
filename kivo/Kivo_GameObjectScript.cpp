// The script part of Kivo::GameObject: loading an object's script, the hooks
// called by name, managed objects, and the script methods every game-object
// table shares ("ObjectFunction", "Clone", "SaveNetworkData",
// "LoadNetworkData", "SetScript", "RunScript", "AddManagedObject").
//
// Script values in network records: an i32 count, then per value a tag
// string and its payload:
//   "nil" -, "tbool" 1 byte, "tldata" -, "tnum" f64, "string" a string,
//   "ttable" the class name, then X, Y (Point2D, Vector2D) or R, G, B, A
//   (Color) as f64 and nothing for other classes, "tfun" -, "tuser" -.
// A script thread is written as "tuser". Strings are a 32-bit length and the
// bytes.

#include "Kivo_Game.h"
#include "Kivo_GameObject.h"
#include "Kivo_ScriptBinding.h"

#include "Core_File.h"
#include "Core_String.h"
#include "Script_LuaScript.h"
#include "Script_ProtectedCall.h"
#include "Script_Values.h"

#include <lua.hpp>

#include <cstdio>
#include <string>

namespace Kivo {

bool GameObject::IsPlainScriptName(const Core::String& name) {
    if (name.empty() || name.View() == "." || name.View() == "..") return false;
    for (const char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '.' || c == '-';
        if (!plain) return false;
    }
    return true;
}

bool GameObject::LoadScript(bool withoutConstructor, bool fromOutside) {
    if (scriptName_.empty()) return false;
    if (fromOutside && !IsPlainScriptName(scriptName_)) {
        std::fprintf(stderr, "Kivo::GameObject: script name \"%s\" refused\n", scriptName_.c_str());
        return false;
    }
    if (!script_) {
        Core::SmartPointer<LuaScript> created = CreateLuaScript();
        script_ = created.Get();  // the script registry holds it until Detach
    }
    const Core::String path = Game::GetDirectory() + "\\Resources\\Scripts\\" + scriptName_;
    LuaScript* source = FindLuaScript(path.c_str());
    if (source == script_ || (source && source->GetCompiledChunk().empty())) source = nullptr;
    scriptSource_ = source;
    script_->SetGlobalObject("self", this);
    int status = 0;
    if (source) {
        status = script_->CloneFrom(source);
    } else {
        status = fromOutside ? script_->RunReported(path.c_str()) : script_->Run(path.c_str());
    }
    // Nothing compiled: the object goes on without a script (its recorded
    // flags stay as they were; no hook runs without a loaded script).
    if (script_->IsNotLoaded()) return false;
    (void)status;  // a run-time error in the main chunk leaves it loaded
    scriptReady_ = true;
    // A script that runs is the object's script: its hooks are active from
    // now on (a loaded record named it only when its flag was set).
    scripted_ = true;
    if (!withoutConstructor) CallScriptHook("Constructor", false);
    return true;
}

void GameObject::CallScriptHook(const char* name, bool needsScripted, int argumentCount) {
    lua_State* L = script_ ? script_->GetState() : nullptr;
    if (!L) return;
    const bool run = IsScriptLoaded() && (!needsScripted || scripted_);
    if (!run || !script_->HasFunction(name)) {
        lua_pop(L, std::min(argumentCount, lua_gettop(L)));
        return;
    }
    const int top = lua_gettop(L) - argumentCount;
    script_->CallFunction(name, argumentCount, 0);
    lua_settop(L, top < 0 ? 0 : top);
}

void GameObject::CallScriptUpdate(float dt) {
    lua_State* L = script_ ? script_->GetState() : nullptr;
    if (!L || !IsScriptLoaded() || !scripted_ || !Script::CheckStack(L, 1)) return;
    lua_pushnumber(L, dt);
    CallScriptHook("Update", true, 1);
}

void GameObject::AddManagedObject(Core::Object* object, const Core::String& name) {
    if (object != this) managed_.Add(object, name);
}

bool GameObject::LoadClonedScript() {
    if (!scriptSource_ || scriptSource_->GetCompiledChunk().empty()) return false;
    if (!script_) script_ = CreateLuaScript().Get();
    script_->SetGlobalObject("self", this);
    managed_.SetGlobals(*script_);
    if (script_->CloneFrom(scriptSource_) != 0 && script_->IsNotLoaded()) return false;
    scriptReady_ = true;
    return true;
}

}  // namespace Kivo

namespace Kivo::ScriptBinding {

namespace {

const char* const kTagNil = "nil";
const char* const kTagBool = "tbool";
const char* const kTagLightData = "tldata";
const char* const kTagNumber = "tnum";
const char* const kTagString = "string";
const char* const kTagTable = "ttable";
const char* const kTagFunction = "tfun";
const char* const kTagUser = "tuser";

void WriteText(Core::File& file, const char* text, std::size_t length) { Core::WriteString(file, text, length); }

// A string as WriteText wrote it, every byte kept (zero bytes too). A length
// beyond the bytes that remain fails the file.
bool ReadText(Core::File& file, std::string& text) {
    std::uint32_t length = 0;
    file >> length;
    if (file.HasFailed()) return false;
    if (length > file.GetRemaining()) {
        file.SetFailed();
        return false;
    }
    text.resize(length);
    if (length) file.Read(text.data(), length);
    return !file.HasFailed();
}

// The class name of a value table, or null when it has no string field.
// Leaves the stack as it was.
bool TableClassName(lua_State* L, int index, std::string& name) {
    lua_getfield(L, index, "className");
    const bool ok = lua_type(L, -1) == LUA_TSTRING;
    if (ok) {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        name.assign(text, length);
    }
    lua_pop(L, 1);
    return ok;
}

double Field(lua_State* L, int index, const char* name) {
    lua_getfield(L, index, name);
    const double value = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0.0;
    lua_pop(L, 1);
    return value;
}

}  // namespace

int WriteScriptValues(lua_State* L, int first, Core::File& file) {
    const int top = lua_gettop(L);
    if (first > top) return 0;
    if (!lua_checkstack(L, 2)) return 0;
    // Every value is checked before anything is written: a table without a
    // class name fails the whole call and leaves the record untouched.
    for (int i = first; i <= top; ++i) {
        std::string name;
        if (lua_type(L, i) == LUA_TTABLE && !TableClassName(L, i, name)) return -1;
    }
    file << static_cast<std::int32_t>(top - first + 1);
    for (int i = first; i <= top; ++i) {
        switch (lua_type(L, i)) {
            case LUA_TNIL:
                file << kTagNil;
                break;
            case LUA_TBOOLEAN:
                file << kTagBool << static_cast<std::uint8_t>(lua_toboolean(L, i) ? 1 : 0);
                break;
            case LUA_TLIGHTUSERDATA:
                file << kTagLightData;
                break;
            case LUA_TNUMBER:
                file << kTagNumber << static_cast<double>(lua_tonumber(L, i));
                break;
            case LUA_TSTRING: {
                std::size_t length = 0;
                const char* text = lua_tolstring(L, i, &length);
                file << kTagString;
                WriteText(file, text, length);
                break;
            }
            case LUA_TTABLE: {
                std::string name;
                TableClassName(L, i, name);
                file << kTagTable;
                WriteText(file, name.data(), name.size());
                if (name == "Point2D" || name == "Vector2D") {
                    file << Field(L, i, "X") << Field(L, i, "Y");
                } else if (name == "Color") {
                    file << Field(L, i, "R") << Field(L, i, "G") << Field(L, i, "B") << Field(L, i, "A");
                }
                break;
            }
            case LUA_TFUNCTION:
                file << kTagFunction;
                break;
            default:  // userdata and threads
                file << kTagUser;
                break;
        }
    }
    return top - first + 1;
}

int ReadScriptValues(lua_State* L, Core::File& file) {
    std::int32_t count = 0;
    file >> count;
    if (file.HasFailed() || count <= 0) return 0;
    // Every record takes at least its tag's length field.
    const std::uint64_t bound = file.GetRemaining() / 4;
    if (static_cast<std::uint64_t>(count) > bound) count = static_cast<std::int32_t>(bound);
    if (!lua_checkstack(L, count + 4)) {
        // More values than a script can take: the record cannot be read as
        // one, and what follows it is no field of its own.
        std::fprintf(stderr, "Kivo: a record of %d script values is more than a script can take\n",
                     static_cast<int>(count));
        file.SetFailed();
        return 0;
    }
    int pushed = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        Core::String tag;
        file >> tag;
        if (file.HasFailed()) break;
        if (tag.View() == kTagString) {
            std::string text;
            if (!ReadText(file, text)) break;
            lua_pushlstring(L, text.data(), text.size());
        } else if (tag.View() == kTagBool) {
            std::uint8_t byte = 0;
            file >> byte;
            if (file.HasFailed()) break;
            lua_pushboolean(L, byte != 0);
        } else if (tag.View() == kTagNumber) {
            double value = 0.0;
            file >> value;
            if (file.HasFailed()) break;
            lua_pushnumber(L, value);
        } else if (tag.View() == kTagTable) {
            Core::String name;
            file >> name;
            if (file.HasFailed()) break;
            if (name.View() == "Point2D" || name.View() == "Vector2D") {
                double x = 0.0, y = 0.0;
                file >> x >> y;
                if (file.HasFailed()) break;
                const float fx = static_cast<float>(x), fy = static_cast<float>(y);
                if (!(name.View() == "Point2D" ? PushScriptPoint2D(L, fx, fy) : PushScriptVector2D(L, fx, fy)))
                    lua_pushnil(L);
            } else if (name.View() == "Color") {
                double r = 0.0, g = 0.0, b = 0.0, a = 0.0;
                file >> r >> g >> b >> a;
                if (file.HasFailed()) break;
                if (!PushScriptColor(L, static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
                                     static_cast<float>(a)))
                    lua_pushnil(L);
            } else {
                lua_pushnil(L);
            }
        } else {
            // "nil", and the records that restore nothing ("tuser",
            // "tldata", "tfun", unknown tags): a nil keeps the places.
            lua_pushnil(L);
        }
        ++pushed;
    }
    return pushed;
}

int SaveNetworkData(lua_State* L) {
    GameObject* self = Self<GameObject>(L);
    if (!self || !self->GetNetworkFile()) return 0;
    if (WriteScriptValues(L, 2, *self->GetNetworkFile()) < 0)
        return luaL_error(L, "SaveNetworkData: a table without a className cannot be saved");
    return 0;
}

int LoadNetworkData(lua_State* L) {
    GameObject* self = Self<GameObject>(L);
    if (!self || !self->GetNetworkFile()) return 0;
    return ReadScriptValues(L, *self->GetNetworkFile());
}

int ObjectFunction(lua_State* L) {
    GameObject* self = Self<GameObject>(L);
    return self ? CallOwnScript(L, self->GetScript()) : 0;
}

NestedScriptCall::NestedScriptCall() : allowed_(depth_ < kMaxDepth) { ++depth_; }

NestedScriptCall::~NestedScriptCall() { --depth_; }

int NestedScriptCall::depth_ = 0;

int CallOwnScript(lua_State* L, LuaScript* script) {
    if (lua_type(L, 2) != LUA_TSTRING) return 0;
    lua_State* T = script && !script->IsNotLoaded() ? script->GetState() : nullptr;
    if (!T || T == L) return 0;
    // Scripts calling each other back and forth stop at a fixed depth
    // instead of exhausting the native stack.
    const NestedScriptCall nested;
    if (!nested.Allowed()) return 0;
    const char* name = lua_tostring(L, 2);
    int results = 0;
    if (lua_isnumber(L, 3)) {
        const lua_Number n = lua_tonumber(L, 3);
        results = n > 0 && n <= 64 ? static_cast<int>(n) : 0;
    }
    const int top = lua_gettop(T);
    // The further arguments (from index 4) go over to the object's script.
    const int arguments = lua_gettop(L) > 3 ? CopyScriptValues(L, T, 2, 0) : 0;
    if (script->CallFunction(name, arguments, results) != 0) {
        lua_settop(T, top);
        return 0;
    }
    int pushed = 0;
    if (results > 0 && lua_checkstack(L, results + 2)) pushed = CopyScriptValues(T, L, 0, results);
    lua_settop(T, top);
    return pushed;
}

int SetScript(lua_State* L) {
    GameObject* self = Self<GameObject>(L);
    if (!self || lua_type(L, 2) != LUA_TSTRING) return 0;
    self->SetScriptName(lua_tostring(L, 2));
    return 0;
}

int RunScript(lua_State* L) {
    GameObject* self = Self<GameObject>(L);
    // A loaded script is not started again: its thread may be the one
    // calling, or waiting in a call further down.
    if (self && !self->IsScriptLoaded()) self->LoadScript(false);
    return 0;
}

bool ReadManagedObject(lua_State* L, const Core::Object* self, Core::Object*& object, Core::String& name) {
    object = Script::GetObject<Core::Object>(L, 2);
    if (!self || !object || object == self || lua_type(L, 3) != LUA_TSTRING) return false;
    // Only objects the engine holds by counted references: a value a script
    // owns (a copy living in its own userdata) is never the engine's to keep.
    if (object->GetRefCount() <= 0) return false;
    name = lua_tostring(L, 3);
    return true;
}

int AddManagedObject(lua_State* L) { return AddManagedObjectTo<GameObject>(L); }

namespace {

// A counted reference held by a script value: released when the script
// lets go of the value.
int ReleaseHeld(lua_State* L) {
    auto** held = static_cast<Core::Object**>(lua_touserdata(L, 1));
    if (held && *held) {
        Core::Object* object = *held;
        *held = nullptr;
        object->Release();
    }
    return 0;
}

}  // namespace

void SetCollectingMetatable(lua_State* L, const char* key, lua_CFunction collect) {
    if (luaL_newmetatable(L, key)) {
        lua_pushcfunction(L, collect);
        lua_setfield(L, -2, "__gc");
        lua_pushboolean(L, 0);
        lua_setfield(L, -2, "__metatable");
    }
    lua_setmetatable(L, -2);
}

int PushHeldObject(lua_State* L, Core::Object* object) {
    lua_checkstack(L, 4);
    object->PushToLua(L);
    auto** held = static_cast<Core::Object**>(lua_newuserdata(L, sizeof(Core::Object*)));
    *held = object;
    object->AddRef();
    SetCollectingMetatable(L, "Kivo.HeldObject", &ReleaseHeld);
    KeepWithObject(L);
    return 1;
}

int Clone(lua_State* L) {
    GameObject* self = Self<GameObject>(L);
    if (!self) return 0;
    Core::Object* copy = self->Clone();
    auto* object = dynamic_cast<GameObject*>(copy);
    if (!object) {
        delete copy;
        return 0;
    }
    object->LoadClonedScript();
    PushHeldObject(L, object);
    return 1;
}

}  // namespace Kivo::ScriptBinding
