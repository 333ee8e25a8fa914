#pragma once
// Scripted input for the GUI: the test sets the mouse, its buttons and the
// triggered keys before each frame; installed as the GUI's input source for
// the object's lifetime.

#include "Gui_Input.h"
#include "Math_Point2D.h"

#include <set>

namespace GuiTest {

// Input the test sets before each frame. Press and Release set the
// one-frame "down" and "up" states, which EndFrame clears after the frame.
class FakeInput final : public GUI::InputSource {
public:
    FakeInput() { GUI::SetInput(this); }
    ~FakeInput() override { GUI::SetInput(nullptr); }

    Math::Point2D GetMousePosition() const override { return mouse; }
    void SetMousePosition(const Math::Point2D& p) override { mouse = p; }
    bool IsInWindow() const override { return inWindow; }
    bool IsPressed(int b) const override { return held[b]; }
    bool IsDown(int b) const override { return down[b]; }
    bool IsUp(int b) const override { return up[b]; }
    void ShowCursor(bool show) override { (show ? shows : hides) += 1; }
    bool IsKeyTriggered(int code) const override { return keys.count(code) != 0; }

    void Press(int b = 0) {
        held[b] = true;
        down[b] = true;
    }
    void Release(int b = 0) {
        held[b] = false;
        up[b] = true;
    }
    void EndFrame() {
        for (int b = 0; b < 3; ++b) down[b] = up[b] = false;
        keys.clear();
    }

    Math::Point2D mouse{-100.0f, -100.0f};
    bool inWindow = true;
    bool held[3] = {}, down[3] = {}, up[3] = {};
    std::set<int> keys;
    int shows = 0, hides = 0;
};

}  // namespace GuiTest
