// The "Sound" script table: the game-object entries of the classes that
// carry script values in their network records, in the order the particle
// system's table has them ("AddManagedObject" behind the tile-map queries,
// "SaveNetworkData" and "LoadNetworkData" behind "RunScript"), then the
// sound's own: playback, volume, pitch, intensity, looping and cloning.
// Without a voice the playback calls do nothing and "IsPlaying" is false.

#include "Kivo_ScriptBinding.h"
#include "Kivo_Sound.h"

#include <lua.hpp>

namespace Kivo::ScriptBinding {

namespace {

// (optional restart flag, off when absent): the engine's play result.
int Play(lua_State* L) {
    Sound* self = Self<Sound>(L);
    bool restart = false;
    if (!self || !(lua_isnoneornil(L, 2) || ReadFlag(L, 2, restart))) return 0;
    return PushFlag(L, self->Play(restart));
}

const Script::Method kSoundMethods[] = {
    {"GetFileName", &GetTextOf<Sound, &Sound::GetFileName>},
    {"Play", &Play},
    {"Stop", &CallOf<Sound, &Sound::Stop>},
    {"Pause", &CallOf<Sound, &Sound::Pause>},
    {"Rewind", &CallOf<Sound, &Sound::Rewind>},
    {"IsPlaying", &GetFlagOf<Sound, &Sound::IsPlaying>},
    {"SetVolume", &SetNumberOf<Sound, &Sound::SetVolume>},
    {"GetVolume", &GetNumberOf<Sound, &Sound::GetVolume>},
    {"SetPitch", &SetNumberOf<Sound, &Sound::SetPitch>},
    {"GetPitch", &GetNumberOf<Sound, &Sound::GetPitch>},
    {"SetIntensity", &SetNumberOf<Sound, &Sound::SetIntensity>},
    {"GetIntensity", &GetNumberOf<Sound, &Sound::GetIntensity>},
    {"SetLooping", &SetFlagOf<Sound, &Sound::SetLooping>},
    {"GetLooping", &GetFlagOf<Sound, &Sound::GetLooping>},
    {"Clone", &Clone},
    {nullptr, nullptr},
};

const Script::Method* SoundTable() {
    static const std::vector<Script::Method> table = [] {
        std::vector<Script::Method> methods = DataClassGameObjectMethods();
        MoveMethodBehind(methods, "AddManagedObject", "GetTileMapStaticEntries_UsingHotSpot");
        methods.push_back({"SaveNetworkData", &SaveNetworkData});
        methods.push_back({"LoadNetworkData", &LoadNetworkData});
        MoveMethodBehind(methods, "SaveNetworkData", "RunScript");
        MoveMethodBehind(methods, "LoadNetworkData", "SaveNetworkData");
        for (const Script::Method* m = kSoundMethods; m->name; ++m) methods.push_back(*m);
        methods.push_back({nullptr, nullptr});
        return methods;
    }();
    return table.data();
}

const Script::ScriptClassRecord kRecord("Sound", SoundTable());

}  // namespace

}  // namespace Kivo::ScriptBinding
