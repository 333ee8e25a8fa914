/*
 * Tests the message-box layer: turning a button-set code into its buttons in left-to-right order
 * and a pressed button into a result, icon kinds into SDL flags, sending ShowMessageBox through an
 * installed handler, choosing stderr-only output from the environment, and wrapping long text. The
 * handler test shares the global g_seen with RecordingHandler and resets it first. Environment
 * changes are made through scoped ScopedEnv objects.
 */
#include "PAL_MessageBox.h"
#include "PalTestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(MessageBoxTest, ButtonSetsShowTheirButtonsLeftToRight) {
    struct Case {
        int set;
        std::vector<int> buttons;
    };
    // Sets 0, 35 and -1 fall back to the single button 32, the same as set 32 itself; the other
    // rows fix the order, so set 72 puts 0 first.
    const Case cases[] = {
        {34, {32, 2}},         {72, {0, 64, 8}},  {274, {256, 16, 2}}, {272, {256, 16}},
        {66, {64, 2}},         {134, {2, 128, 4}}, {0, {32}},           {32, {32}},
        {35, {32}},            {-1, {32}},
    };
    for (const Case& c : cases) {
        // Filled with -7 so that a slot the function reports in count but never writes shows up as
        // -7 in the comparison.
        int buttons[3] = {-7, -7, -7};
        const int count = PAL::GetMessageBoxButtons(c.set, buttons);
        EXPECT_EQ(std::vector<int>(buttons, buttons + count), c.buttons) << "set " << c.set;
    }
}

TEST(MessageBoxTest, PressedButtonsMapToResults) {
    struct Case {
        int set;
        int pressed;
        int result;
    };
    // Unlisted presses fall back: -1, as when the frame closes the box, gives Cancel (2) where the
    // set has it and 32 otherwise; 2 and 999 are absent from set 272 and give 32.
    const Case cases[] = {
        {34, 32, 32},    // OK of OK/Cancel
        {34, 2, 2},      // Cancel
        {34, -1, 2},     // closed by the frame: Cancel where there is one
        {0, -1, 32},     // ... and OK where there is not
        {72, 0, 0},      // Abort is flag 0
        {72, 64, 64},    {72, 8, 8},      {274, 256, 256}, {274, 16, 16},
        {134, 128, 128}, {134, 4, 4},
        {272, 2, 32},    // a button the set does not have
        {272, 999, 32},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PAL::GetMessageBoxResult(c.set, c.pressed), c.result) << c.set << "/" << c.pressed;
    }
}

TEST(MessageBoxTest, IconKindsMapToSdlFlags) {
    EXPECT_EQ(PAL::GetMessageBoxIconFlags(1), unsigned(SDL_MESSAGEBOX_INFORMATION));
    EXPECT_EQ(PAL::GetMessageBoxIconFlags(2), unsigned(SDL_MESSAGEBOX_WARNING));
    EXPECT_EQ(PAL::GetMessageBoxIconFlags(3), unsigned(SDL_MESSAGEBOX_ERROR));
    EXPECT_EQ(PAL::GetMessageBoxIconFlags(4), unsigned(SDL_MESSAGEBOX_INFORMATION));
    // Kinds outside 1 to 4 give no flags; kind 4 shares the information flag with kind 1.
    EXPECT_EQ(PAL::GetMessageBoxIconFlags(0), 0u);
    EXPECT_EQ(PAL::GetMessageBoxIconFlags(5), 0u);
}

// RecordingHandler overwrites every field but carries calls forward, so calls counts every call
// the handler has received.
struct Seen {
    std::string caption, text;
    int icon = -1, set = -1, calls = 0;
};
Seen g_seen;

int RecordingHandler(const char* caption, const char* text, int icon, int set) {
    // Building std::string from null is not allowed, so the call at 598 passes only because empty
    // strings reach the handler in place of nullptr.
    g_seen = {caption, text, icon, set, g_seen.calls + 1};
    return PAL::MessageBoxCancel;
}

TEST(MessageBoxTest, GoesThroughTheInstalledHandlerUntilRemoved) {
    // g_seen is global and calls accumulates, so it is reset before the handler is installed.
    g_seen = {};
    {
        paltest::ScopedMessageBoxHandler handler(&RecordingHandler);
        EXPECT_EQ(PAL::ShowMessageBox("Script Error", "bad chunk", 3, 34), PAL::MessageBoxCancel);
        EXPECT_EQ(g_seen.caption, "Script Error");
        EXPECT_EQ(g_seen.text, "bad chunk");
        EXPECT_EQ(g_seen.icon, 3);
        EXPECT_EQ(g_seen.set, 34);
        PAL::ShowMessageBox(nullptr, nullptr, 0, 0);
        EXPECT_EQ(g_seen.caption, "");
        EXPECT_EQ(g_seen.text, "");
        EXPECT_EQ(g_seen.calls, 2);
    }
    // Back to the default handler: stderr only here, answering OK.
    paltest::ScopedEnv env("ENGINE_MESSAGEBOX", "stderr");
    // With the setting on stderr, the default handler writes "caption: text" and answers OK even
    // for set 274; calls staying at 2 shows the recording handler is gone.
    testing::internal::CaptureStderr();
    EXPECT_EQ(PAL::ShowMessageBox("Error", "something broke", 3, 274), PAL::MessageBoxOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: something broke\n");
    EXPECT_EQ(g_seen.calls, 2);
}

TEST(MessageBoxTest, StaysOnStderrWithoutADisplayOrWhenAskedTo) {
    {
        paltest::ScopedEnv env("ENGINE_MESSAGEBOX", "stderr");
        EXPECT_TRUE(PAL::IsMessageBoxStderrOnly());
    }
    // With the setting and both display variables unset, output is stderr-only; setting DISPLAY
    // alone is enough to allow the native box.
    paltest::ScopedEnv noSetting("ENGINE_MESSAGEBOX", nullptr);
    paltest::ScopedEnv noX("DISPLAY", nullptr);
    paltest::ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
    EXPECT_TRUE(PAL::IsMessageBoxStderrOnly());
    paltest::ScopedEnv x("DISPLAY", ":99");
    EXPECT_FALSE(PAL::IsMessageBoxStderrOnly());
}

// The native box does not wrap: long lines are broken at spaces, a long path
// after a separator, a word with neither at the width, never inside a
// character; short lines and the text's own breaks stay.
TEST(MessageBoxTest, LongLinesAreWrappedForTheBox) {
    // Columns count characters, not bytes, and 0 leaves the text as it is. At 10 columns, "one
    // two" (7) cannot take " three" (13), so the line breaks there.
    const struct {
        const char* name;
        std::string text;
        std::size_t columns;
        std::string wrapped;
    } rows[] = {
        {"short lines kept", "Error:  two spaces\n\nthen a line", 20, "Error:  two spaces\n\nthen a line"},
        {"at spaces", "one two three four five six", 10, "one two\nthree four\nfive six"},
        {"a run of spaces", "one    two three     four", 9, "one two\nthree\nfour"},
        {"own breaks kept", "first line is long\nshort\nsecond one too", 10,
         "first line\nis long\nshort\nsecond one\ntoo"},
        {"a path", "In: /home/player/games/cogsley/Resources now", 16,
         "In:\n/home/player/\ngames/cogsley/\nResources now"},
        {"a backslash path", "C:\\Games\\Cogsley\\Resources", 12, "C:\\Games\\\nCogsley\\\nResources"},
        {"no separator", "abcdefghijklmnopqrstuvwxyz", 10, "abcdefghij\nklmnopqrst\nuvwxyz"},
        {"characters, not bytes", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9 \xc3\xa9\xc3\xa9", 5,
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\n\xc3\xa9\xc3\xa9"},
        {"a long word in characters", "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac", 2, "\xe2\x82\xac\xe2\x82\xac\n\xe2\x82\xac"},
        {"no width", "stays as it is", 0, "stays as it is"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(PAL::WrapMessageBoxText(row.text, row.columns), row.wrapped) << row.name;
    }
}

}  // namespace
