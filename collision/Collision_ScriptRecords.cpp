#include "Collision_ScriptRecords.h"

#include "Script_Values.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdint>

namespace Collision2D {

namespace {

// Slots a record's fields use at once (key, value, an array and its values,
// a constructor call), beyond the record's own table.
constexpr int kFieldRoom = 12;
// Spare entries a list shows at most past its count.
constexpr std::int64_t kMaxSpareEntries = kMaxRecordBuffer;

// Copied: every pusher works on a copy of its record, taken before the first
// creator runs. A creator is script code, which may change the engine (end
// the collision object whose results hold the record, say).

// The record's table from its creator, or 0 (nothing pushed).
int BeginRecord(lua_State* L, const void* record, const char* creator) {
    if (!record || !lua_checkstack(L, kFieldRoom + 1)) return 0;
    return PushScriptConstructed(L, creator, nullptr);
}

// table[name] = the value on the top (popped).
void SetTop(lua_State* L, int table, const char* name) {
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_rawset(L, table);
}

void SetNumber(lua_State* L, int table, const char* name, double value) {
    lua_pushnumber(L, value);
    SetTop(L, table, name);
}

void PushValue(lua_State* L, const Math::Point2D& point) {
    if (PushScriptPoint2D(L, point.x, point.y) == 0) lua_pushnil(L);
}

void PushValue(lua_State* L, const Math::Vector2D& vector) {
    if (PushScriptVector2D(L, vector.x, vector.y) == 0) lua_pushnil(L);
}

void PushValue(lua_State* L, std::int32_t value) { lua_pushinteger(L, value); }

// A point or vector field.
template <typename T>
void SetValue(lua_State* L, int table, const char* name, const T& value) {
    PushValue(L, value);
    SetTop(L, table, name);
}

// table[name] = a table of the four values, filled by CreateArrayTable.
template <typename T>
void SetArray4(lua_State* L, int table, const char* name, const T (&values)[4]) {
    lua_createtable(L, 4, 0);
    const int array = lua_gettop(L);
    lua_pushvalue(L, array);
    for (const T& value : values) PushValue(L, value);
    if (!CallScriptGlobal(L, "CreateArrayTable", 5)) {
        for (int i = 0; i < 4; ++i) {
            PushValue(L, values[i]);
            lua_rawseti(L, array, i + 1);
        }
    }
    SetTop(L, table, name);
}

// table[name] = a table of one record table per entry of `list`, filled by
// CreateArrayTableVar: the first `count` records as they are, then fresh
// default records up to `buffer` entries (spares keep earlier steps' data).
template <typename Record, typename List>
void SetList(lua_State* L, int table, const char* name, const List& list, std::int64_t count, std::int64_t buffer,
             int (*push)(lua_State*, const Record*)) {
    const std::int64_t live = std::clamp<std::int64_t>(count, 0, static_cast<std::int64_t>(list.size()));
    const std::int64_t entries = std::clamp<std::int64_t>(buffer, live, live + kMaxSpareEntries);
    const Record spare{};
    const auto pushEntry = [&](std::int64_t i) {
        const Record* record = i < live ? &list[static_cast<std::size_t>(i)] : &spare;
        if (push(L, record) < 0) lua_pushnil(L);
    };

    lua_newtable(L);
    const int array = lua_gettop(L);
    bool filled = false;
    // Every entry waits on the stack for the one call; a list too long for
    // the stack is stored entry by entry instead.
    if (entries < 4096 && lua_checkstack(L, static_cast<int>(entries) + kFieldRoom)) {
        lua_pushvalue(L, array);
        for (std::int64_t i = 0; i < entries; ++i) pushEntry(i);
        filled = CallScriptGlobal(L, "CreateArrayTableVar", static_cast<int>(entries) + 1);
    }
    if (!filled) {
        for (std::int64_t i = 0; i < entries; ++i) {
            pushEntry(i);
            lua_rawseti(L, array, static_cast<int>(i + 1));
        }
    }
    SetTop(L, table, name);
}

// The head's fields: "id" (signed), "contactPosition", "contactOrientation",
// "penetrationDistance".
void SetHead(lua_State* L, int table, const COLLISION_C& record) {
    SetNumber(L, table, "id", static_cast<std::int32_t>(record.id));
    SetValue(L, table, "contactPosition", record.contactPosition);
    SetNumber(L, table, "contactOrientation", record.contactOrientation);
    SetNumber(L, table, "penetrationDistance", record.penetrationDistance);
}

int PushShapeContact(lua_State* L, const ShapeContact* record, const char* creator) {
    if (!record) return -1;
    const ShapeContact copy = *record;  // creators run script code
    record = &copy;
    const int table = BeginRecord(L, record, creator);
    if (table == 0) return -1;
    SetHead(L, table, *record);
    SetArray4(L, table, "contactPoint", record->contactPoint);
    SetArray4(L, table, "normal", record->normal);
    SetNumber(L, table, "numberOfIntersectedPoints", record->numberOfIntersectedPoints);
    SetNumber(L, table, "userId", record->userId);
    SetArray4(L, table, "myLineSegmentUserId", record->myLineSegmentUserId);
    SetArray4(L, table, "myCircleUserId", record->myCircleUserId);
    return table;
}

void SetTileEntryBase(lua_State* L, int table, const TMAP_DATA_BASE& record) {
    SetNumber(L, table, "id", record.id);
    SetNumber(L, table, "cellX", record.cellX);
    SetNumber(L, table, "cellY", record.cellY);
    SetNumber(L, table, "collisionSide", record.collisionSide);
    SetNumber(L, table, "hotSpotIndex", record.hotSpotIndex);
}

}  // namespace

int PushBRECT_C(lua_State* L, const BRECT_C* record) {
    if (!record) return -1;
    const BRECT_C copy = *record;  // creators run script code
    record = &copy;
    const int table = BeginRecord(L, record, "CreateBRECT_C");
    if (table == 0) return -1;
    SetNumber(L, table, "id", static_cast<std::int32_t>(record->id));
    lua_createtable(L, 0, 4);
    const int rectangle = lua_gettop(L);
    SetNumber(L, rectangle, "top", record->rectangleIntersection.top);
    SetNumber(L, rectangle, "left", record->rectangleIntersection.left);
    SetNumber(L, rectangle, "right", record->rectangleIntersection.right);
    SetNumber(L, rectangle, "bottom", record->rectangleIntersection.bottom);
    SetTop(L, table, "rectangleIntersection");
    SetValue(L, table, "contactPosition", record->contactPosition);
    SetNumber(L, table, "contactOrientation", record->contactOrientation);
    return table;
}

int PushCIR_C(lua_State* L, const CIR_C* record) { return PushShapeContact(L, record, "CreateCIR_C"); }

int PushLNS_C(lua_State* L, const LNS_C* record) { return PushShapeContact(L, record, "CreateLNS_C"); }

int PushDGEO_C(lua_State* L, const DGEO_C* record) {
    if (!record) return -1;
    const DGEO_C copy = *record;  // creators run script code
    record = &copy;
    const int table = BeginRecord(L, record, "CreateDGEO_C");
    if (table == 0) return -1;
    SetHead(L, table, *record);
    SetList<LNS_C>(L, table, "lineSegments", record->lineSegments, record->currentLineSegmentsNumber,
                   record->buffer_LineSegments, &PushLNS_C);
    SetList<CIR_C>(L, table, "circles", record->circles, record->currentCirclesNumber, record->buffer_Circles,
                   &PushCIR_C);
    SetNumber(L, table, "currentLineSegmentsNumber", record->currentLineSegmentsNumber);
    SetNumber(L, table, "currentCirclesNumber", record->currentCirclesNumber);
    SetNumber(L, table, "deltaBuffer", record->deltaBuffer);
    SetNumber(L, table, "buffer_LineSegments", record->buffer_LineSegments);
    SetNumber(L, table, "buffer_Circles", record->buffer_Circles);
    return table;
}

int PushTMAP_C(lua_State* L, const TMAP_C* record) {
    if (!record) return -1;
    const TMAP_C copy = *record;  // creators run script code
    record = &copy;
    const int table = BeginRecord(L, record, "CreateTMAP_C");
    if (table == 0) return -1;
    SetHead(L, table, *record);
    SetNumber(L, table, "deltaBuffer", record->deltaBuffer);
    SetNumber(L, table, "currentNewIdsNumber", record->currentNewIdsNumber);
    SetNumber(L, table, "currentStaticIdsNumber", record->currentStaticIdsNumber);
    SetNumber(L, table, "buffer_NewIds", record->buffer_NewIds);
    SetNumber(L, table, "buffer_StaticIds", record->buffer_StaticIds);
    SetList<TMAP_DATA>(L, table, "newEntries", record->newEntries, record->currentNewIdsNumber, record->buffer_NewIds,
                       &PushTMAP_DATA);
    SetList<TMAP_DATA_BASE>(L, table, "staticEntries", record->staticEntries, record->currentStaticIdsNumber,
                            record->buffer_StaticIds, &PushTMAP_DATA_BASE);
    return table;
}

int PushTMAP_DATA(lua_State* L, const TMAP_DATA* record) {
    if (!record) return -1;
    const TMAP_DATA copy = *record;  // creators run script code
    record = &copy;
    const int table = BeginRecord(L, record, "CreateTMAP_DATA");
    if (table == 0) return -1;
    SetTileEntryBase(L, table, *record);
    SetValue(L, table, "position", record->position);
    SetValue(L, table, "normal", record->normal);
    SetNumber(L, table, "zAngle", record->zAngle);
    return table;
}

int PushTMAP_DATA_BASE(lua_State* L, const TMAP_DATA_BASE* record) {
    if (!record) return -1;
    const TMAP_DATA_BASE copy = *record;  // creators run script code
    record = &copy;
    const int table = BeginRecord(L, record, "CreateTMAP_DATA_BASE");
    if (table == 0) return -1;
    SetTileEntryBase(L, table, *record);
    return table;
}

}  // namespace Collision2D
