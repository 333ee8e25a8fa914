#include "Input_Mouse.h"

#include "Core_ByteOrder.h"
#include "PAL_InputBackend.h"

#include <algorithm>
#include <cstring>

namespace Input {

namespace {

// Record layout: three 5-byte button records, a spare byte, x and y as
// little-endian 32-bit client pixels (y up), then the in-window, moved and
// cursor-visible flags and a spare byte.
constexpr int kRecordX = 16;
constexpr int kRecordY = 20;
constexpr int kRecordInWindow = 24;
constexpr int kRecordMoved = 25;
constexpr int kRecordCursorVisible = 26;

// The release wait asks whether the cursor moved since the previous such
// check, by any mouse: one memory for the process.
bool g_waitChecked = false;
int g_waitCheckedX = 0;
int g_waitCheckedY = 0;

Mouse* g_localMouse = nullptr;

// Positions from replays and peers are data: they are held within a range no
// screen reaches, so no arithmetic on them can overflow.
constexpr int kPositionLimit = 1 << 24;

int ClampPosition(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, -kPositionLimit, kPositionLimit));
}

void PutRecord(std::uint8_t* at, const KeyRecord& r) {
    at[0] = r.pressed;
    at[1] = r.triggered;
    at[2] = r.heldBefore;
    at[3] = r.down;
    at[4] = r.up;
}

KeyRecord GetRecord(const std::uint8_t* at) {
    KeyRecord r;
    r.pressed = at[0] ? 1 : 0;
    r.triggered = at[1] ? 1 : 0;
    r.heldBefore = at[2] ? 1 : 0;
    r.down = at[3] ? 1 : 0;
    r.up = at[4] ? 1 : 0;
    return r;
}

}  // namespace

MouseImp::MouseImp(InputMode mode) : mode_(mode) {}

MouseImp::~MouseImp() {
    if (g_localMouse == this) g_localMouse = nullptr;
}

Core::Object* MouseImp::Clone() const { return ENGINE_NEW MouseImp(mode_); }

const char* MouseImp::GetClassName() const { return "Input::MouseImp"; }

std::uint32_t MouseImp::GetSize() const { return sizeof(MouseImp); }

bool MouseImp::IsRemote() const { return mode_ != InputMode::Local; }

void MouseImp::Update() {
    if (IsRemote()) return;
    PAL::InputBackend& backend = PAL::GetInputBackend();
    backend.ReadButtonTransitions(transitions_);

    if (releaseWait_) {
        const bool moved = g_waitChecked && (currentX_ != g_waitCheckedX || currentY_ != g_waitCheckedY);
        g_waitChecked = true;
        g_waitCheckedX = currentX_;
        g_waitCheckedY = currentY_;
        const bool held = backend.IsButtonHeld(0) || backend.IsButtonHeld(1) || backend.IsButtonHeld(2);
        // What happened during the wait does not register afterwards.
        if (moved || held) return;
        releaseWait_ = false;
    }

    changedButtons_.clear();
    changedRecords_.clear();

    int x = 0;
    int y = 0;
    backend.GetCursorScreen(x, y);
    currentX_ = x;
    currentY_ = y;
    moved_ = currentX_ != previousX_ || currentY_ != previousY_;
    previousX_ = currentX_;
    previousY_ = currentY_;

    // Presses and releases in the window since the last update: a click
    // quicker than an update still shows its press and then its release.
    for (const PAL::InputTransition& t : transitions_) {
        if (t.code < kMouseButtonCount) pending_[t.code].Push(t.down, buttons_[t.code].pressed != 0);
    }
    const bool outside = window_ && !IsInWindow();

    bool appending = false;
    for (int b = 0; b < kMouseButtonCount; ++b) {
        const bool reported = !pending_[b].Empty();
        bool held = pending_[b].Next(backend.IsButtonHeld(b));
        // Buttons are read for the whole screen: one that went down while the
        // cursor was outside the window is a click on something else, and
        // counts only once released and pressed again. (A reported press was
        // made in the window.)
        if (held && !buttons_[b].pressed && !reported && outside) pressedOutside_[b] = true;
        if (!held) pressedOutside_[b] = false;
        if (pressedOutside_[b]) held = false;
        // Once one button is listed, the later ones of this update are too.
        if (buttons_[b].Poll(held) || appending) {
            appending = true;
            changedButtons_.push_back(static_cast<std::uint8_t>(b));
            changedRecords_.push_back(buttons_[b]);
        }
    }
}

void MouseImp::SetPosition(int x, int y) {
    if (!window_) return;
    PAL::InputBackend& backend = PAL::GetInputBackend();
    PAL::ClientRect rect;
    if (!backend.GetClientRect(window_, rect)) return;
    const int screenX = ClampPosition(std::int64_t{rect.x} + x);
    const int screenY = ClampPosition(std::int64_t{rect.y} + (std::int64_t{rect.height} - 1 - y));
    backend.SetCursorScreen(window_, screenX, screenY);
    currentX_ = screenX;
    currentY_ = screenY;
}

void MouseImp::GetPosition(int& x, int& y) const {
    if (IsRemote()) {
        x = ClampPosition(Core::ReadLittleEndianInt32(networkRecord_ + kRecordX));
        y = ClampPosition(Core::ReadLittleEndianInt32(networkRecord_ + kRecordY));
        return;
    }
    x = 0;
    y = 0;
    PAL::ClientRect rect;
    if (!window_ || !PAL::GetInputBackend().GetClientRect(window_, rect)) return;
    // In 64 bits: the cursor and the client rectangle are both outside data.
    const std::int64_t width = std::max(rect.width, 1);
    const std::int64_t height = std::max(rect.height, 1);
    const std::int64_t cx = std::int64_t{currentX_} - rect.x;
    const std::int64_t cy = height - 1 - (std::int64_t{currentY_} - rect.y);
    x = static_cast<int>(std::clamp<std::int64_t>(cx, 0, width - 1));
    y = static_cast<int>(std::clamp<std::int64_t>(cy, 0, height - 1));
}

Math::Point2D MouseImp::GetPosition() const {
    int x = 0;
    int y = 0;
    GetPosition(x, y);
    return Math::Point2D(static_cast<float>(x), static_cast<float>(y));
}

int MouseImp::GetPositionX() const {
    int x = 0;
    int y = 0;
    GetPosition(x, y);
    return x;
}

int MouseImp::GetPositionY() const {
    int x = 0;
    int y = 0;
    GetPosition(x, y);
    return y;
}

bool MouseImp::IsInWindow() const {
    if (IsRemote()) return networkRecord_[kRecordInWindow] != 0;
    PAL::ClientRect rect;
    if (!window_ || !PAL::GetInputBackend().GetClientRect(window_, rect)) return false;
    return currentX_ >= rect.x && currentX_ < std::int64_t{rect.x} + rect.width && currentY_ >= rect.y &&
           currentY_ < std::int64_t{rect.y} + rect.height;
}

const KeyRecord* MouseImp::RecordOf(int button) const {
    return (button >= 0 && button < kMouseButtonCount) ? &buttons_[button] : nullptr;
}

bool MouseImp::IsPressed(int button) const {
    const KeyRecord* r = RecordOf(button);
    return r && r->pressed;
}

bool MouseImp::IsTriggered(int button) const {
    const KeyRecord* r = RecordOf(button);
    return r && r->triggered;
}

bool MouseImp::IsDown(int button) const {
    const KeyRecord* r = RecordOf(button);
    return r && r->down;
}

bool MouseImp::IsUp(int button) const {
    const KeyRecord* r = RecordOf(button);
    return r && r->up;
}

void MouseImp::ShowCursor(bool show) {
    if (IsRemote()) return;
    PAL::GetInputBackend().ShowCursor(show);
}

bool MouseImp::IsCursorVisible() const {
    if (IsRemote()) return networkRecord_[kRecordCursorVisible] != 0;
    return PAL::GetInputBackend().IsCursorShown();
}

void MouseImp::SetWindowHandle(void* window) {
    if (!IsRemote()) window_ = window;
}

void* MouseImp::GetWindowHandle() const { return IsRemote() ? nullptr : window_; }

void MouseImp::Reset() {
    if (IsRemote()) return;
    moved_ = false;
    int x = 0;
    int y = 0;
    PAL::GetInputBackend().GetCursorScreen(x, y);
    currentX_ = previousX_ = x;
    currentY_ = previousY_ = y;
    std::fill(std::begin(buttons_), std::end(buttons_), KeyRecord{});
    std::fill(std::begin(pending_), std::end(pending_), PendingStates{});
    PAL::GetInputBackend().ReadButtonTransitions(transitions_);
    std::fill(std::begin(pressedOutside_), std::end(pressedOutside_), false);
    // As for the keyboard: no stale changes during the release wait.
    changedButtons_.clear();
    changedRecords_.clear();
    releaseWait_ = true;
}

void MouseImp::SetNetworkState(const void* record, std::uint32_t byteSize) {
    if (!IsRemote() || !record || byteSize != kMouseNetworkRecordSize) return;
    std::memcpy(networkRecord_, record, kMouseNetworkRecordSize);
    moved_ = networkRecord_[kRecordMoved] != 0;
    for (int b = 0; b < kMouseButtonCount; ++b) buttons_[b] = GetRecord(networkRecord_ + 5 * b);
}

void MouseImp::GetNetworkState(const void*& record, std::uint32_t& byteSize) {
    record = nullptr;
    byteSize = 0;
    if (IsRemote()) return;
    std::memset(networkRecord_, 0, sizeof(networkRecord_));
    for (int b = 0; b < kMouseButtonCount; ++b) PutRecord(networkRecord_ + 5 * b, buttons_[b]);
    int x = 0;
    int y = 0;
    GetPosition(x, y);
    Core::WriteLittleEndian32(networkRecord_ + kRecordX, static_cast<std::uint32_t>(x));
    Core::WriteLittleEndian32(networkRecord_ + kRecordY, static_cast<std::uint32_t>(y));
    networkRecord_[kRecordInWindow] = IsInWindow() ? 1 : 0;
    networkRecord_[kRecordMoved] = moved_ ? 1 : 0;
    networkRecord_[kRecordCursorVisible] = IsCursorVisible() ? 1 : 0;
    record = networkRecord_;
    byteSize = kMouseNetworkRecordSize;
}

bool MouseImp::GetChanges(MouseChangeState& state, ButtonList& buttons, ButtonRecordList& records) const {
    state.previousX = previousX_;
    state.previousY = previousY_;
    state.moved = moved_ ? 1 : 0;
    state.currentX = currentX_;
    state.currentY = currentY_;
    buttons = changedButtons_;
    records = changedRecords_;
    return changedButtons_.empty() ? moved_ : true;
}

void MouseImp::SetChanges(const MouseChangeState& state, const ButtonList& buttons,
                          const ButtonRecordList& records) {
    // Positions from a replay are data: the real cursor stays where it is.
    currentX_ = ClampPosition(state.currentX);
    currentY_ = ClampPosition(state.currentY);
    moved_ = currentX_ != previousX_ || currentY_ != previousY_;
    previousX_ = currentX_;
    previousY_ = currentY_;
    std::fill(std::begin(buttons_), std::end(buttons_), KeyRecord{});
    const std::size_t count = std::min(buttons.size(), records.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (buttons[i] < kMouseButtonCount) buttons_[buttons[i]] = records[i];
    }
}

Core::SmartPointer<Mouse> CreateMouse() {
    auto* mouse = ENGINE_NEW MouseImp(InputMode::Local);
    g_localMouse = mouse;
    return Core::SmartPointer<Mouse>(mouse);
}

Core::SmartPointer<Mouse> CreateRemoteMouse() {
    return Core::SmartPointer<Mouse>(ENGINE_NEW MouseImp(InputMode::Remote));
}

Mouse* GetMouse() { return g_localMouse; }

}  // namespace Input
