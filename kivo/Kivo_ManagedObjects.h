#pragma once
// Kivo::ManagedObjects: the objects a script attaches to its game, level,
// game object or emitter, each under a name (the script global it becomes in
// copies). Every entry holds a counted reference: a managed object lives
// while its holder or anyone else holds it, and whoever else deletes or
// releases it never frees it under the holder.
//
// Saved inside the holder's record as a block: a u32 count, then per object
// its registered class name and its own Save. A holder whose script did not
// load (a bad name, a compile error) still reads the block: each record goes
// through a throwaway object of the recorded class, so what follows it is
// read in step. An unknown class fails the file, and so do blocks nested
// deeper than Save writes them.

#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Core_String.h"

#include <cstddef>
#include <vector>

class LuaScript;
namespace Core {
class File;
}

namespace Kivo {

class ManagedObjects {
public:
    struct Entry {
        Core::SmartPointer<Core::Object> object;
        Core::String name;
    };

    // Appends `object` under `name`; nothing for null.
    void Add(Core::Object* object, const Core::String& name);
    // Releases every entry (those held elsewhere live on).
    void Clear();
    // Appends a clone of each of `source`'s objects under the same name
    // (an object that cannot be cloned is left out; objects that manage
    // each other stop being copied a few levels down).
    void CloneFrom(const ManagedObjects& source);
    // Stores each object in `script` as the global of its name.
    void SetGlobals(LuaScript& script) const;

    std::size_t Size() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    const std::vector<Entry>& GetEntries() const { return entries_; }
    bool Contains(const Core::Object* object) const;

    // The block: every object when `withObjects`, else a count of 0 (also
    // for blocks nested a few levels deep inside managed objects' records).
    void Save(Core::File& file, bool withObjects) const;
    // Reads the block. With `intoObjects` a record of the same class as the
    // entry at its place loads into that entry; every other record is read
    // into a throwaway object.
    void Load(Core::File& file, bool intoObjects);

private:
    std::vector<Entry> entries_;
};

}  // namespace Kivo
