#pragma once
// Machine steps that more than one owner's machines name: the game's option
// menu and level 1's title menu share the black fade's tests, the resume and
// title-menu buttons, the menu keys and the empty step. They keep no state of
// their own and touch only objects of the current level, found by name each
// time (a missing object skips the step on it).
//
// An owner takes them by deriving from SharedMachineSteps (an empty base):
// `&Owner::IsBlackLoadOpaque` is then a member function of the owner for its
// name table, and SharedStepCallbacks / SharedStepConditions list them under
// their row names:
//
//   class Level1Class : public Kivo::Level, public SharedMachineSteps { ... };
//   const auto kSharedCallbacks = SharedStepCallbacks<Level1Class>();

#include "Input_Keys.h"
#include "Kivo_StateMachineBuilder.h"

#include <array>

// The engine key codes of the keys the game's menus and global keys read.
namespace GameKey {
inline constexpr int Return = Input::Key::Return;
inline constexpr int Escape = Input::Key::Escape;
inline constexpr int Left = 32;
inline constexpr int Up = 33;
inline constexpr int Right = 34;
inline constexpr int Down = 35;
inline constexpr int A = Input::Key::A;
inline constexpr int D = A + 3;
inline constexpr int I = A + 8;
inline constexpr int R = A + 17;
inline constexpr int S = A + 18;
inline constexpr int W = A + 22;
inline constexpr int Numpad0 = Input::Key::Numpad0;  // NUMPAD n is Numpad0 + n
inline constexpr int F11 = Input::Key::F1 + 10;
inline constexpr int F12 = Input::Key::F1 + 11;
static_assert(W == 75 && S == 71 && R == 70 && I == 61 && D == 56 && F12 == 110);
}  // namespace GameKey

class SharedMachineSteps {
public:
    // "blackLoad" (a sprite) exists and its opacity is 1 or more / 0 or less.
    bool IsBlackLoadOpaque(float dt = 0.0f);
    bool IsBlackLoadTransparent(float dt = 0.0f);
    // The gear beside the answer and the answer shown at 0.8 scale:
    // "optionGear" to (-93, -34), "resumeButton" visible, opacity 1, at
    // (-1, -35); "optionGear" to (-93, -68), "menuButton" visible, opacity 1,
    // at (-1, -72).
    void ShowResumeButton(float dt = 0.0f);
    void ShowMenuButton(float dt = 0.0f);
    // The button hidden with its opacity back to 1, then the click
    // ("menuSwitchSound" from its start).
    void HideResumeButton(float dt = 0.0f);
    void HideMenuButton(float dt = 0.0f);
    // The empty step.
    void DoNothingOneArgument(float dt = 0.0f);

    // The menu keys of the local keyboard, triggered this frame (menus read
    // them while the option menu is open, unlike gameplay keys): down S or
    // DOWN, up W or UP, select RETURN or I.
    bool IsMenuDownTriggered(float dt = 0.0f);
    bool IsMenuUpTriggered(float dt = 0.0f);
    bool IsMenuSelectTriggered(float dt = 0.0f);
    bool AlwaysTrue(float dt = 0.0f);
};

// The click of the menus: "menuSwitchSound" stopped and played from its start.
void PlayMenuClick();
// The local keyboard's key (engine key code) triggered this frame; false
// without a game or a keyboard.
bool IsKeyTriggered(int key);

template <typename T>
std::array<Kivo::StateCallbackName<T>, 5> SharedStepCallbacks() {
    return {{
        {"ShowResumeButton", &T::ShowResumeButton},
        {"ShowMenuButton", &T::ShowMenuButton},
        {"HideResumeButton", &T::HideResumeButton},
        {"HideMenuButton", &T::HideMenuButton},
        {"DoNothingOneArgument", &T::DoNothingOneArgument},
    }};
}

template <typename T>
std::array<Kivo::StateConditionName<T>, 6> SharedStepConditions() {
    return {{
        {"IsBlackLoadOpaque", &T::IsBlackLoadOpaque},
        {"IsBlackLoadTransparent", &T::IsBlackLoadTransparent},
        {"IsMenuDownTriggered", &T::IsMenuDownTriggered},
        {"IsMenuUpTriggered", &T::IsMenuUpTriggered},
        {"IsMenuSelectTriggered", &T::IsMenuSelectTriggered},
        {"AlwaysTrue", &T::AlwaysTrue},
    }};
}
