#include "../support/FakeInputBackend.h"
#include "Input_Keyboard.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Input::KeyboardImp;
using Input::KeyRecord;
namespace Key = Input::Key;

constexpr int kVkA = 65;
constexpr int kVkShift = 160;

std::array<int, 5> Flags(const KeyRecord& r) { return {r.pressed, r.triggered, r.heldBefore, r.down, r.up}; }

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override { keyboard.CancelResetWait(); }

    void Step(int vk, bool held) {
        fake.held[vk] = held ? 1 : 0;
        keyboard.Update();
    }

    FakeInputBackend fake;
    KeyboardImp keyboard{Input::InputMode::Local};
};

TEST_F(KeyboardTest, PressHoldReleaseFlagTable) {
    // pressed, triggered, held before, down, up after each update.
    const struct {
        bool held;
        std::array<int, 5> flags;
        bool listed;
    } steps[] = {
        {true, {1, 1, 1, 1, 0}, true},  {true, {1, 0, 1, 0, 0}, true},  {true, {1, 0, 1, 0, 0}, true},
        {false, {0, 0, 0, 0, 1}, true}, {false, {0, 0, 0, 0, 0}, false},
    };
    int n = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(n++);
        Step(kVkA, step.held);
        EXPECT_EQ(Flags(keyboard.GetKeyRecord(kVkA)), step.flags);
        EXPECT_EQ(keyboard.IsPressed(Key::A), step.flags[0] != 0);
        EXPECT_EQ(keyboard.IsTriggered(Key::A), step.flags[1] != 0);
        EXPECT_EQ(keyboard.IsDown(Key::A), step.flags[3] != 0);
        EXPECT_EQ(keyboard.IsUp(Key::A), step.flags[4] != 0);

        Input::KeyCodeList codes;
        Input::KeyRecordList records;
        ASSERT_EQ(keyboard.GetChanges(codes, records), step.listed);
        if (step.listed) {
            ASSERT_EQ(codes, Input::KeyCodeList{kVkA});
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(Flags(records[0]), step.flags);
        }
    }
}

TEST_F(KeyboardTest, PressRightAfterReleaseDoesNotKeepUp) {
    Step(kVkA, true);
    Step(kVkA, false);
    EXPECT_TRUE(keyboard.IsUp(Key::A));
    Step(kVkA, true);
    EXPECT_EQ(Flags(keyboard.GetKeyRecord(kVkA)), (std::array<int, 5>{1, 1, 1, 1, 0}));
    Step(kVkA, true);
    EXPECT_FALSE(keyboard.IsUp(Key::A));
}

// Presses and releases reported between updates, for keys and for the mouse
// buttons the keyboard also reads (VK 1, 2, 4): each state they went through
// is shown for one update, in order, while a key whose state changed once
// shows what polling alone would.
TEST_F(KeyboardTest, PressesAndReleasesBetweenUpdatesAreShownInOrder) {
    using Flags5 = std::array<int, 5>;
    const Flags5 press{1, 1, 1, 1, 0}, held{1, 0, 1, 0, 0}, release{0, 0, 0, 0, 1}, idle{0, 0, 0, 0, 0};
    const struct Case {
        const char* name;
        bool heldBefore;            // held through the updates before
        std::vector<bool> events;   // reported since the last update
        bool heldNow;               // the polled state from then on
        std::vector<Flags5> shown;  // the record after each update
    } cases[] = {
        {"tap within one update", false, {true, false}, false, {press, release, idle}},
        {"two taps", false, {true, false, true, false}, false, {press, release, press, release, idle}},
        {"an ordinary press", false, {true}, true, {press, held, held}},
        {"an ordinary release", true, {false}, false, {release, idle}},
        {"released and pressed again", true, {false, true}, true, {release, press, held}},
        {"a press the poll also sees twice", false, {true, true}, true, {press, held}},
    };
    for (int vk : {9, 13, kVkA, 1, 2, 4}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", virtual key " + std::to_string(vk));
            Step(vk, c.heldBefore);
            Step(vk, c.heldBefore);
            for (bool down : c.events) fake.keyTransitions.push_back({static_cast<std::uint8_t>(vk), down});
            fake.held[vk] = c.heldNow ? 1 : 0;
            for (std::size_t i = 0; i < c.shown.size(); ++i) {
                keyboard.Update();
                EXPECT_EQ(Flags(keyboard.GetKeyRecord(vk)), c.shown[i]) << "update " << i;
                Input::KeyCodeList codes;
                Input::KeyRecordList records;
                const bool listed = c.shown[i] != idle;
                ASSERT_EQ(keyboard.GetChanges(codes, records), listed) << "update " << i;
                if (listed) {
                    EXPECT_EQ(codes, Input::KeyCodeList{static_cast<std::uint8_t>(vk)});
                }
            }
            Step(vk, false);
            Step(vk, false);
        }
    }
}

TEST_F(KeyboardTest, ATapBeforeAResetOrDuringTheReleaseWaitDoesNotRegister) {
    fake.keyTransitions = {{Input::kVirtualKeyCount - 2, true}, {Input::kVirtualKeyCount - 2, false}};
    keyboard.Reset();
    keyboard.Update();
    EXPECT_FALSE(keyboard.IsWaitingForRelease());
    EXPECT_FALSE(keyboard.GetKeyRecord(Input::kVirtualKeyCount - 2).Any());

    // A remote keyboard's reset leaves the local reports alone.
    fake.keyTransitions = {{kVkA, true}, {kVkA, false}};
    KeyboardImp remote(Input::InputMode::Remote);
    remote.Reset();
    EXPECT_EQ(fake.keyTransitions.size(), 2u);

    fake.held[kVkShift] = 1;
    keyboard.Reset();
    fake.keyTransitions = {{kVkA, true}, {kVkA, false}};
    keyboard.Update();
    EXPECT_TRUE(keyboard.IsWaitingForRelease());
    fake.held[kVkShift] = 0;
    keyboard.Update();
    EXPECT_FALSE(keyboard.IsWaitingForRelease());
    keyboard.Update();
    EXPECT_EQ(Flags(keyboard.GetKeyRecord(kVkA)), (std::array<int, 5>{0, 0, 0, 0, 0}));
}

TEST_F(KeyboardTest, ReleaseWaitAfterResetEndsAtUpdate121) {
    Step(kVkA, true);
    keyboard.Reset();
    EXPECT_FALSE(keyboard.IsPressed(Key::A));
    for (int i = 1; i <= 120; ++i) {
        keyboard.Update();
        ASSERT_FALSE(keyboard.IsPressed(Key::A)) << "update " << i;
        Input::KeyCodeList codes;
        Input::KeyRecordList records;
        ASSERT_FALSE(keyboard.GetChanges(codes, records));
    }
    EXPECT_TRUE(keyboard.IsWaitingForRelease());
    keyboard.Update();  // the 121st
    EXPECT_FALSE(keyboard.IsWaitingForRelease());
    EXPECT_TRUE(keyboard.IsTriggered(Key::A));
    EXPECT_TRUE(keyboard.IsDown(Key::A));

    // A second Reset during the wait does not restart the count.
    keyboard.Reset();
    for (int i = 1; i <= 60; ++i) keyboard.Update();
    keyboard.Reset();
    for (int i = 61; i <= 120; ++i) keyboard.Update();
    EXPECT_TRUE(keyboard.IsWaitingForRelease());
    keyboard.Update();
    EXPECT_FALSE(keyboard.IsWaitingForRelease());
    EXPECT_TRUE(keyboard.IsTriggered(Key::A));
}

TEST_F(KeyboardTest, ReleaseWaitEndsWhenEverythingIsUp) {
    // A held mouse button (VK 1) blocks the wait like any key.
    fake.held[1] = 1;
    keyboard.Reset();
    for (int i = 0; i < 5; ++i) keyboard.Update();
    EXPECT_TRUE(keyboard.IsWaitingForRelease());
    fake.held[1] = 0;
    keyboard.Update();
    EXPECT_FALSE(keyboard.IsWaitingForRelease());
    Step(kVkA, true);
    EXPECT_TRUE(keyboard.IsTriggered(Key::A));

    // Key 255 is never polled, so it cannot hold the wait either.
    keyboard.Reset();
    fake.held[kVkA] = 0;
    fake.held[255] = 1;
    keyboard.Update();
    EXPECT_FALSE(keyboard.IsWaitingForRelease());
    EXPECT_FALSE(keyboard.GetKeyRecord(255).pressed);
}

TEST_F(KeyboardTest, QueriesByCode) {
    fake.held[kVkA] = 1;
    fake.held[static_cast<unsigned char>('1')] = 1;
    keyboard.Update();
    int code = -1;
    ASSERT_TRUE(keyboard.GetPressed(code));
    EXPECT_EQ(code, 44);  // the digit comes first
    ASSERT_TRUE(keyboard.GetTriggered(code));
    EXPECT_EQ(code, 44);
    EXPECT_TRUE(keyboard.AnyKey());

    keyboard.Update();
    EXPECT_FALSE(keyboard.GetTriggered(code));

    // Mouse buttons are keys below 6: neither AnyKey nor GetPressed see them.
    std::memset(fake.held, 0, sizeof(fake.held));
    fake.held[1] = 1;
    fake.held[5] = 1;
    keyboard.Update();
    EXPECT_TRUE(keyboard.IsPressed(0));
    EXPECT_FALSE(keyboard.AnyKey());
    EXPECT_FALSE(keyboard.GetPressed(code));

    // Codes from scripts and replay settings may be anything.
    for (int bad : {-1, 196, 255, 100000, -100000}) {
        EXPECT_FALSE(keyboard.IsPressed(bad));
        EXPECT_FALSE(keyboard.IsTriggered(bad));
        EXPECT_FALSE(keyboard.IsDown(bad));
        EXPECT_FALSE(keyboard.IsUp(bad));
        EXPECT_EQ(keyboard.GetKeyAsChar(bad), 0);
    }
}

TEST_F(KeyboardTest, AliasedCodesShareOneKey) {
    fake.held[21] = 1;  // kana: engine codes 15, 16 and 17
    fake.held[254] = 1;
    keyboard.Update();
    EXPECT_TRUE(keyboard.IsPressed(15));
    EXPECT_TRUE(keyboard.IsPressed(17));
    EXPECT_TRUE(keyboard.IsPressed(195));
    EXPECT_EQ(Input::GetVirtualKey(82), 95);
    EXPECT_EQ(Input::GetVirtualKey(166), 223);
    EXPECT_EQ(Input::GetVirtualKey(167), 225);
    EXPECT_EQ(Input::GetVirtualKey(196), -1);
}

// The key table is a stored format (replays and network records hold virtual
// keys, scripts and settings engine codes): every entry is checked against a
// table written out here on its own, one row per group of keys.
TEST(KeyTable, EveryEngineCodeMapsToItsVirtualKey) {
    const int expected[] = {
        1, 2, 3, 4, 5, 6,                                                  // buttons, cancel
        8, 9, 12, 13,                                                      // backspace, tab, clear, return
        16, 17, 18, 19, 20,                                                // shift .. caps lock
        21, 21, 21,                                                        // kana
        23, 24, 25, 25,                                                    // junja, final, kanji
        27,                                                                // escape
        28, 29, 30, 31,                                                    // convert .. mode change
        32,                                                                // space
        33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47,        // page up .. help
        48, 49, 50, 51, 52, 53, 54, 55, 56, 57,                            // 0-9
        65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77,                // A-M
        78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90,                // N-Z
        91, 92, 93, 95,                                                    // Windows keys, apps, sleep
        96, 97, 98, 99, 100, 101, 102, 103, 104, 105,                      // keypad 0-9
        106, 107, 108, 109, 110, 111,                                      // keypad operators
        112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123,        // F1-F12
        124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135,        // F13-F24
        144, 145,                                                          // num lock, scroll lock
        146, 146, 147, 148, 149, 150,                                      // vendor keys
        160, 161, 162, 163, 164, 165,                                      // left/right shift, ctrl, alt
        166, 167, 168, 169, 170, 171, 172, 173, 174,                       // browser, volume ..
        175, 176, 177, 178, 179, 180, 181, 182, 183,                       // .. media, launch
        186, 187, 188, 189, 190, 191, 192,                                 // ; = , - . / `
        219, 220, 221, 222, 223,                                           // [ \ ] ' OEM 8
        225, 226, 227, 228, 229, 230, 231,                                 // 102nd key, process key ..
        233, 234, 235, 236, 237, 238, 239, 240, 241, 242, 243, 244, 245,  // vendor keys
        246, 247, 248, 249, 250, 251, 252, 253, 254,                       // attn .. OEM clear
    };
    static_assert(sizeof(expected) / sizeof(expected[0]) == 196);
    ASSERT_EQ(Input::kKeyCodeCount, 196);
    for (int code = 0; code < 196; ++code) EXPECT_EQ(Input::GetVirtualKey(code), expected[code]) << "code " << code;
    for (int bad : {-1, 196, 255, 1000}) EXPECT_EQ(Input::GetVirtualKey(bad), -1);
}

// The keyboard's integer setting is the key that stops a replay.
TEST_F(KeyboardTest, ValueIsTheReplayStopKey) {
    EXPECT_EQ(keyboard.GetValue(), Input::Key::Escape);
    keyboard.SetValue(Input::Key::Return);
    EXPECT_EQ(keyboard.GetValue(), Input::Key::Return);
    EXPECT_EQ(keyboard.GetReplayStopKey(), Input::Key::Return);
    keyboard.SetReplayStopKey(Input::Key::Space);
    EXPECT_EQ(keyboard.GetValue(), Input::Key::Space);
}

TEST_F(KeyboardTest, KeyAsChar) {
    struct Case {
        int code;
        bool shift, caps, numLock;
        int expected;
    };
    const Case cases[] = {
        {53, false, false, false, 'a'}, {53, true, false, false, 'A'},  {53, false, true, false, 'A'},
        {53, true, true, false, 'a'},   {78, false, true, false, 'Z'},  {43, false, false, false, '0'},
        {44, true, false, false, '!'},  {43, true, true, false, ')'},   {45, true, false, false, '@'},
        {83, false, false, true, '0'},  {92, true, false, true, '9'},   {83, false, false, false, 0},
        {97, false, false, true, '.'},  {97, false, false, false, 0},   {93, false, false, false, '*'},
        {94, true, false, false, '+'},  {96, false, false, false, '-'}, {98, false, false, false, '/'},
        {95, false, false, true, 0},    {7, true, false, false, '\t'},  {9, false, false, false, '\n'},
        {27, true, false, false, ' '},  {155, false, false, false, ';'}, {155, true, false, false, ':'},
        {161, false, false, false, '`'}, {161, true, false, false, '~'}, {163, false, false, false, '\\'},
        {163, true, false, false, '|'}, {165, true, false, false, '"'}, {166, false, false, false, 0},
        {22, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        fake.held[kVkShift] = c.shift ? 1 : 0;
        fake.toggled[20] = c.caps;
        fake.toggled[144] = c.numLock;
        keyboard.Update();
        EXPECT_EQ(keyboard.GetKeyAsChar(c.code), c.expected)
            << "shift " << c.shift << " caps " << c.caps << " num " << c.numLock;
    }
    // The right shift key counts as shift too.
    fake.held[kVkShift] = 0;
    fake.held[161] = 1;
    fake.toggled[20] = false;
    keyboard.Update();
    EXPECT_EQ(keyboard.GetKeyAsChar(53), 'A');
}

std::vector<std::uint8_t> Record(std::uint32_t vk, std::uint8_t pressed, std::uint8_t up = 0) {
    std::vector<std::uint8_t> r(12, 0);
    r[0] = pressed;
    r[4] = up;
    r[8] = static_cast<std::uint8_t>(vk);
    r[9] = static_cast<std::uint8_t>(vk >> 8);
    r[10] = static_cast<std::uint8_t>(vk >> 16);
    r[11] = static_cast<std::uint8_t>(vk >> 24);
    return r;
}

TEST_F(KeyboardTest, NetworkStateRoundTrip) {
    KeyboardImp remote(Input::InputMode::Remote);
    const void* records = reinterpret_cast<const void*>(1);
    std::uint32_t size = 99;
    keyboard.GetNetworkState(records, size);
    EXPECT_EQ(records, nullptr);
    EXPECT_EQ(size, 0u);

    fake.held[kVkA] = 1;
    fake.held[kVkShift] = 1;
    fake.held[38] = 1;
    keyboard.Update();
    fake.held[38] = 0;  // released: only its up flag stays
    keyboard.Update();
    keyboard.GetNetworkState(records, size);
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(size, 3u * 12u);

    remote.SetNetworkState(records, size);
    for (int vk = 0; vk < 256; ++vk) {
        EXPECT_EQ(Flags(remote.GetKeyRecord(vk)), Flags(keyboard.GetKeyRecord(vk))) << vk;
    }
    EXPECT_TRUE(remote.IsPressed(Key::A));
    EXPECT_TRUE(remote.IsUp(33));  // engine code 33 is the up arrow

    // A remote keyboard hands nothing out and never polls; a local one takes
    // no network state.
    remote.GetNetworkState(records, size);
    EXPECT_EQ(records, nullptr);
    EXPECT_EQ(size, 0u);
    fake.held[kVkA] = 0;
    remote.Update();
    EXPECT_TRUE(remote.IsPressed(Key::A));
    const auto z = Record('Z', 1);
    keyboard.SetNetworkState(z.data(), 12);
    EXPECT_FALSE(keyboard.IsPressed(78));
}

TEST_F(KeyboardTest, MalformedNetworkRecordsAreIgnored) {
    KeyboardImp remote(Input::InputMode::Remote);

    // Codes past the key array, including ones that would wrap a signed index.
    std::vector<std::uint8_t> message;
    for (std::uint32_t vk : {300u, 256u, 0xFFFFFFFFu, 0x80000000u, static_cast<std::uint32_t>(kVkA)}) {
        const auto r = Record(vk, 1);
        message.insert(message.end(), r.begin(), r.end());
    }
    remote.SetNetworkState(message.data(), static_cast<std::uint32_t>(message.size()));
    EXPECT_TRUE(remote.IsPressed(Key::A));
    for (int vk = 0; vk < 256; ++vk) {
        if (vk != kVkA) {
            EXPECT_FALSE(remote.GetKeyRecord(vk).Any()) << vk;
        }
    }

    // A 13-byte message holds one whole record; the stray byte is dropped.
    auto one = Record('B', 1);
    one.push_back(0xFF);
    remote.SetNetworkState(one.data(), 13);
    EXPECT_TRUE(remote.IsPressed(54));
    EXPECT_FALSE(remote.IsPressed(Key::A));  // the state was replaced

    // Shorter than a record: nothing, but the old state is gone.
    remote.SetNetworkState(one.data(), 11);
    EXPECT_FALSE(remote.IsPressed(54));
    remote.SetNetworkState(nullptr, 1200);
    EXPECT_FALSE(remote.AnyKey());

    // No more than 256 records are read, whatever size is claimed.
    std::vector<std::uint8_t> many;
    for (int i = 0; i < 256; ++i) {
        const auto r = Record(static_cast<std::uint32_t>(i), 0, 0);
        many.insert(many.end(), r.begin(), r.end());
    }
    const auto extra = Record(kVkA, 1);
    many.insert(many.end(), extra.begin(), extra.end());
    remote.SetNetworkState(many.data(), static_cast<std::uint32_t>(many.size()));
    EXPECT_FALSE(remote.IsPressed(Key::A));
}

TEST_F(KeyboardTest, ChangeListsReplayAndUnequalLengths) {
    fake.held[kVkA] = 1;
    fake.held[13] = 1;
    keyboard.Update();
    Input::KeyCodeList codes;
    Input::KeyRecordList records;
    ASSERT_TRUE(keyboard.GetChanges(codes, records));
    EXPECT_EQ(codes, (Input::KeyCodeList{13, kVkA}));

    KeyboardImp replay(Input::InputMode::Remote);
    replay.SetChanges(codes, records);
    EXPECT_TRUE(replay.IsTriggered(Key::Return));
    EXPECT_TRUE(replay.IsTriggered(Key::A));

    // A longer code list than record list: the extra codes are not applied,
    // and the state before is cleared.
    Input::KeyCodeList moreCodes{'Q', 'W', 'E'};
    Input::KeyRecordList fewerRecords{records[0]};
    replay.SetChanges(moreCodes, fewerRecords);
    EXPECT_TRUE(replay.IsPressed(69));  // Q
    EXPECT_FALSE(replay.IsPressed(75));  // W
    EXPECT_FALSE(replay.IsPressed(Key::A));
    replay.SetChanges(Input::KeyCodeList{}, records);
    EXPECT_FALSE(replay.AnyKey());
}

TEST(KeyboardFactory, LocalKeyboardIsRecordedWhileItLives) {
    FakeInputBackend fake;
    EXPECT_EQ(Input::GetKeyboard(), nullptr);
    {
        auto local = Input::CreateKeyboard();
        auto remote = Input::CreateRemoteKeyboard();
        EXPECT_EQ(Input::GetKeyboard(), local.Get());
        EXPECT_EQ(local->GetRefCount(), 1);
        EXPECT_EQ(local->GetReplayStopKey(), Key::Escape);
        EXPECT_STREQ(local->GetClassName(), "Input::KeyboardImp");
        EXPECT_EQ(static_cast<KeyboardImp*>(remote.Get())->GetMode(), Input::InputMode::Remote);
    }
    EXPECT_EQ(Input::GetKeyboard(), nullptr);
}

}  // namespace
