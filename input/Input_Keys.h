#pragma once
// Engine key codes and key records.
//
// Scripts, the game and the replay stop key name keys by engine code: an
// index into a fixed table of 196 Windows virtual-key numbers (the virtual-key
// constants in ascending order, aliases repeated). Everything stored or sent
// (network records, replay change lists) uses the virtual-key numbers, so the
// table is data and must never be reordered.

#include <cstdint>

namespace Input {

constexpr int kKeyCodeCount = 196;
constexpr int kVirtualKeyCount = 256;

inline constexpr std::uint8_t kVirtualKeyOfCode[] = {
    1, 2, 3, 4, 5, 6,                          //   0-5: mouse buttons, cancel
    8, 9, 12, 13,                              //   6-9: backspace, tab, clear, return
    16, 17, 18, 19, 20,                        //  10-14: shift, control, alt, pause, caps lock
    21, 21, 21,                                //  15-17: kana
    23, 24, 25, 25,                            //  18-21: junja, final, kanji, kanji
    27,                                        //  22: escape
    28, 29, 30, 31,                            //  23-26: convert, non-convert, accept, mode change
    32,                                        //  27: space
    33, 34, 35, 36, 37, 38, 39, 40,            //  28-35: page up .. down
    41, 42, 43, 44, 45, 46, 47,                //  36-42: select .. help
    48, 49, 50, 51, 52, 53, 54, 55, 56, 57,    //  43-52: digits 0-9
    65, 66, 67, 68, 69, 70, 71, 72, 73, 74,    //  53-62: A-J
    75, 76, 77, 78, 79, 80, 81, 82, 83, 84,    //  63-72: K-T
    85, 86, 87, 88, 89, 90,                    //  73-78: U-Z
    91, 92, 93, 95,                            //  79-82: windows keys, applications, sleep
    96, 97, 98, 99, 100, 101, 102, 103, 104, 105,  //  83-92: keypad 0-9
    106, 107, 108, 109, 110, 111,              //  93-98: keypad * + separator - . /
    112, 113, 114, 115, 116, 117, 118, 119,    //  99-106: F1-F8
    120, 121, 122, 123, 124, 125, 126, 127,    // 107-114: F9-F16
    128, 129, 130, 131, 132, 133, 134, 135,    // 115-122: F17-F24
    144, 145,                                  // 123-124: num lock, scroll lock
    146, 146, 147, 148, 149, 150,              // 125-130: vendor keys
    160, 161, 162, 163, 164, 165,              // 131-136: left/right shift, control, alt
    166, 167, 168, 169, 170, 171, 172, 173, 174,  // 137-145: browser, volume, media, launch
    175, 176, 177, 178, 179, 180, 181, 182, 183,  // 146-154
    186, 187, 188, 189, 190, 191, 192,         // 155-161: ; = , - . / `
    219, 220, 221, 222, 223,                   // 162-166: [ \ ] ' OEM 8
    225, 226, 227, 228, 229, 230, 231,         // 167-173: 102nd key, process key, ...
    233, 234, 235, 236, 237, 238, 239,         // 174-180: vendor keys
    240, 241, 242, 243, 244, 245,              // 181-186
    246, 247, 248, 249, 250, 251, 252, 253, 254,  // 187-195: attn .. OEM clear
};
static_assert(sizeof(kVirtualKeyOfCode) == kKeyCodeCount, "the key table has 196 entries");

// The virtual key of an engine code, or -1 for a code outside 0-195.
inline int GetVirtualKey(int code) {
    return (code >= 0 && code < kKeyCodeCount) ? kVirtualKeyOfCode[code] : -1;
}

// The state of one key or mouse button: five 0/1 flags, stored and sent as
// five bytes in this order.
struct KeyRecord {
    std::uint8_t pressed = 0;     // held now
    std::uint8_t triggered = 0;   // went down in the last update
    std::uint8_t heldBefore = 0;  // was held at the previous update
    std::uint8_t down = 0;        // went down in the last update
    std::uint8_t up = 0;          // was released in the last update

    bool Any() const { return (pressed | triggered | heldBefore | down | up) != 0; }

    // One polling step with the key's current state. Returns true when the key
    // belongs in the update's change list (held, or released just now).
    bool Poll(bool held) {
        pressed = held ? 1 : 0;
        if (held) {
            if (heldBefore) {
                triggered = 0;
                down = 0;
            } else {
                triggered = 1;
                heldBefore = 1;
                down = 1;
            }
            // "up" means released in the last update; a key pressed again
            // straight after its release must not keep reporting it.
            up = 0;
            return true;
        }
        up = heldBefore ? 1 : 0;
        triggered = 0;
        heldBefore = 0;
        down = 0;
        return up != 0;
    }
};
static_assert(sizeof(KeyRecord) == 5, "key records are stored as five bytes");

// The states a key or button went through between two updates that its
// record has not shown yet, oldest first. A press and release quicker than
// one update are shown one per update (the press, then the release), so
// neither is lost; a key whose state changed once shows just what polling
// shows. Holds up to eight states: past that the polled state takes over.
struct PendingStates {
    std::uint8_t bits = 0;
    std::uint8_t count = 0;

    // Queues a reported state unless it repeats the last one queued (or, with
    // none queued, the one `shown` now).
    void Push(bool held, bool shown) {
        const bool last = count ? ((bits >> (count - 1)) & 1) != 0 : shown;
        if (held == last || count == 8) return;
        bits = static_cast<std::uint8_t>(bits | (held ? 1u : 0u) << count);
        ++count;
    }
    // The state to show in this update: the oldest queued one, else `now`.
    bool Next(bool now) {
        if (count == 0) return now;
        const bool held = (bits & 1) != 0;
        bits = static_cast<std::uint8_t>(bits >> 1);
        --count;
        return held;
    }
    bool Empty() const { return count == 0; }
    void Clear() { bits = count = 0; }
};

// A local device polls the system; a remote one is fed from the network.
enum class InputMode : std::int32_t { Local = 0, Remote = 1 };

// Engine codes the rest of the engine and the tests name.
namespace Key {
constexpr int Tab = 7;
constexpr int Return = 9;
constexpr int Escape = 22;
constexpr int Space = 27;
constexpr int Digit0 = 43;
constexpr int A = 53;
constexpr int Numpad0 = 83;
constexpr int F1 = 99;
constexpr int LeftShift = 131;
constexpr int RightShift = 132;
}  // namespace Key

}  // namespace Input
