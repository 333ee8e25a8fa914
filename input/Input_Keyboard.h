#pragma once
// The keyboard: polled once a frame into 256 key records (indexed by virtual
// key) with edge flags. A local keyboard reads the input back-end; a remote
// one (one per network player) never polls and takes its state from network
// records. Any keyboard hands out the changes of its last update and takes
// recorded ones back, which is how replays are made and played.
//
// Key arguments are engine codes (see Input_Keys.h). Codes outside 0-195
// answer false or 0: they come from scripts and replay settings.

#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Input_Keys.h"
#include "PAL_InputBackend.h"

#include <cstdint>
#include <vector>

namespace Input {

using KeyCodeList = std::vector<std::uint8_t>;
using KeyRecordList = std::vector<KeyRecord>;

// One key in a network state record: 12 bytes.
constexpr std::uint32_t kKeyNetworkRecordSize = 12;

class Keyboard : public Core::Object {
public:
    virtual void Update() = 0;
    virtual bool IsPressed(int code) const = 0;
    virtual bool IsTriggered(int code) const = 0;
    virtual bool IsDown(int code) const = 0;
    virtual bool IsUp(int code) const = 0;
    // Any key with virtual key 6-255 held.
    virtual bool AnyKey() const = 0;
    // The lowest engine code from 6 to 195 whose key is pressed / triggered.
    virtual bool GetPressed(int& code) const = 0;
    virtual bool GetTriggered(int& code) const = 0;
    // The character the key types with the current shift, caps lock and num
    // lock state; 0 for keys without one.
    virtual int GetKeyAsChar(int code) const = 0;
    // Clears every record and starts the release wait: keys held now do not
    // register as new presses until all keys are up (or 120 updates pass).
    virtual void Reset() = 0;
    virtual void CancelResetWait() = 0;
    // Remote only: replaces the state with the given 12-byte records.
    virtual void SetNetworkState(const void* records, std::uint32_t byteSize) = 0;
    // Local only: the records of every key with a flag set, in a buffer shared
    // by all keyboards; null and 0 when there are none.
    virtual void GetNetworkState(const void*& records, std::uint32_t& byteSize) const = 0;
    // The keys changed by the last update (virtual keys and their records).
    virtual bool GetChanges(KeyCodeList& codes, KeyRecordList& records) const = 0;
    // Clears every record, then sets the listed ones.
    virtual void SetChanges(const KeyCodeList& codes, const KeyRecordList& records) = 0;
    virtual void SetReplayStopKey(int code) = 0;
    virtual int GetReplayStopKey() const = 0;

    // The keyboard's integer setting: the engine key code that stops a
    // replay (the same value as the replay stop key).
    std::int32_t GetValue() const { return GetReplayStopKey(); }
    void SetValue(std::int32_t value) { SetReplayStopKey(value); }
};

class KeyboardImp : public Keyboard {
public:
    explicit KeyboardImp(InputMode mode = InputMode::Local);
    ~KeyboardImp() override;

    Core::Object* Clone() const override;
    const char* GetClassName() const override;
    std::uint32_t GetSize() const override;

    void Update() override;
    bool IsPressed(int code) const override;
    bool IsTriggered(int code) const override;
    bool IsDown(int code) const override;
    bool IsUp(int code) const override;
    bool AnyKey() const override;
    bool GetPressed(int& code) const override;
    bool GetTriggered(int& code) const override;
    int GetKeyAsChar(int code) const override;
    void Reset() override;
    void CancelResetWait() override;
    void SetNetworkState(const void* records, std::uint32_t byteSize) override;
    void GetNetworkState(const void*& records, std::uint32_t& byteSize) const override;
    bool GetChanges(KeyCodeList& codes, KeyRecordList& records) const override;
    void SetChanges(const KeyCodeList& codes, const KeyRecordList& records) override;
    void SetReplayStopKey(int code) override { replayStopKey_ = code; }
    int GetReplayStopKey() const override { return replayStopKey_; }

    InputMode GetMode() const { return mode_; }
    // The record of a virtual key (0-255).
    const KeyRecord& GetKeyRecord(int virtualKey) const { return keys_[virtualKey & 0xFF]; }
    bool IsWaitingForRelease() const { return releaseWait_; }

private:
    const KeyRecord* RecordOf(int code) const;

    KeyRecord keys_[kVirtualKeyCount];
    // States reported between updates and not shown yet (local only).
    PendingStates pending_[kVirtualKeyCount];
    std::vector<PAL::InputTransition> transitions_;
    InputMode mode_;
    KeyCodeList changedCodes_;
    KeyRecordList changedRecords_;
    int replayStopKey_ = Key::Escape;
    int releaseWaitCounter_ = 0;
    bool releaseWait_ = true;
};

// The local keyboard (mode 0), recorded as the one GetKeyboard answers.
Core::SmartPointer<Keyboard> CreateKeyboard();
// A remote keyboard (mode 1); not recorded.
Core::SmartPointer<Keyboard> CreateRemoteKeyboard();
// The local keyboard, or null when none exists.
Keyboard* GetKeyboard();

}  // namespace Input
