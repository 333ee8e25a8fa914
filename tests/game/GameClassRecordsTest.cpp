// Every game class is created by its bare name with no game and no window,
// as an object of the right base class.

#include "Core_ClassRegistry.h"
#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Core_Startup.h"
#include "Kivo_Camera.h"
#include "Kivo_Level.h"
#include "Kivo_Sprite.h"
#include "Game_PlayerClass.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The base class each row expects; the three casts below require an object to match exactly one of
// them.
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
    // Pins the table at 26 names, so a row that is dropped or added without updating this count
    // fails here rather than going unnoticed.
    ASSERT_EQ(std::size(rows), 26u);
    // Startup must run before CreateObject, and the same record is handed to Shutdown at the end
    // of the test.
    Core::StartupRecord record;
    Core::Startup(record);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Creation goes by the bare string alone. An unknown name yields a null pointer, which the
        // ASSERT turns into a failure for this row.
        Core::SmartPointer<Core::Object> object(Core::CreateObject(row.name));
        ASSERT_TRUE(object);
        // The created object must report exactly the name it was created by.
        EXPECT_STREQ(object->GetClassName(), row.name);
        // For the row "CameraClass", the Sprite and Level casts must give null and the Camera cast
        // non-null; an object deriving from two of the three bases fails one of these lines.
        EXPECT_EQ(dynamic_cast<Kivo::Sprite*>(object.Get()) != nullptr, row.base == Base::kSprite);
        EXPECT_EQ(dynamic_cast<Kivo::Camera*>(object.Get()) != nullptr, row.base == Base::kCamera);
        EXPECT_EQ(dynamic_cast<Kivo::Level*>(object.Get()) != nullptr, row.base == Base::kLevel);
        if (auto* camera = dynamic_cast<Kivo::Camera*>(object.Get())) {
            // A freshly created camera, with no game or window around it, reports a field of view
            // of 45.
            EXPECT_FLOAT_EQ(camera->GetFOV(), 45.0f);
        }
        // Objects copy as their own class; levels are never copied.
        if (row.base != Base::kLevel) {
            // The clone is checked by name only, so it must be created as the object's own class
            // rather than as its base.
            Core::SmartPointer<Core::Object> copy(object->Clone());
            ASSERT_TRUE(copy);
            EXPECT_STREQ(copy->GetClassName(), row.name);
        }
    }
    // Qualified or differently cased names create nothing.
    for (const char* name : {"Game::BoxClass", "boxclass", "Level10Class", "MyGame"})
        EXPECT_FALSE(Core::SmartPointer<Core::Object>(Core::CreateObject(name))) << name;
    // Reached only when no ASSERT above has failed, since a failed ASSERT returns from the test
    // body.
    Core::Shutdown(record);
}

// Every field of a new player is value-initialised (nothing is read before
// OnStart sets it), and a copy's fields start afresh rather than copied.
TEST(GameClassFrameRecords, PlayerFieldsStartValueInitialised) {
    Core::StartupRecord record;
    Core::Startup(record);
    {
        // The enclosing block ends before Shutdown, so both smart pointers release their objects
        // while the runtime is still up.
        Core::SmartPointer<Core::Object> made(Core::CreateObject("PlayerClass"));
        auto* player = dynamic_cast<PlayerClass*>(made.Get());
        ASSERT_NE(player, nullptr);
        for (int value : {player->moveX, player->moveY, player->walkSpeed, player->gravityStrength, player->jumpForce,
                          player->jumpCount, player->maxJumps, player->cellColumn, player->cellRow, player->cellIndex,
                          player->deviceKind, player->touchingExit, player->selectedCell})
            EXPECT_EQ(value, 0);
        for (bool flag : {player->moving, player->facingLeft, player->airborne, player->jumped, player->usingDevice,
                          player->climbing, player->inputLocked, player->canClimbUp, player->hit,
                          player->selectionChanged})
            EXPECT_FALSE(flag);
        EXPECT_TRUE(player->deviceName.View().empty());
        EXPECT_EQ(player->startX, 0.0f);
        EXPECT_EQ(player->startY, 0.0f);

        // SetDevice sets the name and the kind together.
        player->SetDevice("device02", 1);
        EXPECT_EQ(player->deviceName.ToStdString(), "device02");
        EXPECT_EQ(player->deviceKind, 1);
        // A nonzero value lets the check on the copy tell a field that starts afresh from one that
        // was copied.
        player->touchingExit = 1;
        // Although the original now holds "device02", kind 1 and touchingExit 1, the clone must
        // come back with all three empty or zero.
        Core::SmartPointer<Core::Object> copied(player->Clone());
        auto* copy = dynamic_cast<PlayerClass*>(copied.Get());
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(copy->deviceName.View().empty());
        EXPECT_EQ(copy->deviceKind, 0);
        EXPECT_EQ(copy->touchingExit, 0);
        // An empty name with kind 0 clears device mode back to its initial values.
        player->SetDevice("", 0);
        EXPECT_TRUE(player->deviceName.View().empty());
        EXPECT_EQ(player->deviceKind, 0);
    }
    Core::Shutdown(record);
}

}  // namespace
