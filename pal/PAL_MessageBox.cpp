#include "PAL_MessageBox.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace PAL {

namespace {

std::atomic<MessageBoxHandler> g_handler{nullptr};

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
    if (setting && std::strcmp(setting, "stderr") == 0) return true;
    return !HasDisplay();
}

int DefaultMessageBoxHandler(const char* caption, const char* text, int icon, int buttonSet) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    if (IsMessageBoxStderrOnly()) return MessageBoxOK;

    int flags[3];
    const int count = GetMessageBoxButtons(buttonSet, flags);
    SDL_MessageBoxButtonData buttons[3] = {};
    for (int i = 0; i < count; ++i) {
        buttons[i].buttonid = flags[i];
        buttons[i].text = ButtonText(flags[i]);
        if (i == 0) buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (flags[i] == MessageBoxCancel) buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    }
    SDL_MessageBoxData data = {};
    data.flags = GetMessageBoxIconFlags(icon) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.title = caption;
    data.message = text;
    data.numbuttons = count;
    data.buttons = buttons;
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return MessageBoxOK;
    return GetMessageBoxResult(buttonSet, pressed);
}

int ShowMessageBox(const char* caption, const char* text, int icon, int buttonSet) {
    MessageBoxHandler handler = g_handler.load();
    if (!handler) handler = &DefaultMessageBoxHandler;
    return handler(caption ? caption : "", text ? text : "", icon, buttonSet);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    return g_handler.exchange(handler);
}

}  // namespace PAL
