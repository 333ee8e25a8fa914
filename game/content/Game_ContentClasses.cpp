/*
 * Maps the class names in the content tables to new objects. Level objects come from the class
 * registry, cameras from two exact name checks, and sprites from a table of name and constructor
 * pairs searched in order. Each maker falls back to the plain engine type when the name is
 * unknown, so a misspelt name still yields an object of the base type.
 */
#include "Game_ContentClasses.h"

#include "Core_ClassRegistry.h"
#include "Game_BoxClass.h"
#include "Game_BulletAClass.h"
#include "Game_ButtonClass.h"
#include "Game_CameraClass.h"
#include "Game_CreditsCameraClass.h"
#include "Game_DeviceClass.h"
#include "Game_EnergyPathClass.h"
#include "Game_EnergySourceClass.h"
#include "Game_ExitClass.h"
#include "Game_LadderClass.h"
#include "Game_MachineClass.h"
#include "Game_PlayerClass.h"
#include "Game_RainClass.h"
#include "Game_SentryClass.h"
#include "Game_TileClass.h"
#include "Kivo_Camera.h"
#include "Kivo_Level.h"

#include <string_view>

namespace GameContent {

namespace {

// One instantiation per game class lets every table entry hold a plain function pointer of the
// same signature.
template <typename T>
Kivo::Sprite* Make(const Kivo::Sprite::AnimationList& strips) {
    return ENGINE_NEW T(strips);
}

// A class name paired with the function that constructs that class from a strip list.
struct SpriteMaker {
    std::string_view name;
    Kivo::Sprite* (*make)(const Kivo::Sprite::AnimationList&);
};

// The game sprite classes the content places (the generator's list).
constexpr SpriteMaker kSpriteMakers[] = {
    {"BoxClass", Make<BoxClass>},
    {"BulletAClass", Make<BulletAClass>},
    {"ButtonClass", Make<ButtonClass>},
    {"DeviceClass", Make<DeviceClass>},
    {"EnergyPathClass", Make<EnergyPathClass>},
    {"EnergySourceClass", Make<EnergySourceClass>},
    {"ExitClass", Make<ExitClass>},
    {"LadderClass", Make<LadderClass>},
    {"MachineClass", Make<MachineClass>},
    {"PlayerClass", Make<PlayerClass>},
    {"RainClass", Make<RainClass>},
    {"SentryClass", Make<SentryClass>},
    {"TileClass", Make<TileClass>},
};

}  // namespace

Core::SmartPointer<Kivo::Level> MakeLevelObject(const char* className) {
    // The registry may make an object of any class, so the result is checked with dynamic_cast
    // before it is used as a level.
    if (Core::Object* object = Core::CreateObject(className)) {
        if (auto* level = dynamic_cast<Kivo::Level*>(object)) return Core::SmartPointer<Kivo::Level>(level);
        // An object that is not a level is taken over by a SmartPointer scoped to this block, and
        // the plain Kivo::Level below is made instead.
        Core::SmartPointer<Core::Object> discard(object);
    }
    return Core::SmartPointer<Kivo::Level>(ENGINE_NEW Kivo::Level());
}

Kivo::Camera* MakeCamera(const char* className, float fieldOfView) {
    const std::string_view name(className);
    // The comparison is exact and case-sensitive. "Kivo::Camera" itself reaches the last line, the
    // same as any unknown name.
    if (name == "CameraClass") return ENGINE_NEW CameraClass(fieldOfView);
    if (name == "CreditsCameraClass") return ENGINE_NEW CreditsCameraClass(fieldOfView);
    return ENGINE_NEW Kivo::Camera(fieldOfView);
}

Kivo::Sprite* MakeSprite(const char* className, const Kivo::Sprite::AnimationList& strips) {
    const std::string_view name(className);
    // The first entry with an equal name wins. The 13 entries are scanned linearly on every sprite
    // row.
    for (const SpriteMaker& maker : kSpriteMakers)
        if (maker.name == name) return maker.make(strips);
    return ENGINE_NEW Kivo::Sprite(strips);
}

}  // namespace GameContent
