#pragma once
// DeviceClass: a switch the player stands at to turn a neighbouring tile
// ("device01" to "device04"). While its bounding rectangle touches the
// player it gives the player its name with kind 1, every frame; it takes the
// name back in the first frame after the contact. TurnTileByNumber starts a
// quarter turn of a tile by its cell number.

#include "Game_ClassFrame.h"
#include "Kivo_Sprite.h"

// The contact report shared by devices and machines: while `self` touches
// "player" (bounding rectangles), the player is given `self`'s name and
// `kind` and `touching` is set; in the first frame without the contact the
// player is given "" and 0 and `touching` is cleared. An object that was not
// touching leaves the player's device alone.
void ReportPlayerContact(Kivo::Sprite& self, bool& touching, int kind);

class DeviceClass : public Kivo::Sprite {
    CORE_DECLARE_CLASS(DeviceClass)
public:
    DeviceClass() = default;
    explicit DeviceClass(const AnimationList& animations) : Kivo::Sprite(animations) {}
    DeviceClass(const DeviceClass& other) : Kivo::Sprite(other) {}

    void OnStart() override;
    void OnEnd() override {}
    void OnUpdate(float dt) override;

    void CheckPlayerContact();
    // Starts a quarter turn of "tile" + n (two digits at least) when that
    // tile exists and is not disabled; a tile already turning goes on as it
    // was.
    void TurnTileByNumber(int n);

    bool touchingPlayer = false;
    float startX = 0.0f;
    float startY = 0.0f;
    float startAngle = 0.0f;
};
