#pragma once
// Modal message boxes with the engine's icon and button codes.
//
// Every box goes through a replaceable handler. The default one always writes
// the caption and the text to stderr, and shows a real box only when a display
// is there and ENGINE_MESSAGEBOX is not "stderr": a modal box on a headless or
// unattended run would wait forever.

#include <cstddef>
#include <string>
#include <string_view>

namespace PAL {

// Icon kinds; any other value shows no icon.
enum MessageBoxIcon {
    MessageBoxIconInformation = 1,
    MessageBoxIconWarning = 2,
    MessageBoxIconError = 3,
    MessageBoxIconQuestion = 4,
};

// Buttons and results share one set of flags; a button set is the sum of its
// buttons.
enum MessageBoxButton {
    MessageBoxAbort = 0,
    MessageBoxCancel = 2,
    MessageBoxContinue = 4,
    MessageBoxIgnore = 8,
    MessageBoxNo = 16,
    MessageBoxOK = 32,
    MessageBoxRetry = 64,
    MessageBoxTryAgain = 128,
    MessageBoxYes = 256,
};

// Returns the pressed button's flag.
using MessageBoxHandler = int (*)(const char* caption, const char* text, int icon, int buttonSet);

// Shows a box through the current handler and returns the pressed button
// (MessageBoxOK when the box could not be shown). Null texts count as empty.
int ShowMessageBox(const char* caption, const char* text, int icon, int buttonSet);

// Installs a handler (null puts the default one back) and returns the previous
// one. Tests install their own so that nothing ever waits for a click.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// The default handler, for handlers that want to chain to it.
int DefaultMessageBoxHandler(const char* caption, const char* text, int icon, int buttonSet);

// The buttons a set shows, left to right: writes up to 3 flags and returns how
// many. Unknown sets show OK alone.
int GetMessageBoxButtons(int buttonSet, int buttons[3]);

// The result for a button id coming back from the native box: the button's
// flag; a box closed without a button gives Cancel when the set has one, else
// OK; anything unknown gives OK.
int GetMessageBoxResult(int buttonSet, int buttonId);

// SDL message box flags for an icon kind (0 for none).
unsigned GetMessageBoxIconFlags(int icon);

// True when the default handler only writes to stderr (ENGINE_MESSAGEBOX=stderr
// or no display).
bool IsMessageBoxStderrOnly();

// The widest line, in characters, the text of a shown box keeps: the native
// box does not wrap, and one long line makes it wider than the screen.
constexpr std::size_t kMessageBoxColumns = 72;

// `text` with every line longer than `columns` characters (UTF-8 code points)
// broken into lines of at most `columns`: at spaces (a run of spaces becomes
// the break or one space), and a longer word after its last '/' or '\\'
// within the width, else at the width. Lines already short enough, and the
// text's own line breaks, stay as they are. What the default handler shows;
// stderr gets the text unbroken.
std::string WrapMessageBoxText(std::string_view text, std::size_t columns);

}  // namespace PAL
