// The "GameObject" script table: the entries every game-object class's table
// begins with (pose, mounts, name and lifetime, appearance, collision and
// physics, network owner, scripts).

#include "Collision_DynamicObject.h"
#include "Collision_ScriptRecords.h"
#include "Collision_TileMap.h"
#include "Kivo_CollisionQuery.h"
#include "Kivo_Game.h"
#include "Kivo_GameObject.h"
#include "Kivo_KivNet.h"
#include "Kivo_KivPlayer.h"
#include "Kivo_Layer.h"
#include "Kivo_NetObjectID.h"
#include "Kivo_ScriptBinding.h"
#include "Physics_Force.h"
#include "Physics_MassProperties.h"
#include "Physics_PhysicsEngine.h"
#include "Physics_RigidBody.h"

#include <lua.hpp>

#include <cmath>

namespace Kivo::ScriptBinding {

namespace {

using Object = GameObject;

// Setters of one number, getters of one number or flag.
template <auto Get>
int GetPointOf(lua_State* L) {
    // Get is a GameObject member getter that returns a point. Without a self, nothing is pushed.
    Object* self = Self<Object>(L);
    return self ? PushPoint(L, (self->*Get)()) : 0;
}

// --- mounts, layer, name, lifetime -----------------------------------------

int Mount(lua_State* L) {
    Object* self = Self<Object>(L);
    Object* child = Script::GetObject<Object>(L, 2);
    // The child must be a GameObject other than self, so an object is never mounted on itself.
    if (self && child && child != self) self->Mount(child);
    return 0;
}

int UnMount(lua_State* L) {
    Object* self = Self<Object>(L);
    Object* child = Script::GetObject<Object>(L, 2);
    // As in Mount, self as its own child is refused, so the call changes nothing.
    if (self && child && child != self) self->UnMount(child);
    return 0;
}

int GetMount(lua_State* L) {
    Object* self = Self<Object>(L);
    float index = 0.0f;
    // The index is read as a float and truncated after the range test. With 3 mounts, 2.7 passes
    // and becomes 2, while 3.0 and -0.5 are refused.
    if (!self || !ReadNumber(L, 2, index) || index < 0.0f || index >= static_cast<float>(self->GetMountsCount()))
        return 0;
    return PushObject(L, self->GetMount(static_cast<std::uint32_t>(index)));
}

int GetMountSupport(lua_State* L) {
    Object* self = Self<Object>(L);
    // Pushes the object this one is mounted on, as GetMountSupport reports it.
    return self ? PushObject(L, self->GetMountSupport()) : 0;
}

int GetLayer(lua_State* L) {
    Object* self = Self<Object>(L);
    return self ? PushObject(L, self->GetLayer()) : 0;
}

// --- pose ----------------------------------------------------------------

int SetPosition(lua_State* L) {
    Object* self = Self<Object>(L);
    Math::Point2D point;
    if (self && ReadPoint(L, 2, point)) self->SetPosition(point);
    return 0;
}

int SetOldPosition(lua_State* L) {
    Object* self = Self<Object>(L);
    Math::Point2D point;
    if (self && ReadPoint(L, 2, point)) self->SetOldPosition(point);
    return 0;
}

int SetDirection(lua_State* L) {
    Object* self = Self<Object>(L);
    Math::Vector2D direction;
    if (self && ReadVector(L, 2, direction, false)) self->SetDirection(direction);
    return 0;
}

int GetDirection(lua_State* L) {
    Object* self = Self<Object>(L);
    return self ? PushVector(L, self->GetDirection()) : 0;
}

int GetDirectionX(lua_State* L) {
    Object* self = Self<Object>(L);
    return self ? PushNumber(L, self->GetDirection().x) : 0;
}

int GetDirectionY(lua_State* L) {
    Object* self = Self<Object>(L);
    return self ? PushNumber(L, self->GetDirection().y) : 0;
}

int SetScale(lua_State* L) {
    Object* self = Self<Object>(L);
    float x = 0.0f, y = 0.0f;
    // Both factors are required; giving only x changes nothing.
    if (self && ReadNumber(L, 2, x) && ReadNumber(L, 3, y)) self->SetScale(x, y);
    return 0;
}

int GetScale(lua_State* L) {
    Object* self = Self<Object>(L);
    // Packs the two scale factors into one vector for the script.
    return self ? PushVector(L, Math::Vector2D(self->GetScaleX(), self->GetScaleY())) : 0;
}

int SetCenter(lua_State* L) {
    Object* self = Self<Object>(L);
    Math::Point2D center;
    if (self && ReadPoint(L, 2, center, false)) self->SetCenter(center);
    return 0;
}

int GetCenterX(lua_State* L) {
    Object* self = Self<Object>(L);
    return self ? PushNumber(L, self->GetCenter().x) : 0;
}

int GetCenterY(lua_State* L) {
    Object* self = Self<Object>(L);
    return self ? PushNumber(L, self->GetCenter().y) : 0;
}

// --- appearance ------------------------------------------------------------

int SetModulationColor(lua_State* L) {
    Object* self = Self<Object>(L);
    Math::Color color;
    if (self && ReadColor(L, 2, color)) self->SetModulationColor(color);
    return 0;
}

// Reads the current colour, replaces the one channel named by the member pointer and writes the
// colour back, so the other channels are kept. Example: (1, 0.5, 0.2) with SetModulationG(0.8)
// becomes (1, 0.8, 0.2).
template <float Math::Color::*Channel>
int SetModulation(lua_State* L) {
    Object* self = Self<Object>(L);
    float value = 0.0f;
    if (!self || !ReadNumber(L, 2, value)) return 0;
    Math::Color color = self->GetModulationColor();
    color.*Channel = value;
    self->SetModulationColor(color);
    return 0;
}

template <float Math::Color::*Channel>
int GetModulation(lua_State* L) {
    Object* self = Self<Object>(L);
    // Reads the single channel chosen by the member pointer.
    return self ? PushNumber(L, self->GetModulationColor().*Channel) : 0;
}

// --- collision and physics -------------------------------------------------

int AddCollision(lua_State* L) {
    Object* self = Self<Object>(L);
    auto* object = Script::GetObject<Collision2D::DynamicObject>(L, 2);
    float layer = 0.0f;
    // The layer is read as a float and truncated to int (2.9 becomes 2). The result of
    // AddCollision is returned to the script as a number.
    if (!self || !object || !ReadNumber(L, 3, layer)) return 0;
    return PushNumber(L, self->AddCollision(object, static_cast<int>(layer)));
}

int GetCollisionObject(lua_State* L) {
    Object* self = Self<Object>(L);
    return self ? PushObject(L, self->GetCollisionObject()) : 0;
}

int GetTileMapCollisionObject(lua_State* L) {
    Object* self = Self<Object>(L);
    return self ? PushObject(L, self->GetTileMapCollisionObject()) : 0;
}

// All four values must be finite, so a NaN or an infinity in any of them fails the check.
bool IsFinite(const Physics2D::MassProperties& mass) {
    return std::isfinite(mass.GetMass()) && std::isfinite(mass.GetInertia()) &&
           std::isfinite(mass.GetCenterOfMass().x) && std::isfinite(mass.GetCenterOfMass().y);
}

// A speed, or each part of a velocity, the physics engine takes once scaled;
// a script's value beyond it answers nothing, as one that is not finite does.
bool VelocityPartInRange(float value) { return Physics2D::InRange(value * Physics2D::Scale); }

int AddPhysicalProperties(lua_State* L) {
    Object* self = Self<Object>(L);
    auto* mass = Script::GetObject<Physics2D::MassProperties>(L, 2);
    // Mass properties are refused unless finite and within the range RigidBody accepts. This check
    // runs before any forces are read.
    if (!self || !mass || !IsFinite(*mass) || !Physics2D::RigidBody::IsMassPropertiesInRange(*mass)) return 0;
    std::vector<Core::SmartPointer<Physics2D::Force>> forces;
    if (lua_istable(L, 3)) {
        // Forces come from the array part of a table at index 3. Only the first 4096 entries are
        // looked at, entries that are not forces are skipped, and a missing table means no forces.
        // Example: {f1, "x", f2} gives two forces.
        const int n = static_cast<int>(lua_objlen(L, 3));
        for (int i = 1; i <= n && i <= 4096; ++i) {
            lua_rawgeti(L, 3, i);
            if (auto* force = Script::GetObject<Physics2D::Force>(L, -1)) forces.emplace_back(force);
            // Pops each element after reading it so the stack stays balanced across the loop.
            lua_pop(L, 1);
        }
    }
    return PushFlag(L, self->AddPhysicalProperties(*mass, forces));
}

int RemovePhysicalProperties(lua_State* L) {
    Object* self = Self<Object>(L);
    return self ? PushFlag(L, self->RemovePhysicalProperties()) : 0;
}

// Looks the body up in the current physics engine by the object's rigid body id. Id 0 means no
// body, and without an engine the result is null too.
Physics2D::RigidBody* Body(Object* self) {
    Physics2D::PhysicsEngine* engine = Game::CurrentPhysicsEngine();
    if (!engine || self->GetRigidBodyId() == 0) return nullptr;
    return engine->GetRigidBody(static_cast<std::uint32_t>(self->GetRigidBodyId())).Get();
}

int SetMassProperties(lua_State* L) {
    Object* self = Self<Object>(L);
    auto* mass = Script::GetObject<Physics2D::MassProperties>(L, 2);
    if (!self || !mass || !IsFinite(*mass) || !Physics2D::RigidBody::IsMassPropertiesInRange(*mass)) return 0;
    Physics2D::RigidBody* body = Body(self);
    if (body) body->SetMassProperties(*mass);
    // True only when a body existed and took the new properties.
    return PushFlag(L, body != nullptr);
}

// The values of the body's mass properties, copied into a table of the
// script's own (Mass, InverseMass, Inertia, InverseInertia, CenterOfMass).
int GetMassProperties(lua_State* L) {
    Object* self = Self<Object>(L);
    Physics2D::RigidBody* body = self ? Body(self) : nullptr;
    if (!body) return 0;
    const Physics2D::MassProperties& mass = body->GetMassProperties();
    lua_checkstack(L, 4);
    // Room for five named fields: four numbers plus the CenterOfMass point.
    lua_createtable(L, 0, 5);
    const struct {
        const char* name;
        float value;
    } fields[] = {{"Mass", mass.GetMass()},
                  {"InverseMass", mass.GetInverseMass()},
                  {"Inertia", mass.GetInertia()},
                  {"InverseInertia", mass.GetInverseInertia()}};
    for (const auto& field : fields) {
        lua_pushnumber(L, field.value);
        lua_setfield(L, -2, field.name);
    }
    PushPoint(L, mass.GetCenterOfMass());
    // PushPoint leaves the point on top, so the table sits at -2 for lua_setfield.
    lua_setfield(L, -2, "CenterOfMass");
    return 1;
}

int GetCenterOfMass(lua_State* L) {
    Object* self = Self<Object>(L);
    Physics2D::RigidBody* body = self ? Body(self) : nullptr;
    return body ? PushPoint(L, body->GetMassProperties().GetCenterOfMass()) : 0;
}

int SetVelocity(lua_State* L) {
    Object* self = Self<Object>(L);
    Math::Vector2D velocity;
    // Each component must be in range once scaled, as VelocityPartInRange checks. Otherwise the
    // call returns no value.
    if (!self || !ReadVector(L, 2, velocity) || !VelocityPartInRange(velocity.x) || !VelocityPartInRange(velocity.y))
        return 0;
    return PushFlag(L, self->SetVelocity(velocity));
}

int GetVelocity(lua_State* L) {
    Object* self = Self<Object>(L);
    Math::Vector2D velocity;
    if (!self || !self->GetVelocity(velocity)) return 0;
    return PushVector(L, velocity);
}

int GetSpeed(lua_State* L) {
    Object* self = Self<Object>(L);
    Math::Vector2D velocity;
    if (!self || !self->GetVelocity(velocity)) return 0;
    // Speed is the velocity's length, so (3, 4) gives 5.
    return PushNumber(L, std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y));
}

int GetVelocityDirection(lua_State* L) {
    Object* self = Self<Object>(L);
    Math::Vector2D velocity;
    if (!self || !self->GetVelocity(velocity)) return 0;
    const float length = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
    // A unit vector in the direction of motion, so (3, 4) gives (0.6, 0.8). A zero velocity is
    // returned as it is rather than divided by zero.
    return PushVector(L, length > 0.0f ? Math::Vector2D(velocity.x / length, velocity.y / length) : velocity);
}

// `InRange`: the values the engine takes.
template <bool (Object::*Set)(float), bool (*InRange)(float)>
int SetFloatChecked(lua_State* L) {
    Object* self = Self<Object>(L);
    float value = 0.0f;
    // InRange runs on the raw script value. For SetSpeed that is VelocityPartInRange, which scales
    // first; for SetAngularVelocity it is Physics2D::InRange directly.
    if (!self || !ReadNumber(L, 2, value) || !InRange(value)) return 0;
    return PushFlag(L, (self->*Set)(value));
}

int SetVelocityDirection(lua_State* L) {
    Object* self = Self<Object>(L);
    Math::Vector2D direction;
    // Beyond ReadVector's own checks, the direction is passed on as read.
    if (!self || !ReadVector(L, 2, direction)) return 0;
    return PushFlag(L, self->SetVelocityDirection(direction));
}

int AddForce(lua_State* L) {
    Object* self = Self<Object>(L);
    auto* force = Script::GetObject<Physics2D::Force>(L, 2);
    // The force must report IsInRange. The object receives it wrapped in a SmartPointer.
    if (!self || !force || !force->IsInRange()) return 0;
    return PushFlag(L, self->AddForce(Core::SmartPointer<Physics2D::Force>(force)));
}

// Degrees per second; 0 without a body.
int GetAngularVelocity(lua_State* L) {
    Object* self = Self<Object>(L);
    if (!self) return 0;
    Physics2D::PhysicsEngine* engine = Game::CurrentPhysicsEngine();
    float degreesPerSecond = 0.0f;
    // Any failed step (no engine, a non-positive id or a failed lookup) resets the value to 0. So
    // a script with a valid self always gets a number.
    if (!engine || self->GetRigidBodyId() <= 0 ||
        !engine->GetRigidBodyAngularVelocity(static_cast<std::uint32_t>(self->GetRigidBodyId()), degreesPerSecond))
        degreesPerSecond = 0.0f;
    return PushNumber(L, degreesPerSecond);
}

// The force at a slot of the body's list; false without a body or force.
int RemoveForce(lua_State* L) {
    Object* self = Self<Object>(L);
    std::int32_t slot = 0;
    if (!self || !ReadInt(L, 2, slot)) return 0;
    Physics2D::PhysicsEngine* engine = Game::CurrentPhysicsEngine();
    // The && chain checks the engine, the body id and a non-negative slot before the unsigned
    // casts. Any failed check answers false.
    return PushFlag(L, engine && self->GetRigidBodyId() > 0 && slot >= 0 &&
                           engine->RemoveRigidBodyForce(static_cast<std::uint32_t>(self->GetRigidBodyId()),
                                                        static_cast<std::uint32_t>(slot)));
}

int RemoveAllForces(lua_State* L) {
    Object* self = Self<Object>(L);
    return self ? PushFlag(L, self->RemoveAllForces()) : 0;
}

// --- this step's contacts ----------------------------------------------------

int GetNumberOfCollidedSprites(lua_State* L) {
    Object* self = Self<Object>(L);
    bool shapes = false;
    // The flag at index 2 chooses shape contacts over bounding-rectangle ones, and it is required.
    if (!self || !ReadFlag(L, 2, shapes)) return 0;
    return PushNumber(L, self->GetCollisionQuery().GetNumberOfCollidedSprites(shapes));
}

template <std::int32_t (CollisionQuery::*Count)() const>
int GetNumberOfCollided(lua_State* L) {
    Object* self = Self<Object>(L);
    return self ? PushNumber(L, (self->GetCollisionQuery().*Count)()) : 0;
}

int GetCollidedSprite(lua_State* L) {
    Object* self = Self<Object>(L);
    std::int32_t index = 0;
    bool shapes = false;
    if (!self || !ReadInt(L, 2, index) || !ReadFlag(L, 3, shapes)) return 0;
    // One query serves both the bounds check (0 <= index < count for the chosen kind) and the
    // owner lookup.
    const CollisionQuery query = self->GetCollisionQuery();
    if (index < 0 || index >= query.GetNumberOfCollidedSprites(shapes)) return 0;
    GameObject* other = query.GetCollidedSpriteOwner(index, shapes);
    // A contact without an owning object gives no value.
    return other ? PushObject(L, other) : 0;
}

int IsCollidedWithSprite(lua_State* L) {
    Object* self = Self<Object>(L);
    Core::String name;
    bool shapes = false;
    if (!self || !ReadText(L, 2, name) || !ReadFlag(L, 3, shapes)) return 0;
    return PushFlag(L, self->GetCollisionQuery().IsCollidedWithSprite(name, shapes));
}

int IsCollidedWithTileMap(lua_State* L) {
    Object* self = Self<Object>(L);
    Core::String name;
    if (!self || !ReadText(L, 2, name)) return 0;
    return PushFlag(L, self->GetCollisionQuery().IsCollidedWithTileMap(name));
}

template <bool (CollisionQuery::*Query)(std::int32_t) const>
int IsCollidedById(lua_State* L) {
    Object* self = Self<Object>(L);
    std::int32_t id = 0;
    if (!self || !ReadInt(L, 2, id)) return 0;
    // Pushes the query member's answer for the id at index 2.
    return PushFlag(L, (self->GetCollisionQuery().*Query)(id));
}

// My shape's id, and optionally the other shape's.
template <bool (CollisionQuery::*One)(std::int32_t) const,
          bool (CollisionQuery::*Two)(std::int32_t, std::int32_t) const>
int IsMyShapeCollided(lua_State* L) {
    Object* self = Self<Object>(L);
    std::int32_t mine = 0, other = 0;
    if (!self || !ReadInt(L, 2, mine)) return 0;
    const CollisionQuery query = self->GetCollisionQuery();
    // A third integer selects the two-id form (my shape against the other's); without it the
    // one-id form runs.
    return PushFlag(L, ReadInt(L, 3, other) ? (query.*Two)(mine, other) : (query.*One)(mine));
}

int GetCollidedTileMap(lua_State* L) {
    Object* self = Self<Object>(L);
    std::int32_t index = 0;
    if (!self || !ReadInt(L, 2, index)) return 0;
    // The index goes to the query as read. A null owner gives no value.
    GameObject* owner = self->GetCollisionQuery().GetCollidedTileMapOwner(index);
    return owner ? PushObject(L, owner) : 0;
}

// The contact record at an index of this step's list as a script table, nil
// without results or for an index outside the count.
template <typename Record>
int PushRecord(lua_State* L, const Record* record, int (*push)(lua_State*, const Record*)) {
    // A negative return from the push function means no record, so nil is pushed instead and
    // exactly one value is always returned.
    if (push(L, record) < 0) lua_pushnil(L);
    return 1;
}

template <auto Get, auto Push>
int GetCollidedData(lua_State* L) {
    Object* self = Self<Object>(L);
    std::int32_t index = 0;
    if (!self || !ReadInt(L, 2, index)) return 0;
    // The getter's record pointer goes straight to the matching push function.
    return PushRecord(L, (self->GetCollisionQuery().*Get)(index), Push);
}

// (index, shapes): the shape contact or the bounding-rectangle contact.
int GetCollidedSpriteData(lua_State* L) {
    Object* self = Self<Object>(L);
    std::int32_t index = 0;
    bool shapes = false;
    if (!self || !ReadInt(L, 2, index) || !ReadFlag(L, 3, shapes)) return 0;
    const CollisionQuery query = self->GetCollisionQuery();
    return shapes ? PushRecord(L, query.GetCollidedSprite(index), &Collision2D::PushDGEO_C)
                  : PushRecord(L, query.GetCollidedSpriteRectangle(index), &Collision2D::PushBRECT_C);
}

// Tile-map entry filters. Arguments: the tile id (taken as a byte, 255 for
// any), the hot spot (negative for any) when `hotSpot`, the cell x and y
// (negative for any), the side (0 for any) when `side`, the index of the
// tile-map contact and the first entry to examine. The indices of the
// matching entries as a list.
template <bool newEntries, bool hotSpot, bool side>
int GetTileMapEntries(lua_State* L) {
    Object* self = Self<Object>(L);
    if (!self) return 0;
    CollisionQuery::TileEntryFilter filter;
    std::int32_t values[7] = {};
    // Five integers are always read, plus one for each enabled option. With both hot spot and
    // side, seven integers are read from indices 2 to 8.
    const int count = 5 + (hotSpot ? 1 : 0) + (side ? 1 : 0);
    for (int i = 0; i < count; ++i)
        if (!ReadInt(L, 2 + i, values[i])) return 0;
    int next = 0;
    // The id is cast to a byte, so 255 stays 255 (any) while 300 becomes 44.
    filter.id = static_cast<std::uint8_t>(values[next++]);
    if (hotSpot) filter.hotSpotIndex = values[next++];
    filter.cellX = values[next++];
    filter.cellY = values[next++];
    if (side) filter.collisionSide = values[next++];
    // Values are consumed in argument order, so the tile-map index and the start entry are always
    // the last two.
    const std::int32_t tileMap = values[next++];
    const std::int32_t start = values[next++];
    const CollisionQuery query = self->GetCollisionQuery();
    const std::vector<std::uint8_t> entries = newEntries ? query.GetTileMapNewEntries(filter, tileMap, start)
                                                         : query.GetTileMapStaticEntries(filter, tileMap, start);
    // Unlike the other table builders here, a failed stack check returns no value.
    if (!lua_checkstack(L, 2)) return 0;
    lua_createtable(L, static_cast<int>(entries.size()), 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Each matching entry index goes into a 1-based array. No matches give an empty table, not
        // no value.
        lua_pushinteger(L, entries[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

// --- network ---------------------------------------------------------------

// The player owning the object's network identity, when the session knows
// that player.
KivPlayer* NetworkOwner(const Object& self) {
    const NetObjectID* id = self.GetNetObjectId().Get();
    const KivNet* network = KivNet::GetCurrent();
    // Null when the object has no network id, no session is current, or FindPlayer does not know
    // the owner.
    return id && network ? network->FindPlayer(id->GetOwnerId()) : nullptr;
}

// The input devices that steer the object: on the host of a network game
// those of the player owning it, else the game's own.
template <auto OfPlayer, auto OfGame>
int GetNetworkDevice(lua_State* L) {
    Object* self = Self<Object>(L);
    if (!self) return 0;
    Core::Scriptable* device = nullptr;
    const KivNet* network = KivNet::GetCurrent();
    // The owner's device is used only on the server of a network game.
    if (network && network->IsNetworkGame() && network->IsServer())
        if (KivPlayer* owner = NetworkOwner(*self)) device = (owner->*OfPlayer)();
    // Falls back to the game's device when there is no network game, this is not the server, or
    // the owning player gives none.
    if (!device)
        if (Game* game = Game::GetGame()) device = (game->*OfGame)().Get();
    return device ? PushObject(L, device) : 0;
}

int GetNetworkOwner(lua_State* L) {
    Object* self = Self<Object>(L);
    KivPlayer* owner = self ? NetworkOwner(*self) : nullptr;
    return owner ? PushObject(L, owner) : 0;
}

int ChangeNetworkOwner(lua_State* L) {
    Object* self = Self<Object>(L);
    auto* player = Script::GetObject<KivPlayer>(L, 2);
    if (!self || !player) return 0;
    // The argument at index 2 must be a KivPlayer; otherwise no value is returned.
    return PushFlag(L, self->ChangeNetworkOwner(player));
}

}  // namespace

// Defined outside the anonymous namespace, so it has external linkage and can be referenced from
// other files. The null pair ends the list.
const Script::Method kGameObjectMethods[] = {
    {"ObjectFunction", &ObjectFunction},
    {"AddManagedObject", &AddManagedObject},
    {"Mount", &Mount},
    {"GetMount", &GetMount},
    {"UnMount", &UnMount},
    {"GetMountsCount", &GetNumberOf<Object, &Object::GetMountsCount>},
    {"IsMounted", &GetFlagOf<Object, &Object::IsMounted>},
    {"GetMountSupport", &GetMountSupport},
    {"GetLayer", &GetLayer},
    {"SetName", &SetTextOf<Object, &Object::SetName>},
    {"GetName", &GetTextOf<Object, &Object::GetName>},
    {"GetID", &GetNumberOf<Object, &Object::GetID>},
    {"SetLifeTime", &SetNumberOf<Object, &Object::SetLifeTime>},
    {"GetLifeTime", &GetNumberOf<Object, &Object::GetLifeTime>},
    {"GetAge", &GetNumberOf<Object, &Object::GetAge>},
    {"ResetAge", &CallOf<Object, &Object::ResetAge>},
    {"SetVisible", &SetFlagOf<Object, &Object::SetVisible>},
    {"GetVisible", &GetFlagOf<Object, &Object::GetVisible>},
    {"Destroy", &CallOf<Object, &Object::Destroy>},
    {"IsDestroyed", &GetFlagOf<Object, &Object::IsDestroyed>},
    {"SetPosition", &SetPosition},
    {"SetPositionX", &SetNumberOf<Object, &Object::SetPositionX>},
    {"SetPositionY", &SetNumberOf<Object, &Object::SetPositionY>},
    {"GetPosition", &GetPointOf<&Object::GetPosition>},
    {"GetPositionX", &GetNumberOf<Object, &Object::GetPositionX>},
    {"GetPositionY", &GetNumberOf<Object, &Object::GetPositionY>},
    {"SetOldPosition", &SetOldPosition},
    {"SetZOrder", &SetNumberOf<Object, &Object::SetZOrder>},
    {"GetZOrder", &GetNumberOf<Object, &Object::GetZOrder>},
    {"SetRotationAngle", &SetNumberOf<Object, &Object::SetRotationAngle>},
    {"SetOldRotationAngle", &SetNumberOf<Object, &Object::SetOldRotationAngle>},
    {"GetRotationAngle", &GetNumberOf<Object, &Object::GetRotationAngle>},
    {"SetDirection", &SetDirection},
    {"SetDirectionX", &SetNumberOf<Object, &Object::SetDirectionX>},
    {"SetDirectionY", &SetNumberOf<Object, &Object::SetDirectionY>},
    {"GetDirection", &GetDirection},
    {"GetDirectionX", &GetDirectionX},
    {"GetDirectionY", &GetDirectionY},
    {"SetScale", &SetScale},
    {"SetScaleX", &SetNumberOf<Object, &Object::SetScaleX>},
    {"SetScaleY", &SetNumberOf<Object, &Object::SetScaleY>},
    {"GetScale", &GetScale},
    {"GetScaleX", &GetNumberOf<Object, &Object::GetScaleX>},
    {"GetScaleY", &GetNumberOf<Object, &Object::GetScaleY>},
    {"SetCenter", &SetCenter},
    {"SetCenterX", &SetNumberOf<Object, &Object::SetCenterX>},
    {"SetCenterY", &SetNumberOf<Object, &Object::SetCenterY>},
    {"GetCenter", &GetPointOf<&Object::GetCenter>},
    {"GetCenterX", &GetCenterX},
    {"GetCenterY", &GetCenterY},
    {"SetModulationColor", &SetModulationColor},
    {"SetModulationR", &SetModulation<&Math::Color::r>},
    {"SetModulationG", &SetModulation<&Math::Color::g>},
    {"SetModulationB", &SetModulation<&Math::Color::b>},
    {"GetModulationColor", &GetColorOf<Object, &Object::GetModulationColor>},
    {"GetModulationR", &GetModulation<&Math::Color::r>},
    {"GetModulationG", &GetModulation<&Math::Color::g>},
    {"GetModulationB", &GetModulation<&Math::Color::b>},
    {"SetOpacity", &SetNumberOf<Object, &Object::SetOpacity>},
    {"GetOpacity", &GetNumberOf<Object, &Object::GetOpacity>},
    {"AddCollision", &AddCollision},
    {"RemoveCollision", &CallOf<Object, &Object::RemoveCollision>},
    {"ObjectInCollision", &GetFlagOf<Object, &Object::ObjectInCollision>},
    {"GetCollisionId", &GetNumberOf<Object, &Object::GetCollisionId>},
    {"GetCollisionObject", &GetCollisionObject},
    {"GetTileMapCollisionObject", &GetTileMapCollisionObject},
    {"AddPhysicalProperties", &AddPhysicalProperties},
    {"RemovePhysicalProperties", &RemovePhysicalProperties},
    {"SetMassProperties", &SetMassProperties},
    {"GetMassProperties", &GetMassProperties},
    {"GetCenterOfMass", &GetCenterOfMass},
    {"SetVelocity", &SetVelocity},
    {"GetVelocity", &GetVelocity},
    {"SetAngularVelocity", &SetFloatChecked<&Object::SetAngularVelocity, &Physics2D::InRange>},
    {"GetAngularVelocity", &GetAngularVelocity},
    {"SetSpeed", &SetFloatChecked<&Object::SetSpeed, &VelocityPartInRange>},
    {"GetSpeed", &GetSpeed},
    {"SetVelocityDirection", &SetVelocityDirection},
    {"GetVelocityDirection", &GetVelocityDirection},
    {"AddForce", &AddForce},
    {"RemoveForce", &RemoveForce},
    {"RemoveAllForces", &RemoveAllForces},
    {"GetPhysicsId", &GetNumberOf<Object, &Object::GetPhysicsId>},
    {"GetNetworkKeyboard", &GetNetworkDevice<&KivPlayer::GetKeyboard, &Game::GetKeyboard>},
    {"GetNetworkMouse", &GetNetworkDevice<&KivPlayer::GetMouse, &Game::GetMouse>},
    {"GetNetworkOwner", &GetNetworkOwner},
    {"ChangeNetworkOwner", &ChangeNetworkOwner},
    {"GetNumberOfCollidedSprites", &GetNumberOfCollidedSprites},
    {"GetNumberOfCollidedCircles", &GetNumberOfCollided<&CollisionQuery::GetNumberOfCollidedCircles>},
    {"GetNumberOfCollidedLineSegments", &GetNumberOfCollided<&CollisionQuery::GetNumberOfCollidedLineSegments>},
    {"GetNumberOfCollidedTileMaps", &GetNumberOfCollided<&CollisionQuery::GetNumberOfCollidedTileMaps>},
    {"GetCollidedSprite", &GetCollidedSprite},
    {"GetCollidedTileMap", &GetCollidedTileMap},
    {"IsCollidedWithSprite", &IsCollidedWithSprite},
    {"IsCollidedWithSpriteLineSegment", &IsCollidedById<&CollisionQuery::IsCollidedWithSpriteLineSegment>},
    {"IsCollidedWithSpriteCircle", &IsCollidedById<&CollisionQuery::IsCollidedWithSpriteCircle>},
    {"IsCollidedWithLineSegment", &IsCollidedById<&CollisionQuery::IsCollidedWithLineSegment>},
    {"IsCollidedWithCircle", &IsCollidedById<&CollisionQuery::IsCollidedWithCircle>},
    {"IsCollidedWithTileMap", &IsCollidedWithTileMap},
    {"IsMyLineSegmentCollided",
     &IsMyShapeCollided<&CollisionQuery::IsMyLineSegmentCollided, &CollisionQuery::IsMyLineSegmentCollided>},
    {"IsMyCircleCollided", &IsMyShapeCollided<&CollisionQuery::IsMyCircleCollided, &CollisionQuery::IsMyCircleCollided>},
    {"GetTileMapNewEntries_UsingBoundingRectangle", &GetTileMapEntries<true, false, true>},
    {"GetTileMapStaticEntries_UsingBoundingRectangle", &GetTileMapEntries<false, false, true>},
    {"GetTileMapNewEntries_UsingHotSpot", &GetTileMapEntries<true, true, true>},
    {"GetTileMapStaticEntries_UsingHotSpot", &GetTileMapEntries<false, true, false>},
    {"GetCollidedCircleData",
     &GetCollidedData<&CollisionQuery::GetCollidedCircle, &Collision2D::PushCIR_C>},
    {"GetCollidedLineSegmentData",
     &GetCollidedData<&CollisionQuery::GetCollidedLineSegment, &Collision2D::PushLNS_C>},
    {"GetCollidedTileMapData", &GetCollidedData<&CollisionQuery::GetCollidedTileMap, &Collision2D::PushTMAP_C>},
    {"GetCollidedSpriteData", &GetCollidedSpriteData},
    {"SetScript", &SetScript},
    {"RunScript", &RunScript},
    {nullptr, nullptr},
};

namespace {
// Registers the shared list as the "GameObject" script class.
const Script::ScriptClassRecord kRecord("GameObject", kGameObjectMethods);
}  // namespace

}  // namespace Kivo::ScriptBinding
