#include "Input_Keyboard.h"

#include "PAL_InputBackend.h"

#include <algorithm>
#include <cstring>

namespace Input {

namespace {

constexpr int kReleaseWaitLimit = 120;
constexpr int kShiftedDigits[10] = {')', '!', '@', '#', '$', '%', '^', '&', '*', '('};
constexpr char kPunctuation[] = ";=,-./`[\\]'";
constexpr char kShiftedPunctuation[] = ":+<_>?~{|}\"";

// Shared by every keyboard: the records of one GetNetworkState call, valid
// until the next.
std::uint8_t g_networkBuffer[kVirtualKeyCount * kKeyNetworkRecordSize];

Keyboard* g_localKeyboard = nullptr;

std::uint8_t Flag(std::uint8_t byte) { return byte != 0 ? 1 : 0; }

}  // namespace

KeyboardImp::KeyboardImp(InputMode mode) : mode_(mode) {}

KeyboardImp::~KeyboardImp() {
    if (g_localKeyboard == this) g_localKeyboard = nullptr;
}

Core::Object* KeyboardImp::Clone() const { return ENGINE_NEW KeyboardImp(mode_); }

const char* KeyboardImp::GetClassName() const { return "Input::KeyboardImp"; }

std::uint32_t KeyboardImp::GetSize() const { return sizeof(KeyboardImp); }

void KeyboardImp::Update() {
    if (mode_ != InputMode::Local) return;

    std::uint8_t held[kVirtualKeyCount] = {};
    PAL::InputBackend& backend = PAL::GetInputBackend();
    backend.ReadKeyState(held);
    backend.ReadKeyTransitions(transitions_);

    if (releaseWait_) {
        if (++releaseWaitCounter_ > kReleaseWaitLimit) {
            releaseWait_ = false;
            releaseWaitCounter_ = 0;
        } else {
            // Mouse buttons count too: they are keys 1, 2, 4, 5 and 6.
            const bool anyHeld = std::any_of(held, held + kVirtualKeyCount - 1, [](std::uint8_t h) { return h != 0; });
            // What happened during the wait does not register afterwards.
            if (anyHeld) return;
            releaseWait_ = false;
            releaseWaitCounter_ = 0;
        }
    }

    // Presses and releases since the last update, so that a key tapped
    // between two updates still shows its press and then its release.
    for (const PAL::InputTransition& t : transitions_) pending_[t.code].Push(t.down, keys_[t.code].pressed != 0);

    changedCodes_.clear();
    changedRecords_.clear();
    // Key 255 is not polled.
    for (int vk = 0; vk < kVirtualKeyCount - 1; ++vk) {
        if (keys_[vk].Poll(pending_[vk].Next(held[vk] != 0))) {
            changedCodes_.push_back(static_cast<std::uint8_t>(vk));
            changedRecords_.push_back(keys_[vk]);
        }
    }
}

const KeyRecord* KeyboardImp::RecordOf(int code) const {
    const int vk = GetVirtualKey(code);
    return vk < 0 ? nullptr : &keys_[vk];
}

bool KeyboardImp::IsPressed(int code) const {
    const KeyRecord* r = RecordOf(code);
    return r && r->pressed;
}

bool KeyboardImp::IsTriggered(int code) const {
    const KeyRecord* r = RecordOf(code);
    return r && r->triggered;
}

bool KeyboardImp::IsDown(int code) const {
    const KeyRecord* r = RecordOf(code);
    return r && r->down;
}

bool KeyboardImp::IsUp(int code) const {
    const KeyRecord* r = RecordOf(code);
    return r && r->up;
}

bool KeyboardImp::AnyKey() const {
    for (int vk = 6; vk < kVirtualKeyCount; ++vk) {
        if (keys_[vk].pressed) return true;
    }
    return false;
}

bool KeyboardImp::GetPressed(int& code) const {
    for (int c = 6; c < kKeyCodeCount; ++c) {
        if (keys_[kVirtualKeyOfCode[c]].pressed) {
            code = c;
            return true;
        }
    }
    return false;
}

bool KeyboardImp::GetTriggered(int& code) const {
    for (int c = 6; c < kKeyCodeCount; ++c) {
        if (keys_[kVirtualKeyOfCode[c]].triggered) {
            code = c;
            return true;
        }
    }
    return false;
}

int KeyboardImp::GetKeyAsChar(int code) const {
    if (code < 0 || code >= kKeyCodeCount) return 0;
    const bool shift = IsPressed(Key::LeftShift) || IsPressed(Key::RightShift);
    PAL::InputBackend& backend = PAL::GetInputBackend();

    switch (code) {
        case 7: return '\t';
        case 9: return '\n';
        case 27: return ' ';
        case 93: return '*';
        case 94: return '+';
        case 96: return '-';
        case 98: return '/';
        case 97: return backend.IsToggled(144) ? '.' : 0;
        default: break;
    }
    if (code >= 43 && code <= 52) return shift ? kShiftedDigits[code - 43] : '0' + (code - 43);
    if (code >= 53 && code <= 78) {
        const bool upper = shift != backend.IsToggled(20);
        return (upper ? 'A' : 'a') + (code - 53);
    }
    if (code >= 83 && code <= 92) return backend.IsToggled(144) ? '0' + (code - 83) : 0;
    if (code >= 155 && code <= 165) {
        return static_cast<unsigned char>(shift ? kShiftedPunctuation[code - 155] : kPunctuation[code - 155]);
    }
    return 0;
}

void KeyboardImp::Reset() {
    std::fill(std::begin(keys_), std::end(keys_), KeyRecord{});
    std::fill(std::begin(pending_), std::end(pending_), PendingStates{});
    // What the system reported before the reset (during a level load, say)
    // does not register after it.
    if (mode_ == InputMode::Local) PAL::GetInputBackend().ReadKeyTransitions(transitions_);
    // The lists describe records that no longer exist; the updates of the
    // release wait return before they would be emptied, and a replay recorded
    // meanwhile must not repeat them.
    changedCodes_.clear();
    changedRecords_.clear();
    // The counter runs on: a Reset during a wait does not extend the 120
    // updates it may last.
    releaseWait_ = true;
}

void KeyboardImp::CancelResetWait() {
    releaseWait_ = false;
    releaseWaitCounter_ = 0;
}

void KeyboardImp::SetNetworkState(const void* records, std::uint32_t byteSize) {
    if (mode_ != InputMode::Remote) return;
    Reset();
    if (!records) return;
    // The records come from a peer: only whole records, no more than there
    // are keys, and only codes that name a key.
    const auto* bytes = static_cast<const std::uint8_t*>(records);
    const std::uint32_t count = std::min<std::uint32_t>(byteSize / kKeyNetworkRecordSize, kVirtualKeyCount);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* r = bytes + i * kKeyNetworkRecordSize;
        const std::uint32_t vk = std::uint32_t(r[8]) | std::uint32_t(r[9]) << 8 | std::uint32_t(r[10]) << 16 |
                                 std::uint32_t(r[11]) << 24;
        if (vk >= static_cast<std::uint32_t>(kVirtualKeyCount)) continue;
        KeyRecord& key = keys_[vk];
        key.pressed = Flag(r[0]);
        key.triggered = Flag(r[1]);
        key.heldBefore = Flag(r[2]);
        key.down = Flag(r[3]);
        key.up = Flag(r[4]);
    }
}

void KeyboardImp::GetNetworkState(const void*& records, std::uint32_t& byteSize) const {
    records = nullptr;
    byteSize = 0;
    if (mode_ != InputMode::Local) return;
    std::uint32_t count = 0;
    for (int vk = 0; vk < kVirtualKeyCount; ++vk) {
        const KeyRecord& key = keys_[vk];
        if (!key.Any()) continue;
        std::uint8_t* r = g_networkBuffer + count * kKeyNetworkRecordSize;
        std::memset(r, 0, kKeyNetworkRecordSize);
        r[0] = key.pressed;
        r[1] = key.triggered;
        r[2] = key.heldBefore;
        r[3] = key.down;
        r[4] = key.up;
        r[8] = static_cast<std::uint8_t>(vk);
        ++count;
    }
    if (count == 0) return;
    records = g_networkBuffer;
    byteSize = count * kKeyNetworkRecordSize;
}

bool KeyboardImp::GetChanges(KeyCodeList& codes, KeyRecordList& records) const {
    if (changedCodes_.empty()) return false;
    codes = changedCodes_;
    records = changedRecords_;
    return true;
}

void KeyboardImp::SetChanges(const KeyCodeList& codes, const KeyRecordList& records) {
    std::fill(std::begin(keys_), std::end(keys_), KeyRecord{});
    // Replay files may be damaged: a list longer than its partner is cut.
    const std::size_t count = std::min(codes.size(), records.size());
    for (std::size_t i = 0; i < count; ++i) keys_[codes[i]] = records[i];
}

Core::SmartPointer<Keyboard> CreateKeyboard() {
    auto* keyboard = ENGINE_NEW KeyboardImp(InputMode::Local);
    g_localKeyboard = keyboard;
    return Core::SmartPointer<Keyboard>(keyboard);
}

Core::SmartPointer<Keyboard> CreateRemoteKeyboard() {
    return Core::SmartPointer<Keyboard>(ENGINE_NEW KeyboardImp(InputMode::Remote));
}

Keyboard* GetKeyboard() { return g_localKeyboard; }

}  // namespace Input
