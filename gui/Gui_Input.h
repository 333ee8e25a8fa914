#pragma once
// GUI::InputSource: the polled input the GUI reads each frame: the local
// mouse (position in window coordinates with y up, buttons 0 left, 1 middle,
// 2 right, whether it is in the window, the system pointer) and the
// keyboard's triggered keys. By default it is the local mouse and keyboard
// (Input::GetMouse, Input::GetKeyboard); tools and tests may put another
// source in their place.

#include "Math_Point2D.h"

namespace GUI {

class InputSource {
public:
    virtual ~InputSource() = default;
    virtual Math::Point2D GetMousePosition() const = 0;
    virtual void SetMousePosition(const Math::Point2D& p) = 0;
    virtual bool IsInWindow() const = 0;
    // Held / went down this frame / came up this frame.
    virtual bool IsPressed(int button) const = 0;
    virtual bool IsDown(int button) const = 0;
    virtual bool IsUp(int button) const = 0;
    virtual void ShowCursor(bool show) = 0;
    // Engine key code, pressed this frame.
    virtual bool IsKeyTriggered(int code) const = 0;
};

// A pointer resting where it is put, in the window, with no buttons and no
// keys: scripted tools and benchmarks put it in place of the devices.
class RestingInput final : public InputSource {
public:
    explicit RestingInput(const Math::Point2D& at = {}) : position(at) {}
    Math::Point2D GetMousePosition() const override { return position; }
    void SetMousePosition(const Math::Point2D& p) override { position = p; }
    bool IsInWindow() const override { return true; }
    bool IsPressed(int) const override { return false; }
    bool IsDown(int) const override { return false; }
    bool IsUp(int) const override { return false; }
    void ShowCursor(bool) override {}
    bool IsKeyTriggered(int) const override { return false; }

    Math::Point2D position;
};

// The source the GUI reads: the one set, else the local devices (each query
// answers nothing / false while a device is missing).
InputSource& GetInput();
// None restores the local devices. The source is not owned.
void SetInput(InputSource* source);

}  // namespace GUI
