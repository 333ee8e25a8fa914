// Replay-data files: the frame records a playback reads. What reads is
// written again and must read back the same (all but the last frame, as a
// recording writes), and every frame is injected into a keyboard and a mouse
// that then answer the queries a game makes.
//
// The seeds are written by the framework's own writer:
//   KIVO_REPLAY_DATA_WRITE_SEEDS=<source>/fuzz/corpus/kivo_replay_data fuzz/fuzz_kivo_replay_data
// (in the build folder) writes them and exits.

#include "Core_MemoryFile.h"
#include "FuzzSupport.h"
#include "Input_Keyboard.h"
#include "Input_Mouse.h"
#include "Kivo_Game.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using Frames = Kivo::Game::ReplayFrameList;

std::vector<std::uint8_t> Write(const Frames& frames) {
    Core::MemoryFile file;
    Kivo::Game::WriteReplayFrames(file, frames);
    return std::vector<std::uint8_t>(file.GetData(), file.GetData() + file.GetSize());
}

void WriteSeeds(const std::string& folder) {
    Kivo::Game::ReplayFrame held;
    held.keyboardChanged = true;
    held.keyCodes = {0x27, 0x20};
    held.keyRecords = {Input::KeyRecord{1, 1, 1, 1, 0}, Input::KeyRecord{1, 0, 1, 0, 0}};
    held.mouse.currentX = 320;
    held.mouse.currentY = 200;
    held.dt = 1.0f / 60.0f;
    Kivo::Game::ReplayFrame clicked = held;
    clicked.keyboardChanged = false;
    clicked.keyCodes.clear();
    clicked.keyRecords.clear();
    clicked.mouseChanged = true;
    clicked.buttons = {0, 1, 2};
    clicked.buttonRecords = {Input::KeyRecord{1, 1, 1, 1, 0}, Input::KeyRecord{}, Input::KeyRecord{0, 0, 0, 0, 1}};
    clicked.dt = 0.02f;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds = {
        {"three-frames.bin", Write({held, clicked, held, clicked})},
        {"one-frame.bin", Write({clicked, held})},
        {"empty.bin", Write({})},
    };
    FuzzSupport::WriteSeedsAndExit(folder, seeds);
}

bool Same(const Kivo::Game::ReplayFrame& a, const Kivo::Game::ReplayFrame& b) {
    const auto sameRecords = [](const std::vector<Input::KeyRecord>& x, const std::vector<Input::KeyRecord>& y) {
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (x[i].pressed != y[i].pressed || x[i].triggered != y[i].triggered || x[i].heldBefore != y[i].heldBefore ||
                x[i].down != y[i].down || x[i].up != y[i].up)
                return false;
        return true;
    };
    return a.keyboardChanged == b.keyboardChanged && a.mouseChanged == b.mouseChanged && a.keyCodes == b.keyCodes &&
           a.buttons == b.buttons && sameRecords(a.keyRecords, b.keyRecords) &&
           sameRecords(a.buttonRecords, b.buttonRecords) && a.mouse.currentX == b.mouse.currentX &&
           a.mouse.currentY == b.mouse.currentY && a.dt == b.dt;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("KIVO_REPLAY_DATA_WRITE_SEEDS")) WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1u << 16) return 0;
    Core::MemoryFile file(data, static_cast<std::uint32_t>(size));
    Frames frames;
    if (!Kivo::Game::ReadReplayFrames(file, frames)) return 0;
    // Written again (the last frame dropped) and read back: the same frames.
    const std::vector<std::uint8_t> bytes = Write(frames);
    Core::MemoryFile again(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    Frames reread;
    if (!Kivo::Game::ReadReplayFrames(again, reread)) std::abort();
    if (reread.size() != (frames.empty() ? 0 : frames.size() - 1)) std::abort();
    for (std::size_t i = 0; i < reread.size(); ++i)
        if (!Same(reread[i], frames[i])) std::abort();
    // Injected as a playback would.
    Core::SmartPointer<Input::Keyboard> keyboard = Input::CreateRemoteKeyboard();
    Core::SmartPointer<Input::Mouse> mouse = Input::CreateRemoteMouse();
    for (const Kivo::Game::ReplayFrame& frame : frames) {
        if (frame.keyboardChanged)
            keyboard->SetChanges(frame.keyCodes, frame.keyRecords);
        else
            keyboard->Reset();
        mouse->SetChanges(frame.mouse, frame.buttons, frame.buttonRecords);
        for (int code = 0; code < 200; ++code) (void)(keyboard->IsPressed(code) + keyboard->IsTriggered(code));
        for (int button = 0; button < 3; ++button) (void)(mouse->IsPressed(button) + mouse->IsTriggered(button));
        int x = 0, y = 0;
        mouse->GetPosition(x, y);
    }
    return 0;
}
