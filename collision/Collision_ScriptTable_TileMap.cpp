// The script tables of tile maps: "CollisionTileMap", "Tile" and "Cell".
//
// Every value from a script is checked before it reaches the map: finite
// positions, finite and well-formed rectangles, Z values 0-255, cells inside
// the map, tiles of the same map. Rectangles come back as copies that belong
// to the script. A cell handed out by "GetCell" remembers its map (the
// environment of its userdata holds the map's), so that its tile can be set
// to tiles of that map only. Tile-map files are named by a plain name in the
// game's tile-map folder (or that folder's full path in the form the level
// scripts use): a script never makes the reader open anything else.

#include "Collision_DynamicObject.h"
#include "Collision_ScriptTableSupport.h"
#include "Collision_TileMap.h"
#include "PAL_Process.h"
#include "Script_Binding.h"
#include "Script_Values.h"

#include <lua.hpp>

#include <string>
#include <string_view>

namespace Collision2D {

namespace {

using namespace Script::Binding;
using Script::Binding::ReadInt;  // not the file reader of Collision_Common.h

// The folder of tile-map files, below the executable's directory.
constexpr std::string_view kTileMapFolder = "\\Resources\\Tile Maps\\";

bool IsPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// The file a script names, or empty when it names nothing in the folder.
std::string TileMapFile(std::string_view path) {
    const std::string directory = PAL::GetExecutableDirectory();
    std::string_view name = path;
    for (const char separator : {'\\', '/'}) {
        std::string folder = directory + std::string(kTileMapFolder);
        for (char& c : folder)
            if (c == '\\') c = separator;
        if (path.size() > folder.size() && path.substr(0, folder.size()) == folder) name = path.substr(folder.size());
    }
    if (!IsPlainFileName(name)) return {};
    return directory + std::string(kTileMapFolder) + std::string(name);
}

int ReadInformation(lua_State* L) {
    TileMap* self = Self<TileMap>(L);
    if (!self || lua_type(L, 2) != LUA_TSTRING) return 0;
    std::size_t length = 0;
    const char* text = lua_tolstring(L, 2, &length);
    const std::string file = TileMapFile(std::string_view(text, length));
    if (!file.empty()) self->ReadInformation(file);
    return 0;
}

int SetPosition(lua_State* L) {
    TileMap* self = Self<TileMap>(L);
    Math::Point2D p;
    if (!self || !ReadPoint(L, 2, p, false)) return 0;
    const Math::Point2D& offset = self->GetOffset();
    if (IsFinite(Math::Point2D(p.x - offset.x, p.y - offset.y))) self->SetPosition(p);
    return 0;
}

// (top, left, right, bottom): a finite rectangle with left <= right and
// bottom <= top; anything else does nothing.
int SetBoundingRectangle(lua_State* L) {
    TileMap* self = Self<TileMap>(L);
    KivRect r;
    if (self && ReadNumber(L, 2, r.top) && ReadNumber(L, 3, r.left) && ReadNumber(L, 4, r.right) &&
        ReadNumber(L, 5, r.bottom) && IsWellFormed(r))
        self->SetBoundingRectangle(r);
    return 0;
}

template <const KivRect& (TileMap::*Get)() const>
int GetRectangle(lua_State* L) {
    TileMap* self = Self<TileMap>(L);
    return self ? PushOwnedCopy(L, (self->*Get)()) : 0;
}

bool ReadCell(lua_State* L, std::int32_t& column, std::int32_t& row) {
    return ReadInt(L, 2, column) && ReadInt(L, 3, row);
}

// The cell, tied to its map's userdata; nothing outside the map.
int GetCell(lua_State* L) {
    TileMap* self = Self<TileMap>(L);
    std::int32_t column = 0, row = 0;
    Cell* cell = self && ReadCell(L, column, row) ? self->GetCell(column, row) : nullptr;
    if (!cell) return 0;
    lua_checkstack(L, 4);
    lua_pushvalue(L, 1);
    cell->PushToLua(L);
    return TieOwnedStorage(L);
}

int GetCellUsed(lua_State* L) {
    TileMap* self = Self<TileMap>(L);
    std::int32_t column = 0, row = 0;
    return self && ReadCell(L, column, row) ? PushFlag(L, self->IsCellUsed(column, row)) : 0;
}

int GetCollidedCellId(lua_State* L) {
    TileMap* self = Self<TileMap>(L);
    Math::Point2D point;
    std::int32_t direction = 0;
    if (!self || !ReadPoint(L, 2, point, false) || !ReadInt(L, 3, direction)) return 0;
    return PushNumber(L, self->GetCollidedCellId(point, direction));
}

// (dynamic object, direction): a new table of the tile ids at 1, 2, ...
template <std::vector<std::uint8_t> (TileMap::*Collect)(const DynamicObject&, std::int32_t) const>
int GetCollidedCells(lua_State* L) {
    TileMap* self = Self<TileMap>(L);
    const DynamicObject* object = Script::GetObject<DynamicObject>(L, 2);
    std::int32_t direction = 0;
    if (!self || !object || !ReadInt(L, 3, direction)) return 0;
    const std::vector<std::uint8_t> ids = (self->*Collect)(*object, direction);
    lua_checkstack(L, 3);
    lua_createtable(L, static_cast<int>(ids.size()), 0);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        lua_pushinteger(L, ids[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

const Script::Method kTileMapMethods[] = {
    {"ReadInformation", &ReadInformation},
    {"SetPosition", &SetPosition},
    {"SetZCollision",
     &ScriptSupport::SetChecked<TileMap, std::uint8_t, &ScriptSupport::ReadZ, &TileMap::SetZCollision>},
    {"Dimension", &GetNumberOf<TileMap, &TileMap::Dimension>},
    {"Width", &GetNumberOf<TileMap, &TileMap::Width>},
    {"Height", &GetNumberOf<TileMap, &TileMap::Height>},
    {"NumberOfRows", &GetNumberOf<TileMap, &TileMap::NumberOfRows>},
    {"NumberOfColumns", &GetNumberOf<TileMap, &TileMap::NumberOfColumns>},
    {"SetBoundingRectangle", &SetBoundingRectangle},
    {"GetBoundingRectangle", &GetRectangle<&TileMap::GetBoundingRectangle>},
    {"GetCurrentBoundingRectangle", &GetRectangle<&TileMap::GetCurrentBoundingRectangle>},
    {"GetCell", &GetCell},
    {"GetCellUsed", &GetCellUsed},
    {"GetCollidedCellId", &GetCollidedCellId},
    {"GetCollidedCellsIDWithBoundingRectangle", &GetCollidedCells<&TileMap::GetCollidedCellsIDWithBoundingRectangle>},
    {"GetCollidedCellsIDWithHotSpots", &GetCollidedCells<&TileMap::GetCollidedCellsIDWithHotSpots>},
    {nullptr, nullptr},
};

// ---- Tile and Cell

const Script::Method kTileMethods[] = {
    {"CurrentId", &GetNumberOf<Tile, &Tile::CurrentId>},
    {"CurrentImage", &GetNumberOf<Tile, &Tile::CurrentImage>},
    {nullptr, nullptr},
};

const Script::Property kTileProperties[] = {
    {"isActivated", &ScriptSetBool, &ScriptGetBool, &Script::LocateField<&Tile::isActivated>},
    {nullptr, nullptr, nullptr, nullptr},
};

// The map of the cell at stack index 1, when the cell came from its "GetCell"
// and the map still holds it; else null.
TileMap* MapOfCell(lua_State* L, const Cell& cell) {
    lua_checkstack(L, 2);
    lua_getfenv(L, 1);
    TileMap* map = nullptr;
    if (lua_istable(L, -1)) {
        lua_rawgeti(L, -1, 1);
        map = Script::GetObject<TileMap>(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return map && map->HasCell(&cell) ? map : nullptr;
}

// Sets the cell's tile and tile index together (the index is what a save
// keeps): tile `index` of `map`, or none for -1.
void SetCellTile(TileMap& map, Cell& cell, std::int32_t index) {
    cell.MyTile = map.GetTile(index);
    cell.myTileIndex = cell.MyTile ? index : -1;
}

int GetMyTile(lua_State* L, void* field) { return PushObject(L, *static_cast<Tile**>(field)); }

// nil, or a tile of the cell's own map.
int SetMyTile(lua_State* L, void*) {
    Cell* cell = Script::GetObject<Cell>(L, 1);
    TileMap* map = cell ? MapOfCell(L, *cell) : nullptr;
    if (!map) return 0;
    if (lua_isnil(L, 3)) {
        SetCellTile(*map, *cell, -1);
    } else if (const Tile* tile = Script::GetObject<Tile>(L, 3)) {
        const std::int32_t index = map->IndexOfTile(tile);
        if (index >= 0) SetCellTile(*map, *cell, index);
    }
    return 0;
}

// -1, or the index of a tile of the cell's own map.
int SetMyTileIndex(lua_State* L, void*) {
    Cell* cell = Script::GetObject<Cell>(L, 1);
    TileMap* map = cell ? MapOfCell(L, *cell) : nullptr;
    std::int32_t index = 0;
    if (map && ReadInt(L, 3, index) && (index == -1 || map->GetTile(index))) SetCellTile(*map, *cell, index);
    return 0;
}

const Script::Method kCellMethods[] = {
    {"Id", &GetNumberOf<Cell, &Cell::GetCurrentTileId>},
    {"MyImage", &GetNumberOf<Cell, &Cell::GetCurrentImage>},
    {nullptr, nullptr},
};

const Script::Property kCellProperties[] = {
    {"MyTile", &SetMyTile, &GetMyTile, &Script::LocateField<&Cell::MyTile>},
    {"isUsed", &ScriptSetBool, &ScriptGetBool, &Script::LocateField<&Cell::isUsed>},
    {"myTileIndex", &SetMyTileIndex, &ScriptGetInt, &Script::LocateField<&Cell::myTileIndex>},
    {nullptr, nullptr, nullptr, nullptr},
};

const Script::ScriptClassRecord kTileMapRecord("CollisionTileMap", kTileMapMethods);
const Script::ScriptClassRecord kTileRecord("Tile", kTileMethods, kTileProperties);
const Script::ScriptClassRecord kCellRecord("Cell", kCellMethods, kCellProperties);

}  // namespace

}  // namespace Collision2D
