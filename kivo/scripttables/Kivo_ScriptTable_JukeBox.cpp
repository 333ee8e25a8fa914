// The "JukeBox" script table: music playback, the playlist, volumes, repeat,
// shuffle and fade time. Without a voice the playback calls do nothing,
// "IsPlaying" is false and "GetMusicVolume" (the playing voice's gain) 0.

#include "Kivo_JukeBox.h"
#include "Kivo_ScriptBinding.h"

#include <lua.hpp>

namespace Kivo::ScriptBinding {

namespace {

// (optional track index, -1 when absent): whether a track started.
int PlayMusic(lua_State* L) {
    JukeBox* self = Self<JukeBox>(L);
    std::int32_t index = -1;
    if (!self || !(lua_isnoneornil(L, 2) || ReadInt(L, 2, index))) return 0;
    return PushFlag(L, self->PlayMusic(index));
}

int SetCurrentPlaylist(lua_State* L) {
    JukeBox* self = Self<JukeBox>(L);
    Core::String name;
    if (!self || !ReadText(L, 2, name)) return 0;
    return PushFlag(L, self->SetCurrentPlaylist(name));
}

// (volume [, seconds], 0 when absent).
int SetMusicVolume(lua_State* L) {
    JukeBox* self = Self<JukeBox>(L);
    float volume = 0.0f, seconds = 0.0f;
    if (self && ReadNumber(L, 2, volume) && (lua_isnoneornil(L, 3) || ReadNumber(L, 3, seconds)))
        self->SetMusicVolume(volume, seconds);
    return 0;
}

const Script::Method kMethods[] = {
    {"PlayMusic", &PlayMusic},
    {"SetCurrentPlaylist", &SetCurrentPlaylist},
    {"StopMusic", &CallOf<JukeBox, &JukeBox::StopMusic>},
    {"PauseMusic", &CallOf<JukeBox, &JukeBox::PauseMusic>},
    {"RewindMusic", &CallOf<JukeBox, &JukeBox::RewindMusic>},
    {"IsPlaying", &GetFlagOf<JukeBox, &JukeBox::IsMusicPlaying>},
    {"SetMusicVolume", &SetMusicVolume},
    {"GetMusicVolume", &GetNumberOf<JukeBox, &JukeBox::GetVoiceVolume>},
    {"SetRepeat", &SetFlagOf<JukeBox, &JukeBox::SetRepeat>},
    {"GetRepeat", &GetFlagOf<JukeBox, &JukeBox::GetRepeat>},
    {"SetShuffle", &SetFlagOf<JukeBox, &JukeBox::SetShuffle>},
    {"GetShuffle", &GetFlagOf<JukeBox, &JukeBox::GetShuffle>},
    {"SetFadeTime", &SetNumberOf<JukeBox, &JukeBox::SetFadeTime>},
    {"GetFadeTime", &GetNumberOf<JukeBox, &JukeBox::GetFadeTime>},
    {"GetCurrentTrack", &GetNumberOf<JukeBox, &JukeBox::GetCurrentTrack>},
    {"NextTrack", &CallOf<JukeBox, &JukeBox::NextTrack>},
    {"PreviousTrack", &CallOf<JukeBox, &JukeBox::PreviousTrack>},
    {nullptr, nullptr},
};

const Script::ScriptClassRecord kRecord("JukeBox", kMethods);

}  // namespace

}  // namespace Kivo::ScriptBinding
