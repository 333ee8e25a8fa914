#include "Core_File.h"

#include "Core_ClassRegistry.h"
#include "Core_Object.h"
#include "Core_String.h"

#include <limits>

namespace Core {

File::File() = default;

File::~File() { ClearObjectTable(); }

void File::ClearObjectTable() {
    // Take the table first: releasing an object may run destructors that
    // never see a half-emptied table.
    std::vector<ObjectEntry> entries;
    entries.swap(objects_);
    byAddress_.clear();
    byId_.clear();
    lastId_ = 0;
    for (const ObjectEntry& entry : entries) {
        if (entry.counted) entry.object->Release();
    }
}

Object* File::FindObject(std::uint32_t id) const {
    const auto found = byId_.find(id);
    return found == byId_.end() ? nullptr : objects_[found->second].object;
}

std::uint32_t File::FindIdentifier(const Object* object) const {
    const auto found = byAddress_.find(object);
    return found == byAddress_.end() ? 0 : objects_[found->second].id;
}

void File::AddObject(std::uint32_t id, Object* object, bool counted) {
    if (counted) object->AddRef();
    objects_.push_back({id, object, counted});
    byAddress_.insert_or_assign(object, objects_.size() - 1);
    byId_.insert_or_assign(id, objects_.size() - 1);
}

Object* File::CreateAccepted(const char* className, ObjectCheck accept) {
    Object* object = CreateObject(className);
    if (object && accept && !accept(object)) {
        delete object;  // nobody has seen it yet
        return nullptr;
    }
    return object;
}

void File::WriteObject(Object* object) {
    if (!object) {
        *this << std::uint8_t{0};
        return;
    }
    *this << std::uint8_t{1};
    const char* className = object->GetClassName();
    if (const std::uint32_t id = FindIdentifier(object)) {
        *this << className << id;
        return;
    }
    // Entered before Save runs, so nested objects get larger identifiers and
    // cycles end in back-references.
    ++lastId_;
    AddObject(lastId_, object, object->GetRefCount() > 0);
    *this << className << lastId_;
    object->Save(*this);
}

Object* File::ReadObject(ObjectCheck accept) {
    if (HasFailed()) return nullptr;
    std::uint8_t presence = 0;
    *this >> presence;
    if (HasFailed() || presence == 0) return nullptr;
    if (presence != 1) {
        SetFailed();
        return nullptr;
    }
    String className;
    std::uint32_t id = 0;
    *this >> className >> id;
    if (HasFailed()) return nullptr;

    if (Object* known = FindObject(id)) {
        // A crafted back-reference must not hand out an object of another
        // class than the stream claims or the caller expects.
        if (std::strcmp(known->GetClassName(), className.c_str()) != 0 || (accept && !accept(known))) {
            SetFailed();
            return nullptr;
        }
        return known;
    }

    if (depth_ >= maxObjectDepth_) {
        SetFailed();
        return nullptr;
    }
    Object* object = CreateAccepted(className.c_str(), accept);
    if (!object) {
        // Unknown or refused: the fields that follow cannot be skipped, so
        // the rest of the record is unreadable.
        SetFailed();
        return nullptr;
    }
    // Entered before Load runs, so cycles resolve to this object; counted, so
    // nothing the Load does can free it while the file may still name it.
    AddObject(id, object, true);
    struct DepthGuard {
        unsigned& depth;
        explicit DepthGuard(unsigned& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    } guard(depth_);
    object->Load(*this);
    return object;
}

File& operator<<(File& f, Object* object) {
    f.WriteObject(object);
    return f;
}

File& operator>>(File& f, Object*& object) {
    Object* read = f.ReadObject();
    if (!f.HasFailed()) object = read;
    return f;
}

std::uint64_t File::GetRemaining() const { return std::numeric_limits<std::uint64_t>::max(); }

File& WriteString(File& file, const char* text, std::size_t length) {
    if (length > std::numeric_limits<std::uint32_t>::max()) {
        file.SetFailed();
        return file;
    }
    const auto length32 = static_cast<std::uint32_t>(length);
    file << length32;
    if (length32 > 0) file.Write(text, length32);
    return file;
}

File& operator<<(File& f, const char* text) {
    if (!text) text = "";
    return WriteString(f, text, std::strlen(text));
}

bool ReadCount(File& file, std::uint32_t& count, std::uint32_t minimumElementBytes) {
    std::uint32_t value = 0;
    file >> value;
    if (file.HasFailed()) return false;
    if (minimumElementBytes > 0 &&
        static_cast<std::uint64_t>(value) * minimumElementBytes > file.GetRemaining()) {
        file.SetFailed();
        return false;
    }
    count = value;
    return true;
}

}  // namespace Core
