// Every game class is created by its bare name with no game and no window,
// as an object of the right base class.

#include "Core_ClassRegistry.h"
#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Core_Startup.h"
#include "Kivo_Camera.h"
#include "Kivo_Level.h"
#include "Kivo_Sprite.h"

#include <gtest/gtest.h>

#include <string>

namespace {

enum class Base { kSprite, kCamera, kLevel };

TEST(GameClassFrameRecords, EveryClassIsCreatedByNameOnItsBase) {
    const struct {
        const char* name;
        Base base;
    } rows[] = {
        {"BoxClass", Base::kSprite},      {"BulletAClass", Base::kSprite},     {"ButtonClass", Base::kSprite},
        {"CameraClass", Base::kCamera},   {"CreditsCameraClass", Base::kCamera}, {"DeviceClass", Base::kSprite},
        {"EnergyPathClass", Base::kSprite}, {"EnergySourceClass", Base::kSprite}, {"ExitClass", Base::kSprite},
        {"IntroClass", Base::kLevel},     {"LadderClass", Base::kSprite},      {"Level1Class", Base::kLevel},
        {"Level2Class", Base::kLevel},    {"Level3Class", Base::kLevel},       {"Level4Class", Base::kLevel},
        {"Level5Class", Base::kLevel},    {"Level6Class", Base::kLevel},       {"Level7Class", Base::kLevel},
        {"Level8Class", Base::kLevel},    {"Level9Class", Base::kLevel},       {"MachineClass", Base::kSprite},
        {"PlayerClass", Base::kSprite},   {"RainClass", Base::kSprite},        {"SentryClass", Base::kSprite},
        {"StoryLevel", Base::kLevel},     {"TileClass", Base::kSprite},
    };
    ASSERT_EQ(std::size(rows), 26u);
    Core::StartupRecord record;
    Core::Startup(record);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Core::SmartPointer<Core::Object> object(Core::CreateObject(row.name));
        ASSERT_TRUE(object);
        EXPECT_STREQ(object->GetClassName(), row.name);
        EXPECT_EQ(dynamic_cast<Kivo::Sprite*>(object.Get()) != nullptr, row.base == Base::kSprite);
        EXPECT_EQ(dynamic_cast<Kivo::Camera*>(object.Get()) != nullptr, row.base == Base::kCamera);
        EXPECT_EQ(dynamic_cast<Kivo::Level*>(object.Get()) != nullptr, row.base == Base::kLevel);
        if (auto* camera = dynamic_cast<Kivo::Camera*>(object.Get())) EXPECT_FLOAT_EQ(camera->GetFOV(), 45.0f);
        // Objects copy as their own class; levels are never copied.
        if (row.base != Base::kLevel) {
            Core::SmartPointer<Core::Object> copy(object->Clone());
            ASSERT_TRUE(copy);
            EXPECT_STREQ(copy->GetClassName(), row.name);
        }
    }
    // Qualified or differently cased names create nothing.
    for (const char* name : {"Game::BoxClass", "boxclass", "Level10Class", "MyGame"})
        EXPECT_FALSE(Core::SmartPointer<Core::Object>(Core::CreateObject(name))) << name;
    Core::Shutdown(record);
}

}  // namespace
