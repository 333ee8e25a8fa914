/*
 * Stands in for the platform input layer: the test writes the public fields, and each override
 * reads them back or records into them. Constructing it registers it as the back-end, and
 * destroying it sets the back-end to null, even if another was installed after it.
 */
#pragma once
// An input back-end whose keys, buttons, toggles and cursor the test sets.
// Installed for the lifetime of the object.

#include "PAL_InputBackend.h"

#include <cstring>
#include <vector>

class FakeInputBackend : public PAL::InputBackend {
public:
    FakeInputBackend() { PAL::SetInputBackend(this); }
    ~FakeInputBackend() override { PAL::SetInputBackend(nullptr); }

    // Copies all 256 bytes of held as they stand, one per key code.
    void ReadKeyState(std::uint8_t out[256]) override { std::memcpy(out, held, 256); }
    // Codes outside 0..255 read as not toggled rather than indexing past the array.
    bool IsToggled(int vk) override { return vk >= 0 && vk < 256 && toggled[vk]; }
    void GetCursorScreen(int& x, int& y) override {
        x = cursorX;
        y = cursorY;
    }
    // Records the target window and moves the cursor, so a later GetCursorScreen returns x, y.
    void SetCursorScreen(void* window, int x, int y) override {
        warpWindow = window;
        cursorX = x;
        cursorY = y;
    }
    bool IsButtonHeld(int button) override { return button >= 0 && button < 3 && buttons[button]; }
    // Hands over the queued transitions and empties the queue, so each is reported only once.
    void ReadKeyTransitions(std::vector<PAL::InputTransition>& out) override {
        out = keyTransitions;
        keyTransitions.clear();
    }
    void ReadButtonTransitions(std::vector<PAL::InputTransition>& out) override {
        out = buttonTransitions;
        buttonTransitions.clear();
    }
    void ShowCursor(bool show) override { cursorShown = show; }
    bool IsCursorShown() override { return cursorShown; }
    // A null window fails and leaves out untouched; any other window gets the same rect.
    bool GetClientRect(void* window, PAL::ClientRect& out) override {
        if (!window) return false;
        out = rect;
        return true;
    }

    std::uint8_t held[256] = {};
    bool toggled[256] = {};
    bool buttons[3] = {};
    // Presses and releases reported since the last read, oldest first.
    std::vector<PAL::InputTransition> keyTransitions;
    std::vector<PAL::InputTransition> buttonTransitions;
    int cursorX = 0;
    int cursorY = 0;
    bool cursorShown = true;
    void* warpWindow = nullptr;
    PAL::ClientRect rect{100, 200, 640, 480};
};
