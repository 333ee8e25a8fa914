#pragma once
// Core::Object: the base of every engine, framework, GUI and game class that
// is shared, saved, cloned or created by name. It carries an intrusive
// reference count (a plain int: one thread at a time) and is held through
// Core::SmartPointer (Core_SmartPointer.h).
//
// Virtual operations, in this order (every subclass keeps them first):
//   GetScript, PushToLua        (from Core::Scriptable)
//   ~Object                     (deleting destructor: storage back to the pool)
//   Clone, Save, Load, GetClassName, GetSize
//
// A raw pointer from new, Clone or Core::CreateObject has count 0 and is owned
// by the first SmartPointer that takes it. An object whose count never rose
// above 0 is not destroyed by the counting scheme: whoever created it deletes
// it (or hands it to a SmartPointer).
//
// Subclasses register with the class registry in one line each; see
// CORE_DECLARE_CLASS / CORE_IMPLEMENT_CLASS in Core_ClassRegistry.h.

#include "Core_Base.h"
#include "Core_Scriptable.h"

#include <cstdint>

struct lua_State;

namespace Core {

class File;

class Object : public Base, public Scriptable {
public:
    Object() noexcept : refcount(0) {}
    // The count is never copied: a copy starts at 0.
    Object(const Object&) noexcept : Base(), Scriptable(), refcount(0) {}
    Object& operator=(const Object&) noexcept { return *this; }

    // Pushes a userdata with the metatable of GetScriptMetatableKey (the
    // short class name unless another class shares it).
    int PushToLua(lua_State* state) override;

    virtual ~Object();
    // A new object of the same class, count 0.
    virtual Object* Clone() const;
    // Writes the object's fields (Core::Object writes nothing).
    virtual void Save(File& file);
    // Reads what Save wrote (Core::Object reads nothing).
    virtual void Load(File& file);
    // A static C string equal to the registered class name.
    virtual const char* GetClassName() const;
    // The size of the object in bytes.
    virtual std::uint32_t GetSize() const;

    // The create function registered for "Object".
    static Object* Create();

    // Reference counting. Release destroys the object (deleting destructor)
    // when the count drops to 0. Prefer SmartPointer to calling these.
    void AddRef() noexcept { ++refcount; }
    void Release() noexcept {
        if (--refcount == 0) delete this;
    }
    int GetRefCount() const noexcept { return refcount; }

    // Signed 32-bit count, a plain integer (no atomic operations).
    int refcount;
};

// The part of a class name after the last "::" ("Engine::Node" -> "Node").
// Returns a pointer into `className`; null gives "".
const char* GetShortClassName(const char* className);
// The registry key of a class's script metatable: its short name, or its full
// name when another class has the same short name ("Kivo::Sprite" and
// "Engine::Sprite"), so two method tables never merge into one.
const char* GetScriptMetatableKey(const char* className);

}  // namespace Core
