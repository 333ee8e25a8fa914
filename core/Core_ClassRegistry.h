#pragma once
// The class registry: class name -> create function, so that an object can be
// built from a name read out of a stream or a network message.
//
// Registering a class (one line in the header, one in the .cpp):
//
//   // Engine_Node.h
//   class Node : public Core::Object {
//       CORE_DECLARE_CLASS(Node)        // leaves the access at public:
//   public:
//       ...
//   };
//
//   // Engine_Node.cpp
//   CORE_IMPLEMENT_CLASS(Engine::Node, "Engine::Node")
//
// CORE_DECLARE_CLASS declares
//     static Core::Object* Create();                 // ENGINE_NEW T()
//     Core::Object* Clone() const override;          // ENGINE_NEW T(*this)
//     const char* GetClassName() const override;     // the registered name
//     std::uint32_t GetSize() const override;        // sizeof(T)
// and CORE_IMPLEMENT_CLASS defines them plus the static Core::ClassRecord that
// registers the name before main. Use CORE_IMPLEMENT_CLASS at namespace scope
// (global or inside a namespace), with the fully qualified class.
//
// Variants:
//   CORE_DECLARE_CLASS_NO_CLONE(T) / CORE_IMPLEMENT_CLASS_NO_CLONE(T, "Name"):
//       the same without Clone, for classes that write Clone themselves (or
//       have no copy constructor).
//   CORE_DECLARE_CLASS_NAME(T) / CORE_IMPLEMENT_CLASS_NAME(T, "Name"):
//       only GetClassName and GetSize (an unregistered class, or one whose
//       Create is written by hand).
//   CORE_REGISTER_CLASS(T, "Name"): only the static record, registering
//       &T::Create under "Name".
//
// The module libraries are linked as whole archives (cmake/EngineModule.cmake),
// so records in otherwise unreferenced object files are kept.

#include "Core_Base.h"
#include "Core_Object.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

namespace Core {

using CreateFunction = Object* (*)();

// Returns null; the create function of the default record.
Object* CreateNothing();

// One static instance per creatable class; constructing it registers the pair
// (the first registration of a name is kept).
class ClassRecord {
public:
    ClassRecord() noexcept;  // "" and CreateNothing; registers nothing
    ClassRecord(const char* className, CreateFunction create);

    const char* GetClassName() const noexcept { return className_; }
    CreateFunction GetCreateFunction() const noexcept { return create_; }

private:
    friend class ClassRegistry;
    struct NoRegistration {};
    ClassRecord(const char* className, CreateFunction create, NoRegistration) noexcept
        : className_(className), create_(create) {}

    const char* className_;
    CreateFunction create_;
};

// Byte-by-byte comparison as unsigned characters: the order of strcmp.
struct ClassNameLess {
    bool operator()(const char* a, const char* b) const noexcept { return std::strcmp(a, b) < 0; }
};

class ClassRegistry {
public:
    using Map = std::map<const char*, ClassRecord, ClassNameLess>;
    using const_iterator = Map::const_iterator;

    // Inserts the pair unless the name is already present. The name must
    // outlive the registry (a string literal). Returns true when inserted.
    bool Register(const char* className, CreateFunction create);

    // The record of `className`, or null. Never inserts.
    const ClassRecord* Find(const char* className) const;

    // Iteration in name order, for tools and tests.
    const_iterator begin() const noexcept { return records_.begin(); }
    const_iterator end() const noexcept { return records_.end(); }
    std::size_t GetCount() const noexcept { return records_.size(); }
    std::vector<const char*> GetClassNames() const;

private:
    Map records_;
};

// The one registry, created on first call (so records constructed in any order
// during static initialisation find it). It is deliberately never destroyed, so
// that static destructors that create or look up classes at exit stay safe;
// the OS reclaims it.
ClassRegistry& GetClassRegistry();

// A new object of the named class (count 0), or null when the name is null or
// not registered. An unknown name is not entered into the registry: the key
// would point into the caller's buffer (often a string just read from a
// stream), and stream input would grow the registry without bound.
Object* CreateObject(const char* className);

}  // namespace Core

#define CORE_DECLARE_CLASS_NAME(ClassType)            \
public:                                               \
    const char* GetClassName() const override;        \
    std::uint32_t GetSize() const override;

#define CORE_DECLARE_CLASS_NO_CLONE(ClassType)        \
    CORE_DECLARE_CLASS_NAME(ClassType)                \
    static ::Core::Object* Create();

#define CORE_DECLARE_CLASS(ClassType)                 \
    CORE_DECLARE_CLASS_NO_CLONE(ClassType)            \
    ::Core::Object* Clone() const override;

#define CORE_IMPLEMENT_CLASS_NAME(ClassType, ClassName)                          \
    const char* ClassType::GetClassName() const { return ClassName; }            \
    std::uint32_t ClassType::GetSize() const {                                   \
        return static_cast<std::uint32_t>(sizeof(ClassType));                    \
    }

#define CORE_CLASS_CONCAT_INNER(a, b) a##b
#define CORE_CLASS_CONCAT(a, b) CORE_CLASS_CONCAT_INNER(a, b)

#define CORE_REGISTER_CLASS(ClassType, ClassName)                                \
    namespace {                                                                  \
    const ::Core::ClassRecord CORE_CLASS_CONCAT(coreClassRecord_, __LINE__)(     \
        ClassName, &ClassType::Create);                                          \
    }

#define CORE_IMPLEMENT_CLASS_NO_CLONE(ClassType, ClassName)                      \
    CORE_IMPLEMENT_CLASS_NAME(ClassType, ClassName)                              \
    ::Core::Object* ClassType::Create() { return ENGINE_NEW ClassType(); }       \
    CORE_REGISTER_CLASS(ClassType, ClassName)

#define CORE_IMPLEMENT_CLASS(ClassType, ClassName)                               \
    CORE_IMPLEMENT_CLASS_NO_CLONE(ClassType, ClassName)                          \
    ::Core::Object* ClassType::Clone() const { return ENGINE_NEW ClassType(*this); }
