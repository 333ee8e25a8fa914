#pragma once
// The mouse: cursor position and three buttons (0 left, 1 middle, 2 right),
// polled once a frame. Positions handed out are window client pixels with y
// pointing up. A remote mouse never polls: its state is the last 28-byte
// network record, which is data only (it never moves the real cursor).

#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Input_Keys.h"
#include "Math_Point2D.h"
#include "PAL_InputBackend.h"

#include <cstdint>
#include <vector>

namespace Input {

using ButtonList = std::vector<std::uint8_t>;
using ButtonRecordList = std::vector<KeyRecord>;

constexpr int kMouseButtonCount = 3;
constexpr std::uint32_t kMouseNetworkRecordSize = 28;

// The cursor part of one update's changes, in screen pixels.
struct MouseChangeState {
    std::int32_t previousX = 0;
    std::int32_t previousY = 0;
    std::uint8_t moved = 0;
    std::int32_t currentX = 0;
    std::int32_t currentY = 0;
};

class Mouse : public Core::Object {
public:
    virtual void Update() = 0;
    // Moves the cursor to client pixel (x, y), y up; nothing without a window.
    virtual void SetPosition(int x, int y) = 0;
    virtual Math::Point2D GetPosition() const = 0;
    // Client pixels, y up, clamped to the client area; (0, 0) without a window.
    virtual void GetPosition(int& x, int& y) const = 0;
    virtual int GetPositionX() const = 0;
    virtual int GetPositionY() const = 0;
    virtual bool IsInWindow() const = 0;
    virtual bool IsMoved() const = 0;
    virtual bool IsPressed(int button) const = 0;
    virtual bool IsTriggered(int button) const = 0;
    virtual bool IsDown(int button) const = 0;
    virtual bool IsUp(int button) const = 0;
    virtual void ShowCursor(bool show) = 0;
    virtual bool IsCursorVisible() const = 0;
    // The native window positions refer to (an SDL_Window*).
    virtual void SetWindowHandle(void* window) = 0;
    virtual void* GetWindowHandle() const = 0;
    virtual void Reset() = 0;
    virtual void SetNetworkState(const void* record, std::uint32_t byteSize) = 0;
    virtual void GetNetworkState(const void*& record, std::uint32_t& byteSize) = 0;
    virtual bool GetChanges(MouseChangeState& state, ButtonList& buttons, ButtonRecordList& records) const = 0;
    virtual void SetChanges(const MouseChangeState& state, const ButtonList& buttons,
                            const ButtonRecordList& records) = 0;
};

class MouseImp : public Mouse {
public:
    explicit MouseImp(InputMode mode);
    ~MouseImp() override;

    Core::Object* Clone() const override;
    const char* GetClassName() const override;
    std::uint32_t GetSize() const override;

    void Update() override;
    void SetPosition(int x, int y) override;
    Math::Point2D GetPosition() const override;
    void GetPosition(int& x, int& y) const override;
    int GetPositionX() const override;
    int GetPositionY() const override;
    bool IsInWindow() const override;
    bool IsMoved() const override { return moved_; }
    bool IsPressed(int button) const override;
    bool IsTriggered(int button) const override;
    bool IsDown(int button) const override;
    bool IsUp(int button) const override;
    void ShowCursor(bool show) override;
    bool IsCursorVisible() const override;
    void SetWindowHandle(void* window) override;
    void* GetWindowHandle() const override;
    void Reset() override;
    void SetNetworkState(const void* record, std::uint32_t byteSize) override;
    void GetNetworkState(const void*& record, std::uint32_t& byteSize) override;
    bool GetChanges(MouseChangeState& state, ButtonList& buttons, ButtonRecordList& records) const override;
    void SetChanges(const MouseChangeState& state, const ButtonList& buttons,
                    const ButtonRecordList& records) override;

    InputMode GetMode() const { return mode_; }
    const KeyRecord& GetButtonRecord(int button) const { return buttons_[button]; }
    bool IsWaitingForRelease() const { return releaseWait_; }

private:
    const KeyRecord* RecordOf(int button) const;
    bool IsRemote() const;

    std::uint8_t networkRecord_[kMouseNetworkRecordSize] = {};
    KeyRecord buttons_[kMouseButtonCount];
    InputMode mode_;
    int previousX_ = 0;
    int previousY_ = 0;
    void* window_ = nullptr;
    bool releaseWait_ = true;
    bool moved_ = false;
    int currentX_ = 0;
    int currentY_ = 0;
    ButtonList changedButtons_;
    ButtonRecordList changedRecords_;
    // States reported between updates and not shown yet (local only).
    PendingStates pending_[kMouseButtonCount];
    std::vector<PAL::InputTransition> transitions_;
    // Held since a press outside the window: not shown as held.
    bool pressedOutside_[kMouseButtonCount] = {};
};

// The local mouse (mode 0), recorded as the one GetMouse answers.
Core::SmartPointer<Mouse> CreateMouse();
// A remote mouse (mode 1); not recorded.
Core::SmartPointer<Mouse> CreateRemoteMouse();
// The local mouse, or null when none exists.
Mouse* GetMouse();

}  // namespace Input
