// Kivo::Game: input replays. Recording captures each frame's keyboard and
// mouse changes and its dt (step 10); playback loads the start state and
// injects the frames in place of the real input (step 8).

#include "Kivo_Game.h"

#include "Core_DiskFile.h"
#include "Core_MemoryFile.h"
#include "Gui_Graphics.h"
#include "Kivo_KivNet.h"
#include "PAL_NativePath.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace Kivo {

namespace {

// Endings added to a replay's name: one for the start state saved when recording begins, one for
// the frame data written when it stops.
constexpr const char* kGameSavedEnding = "_gameSaved";
constexpr const char* kReplayDataEnding = "_replayData";
// The game as it stood before a playback; the stop key and EndReplay load it back.
constexpr const char* kBeforeReplaySave = "gameSaved_OnReplayStart";

// Flag bytes, two counts and the cursor and dt of a frame with no changes.
constexpr std::uint32_t kSmallestFrameBytes = 1 + 1 + 4 + 4 + 4;
// Each key record is written as five bytes: pressed, triggered, heldBefore, down, up.
constexpr std::uint32_t kRecordBytes = 5;

// Layout: a u32 code count, the code bytes, a u32 record count, then five bytes per record;
// ReadChanges reads it back in the same order.
void WriteChanges(Core::File& file, const std::vector<std::uint8_t>& codes, const std::vector<Input::KeyRecord>& records) {
    file << static_cast<std::uint32_t>(codes.size());
    if (!codes.empty()) file.Write(codes.data(), static_cast<std::uint32_t>(codes.size()));
    file << static_cast<std::uint32_t>(records.size());
    for (const Input::KeyRecord& r : records) {
        const std::uint8_t bytes[kRecordBytes] = {r.pressed, r.triggered, r.heldBefore, r.down, r.up};
        file.Write(bytes, kRecordBytes);
    }
}

bool ReadChanges(Core::File& file, std::vector<std::uint8_t>& codes, std::vector<Input::KeyRecord>& records) {
    std::uint32_t count = 0;
    // The third argument is the byte size of one element: 1 for a code here, kRecordBytes for a
    // record below.
    if (!Core::ReadCount(file, count, 1)) return false;
    codes.assign(count, 0);
    if (count > 0) file.Read(codes.data(), count);
    if (!Core::ReadCount(file, count, kRecordBytes)) return false;
    records.assign(count, Input::KeyRecord{});
    for (Input::KeyRecord& r : records) {
        std::uint8_t bytes[kRecordBytes] = {};
        file.Read(bytes, kRecordBytes);
        for (std::uint8_t b : bytes)
            if (b > 1) file.SetFailed();
        r = Input::KeyRecord{bytes[0], bytes[1], bytes[2], bytes[3], bytes[4]};
    }
    return !file.HasFailed();
}

// A flag byte must be 0 or 1. When the read fails, the byte stays 0, so the flag is false and the
// call returns false.
bool ReadFlag(Core::File& file, bool& flag) {
    std::uint8_t byte = 0;
    file >> byte;
    if (byte > 1) file.SetFailed();
    flag = byte == 1;
    return !file.HasFailed();
}

bool IsReplayName(const Core::String& name) {
    if (GUI::IsPlainName(name.View())) return true;
    std::fprintf(stderr, "Kivo::Game: \"%s\" is not a replay name\n", name.c_str());
    return false;
}

}  // namespace

// Per frame: the keyboard flag and its changes only if set, then the mouse flag and its changes
// only if set, then cursor X, Y and dt. For example, 3 captured frames write a count of 2 and
// frames 0 and 1.
void Game::WriteReplayFrames(Core::File& file, const ReplayFrameList& frames) {
    // The last captured frame is dropped; a recording with none writes 0.
    const std::uint32_t count = frames.empty() ? 0 : static_cast<std::uint32_t>(frames.size() - 1);
    file << count;
    for (std::uint32_t i = 0; i < count; ++i) {
        const ReplayFrame& frame = frames[i];
        file << frame.keyboardChanged;
        if (frame.keyboardChanged) WriteChanges(file, frame.keyCodes, frame.keyRecords);
        file << frame.mouseChanged;
        if (frame.mouseChanged) WriteChanges(file, frame.buttons, frame.buttonRecords);
        file << frame.mouse.currentX << frame.mouse.currentY << frame.dt;
    }
}

// Frames are appended to the list, not put in its place. A bad frame returns false and leaves the
// frames read before it in the list, so the caller clears them.
bool Game::ReadReplayFrames(Core::File& file, ReplayFrameList& frames) {
    std::uint32_t count = 0;
    // A frame with no changes still takes kSmallestFrameBytes, so the count is checked against
    // that size.
    if (!Core::ReadCount(file, count, kSmallestFrameBytes)) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        ReplayFrame frame;
        if (!ReadFlag(file, frame.keyboardChanged)) return false;
        if (frame.keyboardChanged && !ReadChanges(file, frame.keyCodes, frame.keyRecords)) return false;
        if (!ReadFlag(file, frame.mouseChanged)) return false;
        if (frame.mouseChanged && !ReadChanges(file, frame.buttons, frame.buttonRecords)) return false;
        file >> frame.mouse.currentX >> frame.mouse.currentY >> frame.dt;
        // A NaN, infinite or negative dt fails the frame.
        if (!std::isfinite(frame.dt) || frame.dt < 0.0f) file.SetFailed();
        if (file.HasFailed()) return false;
        frames.push_back(std::move(frame));
    }
    return true;
}

// No recording starts during a playback. The start state is only requested here; it is saved at
// step 3.
void Game::ReplayRecordingStart(const Core::String& name) {
    if (replaying_ || !IsReplayName(name)) return;
    recording_ = true;
    replayFrames_.clear();
    replayName_ = name;
    SaveGame(name + kGameSavedEnding);
}

void Game::ReplayRecordingStop() {
    if (!recording_ || replaying_) return;
    recording_ = false;
    // In a network game the recording stops, but no write is requested.
    if (network_->IsNetworkGame()) return;
    request_ = kRequestWriteReplay;
    replayPath_ = SavePath(replayName_ + kReplayDataEnding);
}

// SaveGame and LoadGame each set request_, and only their paths are kept. The last request,
// kRequestReplayStart, makes the save step save the current state first and then load the start
// state.
void Game::ReplayStart(const Core::String& name) {
    // A network game refuses the saves and loads a playback stands on.
    if (network_->IsNetworkGame() || !IsReplayName(name)) return;
    replaying_ = true;
    replayFrames_.clear();
    SaveGame(kBeforeReplaySave);
    LoadGame(name + kGameSavedEnding);
    request_ = kRequestReplayStart;
    replayPath_ = SavePath(name + kReplayDataEnding);
    // The frames themselves are read later, by ReadPendingReplay, when the request is served.
    replayFrameIndex_ = 0;
}

void Game::EndReplay() {
    if (!replaying_) return;
    replaying_ = false;
    LoadGame(kBeforeReplaySave);
}

// The file is written only after ReplayRecordingStop has requested it.
void Game::WritePendingReplay() {
    if (request_ != kRequestWriteReplay) return;
    Core::DiskFile file(replayPath_.View(), Core::DiskFile::kWrite);
    if (!file.HasFailed()) {
        WriteReplayFrames(file, replayFrames_);
        file.Close();
    }
    if (file.HasFailed())
        std::fprintf(stderr, "Kivo::Game: the replay could not be written to %s\n",
                     PAL::NativePath(replayPath_.c_str()).c_str());
}

void Game::ReadPendingReplay() {
    if (request_ != kRequestReplayStart) return;
    Core::DiskFile file(replayPath_.View(), Core::DiskFile::kRead);
    // A missing file plays nothing: the first injection ends the playback.
    if (file.HasFailed()) return;
    // On a damaged file the list is cleared, so the first injection ends the playback.
    if (!ReadReplayFrames(file, replayFrames_)) {
        std::fprintf(stderr, "Kivo::Game: %s is damaged; nothing is played\n",
                     PAL::NativePath(replayPath_.c_str()).c_str());
        replayFrames_.clear();
    }
}

void Game::InjectReplayInput(float* dt) {
    Input::Keyboard* keyboard = GetKeyboard().Get();
    // The stop key is checked before any frame. The keyboard is reset so that the stop key's press
    // does not reach the game.
    if (keyboard && keyboard->IsTriggered(keyboard->GetReplayStopKey())) {
        replaying_ = false;
        LoadGame(kBeforeReplaySave);
        keyboard->Reset();
        keyboard->CancelResetWait();
        return;
    }
    // This also ends a playback whose list is empty.
    if (replayFrameIndex_ < 0 || static_cast<std::size_t>(replayFrameIndex_) >= replayFrames_.size()) {
        // No record at the index (a missing or empty data file): nothing is
        // injected.
        EndReplay();
        return;
    }
    const ReplayFrame& frame = replayFrames_[static_cast<std::size_t>(replayFrameIndex_)];
    if (keyboard) {
        if (frame.keyboardChanged) {
            keyboard->SetChanges(frame.keyCodes, frame.keyRecords);
        } else {
            // A frame with no keyboard changes clears the live keyboard state. Real keys then have
            // no effect during the playback.
            keyboard->Reset();
            keyboard->CancelResetWait();
        }
    }
    if (Input::Mouse* mouse = GetMouse().Get()) {
        if (frame.mouseChanged)
            mouse->SetChanges(frame.mouse, frame.buttons, frame.buttonRecords);
        else
            mouse->SetChanges(frame.mouse, {}, {});
    }
    // The frame's dt is used only when it is finite and not negative; otherwise the caller's dt
    // stays.
    if (dt && std::isfinite(frame.dt) && frame.dt >= 0.0f) *dt = frame.dt;
    ++replayFrameIndex_;
    // After the last frame is injected, the state from before the playback is loaded back.
    if (static_cast<std::size_t>(replayFrameIndex_) == replayFrames_.size()) EndReplay();
}

void Game::CaptureReplayInput(float dt) {
    ReplayFrame frame;
    if (Input::Keyboard* keyboard = GetKeyboard().Get())
        frame.keyboardChanged = keyboard->GetChanges(frame.keyCodes, frame.keyRecords);
    if (Input::Mouse* mouse = GetMouse().Get())
        frame.mouseChanged = mouse->GetChanges(frame.mouse, frame.buttons, frame.buttonRecords);
    // An unchanged device keeps no data that WriteReplayFrames would not write.
    if (!frame.keyboardChanged) {
        frame.keyCodes.clear();
        frame.keyRecords.clear();
    }
    if (!frame.mouseChanged) {
        frame.buttons.clear();
        frame.buttonRecords.clear();
    }
    frame.dt = dt;
    replayFrames_.push_back(std::move(frame));
}

}  // namespace Kivo
