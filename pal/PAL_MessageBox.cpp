/*
 * Shows modal message boxes through a replaceable handler kept in an atomic pointer.
 * ShowMessageBox loads that pointer and falls back to DefaultMessageBoxHandler when it is null.
 * The default handler first writes the caption and text to stderr, and stops there when
 * IsMessageBoxStderrOnly says so. Otherwise it turns the button set into up to three SDL buttons,
 * wraps the text to kMessageBoxColumns, shows the SDL box and maps the pressed id back to a button
 * flag. Wrapping counts UTF-8 code points by skipping continuation bytes, so a cut never splits a
 * character.
 */
#include "PAL_MessageBox.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace PAL {

namespace {

// The installed handler, with null meaning the default one. It is atomic so that a load in
// ShowMessageBox and an exchange in SetMessageBoxHandler need no lock.
std::atomic<MessageBoxHandler> g_handler{nullptr};

// Any flag not listed, MessageBoxOK included, falls to the default label "OK".
const char* ButtonText(int button) {
    switch (button) {
        case MessageBoxAbort: return "Abort";
        case MessageBoxCancel: return "Cancel";
        case MessageBoxContinue: return "Continue";
        case MessageBoxIgnore: return "Ignore";
        case MessageBoxNo: return "No";
        case MessageBoxRetry: return "Retry";
        case MessageBoxTryAgain: return "Try Again";
        case MessageBoxYes: return "Yes";
        default: return "OK";
    }
}

// Characters (UTF-8 code points) in `text`.
std::size_t Columns(std::string_view text) {
    std::size_t columns = 0;
    // Counts every byte that is not a continuation byte (10xxxxxx), so the two-byte "é" counts as
    // one.
    for (const char c : text) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return columns;
}

// The bytes of the first `columns` characters of `text`.
std::size_t BytesOfColumns(std::string_view text, std::size_t columns) {
    // Returns the offset of the lead byte of character number `columns`, or text.size() when the
    // text is no longer than that. For example, "héllo" with 2 gives 3, because 'é' takes two
    // bytes.
    std::size_t at = 0;
    for (std::size_t seen = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
        if (seen++ == columns) break;
    }
    return at;
}

// Appends `line` (longer than `columns`) broken into lines, the last one
// without its line break.
void AppendWrapped(std::string_view line, std::size_t columns, std::string& out) {
    std::string current;  // the line being filled
    std::size_t used = 0;  // its characters
    // Ends the line being filled with a break and starts an empty one.
    const auto endLine = [&] {
        out.append(current).push_back('\n');
        current.clear();
        used = 0;
    };
    std::size_t at = 0;
    while (at < line.size()) {
        // Splits on single spaces, so a run of spaces yields empty words, which are skipped. The
        // run then becomes either one space or the break.
        const std::size_t end = std::min(line.find(' ', at), line.size());
        std::string_view word = line.substr(at, end - at);
        at = end + 1;
        if (word.empty()) continue;
        std::size_t width = Columns(word);
        // The word joins the current line after one space when it fits. With 10 columns, a
        // 3-character line plus "defgh" needs 3+1+5=9, so it fits.
        if (used > 0 && used + 1 + width <= columns) {
            current.append(1, ' ').append(word);
            used += 1 + width;
            continue;
        }
        if (used > 0) endLine();
        // An overlong word is cut into pieces, each on its own line, cut just after the last slash
        // or backslash within the width. A separator at byte 0 is ignored. With 10 columns,
        // "/usr/local/share/x" becomes "/usr/", "local/" and then "share/x", which is short enough
        // to carry on.
        while (width > columns) {
            std::size_t cut = BytesOfColumns(word, columns);
            const std::size_t separator = word.substr(0, cut).find_last_of("/\\");
            if (separator != std::string_view::npos && separator > 0) cut = separator + 1;
            current.assign(word.substr(0, cut));
            endLine();
            word.remove_prefix(cut);
            width = Columns(word);
        }
        // The rest of the word starts a new line that later words may join.
        current.assign(word);
        used = width;
    }
    // The last line gets no break. WrapMessageBoxText adds the text's own breaks.
    out.append(current);
}

// A display counts as present only when DISPLAY or WAYLAND_DISPLAY is set and non-empty.
bool HasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

int GetMessageBoxButtons(int buttonSet, int buttons[3]) {
    struct Set {
        int set;
        int count;
        int buttons[3];
    };
    // Each key is the sum of its buttons' flags: 34 is OK (32) plus Cancel (2), and 274 is Yes, No
    // and Cancel. Abort is 0, so Abort/Retry/Ignore sums to 72.
    static const Set sets[] = {
        {34, 2, {MessageBoxOK, MessageBoxCancel, 0}},
        {72, 3, {MessageBoxAbort, MessageBoxRetry, MessageBoxIgnore}},
        {274, 3, {MessageBoxYes, MessageBoxNo, MessageBoxCancel}},
        {272, 2, {MessageBoxYes, MessageBoxNo, 0}},
        {66, 2, {MessageBoxRetry, MessageBoxCancel, 0}},
        {134, 3, {MessageBoxCancel, MessageBoxTryAgain, MessageBoxContinue}},
    };
    for (const Set& s : sets) {
        if (s.set != buttonSet) continue;
        for (int i = 0; i < s.count; ++i) buttons[i] = s.buttons[i];
        return s.count;
    }
    buttons[0] = MessageBoxOK;
    return 1;
}

// A negative id means the box was closed without a button; the default handler's `pressed` starts
// at -1.
int GetMessageBoxResult(int buttonSet, int buttonId) {
    int buttons[3];
    const int count = GetMessageBoxButtons(buttonSet, buttons);
    bool hasCancel = false;
    for (int i = 0; i < count; ++i) {
        if (buttons[i] == buttonId) return buttonId;
        hasCancel = hasCancel || buttons[i] == MessageBoxCancel;
    }
    // Closing the box by its frame counts as Cancel where there is one.
    if (buttonId < 0 && hasCancel) return MessageBoxCancel;
    return MessageBoxOK;
}

unsigned GetMessageBoxIconFlags(int icon) {
    switch (icon) {
        case MessageBoxIconInformation: return SDL_MESSAGEBOX_INFORMATION;
        case MessageBoxIconWarning: return SDL_MESSAGEBOX_WARNING;
        case MessageBoxIconError: return SDL_MESSAGEBOX_ERROR;
        // There is no question icon; information is the closest.
        case MessageBoxIconQuestion: return SDL_MESSAGEBOX_INFORMATION;
        default: return 0;
    }
}

bool IsMessageBoxStderrOnly() {
    const char* setting = std::getenv("ENGINE_MESSAGEBOX");
    // An explicit "stderr" wins. Any other value falls back to whether there is a display.
    if (setting && std::strcmp(setting, "stderr") == 0) return true;
    return !HasDisplay();
}

std::string WrapMessageBoxText(std::string_view text, std::size_t columns) {
    // A width of 0 returns the text unchanged, which also keeps the division in the reserve below
    // from dividing by zero.
    if (columns == 0) return std::string(text);
    std::string out;
    out.reserve(text.size() + text.size() / columns + 1);
    while (true) {
        // Each pass takes one line up to '\n'. When no '\n' is left, substr with npos takes the
        // rest.
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        if (Columns(line) <= columns)
            out.append(line);
        else
            AppendWrapped(line, columns, out);
        if (end == std::string_view::npos) break;
        out.push_back('\n');
        text.remove_prefix(end + 1);
    }
    return out;
}

int DefaultMessageBoxHandler(const char* caption, const char* text, int icon, int buttonSet) {
    // The text goes to stderr unwrapped and before any box, so a box that fails or is never shown
    // still leaves a record.
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    if (IsMessageBoxStderrOnly()) return MessageBoxOK;

    int flags[3];
    const int count = GetMessageBoxButtons(buttonSet, flags);
    SDL_MessageBoxButtonData buttons[3] = {};
    for (int i = 0; i < count; ++i) {
        buttons[i].buttonid = flags[i];
        buttons[i].text = ButtonText(flags[i]);
        // The first button answers the Return key and Cancel answers Escape.
        if (i == 0) buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (flags[i] == MessageBoxCancel) buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    }
    SDL_MessageBoxData data = {};
    data.flags = GetMessageBoxIconFlags(icon) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    // The box grows with its longest line: it must fit the screen.
    const std::string wrapped = WrapMessageBoxText(text, kMessageBoxColumns);
    data.title = caption;
    data.message = wrapped.c_str();
    data.numbuttons = count;
    data.buttons = buttons;
    int pressed = -1;
    // A box that could not be shown counts as OK.
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return MessageBoxOK;
    return GetMessageBoxResult(buttonSet, pressed);
}

int ShowMessageBox(const char* caption, const char* text, int icon, int buttonSet) {
    MessageBoxHandler handler = g_handler.load();
    if (!handler) handler = &DefaultMessageBoxHandler;
    // Null texts become "" so that no handler ever receives null.
    return handler(caption ? caption : "", text ? text : "", icon, buttonSet);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    // Storing null brings back the default, because ShowMessageBox falls back to it.
    return g_handler.exchange(handler);
}

}  // namespace PAL
