// Device mode: at a device the player chooses one of the puzzle tiles next
// to its own cell (W, A, S, D) and turns it through the device (O). The
// neighbours it may turn wear a gear strip (a copy of "tilegears") and the
// key hint of their side; an activation wave of two rings ("activationWave",
// "activationWave2") spreads from the player when device mode goes on and
// comes back when it goes off.

#include "Game_DeviceClass.h"
#include "Game_MyGame.h"
#include "Game_PlayerClass.h"
#include "Game_TileClass.h"
#include "Kivo_FindObject.h"
#include "Kivo_Layer.h"
#include "Kivo_Sound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// One neighbour side of the player's cell.
struct SideInfo {
    int side;
    int cellOffset;         // the neighbour's cell number minus the player's
    int columnOffset;       // and its column and row offsets
    int rowOffset;
    const char* keyHint;    // the key hint sprite
    int keyHintFrame;       // its normal frame (frame 4 is the highlighted look)
    const char* gearClone;  // the name of the gear strip's copy
    float hintOffsetX;      // the key hint at (500 c + x, y - 500 r) for the neighbour (c, r)
    float hintOffsetY;
};

// Indexed by side code - 1.
constexpr SideInfo kSides[] = {
    {PlayerClass::kSideRight, 1, 1, 0, "dKey", 3, "rightgears", -750.0f, 500.0f},
    {PlayerClass::kSideTop, -5, 0, -1, "wKey", 0, "topgears", -500.0f, 250.0f},
    {PlayerClass::kSideLeft, -1, -1, 0, "aKey", 1, "leftgears", -250.0f, 500.0f},
    {PlayerClass::kSideBottom, 5, 0, 1, "sKey", 2, "bottomgears", -500.0f, 750.0f},
};

const SideInfo& Side(int side) { return kSides[side - 1]; }

// The order device mode offers the sides in, and the order the hints are
// updated in.
constexpr int kOfferOrder[] = {PlayerClass::kSideRight, PlayerClass::kSideTop, PlayerClass::kSideLeft,
                               PlayerClass::kSideBottom};
constexpr int kHintOrder[] = {PlayerClass::kSideRight, PlayerClass::kSideLeft, PlayerClass::kSideTop,
                              PlayerClass::kSideBottom};

// The key hints pulse between sin 45 and sin 90 degrees of their phase.
constexpr float kPhaseStep = 0.5f;
constexpr float kPhaseWrapAt = 135.0f;
constexpr float kPhaseRestart = 45.0f;
constexpr float kDegreesToRadians = 0.0174532924f;

// A highlighted key hint frame.
constexpr int kHighlightedFrame = 4;

constexpr float kGearSoundVolume = 0.7f;

// The look of a gear strip: dim when not selected.
constexpr float kDimOpacity = 0.2f;
constexpr float kDimShade = 0.05f;
constexpr float kGearZ = 10.0f;
constexpr float kSelectedGearZ = 10.1f;
constexpr float kKeyHintZ = 3.0f;

const char* const kRing1 = "activationWave";
const char* const kRing2 = "activationWave2";

Kivo::Sprite* FindSprite(const char* name) { return Kivo::FindObject<Kivo::Sprite>(Core::String(name)); }

void PlaySound(const char* name) {
    if (Kivo::Sound* sound = Kivo::FindObject<Kivo::Sound>(Core::String(name))) sound->Play(false);
}

// value + by, false when that leaves the int range (a player flung far
// outside the grid has extreme cell numbers).
bool Shifted(int value, int by, int& out) { return !__builtin_add_overflow(value, by, &out); }

std::string TileName(int n) {
    char name[24];
    std::snprintf(name, sizeof name, n < 10 ? "tile0%d" : "tile%d", n);
    return name;
}

void SetScales(Kivo::GameObject& object, float scale) {
    object.SetScaleX(scale);
    object.SetScaleY(scale);
}

void AddToScale(Kivo::GameObject& object, float amount) {
    object.SetScaleX(object.GetScaleX() + amount);
    object.SetScaleY(object.GetScaleY() + amount);
}

// A ring coming back shrinks to nothing and no further: a step past it
// would draw the ring again, turned over, for a frame.
void ShrinkScale(Kivo::GameObject& object, float amount) {
    object.SetScaleX(std::max(0.0f, object.GetScaleX() - amount));
    object.SetScaleY(std::max(0.0f, object.GetScaleY() - amount));
}

void PlaceAt(Kivo::GameObject& object, const Kivo::GameObject& where) {
    object.SetPositionX(where.GetPositionX());
    object.SetPositionY(where.GetPositionY());
}

}  // namespace

float& PlayerClass::TileHintPhase(int side) {
    // Right, top, left, bottom; kept for the whole run.
    static float phases[] = {90.0f, 67.5f, 45.0f, 112.5f};
    return phases[(side >= kSideRight && side <= kSideBottom ? side : kSideRight) - 1];
}

bool PlayerClass::IsTileAvailable(int n) const {
    const TileClass* tile = Kivo::FindObject<TileClass>(Core::String(TileName(n).c_str()));
    return tile && !tile->disabled;
}

void PlayerClass::ToggleDeviceMode() {
    if (deviceKind == kDeviceDevice && !usingDevice && !jumped) {
        usingDevice = true;
        PlaySound("activateSound");
        bool selected = false;
        for (int side : kOfferOrder) {
            const SideInfo& info = Side(side);
            int cell = 0;
            int column = 0;
            int row = 0;
            if (!Shifted(cellIndex, info.cellOffset, cell) || !Shifted(cellColumn, info.columnOffset, column) ||
                !Shifted(cellRow, info.rowOffset, row) || !IsTileAvailable(cell))
                continue;
            ShowTileHint(column, row, side);
            if (!selected) {
                selectedCell = cell;
                selected = true;
            }
        }
        return;
    }
    usingDevice = false;
    if (deviceKind == kDeviceDevice) PlaySound("deactivateSound");
}

void PlayerClass::ShowTileHint(int column, int row, int side) {
    if (side < kSideRight || side > kSideBottom) return;
    const SideInfo& info = Side(side);
    Kivo::Sprite* gears = FindSprite("tilegears");
    if (!gears) return;
    Core::SmartPointer<Core::Object> copy(gears->Clone());
    auto* clone = dynamic_cast<Kivo::Sprite*>(copy.Get());
    Kivo::Sprite* keyHint = FindSprite(info.keyHint);
    Kivo::Layer* layer = GetLayer();
    if (!clone || !keyHint || !layer) return;

    clone->SetName(info.gearClone);
    clone->SetPosition(500.0f * static_cast<float>(column) - 500.0f, 500.0f - 500.0f * static_cast<float>(row));
    clone->SetOpacity(kDimOpacity);
    clone->SetModulationColor(kDimShade, kDimShade, kDimShade, 1.0f);
    clone->SetZOrder(kGearZ);
    clone->SetVisible(true);
    layer->AddGameObject(clone, false);

    keyHint->SetPosition(500.0f * static_cast<float>(column) + info.hintOffsetX,
                         info.hintOffsetY - 500.0f * static_cast<float>(row));
    keyHint->SetZOrder(kKeyHintZ);
    keyHint->SetScale(1.0f, 1.0f);
    keyHint->SetVisible(true);
}

void PlayerClass::UpdateTileHints() {
    for (int side : kOfferOrder) {
        float& phase = TileHintPhase(side);
        phase += kPhaseStep;
        if (phase >= kPhaseWrapAt) phase = kPhaseRestart;
    }

    Kivo::Sound* gearSound = Kivo::FindObject<Kivo::Sound>(Core::String("gearSound"));
    if (usingDevice) {
        if (gearSound) {
            if (selectionChanged) {
                gearSound->Stop();
                gearSound->SetLooping(false);
                selectionChanged = false;
            } else {
                gearSound->SetVolume(kGearSoundVolume);
                gearSound->Play(false);
                gearSound->SetLooping(true);
            }
        }
        for (int side : kHintOrder) {
            const SideInfo& info = Side(side);
            Kivo::Sprite* gears = FindSprite(info.gearClone);
            Kivo::Sprite* keyHint = FindSprite(info.keyHint);
            if (!gears || !keyHint) continue;
            if (static_cast<long long>(selectedCell) - cellIndex == info.cellOffset) {
                gears->Play(true);
                gears->SetOpacity(1.0f);
                gears->SetModulationColor(1.0f, 1.0f, 1.0f, 1.0f);
                gears->SetZOrder(kSelectedGearZ);
                keyHint->SetCurrentFrameIndex(kHighlightedFrame, false);
            } else {
                gears->Play(false);
                gears->SetOpacity(kDimOpacity);
                gears->SetModulationColor(kDimShade, kDimShade, kDimShade, 1.0f);
                gears->SetZOrder(kGearZ);
                keyHint->SetCurrentFrameIndex(info.keyHintFrame, false);
            }
            const float scale = std::sin(TileHintPhase(side) * kDegreesToRadians);
            keyHint->SetScale(scale, scale);
        }
        return;
    }

    if (gearSound) {
        gearSound->Stop();
        gearSound->SetLooping(false);
    }
    for (int side : kHintOrder) {
        const SideInfo& info = Side(side);
        if (Kivo::Sprite* gears = FindSprite(info.gearClone)) gears->Destroy();
        if (Kivo::Sprite* keyHint = FindSprite(info.keyHint)) keyHint->SetVisible(false);
    }
}

void PlayerClass::HandleDeviceModeKeys() {
    DeviceClass* device = Kivo::FindObject<DeviceClass>(deviceName);
    if (!device) return;
    if (KeyTriggered(kKeyI)) ToggleDeviceMode();
    if (KeyTriggered(kKeyO) && selectedCell != cellIndex) device->TurnTileByNumber(selectedCell);

    // A key selects the neighbour on its side, when there is a cell there
    // and its tile may be turned.
    const struct {
        int key;
        bool inGrid;
        int offset;
    } choices[] = {
        {kKeyW, cellIndex > 5, -5},
        {kKeyS, cellIndex < 21, 5},
        {kKeyA, cellColumn != 1, -1},
        {kKeyD, cellColumn != 5, 1},
    };
    for (const auto& choice : choices) {
        int cell = 0;
        if (!KeyTriggered(choice.key) || !choice.inGrid || !Shifted(cellIndex, choice.offset, cell) ||
            !IsTileAvailable(cell))
            continue;
        selectedCell = cell;
        selectionChanged = true;
    }
}

// ---- ActivationWaveSM

void PlayerClass::EnterWave(float) {
    const struct {
        const char* name;
        float scale;
    } rings[] = {{kRing1, 0.25f}, {kRing2, 0.125f}};
    for (const auto& ring : rings) {
        Kivo::Sprite* sprite = FindSprite(ring.name);
        if (!sprite) continue;
        sprite->SetVisible(true);
        SetScales(*sprite, ring.scale);
        PlaceAt(*sprite, *this);
        sprite->SetOpacity(1.0f);
    }
}

void PlayerClass::UpdateWave(float) {
    Kivo::Sprite* ring1 = FindSprite(kRing1);
    Kivo::Sprite* ring2 = FindSprite(kRing2);
    if (ring1 && ring1->GetOpacity() >= 0.0f) {
        AddToScale(*ring1, 0.125f);
        ring1->SetOpacity(ring1->GetOpacity() - 0.075f);
    }
    // The second ring follows once the first has spread a little (at once
    // when there is no first ring).
    if (ring2 && (!ring1 || ring1->GetScaleX() >= 0.2f)) {
        AddToScale(*ring2, 0.25f);
        ring2->SetOpacity(ring2->GetOpacity() - 0.05f);
    }
}

void PlayerClass::EnterWaveReturn(float) {
    for (const char* name : {kRing1, kRing2}) {
        Kivo::Sprite* sprite = FindSprite(name);
        if (!sprite) continue;
        sprite->SetVisible(true);
        PlaceAt(*sprite, *this);
        sprite->SetOpacity(0.0f);
    }
}

void PlayerClass::UpdateWaveReturn(float) {
    Kivo::Sprite* ring1 = FindSprite(kRing1);
    Kivo::Sprite* ring2 = FindSprite(kRing2);
    // The first ring waits until the second has nearly come back (not at all
    // when there is no second ring). A ring that has come back to nothing
    // stays there.
    if (ring1 && ring1->GetScaleX() > 0.0f && (!ring2 || ring2->GetScaleX() <= 0.3f)) {
        ShrinkScale(*ring1, 0.25f);
        ring1->SetOpacity(ring1->GetOpacity() + 0.05f);
    }
    if (ring2 && ring2->GetScaleX() > 0.0f) {
        ShrinkScale(*ring2, 0.3f);
        ring2->SetOpacity(ring2->GetOpacity() + 0.05f);
    }
}

void PlayerClass::HideWaveRings(float) {
    for (const char* name : {kRing1, kRing2})
        if (Kivo::Sprite* sprite = FindSprite(name)) sprite->SetVisible(false);
}

bool PlayerClass::IsUsingDevice(float) { return usingDevice; }
bool PlayerClass::IsNotUsingDevice(float) { return !usingDevice; }

// A missing ring counts as faded and as come back, so that the wave follows
// device mode whatever rings the level has.
bool PlayerClass::HasWaveFaded(float) {
    const Kivo::Sprite* ring2 = FindSprite(kRing2);
    return !ring2 || ring2->GetOpacity() <= 0.0f;
}

bool PlayerClass::HasWaveReturned(float) {
    const Kivo::Sprite* ring1 = FindSprite(kRing1);
    return !ring1 || ring1->GetScaleX() <= 0.0f;
}
