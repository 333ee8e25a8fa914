/*
 * Maps class names to create functions: static ClassRecord objects register their pair through the
 * lazily built registry during static initialisation, and CreateObject later looks a name up and
 * calls its function. A name registered twice keeps its first function, and a null function is
 * stored as CreateNothing, so CreateObject returns null for that name.
 */
#include "Core_ClassRegistry.h"

namespace Core {

Object* CreateNothing() { return nullptr; }

ClassRecord::ClassRecord() noexcept : className_(""), create_(&CreateNothing) {}

ClassRecord::ClassRecord(const char* className, CreateFunction create)
    : className_(className ? className : ""), create_(create ? create : &CreateNothing) {
    GetClassRegistry().Register(className_, create_);
}

bool ClassRegistry::Register(const char* className, CreateFunction create) {
    if (!className) return false;
    const ClassRecord record(className, create ? create : &CreateNothing, ClassRecord::NoRegistration{});
    // emplace leaves an existing entry untouched, so .second is false for a repeated name and the
    // first create function stays.
    return records_.emplace(className, record).second;
}

const ClassRecord* ClassRegistry::Find(const char* className) const {
    if (!className) return nullptr;
    const auto found = records_.find(className);
    return found == records_.end() ? nullptr : &found->second;
}

std::vector<const char*> ClassRegistry::GetClassNames() const {
    std::vector<const char*> names;
    names.reserve(records_.size());
    for (const auto& entry : records_) names.push_back(entry.first);
    return names;
}

ClassRegistry& GetClassRegistry() {
    static ClassRegistry* registry = new ClassRegistry;
    return *registry;
}

Object* CreateObject(const char* className) {
    const ClassRecord* record = GetClassRegistry().Find(className);
    if (!record) return nullptr;
    return record->GetCreateFunction()();
}

}  // namespace Core
