// Reference counting, smart pointers and the class registry.

#include "Core_ClassRegistry.h"
#include "Core_Object.h"
#include "Core_SmartPointer.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace ObjectProbe {

// Counts Probe destructor runs, including those of Derived objects, whose destructor chains into
// Probe's. The fixture zeroes it before each test, so a test can check how many objects a release
// destroyed.
int probesDestroyed = 0;

// Registered below under "ObjectProbe::Probe", so CreateObject can build it by name. Its
// macro-provided Clone copies field values; the clone test checks that value 42 survives.
class Probe : public Core::Object {
    CORE_DECLARE_CLASS(Probe)
public:
    Probe() = default;
    // Copies the fields and the Object base, but the reference-count test shows the copy still
    // starts at count 0.
    Probe(const Probe&) = default;
    ~Probe() override { ++probesDestroyed; }
    int value = 7;
    // The extra fields make sizeof(Probe) larger than sizeof(Core::Object), so the GetSize checks
    // can tell a Probe from a plain Object.
    double padding[4] = {};
};

class Derived : public Probe {
    // The NO_CLONE variant leaves Clone to the class, so the override below is what a Derived's
    // Clone runs.
    CORE_DECLARE_CLASS_NO_CLONE(Derived)
public:
    // Copies this Derived and sets cloned, so a test can see that this override ran.
    Core::Object* Clone() const override {
        auto* copy = ENGINE_NEW Derived(*this);
        copy->cloned = true;
        return copy;
    }
    // Set only on copies made by Clone above.
    bool cloned = false;
};

// Keeps Object's GetSize and GetClassName.
class Plain : public Core::Object {};

// Two factories of different types under one name let the duplicate test see which one was kept:
// it checks the result with dynamic_cast to Probe.
Core::Object* CreateFirst() { return ENGINE_NEW Probe(); }
Core::Object* CreateSecond() { return ENGINE_NEW Core::Object(); }

}  // namespace ObjectProbe

// The Lua test expects the metatable for this class to be keyed by its short name "Probe", not the
// full registered name.
CORE_IMPLEMENT_CLASS(ObjectProbe::Probe, "ObjectProbe::Probe")
CORE_IMPLEMENT_CLASS_NO_CLONE(ObjectProbe::Derived, "ObjectProbe::Derived")

namespace {
// Two records with one name in one translation unit: the first is kept.
const Core::ClassRecord duplicateFirst("Test::Duplicate", &ObjectProbe::CreateFirst);
// Ignored because the first record already took the name, so CreateObject("Test::Duplicate")
// yields a Probe from CreateFirst.
const Core::ClassRecord duplicateSecond("Test::Duplicate", &ObjectProbe::CreateSecond);
}  // namespace

namespace {

using Core::SmartPointer;
using ObjectProbe::Probe;

// Resets the destruction counter so counts from earlier tests don't carry over.
class ObjectTest : public ::testing::Test {
protected:
    void SetUp() override { ObjectProbe::probesDestroyed = 0; }
};

// Copy construction and copy assignment both leave the target at 0 while the source keeps its
// three AddRefs. The holders of the source therefore never own a copy.
TEST_F(ObjectTest, NewObjectsStartAtZeroAndCopiesDoNotCopyTheCount) {
    Probe probe;
    EXPECT_EQ(probe.GetRefCount(), 0);
    probe.AddRef();
    probe.AddRef();
    probe.AddRef();
    Probe copy(probe);
    EXPECT_EQ(copy.GetRefCount(), 0);
    Probe assigned;
    assigned = probe;
    EXPECT_EQ(assigned.GetRefCount(), 0);
    EXPECT_EQ(probe.GetRefCount(), 3);
}

TEST_F(ObjectTest, SmartPointerCountTable) {
    auto* raw = new Probe;
    {
        SmartPointer<Probe> a(raw);
        EXPECT_EQ(raw->GetRefCount(), 1);
        SmartPointer<Probe> b(a);  // copy
        EXPECT_EQ(raw->GetRefCount(), 2);
        SmartPointer<Probe> c;
        c = b;  // assignment
        EXPECT_EQ(raw->GetRefCount(), 3);
        SmartPointer<Probe>& same = c;
        // Self-assignment must not release before adding, or the object could be destroyed while
        // still held.
        c = same;  // self-assignment
        EXPECT_EQ(raw->GetRefCount(), 3);
        c = raw;  // same raw pointer
        EXPECT_EQ(raw->GetRefCount(), 3);
        // The move transfers the reference without touching the count and leaves c empty. d then
        // keeps the object alive until the scope ends.
        SmartPointer<Probe> d(std::move(c));  // move: no count change
        EXPECT_EQ(raw->GetRefCount(), 3);
        EXPECT_FALSE(c);
        EXPECT_TRUE(d);
        b.Reset();  // reset clears the slot
        EXPECT_EQ(b.Get(), nullptr);
        EXPECT_EQ(raw->GetRefCount(), 2);
        b.Reset();  // a second reset does nothing
        EXPECT_EQ(raw->GetRefCount(), 2);
        // Assigning nullptr releases like Reset, bringing the count from 2 to 1, with only d left
        // holding it.
        a = nullptr;
        EXPECT_EQ(raw->GetRefCount(), 1);
        EXPECT_EQ(ObjectProbe::probesDestroyed, 0);
        EXPECT_EQ(d->value, 7);
        EXPECT_EQ((*d).value, 7);
    }
    // The last of the references destroyed it exactly once.
    EXPECT_EQ(ObjectProbe::probesDestroyed, 1);
}

// a = b releases a's old Probe from count 1 to 0, destroying it, and then shares b's object at
// count 2. The later move drops a's own reference and takes b's, so the count becomes 1 and b is
// empty.
TEST_F(ObjectTest, AssignmentReleasesTheOldObject) {
    SmartPointer<Probe> a(new Probe);
    SmartPointer<Probe> b(new Probe);
    a = b;
    EXPECT_EQ(ObjectProbe::probesDestroyed, 1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->GetRefCount(), 2);
    a = std::move(b);
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(b, nullptr);
    a.Reset();
    EXPECT_EQ(ObjectProbe::probesDestroyed, 2);
}

// Converting to SmartPointer<Object> and to SmartPointer<const Probe> each add a reference (2, 3).
// A successful DynamicPointerCast makes a new holder (4), while the failed cast to Derived returns
// an empty pointer and leaves the count unchanged.
TEST_F(ObjectTest, ConversionsAndConstPointers) {
    SmartPointer<Probe> probe(new Probe);
    SmartPointer<Core::Object> base(probe);
    EXPECT_EQ(probe->GetRefCount(), 2);
    SmartPointer<const Probe> constant(probe);
    EXPECT_EQ(probe->GetRefCount(), 3);
    auto back = Core::DynamicPointerCast<Probe>(base);
    EXPECT_EQ(back, probe);
    EXPECT_FALSE(Core::DynamicPointerCast<ObjectProbe::Derived>(base));
    EXPECT_EQ(probe->GetRefCount(), 4);
    // Using SmartPointer as a map key needs an ordering. The copied key adds a reference, which
    // keyed.clear() gives back.
    std::map<SmartPointer<Core::Object>, int> keyed;
    keyed[base] = 1;
    EXPECT_EQ(keyed.count(base), 1u);
    base.Reset();
    constant.Reset();
    back.Reset();
    keyed.clear();
    EXPECT_EQ(probe->GetRefCount(), 1);
    EXPECT_EQ(ObjectProbe::probesDestroyed, 0);
}

// A SmartPointer holding the result has count 1, while a raw result from CreateObject starts at 0.
// An unheld object can therefore be deleted directly.
TEST_F(ObjectTest, ObjectVirtualsAndCreate) {
    SmartPointer<Core::Object> object(Core::CreateObject("Object"));
    ASSERT_TRUE(object);
    EXPECT_STREQ(object->GetClassName(), "Object");
    EXPECT_EQ(object->GetSize(), sizeof(Core::Object));
    EXPECT_EQ(object->GetScript(), nullptr);
    EXPECT_EQ(object->GetRefCount(), 1);
    Core::Object* fresh = Core::CreateObject("Object");
    EXPECT_EQ(fresh->GetRefCount(), 0);
    delete fresh;

    SmartPointer<Core::Object> clone(object->Clone());
    EXPECT_STREQ(clone->GetClassName(), "Object");
    EXPECT_NE(clone, object);

    // Plain declares no class macros, so it reports Object's name and size.
    ObjectProbe::Plain plain;
    EXPECT_STREQ(plain.GetClassName(), "Object");
    EXPECT_EQ(plain.GetSize(), sizeof(Core::Object));

    // Pushed as a userdata holding the object, with the metatable "Object";
    // a namespaced class uses its short name.
    lua_State* L = luaL_newstate();
    ASSERT_NE(L, nullptr);
    SmartPointer<Core::Object> probe(Core::CreateObject("ObjectProbe::Probe"));
    EXPECT_EQ(object->PushToLua(L), 1);
    EXPECT_EQ(probe->PushToLua(L), 1);
    EXPECT_EQ(Core::ToScriptObject(L, 1), object.Get());
    EXPECT_EQ(Core::ToScriptObject(L, 2), probe.Get());
    // lua_getmetatable pushes the userdata's metatable and luaL_getmetatable pushes the named one;
    // rawequal then compares stack slots -1 and -2.
    ASSERT_TRUE(lua_getmetatable(L, 1));
    luaL_getmetatable(L, "Object");
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    ASSERT_TRUE(lua_getmetatable(L, 2));
    luaL_getmetatable(L, "Probe");
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_close(L);
}

TEST_F(ObjectTest, MacrosDefineNameSizeCreateAndClone) {
    SmartPointer<Core::Object> made(Core::CreateObject("ObjectProbe::Probe"));
    ASSERT_TRUE(made);
    EXPECT_STREQ(made->GetClassName(), "ObjectProbe::Probe");
    EXPECT_EQ(made->GetSize(), sizeof(Probe));
    ASSERT_NE(dynamic_cast<Probe*>(made.Get()), nullptr);

    // The dynamic_cast check above confirmed that made holds a Probe.
    static_cast<Probe*>(made.Get())->value = 42;
    SmartPointer<Core::Object> clone(made->Clone());
    auto* probe = dynamic_cast<Probe*>(clone.Get());
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->value, 42);
    EXPECT_EQ(probe->GetRefCount(), 1);

    // Derived's own Clone is used, so the copy keeps Derived's name and size and has cloned set.
    SmartPointer<Core::Object> derived(Core::CreateObject("ObjectProbe::Derived"));
    SmartPointer<Core::Object> derivedClone(derived->Clone());
    EXPECT_STREQ(derivedClone->GetClassName(), "ObjectProbe::Derived");
    EXPECT_TRUE(static_cast<ObjectProbe::Derived*>(derivedClone.Get())->cloned);
    EXPECT_EQ(derivedClone->GetSize(), sizeof(ObjectProbe::Derived));
}

TEST_F(ObjectTest, DuplicateRegistrationKeepsTheFirst) {
    SmartPointer<Core::Object> made(Core::CreateObject("Test::Duplicate"));
    ASSERT_TRUE(made);
    EXPECT_NE(dynamic_cast<Probe*>(made.Get()), nullptr);
}

// Unknown, null and empty names all give nullptr, and none of these lookups may add a registry
// entry.
TEST_F(ObjectTest, UnknownNamesGiveNullAndAreNotRetained) {
    const std::size_t before = Core::GetClassRegistry().GetCount();
    EXPECT_EQ(Core::CreateObject("No::SuchClass"), nullptr);
    EXPECT_EQ(Core::CreateObject("No::SuchClass"), nullptr);
    EXPECT_EQ(Core::CreateObject(nullptr), nullptr);
    EXPECT_EQ(Core::CreateObject(""), nullptr);

    // A heap buffer that is freed afterwards must not be kept as a key.
    auto buffer = std::make_unique<char[]>(32);
    // The lookup name lives in a buffer freed next, so the registry must not keep this pointer as
    // a key.
    std::strcpy(buffer.get(), "Heap::Name");
    EXPECT_EQ(Core::CreateObject(buffer.get()), nullptr);
    buffer.reset();
    EXPECT_EQ(Core::CreateObject("Heap::Name"), nullptr);
    EXPECT_EQ(Core::GetClassRegistry().GetCount(), before);
    // Lookups after the buffer is gone read no freed memory (ASan).
    EXPECT_TRUE(SmartPointer<Core::Object>(Core::CreateObject("ObjectProbe::Probe")));
    EXPECT_EQ(Core::GetClassRegistry().GetCount(), before);
}

TEST_F(ObjectTest, RegistryIteratesInByteOrder) {
    const auto names = Core::GetClassRegistry().GetClassNames();
    ASSERT_GE(names.size(), 4u);
    // Strictly increasing strcmp order also means no two registered names are equal.
    for (std::size_t i = 1; i < names.size(); ++i) EXPECT_LT(std::strcmp(names[i - 1], names[i]), 0);
    std::size_t count = 0;
    for (const auto& entry : Core::GetClassRegistry()) {
        EXPECT_STREQ(entry.first, entry.second.GetClassName());
        ++count;
    }
    EXPECT_EQ(count, names.size());
    ASSERT_NE(Core::GetClassRegistry().Find("Object"), nullptr);
    EXPECT_EQ(Core::GetClassRegistry().Find("Object")->GetCreateFunction(), &Core::Object::Create);
}

// Even a default record has a callable create function, and it returns nullptr.
TEST_F(ObjectTest, DefaultClassRecord) {
    Core::ClassRecord record;
    EXPECT_STREQ(record.GetClassName(), "");
    EXPECT_EQ(record.GetCreateFunction()(), nullptr);
}

// Returns the text after the last "::", or the whole name when there is none. A trailing separator
// or a null input gives "".
TEST_F(ObjectTest, ShortClassNames) {
    EXPECT_STREQ(Core::GetShortClassName("Engine::Node"), "Node");
    EXPECT_STREQ(Core::GetShortClassName("Object"), "Object");
    EXPECT_STREQ(Core::GetShortClassName("A::B::C"), "C");
    EXPECT_STREQ(Core::GetShortClassName("Trailing::"), "");
    EXPECT_STREQ(Core::GetShortClassName(nullptr), "");
}

}  // namespace
