// The "Text" script table: the game-object entries without the network
// owner change and the collision-record queries, then the script values of
// network records, the string, the HUD flag and cloning. Registered under
// "Kivo::Text": the engine's text node has the same short name, and keeps
// its own metatable.

#include "Kivo_ScriptBinding.h"
#include "Kivo_Text.h"

namespace Kivo::ScriptBinding {

namespace {

const Script::Method kTextMethods[] = {
    {"SaveNetworkData", &SaveNetworkData},
    {"LoadNetworkData", &LoadNetworkData},
    {"SetText", &SetTextOf<Text, &Text::SetText>},
    {"GetText", &GetTextOf<Text, &Text::GetText>},
    {"SetHUDObject", &SetFlagOf<Text, &Text::SetHUDObject>},
    {"IsHUDObject", &GetFlagOf<Text, &Text::IsHUDObject>},
    {"Clone", &Clone},
    {nullptr, nullptr},
};

const Script::Method* TextTable() {
    static const std::vector<Script::Method> table = DataClassTable(DataClassGameObjectMethods(), kTextMethods);
    return table.data();
}

const Script::ScriptClassRecord kRecord("Kivo::Text", TextTable());

}  // namespace

}  // namespace Kivo::ScriptBinding
