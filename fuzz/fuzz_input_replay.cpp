// Replayed and remote input. The input is a sequence of operations, each a
// selector byte (mod 7) and its data, integers little-endian:
//   0 keyboard change list: u8 n, n virtual keys; u8 m, m 5-byte key records
//   1 mouse change list: i32 previous x, y, u8 moved, i32 current x, y;
//     u8 n, n buttons; u8 m, m 5-byte records
//   2 remote keyboard state: u16 length, that many bytes
//   3 remote mouse state: u8 length, that many bytes
//   4 a polled frame (the local devices read a back-end that holds nothing)
//   5 reset; 6 cancel the reset wait.
// After every operation each device answers every query a game makes.

#include "FuzzSupport.h"
#include "Input_Keyboard.h"
#include "Input_Mouse.h"
#include "PAL_InputBackend.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A back-end with a window at a fixed place and nothing held.
class QuietBackend : public PAL::InputBackend {
public:
    // Every one of the 256 entries is zeroed, so a polled frame (operation 4) reads no key held on
    // the local keyboard.
    void ReadKeyState(std::uint8_t held[256]) override { std::memset(held, 0, 256); }
    bool IsToggled(int) override { return false; }
    // The fixed cursor point (150, 250) lies inside the rectangle GetClientRect reports below,
    // whether its last two numbers are taken as a size or as the far corner.
    void GetCursorScreen(int& x, int& y) override {
        x = 150;
        y = 250;
    }
    void SetCursorScreen(void*, int, int) override {}
    bool IsButtonHeld(int) override { return false; }
    void ShowCursor(bool) override {}
    bool IsCursorShown() override { return true; }
    // Only a non-null handle yields a rectangle; the local mouse gets the address of fakeWindow,
    // so its lookups succeed.
    bool GetClientRect(void* window, PAL::ClientRect& rect) override {
        if (!window) return false;
        rect = PAL::ClientRect{100, 200, 640, 480};
        return true;
    }
};

// A single back-end serves the whole process; its address is handed to PAL, so it must outlive
// every device made from it.
QuietBackend backend;
// Only the address is used, as a non-null window handle; the value is never read.
int fakeWindow;

// Reads four bytes low byte first: 01 02 00 80 gives 0x80000201, a negative int32.
std::int32_t Int32(FuzzSupport::Bytes& in) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(in.Byte()) << (8 * i);
    return static_cast<std::int32_t>(value);
}

// Reads the five bytes of a key record in the order pressed, triggered, heldBefore, down, up,
// matching the 5-byte records of operations 0 and 1.
Input::KeyRecord Record(FuzzSupport::Bytes& in) {
    Input::KeyRecord record;
    record.pressed = in.Byte();
    record.triggered = in.Byte();
    record.heldBefore = in.Byte();
    record.down = in.Byte();
    record.up = in.Byte();
    return record;
}

// Key codes run from -2 to 259, so each query sees codes below 0 and above 255 as well as every
// valid one; the sums go into a volatile so the calls are kept.
void Query(Input::Keyboard& keyboard) {
    int code = 0;
    unsigned sink = keyboard.AnyKey() + keyboard.GetPressed(code) + keyboard.GetTriggered(code);
    for (int c = -2; c < 260; ++c) {
        sink += keyboard.IsPressed(c) + keyboard.IsTriggered(c) + keyboard.IsDown(c) + keyboard.IsUp(c);
        sink += static_cast<unsigned>(keyboard.GetKeyAsChar(c));
    }
    Input::KeyCodeList codes;
    Input::KeyRecordList records;
    keyboard.GetChanges(codes, records);
    const void* state = nullptr;
    std::uint32_t bytes = 0;
    keyboard.GetNetworkState(state, bytes);
    volatile unsigned keep = sink;
    (void)keep;
}

// Buttons run from -1 to 4, one below the first index and past the usual few.
void Query(Input::Mouse& mouse) {
    int x = 0, y = 0;
    mouse.GetPosition(x, y);
    const Math::Point2D position = mouse.GetPosition();
    unsigned sink = static_cast<unsigned>(mouse.GetPositionX()) + static_cast<unsigned>(mouse.GetPositionY());
    sink += mouse.IsInWindow() + mouse.IsMoved() + (position.x > 0.0f);
    for (int b = -1; b < 5; ++b) sink += mouse.IsPressed(b) + mouse.IsTriggered(b) + mouse.IsDown(b) + mouse.IsUp(b);
    Input::MouseChangeState changes;
    Input::ButtonList buttons;
    Input::ButtonRecordList records;
    mouse.GetChanges(changes, buttons, records);
    const void* state = nullptr;
    std::uint32_t bytes = 0;
    mouse.GetNetworkState(state, bytes);
    volatile unsigned keep = sink;
    (void)keep;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PAL::SetInputBackend(&backend);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Registered again before each input so the devices created next read this back-end.
    PAL::SetInputBackend(&backend);
    Core::SmartPointer<Input::Keyboard> keyboard = Input::CreateKeyboard();
    Core::SmartPointer<Input::Keyboard> remoteKeyboard = Input::CreateRemoteKeyboard();
    Core::SmartPointer<Input::Mouse> mouse = Input::CreateMouse();
    Core::SmartPointer<Input::Mouse> remoteMouse = Input::CreateRemoteMouse();
    mouse->SetWindowHandle(&fakeWindow);

    FuzzSupport::Bytes in(data, size);
    // At most 256 operations per input; the loop ends early once the bytes run out.
    for (int step = 0; step < 256 && !in.Empty(); ++step) {
        switch (in.Byte() % 7) {
            case 0: {
                // Counts are single bytes, so one change list holds at most 255 codes and 255
                // records.
                Input::KeyCodeList codes(in.Byte());
                for (auto& code : codes) code = in.Byte();
                Input::KeyRecordList records(in.Byte());
                for (auto& record : records) record = Record(in);
                // Both keyboards get the same lists, so local and remote handling of one change
                // set can be compared.
                keyboard->SetChanges(codes, records);
                remoteKeyboard->SetChanges(codes, records);
                break;
            }
            case 1: {
                Input::MouseChangeState state;
                state.previousX = Int32(in);
                state.previousY = Int32(in);
                state.moved = in.Byte();
                state.currentX = Int32(in);
                state.currentY = Int32(in);
                Input::ButtonList buttons(in.Byte());
                for (auto& button : buttons) button = in.Byte();
                Input::ButtonRecordList records(in.Byte());
                for (auto& record : records) record = Record(in);
                mouse->SetChanges(state, buttons, records);
                remoteMouse->SetChanges(state, buttons, records);
                break;
            }
            case 2: {
                // Two bytes, low first, give a length of 0 to 65535, e.g. FF 01 gives 511.
                std::size_t length = in.Byte();
                length |= static_cast<std::size_t>(in.Byte()) << 8;
                std::vector<std::uint8_t> bytes(length);
                for (auto& byte : bytes) byte = in.Byte();
                // The remote state is also fed to the local keyboard, which must cope with it too.
                remoteKeyboard->SetNetworkState(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
                keyboard->SetNetworkState(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
                break;
            }
            case 3: {
                std::vector<std::uint8_t> bytes(in.Byte());
                for (auto& byte : bytes) byte = in.Byte();
                remoteMouse->SetNetworkState(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
                mouse->SetNetworkState(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
                break;
            }
            case 4:
                keyboard->Update();
                remoteKeyboard->Update();
                mouse->Update();
                remoteMouse->Update();
                break;
            case 5:
                keyboard->Reset();
                remoteKeyboard->Reset();
                mouse->Reset();
                remoteMouse->Reset();
                break;
            // Only selector 6 lands here, since % 7 gives 0 to 6; the mice have no reset wait to
            // cancel.
            default:
                keyboard->CancelResetWait();
                remoteKeyboard->CancelResetWait();
                break;
        }
        // All four devices answer every query after each operation, including the last one before
        // the bytes run out.
        Query(*keyboard);
        Query(*remoteKeyboard);
        Query(*mouse);
        Query(*remoteMouse);
    }
    return 0;
}
