// Every class registered by the linked modules can be created by name, and
// the object reports that name. Linking drops object files that nothing
// references unless modules are linked whole, so this catches dead-stripped
// class records.

#include "Core_ClassRegistry.h"
#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Core_Startup.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Every class the engine must be able to create by name (from saves, scene
// streams and network messages). Walking only what is registered would let a
// class whose record the linker dropped pass unnoticed, so the list is
// written out here; each module that adds creatable classes adds them.
const char* const kRequiredClasses[] = {
    "Object",
    // renderer
    "Renderer::Surface",
    // engine
    "Engine::Node",
    "Engine::Group",
    "Engine::TransformationGroup",
    "Engine::Sprite",
    "Engine::SpriteAnimation",
    "Engine::Text",
    // physics
    "Physics2D::ConstantForce",
    "Physics2D::GravityForce",
    "Physics2D::DragForce",
    "Physics2D::PhysicsEngine",
    "Physics2D::RigidBody",
    "Physics2D::JointNail",
    "Physics2D::JointHinge",
    "Physics2D::JointSpring",
    "Physics2D::JointSlider",
    "Physics2D::JointFixed",
    "Physics2D::JointAngularMotor",
    "Physics2D::Contact",
    "Physics2D::ODESolverEuler",
    "Physics2D::ODESolverHeun",
    "Physics2D::ODESolverRungeKuttaN4",
    // gui
    "GUI::Control",
    "GUI::Form",
    "GUI::Cursor",
    "GUI::CursorManager",
    "GUI::GuiImage",
    "GUI::Button",
    "GUI::RadioButton",
    // kivo
    "Kivo::GameObject",
    "Kivo::Sprite",
    "Kivo::Layer",
    "Kivo::Level",
    "Kivo::Viewport",
    "Kivo::Camera",
    "Kivo::Sound",
    "Kivo::Playlist",
    "Kivo::JukeBox",
    "Kivo::ParticleEmitter",
    "Kivo::PointEmitter",
    "Kivo::LineEmitter",
    "Kivo::CircleEmitter",
    "Kivo::DiskEmitter",
    "Kivo::RectangleEmitter",
    "Kivo::FilledRectangleEmitter",
    "Kivo::Text",
    "Kivo::ParticleSystem",
    "Kivo::ParticleSystemBase",
    "Kivo::Circle",
    "Kivo::Line",
    // game: the object classes and the cameras, then the level classes
    "BoxClass",
    "BulletAClass",
    "ButtonClass",
    "CameraClass",
    "CreditsCameraClass",
    "DeviceClass",
    "EnergyPathClass",
    "EnergySourceClass",
    "ExitClass",
    "LadderClass",
    "MachineClass",
    "PlayerClass",
    "RainClass",
    "SentryClass",
    "TileClass",
    "IntroClass",
    "Level1Class",
    "Level2Class",
    "Level3Class",
    "Level4Class",
    "Level5Class",
    "Level6Class",
    "Level7Class",
    "Level8Class",
    "Level9Class",
    "StoryLevel",
};

TEST(AllModules, EveryRequiredClassIsRegistered) {
    Core::StartupRecord record;
    Core::Startup(record);
    const auto names = Core::GetClassRegistry().GetClassNames();
    for (const char* required : kRequiredClasses) {
        SCOPED_TRACE(required);
        bool found = false;
        for (const char* name : names) found = found || std::string(name) == required;
        EXPECT_TRUE(found) << required << " is not registered";
        Core::SmartPointer<Core::Object> object(Core::CreateObject(required));
        ASSERT_TRUE(object) << required;
        EXPECT_STREQ(object->GetClassName(), required);
    }
    Core::Shutdown(record);
}

// The framework registers exactly these classes.
TEST(AllModules, FrameworkRegistersItsTwentyOneClasses) {
    const std::set<std::string> expected = {
        "Kivo::GameObject",     "Kivo::Sprite",          "Kivo::Level",           "Kivo::Camera",
        "Kivo::Sound",          "Kivo::Layer",           "Kivo::Viewport",        "Kivo::Text",
        "Kivo::Playlist",       "Kivo::JukeBox",         "Kivo::ParticleEmitter", "Kivo::PointEmitter",
        "Kivo::LineEmitter",    "Kivo::CircleEmitter",   "Kivo::DiskEmitter",     "Kivo::RectangleEmitter",
        "Kivo::FilledRectangleEmitter", "Kivo::ParticleSystem", "Kivo::ParticleSystemBase", "Kivo::Circle",
        "Kivo::Line"};
    ASSERT_EQ(expected.size(), 21u);
    std::set<std::string> listed, registered;
    for (const char* name : kRequiredClasses)
        if (std::string(name).rfind("Kivo::", 0) == 0) listed.insert(name);
    Core::StartupRecord record;
    Core::Startup(record);
    for (const char* name : Core::GetClassRegistry().GetClassNames())
        if (std::string(name).rfind("Kivo::", 0) == 0) registered.insert(name);
    Core::Shutdown(record);
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(registered, expected);
}

// Framework classes that are never created by name: a save or a network
// record naming them creates nothing.
TEST(AllModules, UnregisteredFrameworkClassesCreateNothing) {
    Core::StartupRecord record;
    Core::Startup(record);
    for (const char* name : {"Kivo::Game", "Kivo::KivPlayer", "Kivo::KivGroup", "Kivo::NetObjectID",
                             "Kivo::SpriteAnimation", "Kivo::KivNet", "Kivo::KivBroadcast"}) {
        SCOPED_TRACE(name);
        Core::SmartPointer<Core::Object> object(Core::CreateObject(name));
        EXPECT_FALSE(object) << name;
    }
    Core::Shutdown(record);
}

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
