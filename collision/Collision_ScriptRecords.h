#pragma once
// Contact records as script tables.
//
// Each pusher makes the record's table with its script-side creator
// (CreateBRECT_C, CreateCIR_C, ...; a plain table when the creator is
// missing, fails or answers no table), stores the record's fields in it by
// name and returns the table's absolute stack index. A null record gives -1
// and pushes nothing, and so does a stack without room. Apart from the one
// table, the stack is left as it was found, whatever the creators do; and
// as they are script code that may change the engine, the record is copied
// before the first of them runs.
//
// Points and vectors are made by CreatePoint and CreateVector; a fixed array
// of four values is a table filled by CreateArrayTable, and a list of
// records a table filled by CreateArrayTableVar with one table per record
// (raw stores when those fail). A list has as many entries as its buffer
// size: the records up to its count, then fresh default records in place of
// the spares, whose contents are left over from earlier steps.

#include "Collision_Results.h"

struct lua_State;

namespace Collision2D {

int PushBRECT_C(lua_State* L, const BRECT_C* record);
int PushCIR_C(lua_State* L, const CIR_C* record);
int PushLNS_C(lua_State* L, const LNS_C* record);
int PushDGEO_C(lua_State* L, const DGEO_C* record);
int PushTMAP_C(lua_State* L, const TMAP_C* record);
int PushTMAP_DATA(lua_State* L, const TMAP_DATA* record);
int PushTMAP_DATA_BASE(lua_State* L, const TMAP_DATA_BASE* record);

}  // namespace Collision2D
