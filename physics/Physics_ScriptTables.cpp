// Script tables of the physics classes: the world ("PhysicsEngine"), bodies
// ("RigidBody"), mass properties ("MassProperties"), forces ("Force" and each
// kind's own table), force sets ("Forces") and joints ("Joint" and each
// kind's own table, contacts included).
//
// Methods are called as object:Name(...): the object at stack index 1, the
// arguments after it. Identifiers, angles and times are numbers; bodies,
// joints, contacts, forces and mass properties are engine objects; points
// and vectors are tables with X and Y. A method missing an argument, or given
// one of the wrong kind or a number (or X, Y) outside the engine's range,
// does nothing and returns no value. Results that the engine hands back
// through an out parameter come after the success flag (1 or 0). Rows bound
// to the shared empty method do nothing and return no value.

#include "Physics_Contact.h"
#include "Physics_Globals.h"
#include "Physics_PhysicsEngine.h"
#include "Script_Binding.h"
#include "Script_ClassTable.h"
#include "Script_Values.h"

#include <lua.hpp>

#include <cmath>
#include <limits>
#include <new>
#include <type_traits>

namespace {

using namespace Physics2D;
using Script::GetObject;

// Bound to every row that has no engine behaviour behind it; it pushes nothing, so the script call
// yields no values and any arguments are ignored.
int Empty(lua_State*) { return 0; }

// Index 1 is the object that a colon call passes first; every caller treats a null result as no
// object and returns without pushing anything.
template <typename T>
T* Self(lua_State* L) {
    return GetObject<T>(L, 1);
}

// A number within the engine's range (finite, at most kLargestMagnitude
// either way): the engine refuses anything else, and its debug builds stop.
bool Number(lua_State* L, int index, float& value) {
    // lua_isnumber also accepts strings that convert to numbers, so a script passing "3.5" gets
    // 3.5 here.
    if (!lua_isnumber(L, index)) return false;
    const lua_Number n = lua_tonumber(L, index);
    // The comparisons are negated as a pair so that NaN, for which both are false, is refused
    // together with plus and minus infinity.
    if (!(n >= -kLargestMagnitude && n <= kLargestMagnitude)) return false;
    // The value is written only on success; callers return early on false, so their initial 0 is
    // never used.
    value = static_cast<float>(n);
    return true;
}

// A point or vector table whose X and Y are within the engine's range
// (missing fields read as 0).
template <typename T, T (*Read)(lua_State*, int)>
bool Pair(lua_State* L, int index, T& value) {
    // A nil, number or string argument fails before Read runs, so Read is only ever handed a
    // table.
    if (!lua_istable(L, index)) return false;
    const T read = Read(L, index);
    // Both coordinates must pass; a table with X in range but Y out of range is refused as a
    // whole, and value keeps its previous contents.
    if (!InRange(read.x) || !InRange(read.y)) return false;
    value = read;
    return true;
}

// Fixes the reader for points, so point and vector tables go through the same range check in Pair.
bool Point(lua_State* L, int index, Math::Point2D& point) {
    return Pair<Math::Point2D, &ReadScriptPoint2D>(L, index, point);
}

// The vector counterpart of Point.
bool Vector(lua_State* L, int index, Math::Vector2D& vector) {
    return Pair<Math::Vector2D, &ReadScriptVector2D>(L, index, vector);
}

bool Identifier(lua_State* L, int index, std::uint32_t& id) {
    // Only the type is checked. Unlike Number, there is no range refusal: any number counts as
    // given.
    if (!lua_isnumber(L, index)) return false;
    const lua_Number n = lua_tonumber(L, index);
    // A negative, NaN or too-large number becomes 0 rather than failing, and fractions truncate
    // toward zero: 3.9 gives 3, -1 gives 0, and 4294967296 gives 0.
    id = n >= 0 && n <= 4294967295.0 ? static_cast<std::uint32_t>(n) : 0;
    return true;
}

// The flag is an integer, not a Lua boolean, and Lua treats 0 as true, so scripts must compare the
// result with 1 rather than test it directly. Returning 1 lets callers return this as their result
// count.
int PushFlag(lua_State* L, bool flag) {
    lua_pushinteger(L, flag ? 1 : 0);
    return 1;
}

// A uint32 slot number or a float converts to double exactly, so slot numbers reach the script
// unchanged; the 1 returned is the result count.
int PushNumber(lua_State* L, double value) {
    lua_pushnumber(L, value);
    return 1;
}

// If the helper cannot build the table, nil is pushed instead, so the stack still holds the single
// value the caller counts in its return.
void PushPoint(lua_State* L, float x, float y) {
    if (!PushScriptPoint2D(L, x, y)) lua_pushnil(L);
}

// Same fallback as PushPoint, for vectors.
void PushVector(lua_State* L, float x, float y) {
    if (!PushScriptVector2D(L, x, y)) lua_pushnil(L);
}

// Lets getters always return one value: a missing body, joint, force set or contact reaches the
// script as nil.
void PushObject(lua_State* L, Core::Scriptable* object) {
    if (object) {
        object->PushToLua(L);
    } else {
        lua_pushnil(L);
    }
}

// A matrix as the script global CreateMatrix makes it (a plain table when
// there is none), with the fields Ma00 .. Ma22 in row order.
void PushMatrix(lua_State* L, const Math::Matrix3& m) {
    // Index i of the matrix is stored under kFields[i], so m[1] becomes Ma01 and m[3] becomes
    // Ma10.
    static const char* const kFields[9] = {"Ma00", "Ma01", "Ma02", "Ma10", "Ma11", "Ma12", "Ma20", "Ma21", "Ma22"};
    // Reserves stack space for the global or table and the numbers pushed below before anything is
    // pushed.
    lua_checkstack(L, 4);
    lua_getglobal(L, "CreateMatrix");
    // Each failure leaves exactly one value on top: the non-function global, the error message
    // from lua_pcall, or the non-table result. One pop therefore clears it in every case before
    // the plain table replaces it.
    if (!lua_isfunction(L, -1) || lua_pcall(L, 0, 1, 0) != 0 || !lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_createtable(L, 0, 9);
    }
    for (int i = 0; i < 9; ++i) {
        // The table sits at -2 under the number, and lua_setfield pops the number. The table stays
        // on top for the next field and ends as the function's single pushed value.
        lua_pushnumber(L, m[i]);
        lua_setfield(L, -2, kFields[i]);
    }
}

// Mass properties handed to a script are its own copy: a userdata of their
// own, kept alive by the environment of the object userdata scripts see.
void PushMassPropertiesCopy(lua_State* L, const MassProperties& source) {
    // The collector reclaims this storage without calling a destructor, so the build stops if
    // MassProperties is not trivially destructible.
    static_assert(std::is_trivially_destructible_v<MassProperties>, "collected without running a destructor");
    // The object is built in place in the storage with placement new, then overwritten from the
    // source.
    auto* copy = ::new (Script::Binding::PushOwnedStorage(L, sizeof(MassProperties))) MassProperties();
    // All five values are copied. Later script edits to the copy leave the body's own mass
    // properties alone until they are passed back through a SetMassProperties method.
    copy->SetRaw(source.GetMass(), source.GetInverseMass(), source.GetInertia(), source.GetInverseInertia(),
                 source.GetCenterOfMass());
    Script::Binding::AdoptOwnedStorage(L, copy);
}

// --- PhysicsEngine ---------------------------------------------------------

int EngineAddRigidBody(lua_State* L) {
    PhysicsEngine* self = Self<PhysicsEngine>(L);
    RigidBody* body = GetObject<RigidBody>(L, 2);
    // The body goes to the engine in a new smart pointer. The script gets no result either way, so
    // it cannot tell from this call whether the body was taken.
    if (self && body) self->AddRigidBody(Core::SmartPointer<RigidBody>(body));
    return 0;
}

int EngineRemoveRigidBody(lua_State* L) {
    PhysicsEngine* self = Self<PhysicsEngine>(L);
    std::uint32_t id = 0;
    // The identifier goes through Identifier, so a negative or NaN identifier is passed on as 0.
    if (self && Identifier(L, 2, id)) self->RemoveRigidBody(id);
    return 0;
}

int EngineAddJoint(lua_State* L) {
    PhysicsEngine* self = Self<PhysicsEngine>(L);
    std::uint32_t id1 = 0, id2 = 0;
    Joint* joint = GetObject<Joint>(L, 4);
    // Argument order is body identifier, body identifier, joint. The joint is read before the
    // checks, but nothing is used until all four arguments are present.
    if (!self || !Identifier(L, 2, id1) || !Identifier(L, 3, id2) || !joint) return 0;
    // Pushes whatever AddJoint hands back, or nil when it hands back an empty pointer.
    PushObject(L, self->AddJoint(id1, id2, Core::SmartPointer<Joint>(joint)).Get());
    return 1;
}

int EngineRemoveJoint(lua_State* L) {
    PhysicsEngine* self = Self<PhysicsEngine>(L);
    Joint* joint = GetObject<Joint>(L, 2);
    if (self && joint) self->RemoveJoint(joint);
    return 0;
}

int EngineAddContact(lua_State* L) {
    PhysicsEngine* self = Self<PhysicsEngine>(L);
    std::uint32_t id1 = 0, id2 = 0;
    Contact* contact = GetObject<Contact>(L, 4);
    if (!self || !Identifier(L, 2, id1) || !Identifier(L, 3, id2) || !contact) return 0;
    // Same shape as AddJoint: the contact the engine hands back, or nil.
    PushObject(L, self->AddContact(id1, id2, Core::SmartPointer<Contact>(contact)).Get());
    return 1;
}

int EngineRemoveContact(lua_State* L) {
    PhysicsEngine* self = Self<PhysicsEngine>(L);
    Contact* contact = GetObject<Contact>(L, 2);
    // Contacts and joints are removed by the object itself, not by body identifiers.
    if (self && contact) self->RemoveContact(contact);
    return 0;
}

int EngineGetRigidBody(lua_State* L) {
    PhysicsEngine* self = Self<PhysicsEngine>(L);
    std::uint32_t id = 0;
    if (!self || !Identifier(L, 2, id)) return 0;
    // An identifier with no body gives a single nil result through PushObject.
    PushObject(L, self->GetRigidBody(id).Get());
    return 1;
}

// The bodies in identifier order under the keys 1, 2, ...; empty slots are
// left out.
int EngineGetRigidBodyList(lua_State* L) {
    PhysicsEngine* self = Self<PhysicsEngine>(L);
    if (!self) return 0;
    lua_newtable(L);
    int key = 0;
    // Identifiers start at 1 and run up to and including GetBodySlotCount, so slot 0 is never
    // visited.
    for (std::uint32_t id = 1; id <= self->GetBodySlotCount(); ++id) {
        RigidBody* body = self->GetRigidBody(id).Get();
        // Empty slots are skipped without advancing key, so the keys stay consecutive. With bodies
        // in slots 1 and 3 of 3, the table gets keys 1 and 2 and works with # and ipairs.
        if (!body) continue;
        body->PushToLua(L);
        // lua_rawseti pops the body and stores it in the table at -2 without invoking metamethods.
        lua_rawseti(L, -2, ++key);
    }
    return 1;
}

int EngineSetMassProperties(lua_State* L) {
    PhysicsEngine* self = Self<PhysicsEngine>(L);
    std::uint32_t id = 0;
    MassProperties* mass = GetObject<MassProperties>(L, 3);
    if (!self || !Identifier(L, 2, id) || !mass) return 0;
    // The script's MassProperties object at index 3 is passed by reference; only the engine's flag
    // comes back.
    return PushFlag(L, self->SetMassProperties(id, *mass));
}

int EngineGetMassProperties(lua_State* L) {
    PhysicsEngine* self = Self<PhysicsEngine>(L);
    std::uint32_t id = 0;
    MassProperties* mass = GetObject<MassProperties>(L, 3);
    if (!self || !Identifier(L, 2, id) || !mass) return 0;
    // The script's own object at index 3 is what the engine's GetMassProperties receives as its
    // out parameter, so the values land in that object. Only the flag is pushed.
    return PushFlag(L, self->GetMassProperties(id, *mass));
}

int EngineSetRigidBodyOrientation(lua_State* L) {
    PhysicsEngine* self = Self<PhysicsEngine>(L);
    std::uint32_t id = 0;
    float degrees = 0;
    if (!self || !Identifier(L, 2, id) || !Number(L, 3, degrees)) return 0;
    // The engine's answer is pushed as 1 or 0. A refused angle is therefore reported here, unlike
    // the RigidBody table's own setters, which return nothing.
    return PushFlag(L, self->SetRigidBodyOrientation(id, degrees));
}

int EngineSetRigidBodyVelocity(lua_State* L) {
    PhysicsEngine* self = Self<PhysicsEngine>(L);
    std::uint32_t id = 0;
    Math::Vector2D velocity;
    if (!self || !Identifier(L, 2, id) || !Vector(L, 3, velocity)) return 0;
    return PushFlag(L, self->SetRigidBodyVelocity(id, velocity));
}

int EngineGetRigidBodyVelocity(lua_State* L) {
    PhysicsEngine* self = Self<PhysicsEngine>(L);
    std::uint32_t id = 0;
    if (!self || !Identifier(L, 2, id)) return 0;
    Math::Vector2D velocity;
    // Holds the engine's flag so the number of results can follow it.
    const bool found = self->GetRigidBodyVelocity(id, velocity);
    PushFlag(L, found);
    // When no body is found, only the flag is pushed and the call returns one value. On success
    // the vector follows and two values are returned.
    if (!found) return 1;
    PushVector(L, velocity.x, velocity.y);
    return 2;
}

int EngineSetRigidBodyAngularVelocity(lua_State* L) {
    PhysicsEngine* self = Self<PhysicsEngine>(L);
    std::uint32_t id = 0;
    float degrees = 0;
    if (!self || !Identifier(L, 2, id) || !Number(L, 3, degrees)) return 0;
    return PushFlag(L, self->SetRigidBodyAngularVelocity(id, degrees));
}

int EngineGetRigidBodyCenterOfMass(lua_State* L) {
    PhysicsEngine* self = Self<PhysicsEngine>(L);
    std::uint32_t id = 0;
    if (!self || !Identifier(L, 2, id)) return 0;
    Math::Point2D center;
    const bool found = self->GetRigidBodyCenterOfMass(id, center);
    PushFlag(L, found);
    if (!found) return 1;
    PushPoint(L, center.x, center.y);
    return 2;
}

int EngineRemoveRigidBodyForce(lua_State* L) {
    PhysicsEngine* self = Self<PhysicsEngine>(L);
    std::uint32_t id = 0, slot = 0;
    // Both the body identifier and the force slot go through Identifier, so a slot of 2.7 removes
    // slot 2.
    if (!self || !Identifier(L, 2, id) || !Identifier(L, 3, slot)) return 0;
    return PushFlag(L, self->RemoveRigidBodyForce(id, slot));
}

int EngineRemoveAllRigidBodyForces(lua_State* L) {
    PhysicsEngine* self = Self<PhysicsEngine>(L);
    std::uint32_t id = 0;
    if (!self || !Identifier(L, 2, id)) return 0;
    return PushFlag(L, self->RemoveAllRigidBodyForces(id));
}

// One body serves both Update and PostCollisionUpdate, chosen by the member pointer at compile
// time. A dt that fails Number, such as NaN, is dropped without calling the engine.
template <void (PhysicsEngine::*Step)(float)>
int EngineStep(lua_State* L) {
    PhysicsEngine* self = Self<PhysicsEngine>(L);
    float dt = 0;
    if (self && Number(L, 2, dt)) (self->*Step)(dt);
    return 0;
}

int EngineReset(lua_State* L) {
    if (PhysicsEngine* self = Self<PhysicsEngine>(L)) self->Reset();
    return 0;
}

// The template argument is the address of an engine global, so the value is read at each call.
// After SetMaximumSimulationStep writes that global, GetMaximumSimulationStep reports the new
// step.
template <float* Value>
int EngineGetValue(lua_State* L) {
    // The engine object is only checked for presence; the value comes from a global, so every
    // engine object reports the same number.
    if (!Self<PhysicsEngine>(L)) return 0;
    return PushNumber(L, *Value);
}

int EngineGetMinusInfinity(lua_State* L) {
    if (!Self<PhysicsEngine>(L)) return 0;
    // MinusInfinity() is called rather than read through EngineGetValue.
    return PushNumber(L, MinusInfinity());
}

int EngineSetMaximumSimulationStep(lua_State* L) {
    float step = 0;
    // A step shorter than kShortestStep is ignored. The step is written to the global itself
    // rather than through this engine object, so every engine object's GetMaximumSimulationStep
    // returns it.
    if (Self<PhysicsEngine>(L) && Number(L, 2, step) && step >= kShortestStep &&
        step <= std::numeric_limits<float>::max())
        MaximumSimulationStep = step;
    return 0;
}

int EngineSetAccuracy(lua_State* L) {
    PhysicsEngine* self = Self<PhysicsEngine>(L);
    std::uint32_t iterations = 0;
    // The iteration count goes through Identifier: 2.9 becomes 2, and a negative count becomes 0,
    // which is still passed to SetAccuracy.
    if (self && Identifier(L, 2, iterations)) self->SetAccuracy(iterations);
    return 0;
}

int EngineGetAccuracy(lua_State* L) {
    PhysicsEngine* self = Self<PhysicsEngine>(L);
    if (!self) return 0;
    return PushNumber(L, self->GetAccuracy());
}

int EngineSetScale(lua_State* L) {
    PhysicsEngine* self = Self<PhysicsEngine>(L);
    // Only the magnitude is tested, so a negative scale passes to SetScale whenever its absolute
    // value is in range; for example, -2 passes when 2 does.
    float scale = 0;
    // 0 is turned down quietly; other magnitudes outside the engine's
    // range would be refused.
    if (self && Number(L, 2, scale) && std::fabs(scale) >= PhysicsEngine::kSmallestScale &&
        std::fabs(scale) <= PhysicsEngine::kLargestScale)
        self->SetScale(scale);
    return 0;
}

int EngineGetStaticBody(lua_State* L) {
    PhysicsEngine* self = Self<PhysicsEngine>(L);
    if (!self) return 0;
    // A missing static body reaches the script as nil.
    PushObject(L, self->GetStaticBody());
    return 1;
}

// Each row maps a script method name to one function; the all-null row ends the table.
const Script::Method kEngineMethods[] = {
    {"AddRigidBody", &EngineAddRigidBody},
    {"CloneRigidBody", &Empty},
    {"RemoveRigidBody", &EngineRemoveRigidBody},
    {"AddJoint", &EngineAddJoint},
    {"RemoveJoint", &EngineRemoveJoint},
    {"AddContact", &EngineAddContact},
    {"RemoveContact", &EngineRemoveContact},
    {"GetRigidBody", &EngineGetRigidBody},
    {"GetRigidBodyList", &EngineGetRigidBodyList},
    {"SetMassProperties", &EngineSetMassProperties},
    {"GetMassProperties", &EngineGetMassProperties},
    {"SetRigidBodyOrientation", &EngineSetRigidBodyOrientation},
    {"GetRigidBodyOrientation", &Empty},
    {"SetRigidBodyVelocity", &EngineSetRigidBodyVelocity},
    {"GetRigidBodyVelocity", &EngineGetRigidBodyVelocity},
    {"SetRigidBodyAngularVelocity", &EngineSetRigidBodyAngularVelocity},
    {"GetRigidBodyAngularVelocity", &Empty},
    {"GetRigidBodyCenterOfMass", &EngineGetRigidBodyCenterOfMass},
    {"AddRigidBodyForce", &Empty},
    {"RemoveRigidBodyForce", &EngineRemoveRigidBodyForce},
    {"RemoveAllRigidBodyForces", &EngineRemoveAllRigidBodyForces},
    {"Update", &EngineStep<&PhysicsEngine::Update>},
    {"PostCollisionUpdate", &EngineStep<&PhysicsEngine::PostCollisionUpdate>},
    {"SetContactListUpdate", &Empty},
    {"SetContactListUpdateData", &Empty},
    {"GetContactListUpdateData", &Empty},
    {"Reset", &EngineReset},
    {"GetPlusInfinity", &EngineGetValue<&PlusInfinity>},
    {"GetMinusInfinity", &EngineGetMinusInfinity},
    {"GetSimulationStep", &EngineGetValue<&SimulationStep>},
    {"GetSimulationInverseStep", &EngineGetValue<&SimulationInverseStep>},
    {"SetMaximumSimulationStep", &EngineSetMaximumSimulationStep},
    {"GetMaximumSimulationStep", &EngineGetValue<&MaximumSimulationStep>},
    {"SetAccuracy", &EngineSetAccuracy},
    {"GetAccuracy", &EngineGetAccuracy},
    {"SetScale", &EngineSetScale},
    {"GetScale", &EngineGetValue<&Scale>},
    {"GetEpsilon", &EngineGetValue<&Epsilon>},
    {"GetStaticBody", &EngineGetStaticBody},
    {nullptr, nullptr},
};

// --- RigidBody -------------------------------------------------------------

int BodySetMassProperties(lua_State* L) {
    RigidBody* self = Self<RigidBody>(L);
    MassProperties* mass = GetObject<MassProperties>(L, 2);
    // The setter's result is dropped, so a refused value leaves the body unchanged and the script
    // gets nothing back either way. The engine table's SetMassProperties reports the flag instead.
    if (self && mass) self->SetMassProperties(*mass);
    return 0;
}

int BodyGetMassProperties(lua_State* L) {
    RigidBody* self = Self<RigidBody>(L);
    if (!self) return 0;
    // Each call pushes a fresh copy, so two calls give two separate userdata, and editing one
    // changes neither the body nor the other.
    PushMassPropertiesCopy(L, self->GetMassProperties());
    return 1;
}

int BodySetVelocity(lua_State* L) {
    RigidBody* self = Self<RigidBody>(L);
    Math::Vector2D velocity;
    // As with mass properties, a velocity that SetVelocity refuses is dropped without any result.
    if (self && Vector(L, 2, velocity)) self->SetVelocity(velocity);
    return 0;
}

int BodyGetVelocity(lua_State* L) {
    RigidBody* self = Self<RigidBody>(L);
    if (!self) return 0;
    PushVector(L, self->GetVelocity().x, self->GetVelocity().y);
    return 1;
}

// One template serves SetAngularVelocity and SetOrientation. Both take degrees, and the setter's
// bool is dropped.
template <bool (RigidBody::*Set)(float)>
int BodySetAngle(lua_State* L) {
    RigidBody* self = Self<RigidBody>(L);
    float degrees = 0;
    if (self && Number(L, 2, degrees)) (self->*Set)(degrees);
    return 0;
}

// GetAngularVelocity and GetOrientation convert the radians stored inside, so an orientation
// stored as pi radians reads back as 180.
template <float (RigidBody::*Get)() const>
int BodyGetAngle(lua_State* L) {
    RigidBody* self = Self<RigidBody>(L);
    if (!self) return 0;
    return PushNumber(L, (self->*Get)());
}

int BodySetPosition(lua_State* L) {
    RigidBody* self = Self<RigidBody>(L);
    Math::Point2D point;
    if (self && Point(L, 2, point)) self->SetPosition(point);
    return 0;
}

// The GetCenterOfMass row binds the body's world center of mass, not the center held in its
// MassProperties.
template <const Math::Point2D& (RigidBody::*Get)() const>
int BodyGetPoint(lua_State* L) {
    RigidBody* self = Self<RigidBody>(L);
    if (!self) return 0;
    // The reference points into the body and is read at once, before anything else can change it.
    const Math::Point2D& p = (self->*Get)();
    PushPoint(L, p.x, p.y);
    return 1;
}

// Serves GetMatrix, GetRotationMatrix and GetInverseMatrix, each pushed through PushMatrix.
template <const Math::Matrix3& (RigidBody::*Get)() const>
int BodyGetMatrix(lua_State* L) {
    RigidBody* self = Self<RigidBody>(L);
    if (!self) return 0;
    PushMatrix(L, (self->*Get)());
    return 1;
}

int BodyAddForce(lua_State* L) {
    RigidBody* self = Self<RigidBody>(L);
    Force* force = GetObject<Force>(L, 2);
    if (!self || !force) return 0;
    // Pushes the slot AddForce returns, or Forces::kNoSlot when the body's set refuses the force.
    // The slot is what RemoveForce later takes.
    return PushNumber(L, self->AddForce(Core::SmartPointer<Force>(force)));
}

int BodyRemoveForce(lua_State* L) {
    RigidBody* self = Self<RigidBody>(L);
    std::uint32_t slot = 0;
    if (!self || !Identifier(L, 2, slot)) return 0;
    // The slot goes through Identifier, so a negative slot is tried as 0.
    return PushFlag(L, self->RemoveForce(slot));
}

int BodyRemoveAllForces(lua_State* L) {
    RigidBody* self = Self<RigidBody>(L);
    if (!self) return 0;
    return PushFlag(L, self->RemoveAllForces());
}

// Rows bound to Empty here are SetData and GetData.
const Script::Method kBodyMethods[] = {
    {"SetMassProperties", &BodySetMassProperties},
    {"GetMassProperties", &BodyGetMassProperties},
    {"SetVelocity", &BodySetVelocity},
    {"GetVelocity", &BodyGetVelocity},
    {"SetAngularVelocity", &BodySetAngle<&RigidBody::SetAngularVelocity>},
    {"GetAngularVelocity", &BodyGetAngle<&RigidBody::GetAngularVelocity>},
    {"SetPosition", &BodySetPosition},
    {"GetPosition", &BodyGetPoint<&RigidBody::GetPosition>},
    {"SetOrientation", &BodySetAngle<&RigidBody::SetOrientation>},
    {"GetOrientation", &BodyGetAngle<&RigidBody::GetOrientation>},
    {"GetMatrix", &BodyGetMatrix<&RigidBody::GetMatrix>},
    {"GetRotationMatrix", &BodyGetMatrix<&RigidBody::GetRotationMatrix>},
    {"GetInverseMatrix", &BodyGetMatrix<&RigidBody::GetInverseMatrix>},
    {"GetCenterOfMass", &BodyGetPoint<&RigidBody::GetWorldCenterOfMass>},
    {"SetData", &Empty},
    {"GetData", &Empty},
    {"AddForce", &BodyAddForce},
    {"RemoveForce", &BodyRemoveForce},
    {"RemoveAllForces", &BodyRemoveAllForces},
    {nullptr, nullptr},
};

// --- MassProperties --------------------------------------------------------

template <void (MassProperties::*Set)(float)>
int MassSet(lua_State* L) {
    MassProperties* self = Self<MassProperties>(L);
    float value = 0;
    // MassSet serves SetMass and SetInertia. The value must first pass Number, so NaN or infinity
    // never reaches the setter.
    if (self && Number(L, 2, value)) (self->*Set)(value);
    return 0;
}

// Serves the four mass and inertia getters, including the two inverses, which have no setter rows.
template <float (MassProperties::*Get)() const>
int MassGet(lua_State* L) {
    MassProperties* self = Self<MassProperties>(L);
    if (!self) return 0;
    return PushNumber(L, (self->*Get)());
}

int MassSetCenterOfMass(lua_State* L) {
    MassProperties* self = Self<MassProperties>(L);
    Math::Point2D point;
    if (self && Point(L, 2, point)) self->SetCenterOfMass(point);
    return 0;
}

int MassGetCenterOfMass(lua_State* L) {
    MassProperties* self = Self<MassProperties>(L);
    if (!self) return 0;
    PushPoint(L, self->GetCenterOfMass().x, self->GetCenterOfMass().y);
    return 1;
}

// The inverses are read only; scripts change them only through SetMass and SetInertia.
const Script::Method kMassMethods[] = {
    {"SetMass", &MassSet<&MassProperties::SetMass>},
    {"GetMass", &MassGet<&MassProperties::GetMass>},
    {"GetInverseMass", &MassGet<&MassProperties::GetInverseMass>},
    {"SetInertia", &MassSet<&MassProperties::SetInertia>},
    {"GetInertia", &MassGet<&MassProperties::GetInertia>},
    {"GetInverseInertia", &MassGet<&MassProperties::GetInverseInertia>},
    {"SetCenterOfMass", &MassSetCenterOfMass},
    {"GetCenterOfMass", &MassGetCenterOfMass},
    {nullptr, nullptr},
};

// --- Force -----------------------------------------------------------------

int ForceInitialize(lua_State* L) {
    Force* self = Self<Force>(L);
    RigidBody* body = GetObject<RigidBody>(L, 2);
    // A missing or wrong-kind body at index 2 means Initialize is not called at all.
    if (self && body) self->Initialize(body);
    return 0;
}

int ForceEvaluate(lua_State* L) {
    Force* self = Self<Force>(L);
    float dt = 0;
    // Evaluate and Update both take the time step through Number.
    if (self && Number(L, 2, dt)) self->Evaluate(dt);
    return 0;
}

int ForceUpdate(lua_State* L) {
    Force* self = Self<Force>(L);
    float dt = 0;
    if (self && Number(L, 2, dt)) self->Update(dt);
    return 0;
}

int ForceSetPosition(lua_State* L) {
    Force* self = Self<Force>(L);
    Math::Point2D point;
    if (self && Point(L, 2, point)) self->SetPosition(point);
    return 0;
}

int ForceGetPosition(lua_State* L) {
    Force* self = Self<Force>(L);
    if (!self) return 0;
    PushPoint(L, self->GetPosition().x, self->GetPosition().y);
    return 1;
}

// Serves GetVector and GetEvaluatedForce.
template <const Math::Vector2D& (Force::*Get)() const>
int ForceGetVector(lua_State* L) {
    Force* self = Self<Force>(L);
    if (!self) return 0;
    const Math::Vector2D& v = (self->*Get)();
    PushVector(L, v.x, v.y);
    return 1;
}

// A force without a body pushes nil.
int ForceGetBody(lua_State* L) {
    Force* self = Self<Force>(L);
    if (!self) return 0;
    PushObject(L, self->GetBody());
    return 1;
}

// Serves GetTime, GetTimeToLive and GetEvaluatedTorque.
template <float (Force::*Get)() const>
int ForceGetNumber(lua_State* L) {
    Force* self = Self<Force>(L);
    if (!self) return 0;
    return PushNumber(L, (self->*Get)());
}

int ForceSetTimeToLive(lua_State* L) {
    Force* self = Self<Force>(L);
    float ttl = 0;
    if (self && Number(L, 2, ttl)) self->SetTimeToLive(ttl);
    return 0;
}

const Script::Method kForceMethods[] = {
    {"Initialize", &ForceInitialize},
    {"Evaluate", &ForceEvaluate},
    {"Update", &ForceUpdate},
    {"SetPosition", &ForceSetPosition},
    {"GetPosition", &ForceGetPosition},
    {"GetVector", &ForceGetVector<&Force::GetVector>},
    {"GetBody", &ForceGetBody},
    {"GetTime", &ForceGetNumber<&Force::GetTime>},
    {"SetTimeToLive", &ForceSetTimeToLive},
    {"GetTimeToLive", &ForceGetNumber<&Force::GetTimeToLive>},
    {"GetEvaluatedForce", &ForceGetVector<&Force::GetEvaluatedForce>},
    {"GetEvaluatedTorque", &ForceGetNumber<&Force::GetEvaluatedTorque>},
    {nullptr, nullptr},
};

// --- Forces ----------------------------------------------------------------

int SetSetBody(lua_State* L) {
    Forces* self = Self<Forces>(L);
    RigidBody* body = GetObject<RigidBody>(L, 2);
    // A missing or wrong-kind body at index 2 leaves the set's body as it was.
    if (self && body) self->SetBody(body);
    return 0;
}

int SetGetBody(lua_State* L) {
    Forces* self = Self<Forces>(L);
    if (!self) return 0;
    PushObject(L, self->GetBody());
    return 1;
}

int SetAddForce(lua_State* L) {
    Forces* self = Self<Forces>(L);
    Force* force = GetObject<Force>(L, 2);
    if (!self || !force) return 0;
    // The slot comes straight from the set, Forces::kNoSlot when it refuses the force.
    return PushNumber(L, self->AddForce(Core::SmartPointer<Force>(force)));
}

int SetRemoveForce(lua_State* L) {
    Forces* self = Self<Forces>(L);
    std::uint32_t slot = 0;
    if (!self || !Identifier(L, 2, slot)) return 0;
    return PushFlag(L, self->RemoveForce(slot));
}

int SetRemoveAllForces(lua_State* L) {
    Forces* self = Self<Forces>(L);
    if (!self) return 0;
    return PushFlag(L, self->RemoveAllForces());
}

const Script::Method kForcesMethods[] = {
    {"SetBody", &SetSetBody},
    {"GetBody", &SetGetBody},
    {"AddForce", &SetAddForce},
    {"RemoveForce", &SetRemoveForce},
    {"RemoveAllForces", &SetRemoveAllForces},
    {"UpdateForces", &Empty},
    {nullptr, nullptr},
};

// --- Joint -----------------------------------------------------------------

int JointSetActive(lua_State* L) {
    Joint* self = Self<Joint>(L);
    float flag = 0;
    // The flag is a number: 0 deactivates, and any other number, such as 0.5 or -1, activates. A
    // Lua boolean is not a number, so passing true does nothing.
    if (self && Number(L, 2, flag)) self->SetActive(flag != 0.0f);
    return 0;
}

int JointIsActive(lua_State* L) {
    Joint* self = Self<Joint>(L);
    if (!self) return 0;
    return PushFlag(L, self->IsActive());
}

// A joint not yet bound pushes nil.
template <RigidBody* (Joint::*Get)() const>
int JointGetBody(lua_State* L) {
    Joint* self = Self<Joint>(L);
    if (!self) return 0;
    // Serves GetBody1 and GetBody2.
    PushObject(L, (self->*Get)());
    return 1;
}

// The IsLimit row is bound to JointIsActive, so it reports the same flag as IsActive.
const Script::Method kJointMethods[] = {
    {"SetActive", &JointSetActive},
    {"IsActive", &JointIsActive},
    {"IsLimit", &JointIsActive},
    {"GetBody1", &JointGetBody<&Joint::GetBody1>},
    {"GetBody2", &JointGetBody<&Joint::GetBody2>},
    {nullptr, nullptr},
};

// Every force kind shares the Force table, and every joint kind, Contact included, shares the
// Joint table. Scripts therefore reach each kind only through these shared methods.
const Script::ScriptClassRecord kRecords[] = {
    {"PhysicsEngine", kEngineMethods},
    {"RigidBody", kBodyMethods},
    {"MassProperties", kMassMethods},
    {"Force", kForceMethods},
    {"ConstantForce", kForceMethods},
    {"GravityForce", kForceMethods},
    {"DragForce", kForceMethods},
    {"Forces", kForcesMethods},
    {"Joint", kJointMethods},
    {"JointNail", kJointMethods},
    {"JointHinge", kJointMethods},
    {"JointSpring", kJointMethods},
    {"JointSlider", kJointMethods},
    {"JointFixed", kJointMethods},
    {"JointAngularMotor", kJointMethods},
    {"Contact", kJointMethods},
};

}  // namespace
