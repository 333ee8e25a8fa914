// The "CollisionLayer" script table: the layer's static shapes (tables keyed
// 1..n in index order, removed entries skipped) and their numbers, which
// count the never-used index 0 too.

#include "Collision_Layer.h"
#include "Collision_ScriptTableSupport.h"
#include "Script_Binding.h"

namespace Collision2D {

namespace {

using namespace Script::Binding;

template <int (*Push)(lua_State*, const CollisionLayer&)>
int Statics(lua_State* L) {
    CollisionLayer* self = Self<CollisionLayer>(L);
    return self ? Push(L, *self) : 0;
}

const Script::Method kLayerMethods[] = {
    {"GetLineSegments", &Statics<&ScriptSupport::PushStaticLineSegments>},
    {"GetCircles", &Statics<&ScriptSupport::PushStaticCircles>},
    {"GetLineSegmentsNumber", &GetNumberOf<CollisionLayer, &CollisionLayer::GetLineSegmentsNumber>},
    {"GetCirclesNumber", &GetNumberOf<CollisionLayer, &CollisionLayer::GetCirclesNumber>},
    {nullptr, nullptr},
};

const Script::ScriptClassRecord kRecord("CollisionLayer", kLayerMethods);

}  // namespace

}  // namespace Collision2D
