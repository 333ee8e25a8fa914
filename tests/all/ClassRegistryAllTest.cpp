// Every class registered by the linked modules can be created by name, and
// the object reports that name. Linking drops object files that nothing
// references unless modules are linked whole, so this catches dead-stripped
// class records.

#include "Core_ClassRegistry.h"
#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Core_Startup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AllModules, EveryRegisteredClassIsCreatedByName) {
    Core::StartupRecord record;
    Core::Startup(record);
    const auto names = Core::GetClassRegistry().GetClassNames();
    ASSERT_FALSE(names.empty());
    bool sawObject = false;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        sawObject = sawObject || std::string(name) == "Object";
        Core::SmartPointer<Core::Object> object(Core::CreateObject(name));
        ASSERT_TRUE(object) << name;
        EXPECT_STREQ(object->GetClassName(), name);
        EXPECT_GE(object->GetSize(), sizeof(Core::Object));
        EXPECT_EQ(object->GetRefCount(), 1);
    }
    EXPECT_TRUE(sawObject);
    Core::Shutdown(record);
}

}  // namespace
