// The only road from collision results to physics: the contact builder the
// physics engine calls in its post-collision step, and the re-link of rigid
// bodies to their objects after a load.

#include "Collision_DynamicObject.h"
#include "Collision_Engine.h"
#include "Collision_Results.h"
#include "Kivo_CollisionQuery.h"
#include "Kivo_Game.h"
#include "Kivo_GameObject.h"
#include "Kivo_Layer.h"
#include "Kivo_Level.h"
#include "Physics_Contact.h"
#include "Physics_PhysicsEngine.h"
#include "Physics_RigidBody.h"

#include <algorithm>
#include <cmath>

namespace Kivo {

namespace {

constexpr float kDefaultRestitution = 0.3f;
constexpr float kDefaultFriction = 0.5f;

// Holds the body being processed: Body sets a and aBody before any call to Points, which reads
// them for every contact it adds, so Points is only meaningful after Body.
struct Builder {
    Game& game;
    Physics2D::PhysicsEngine& engine;
    GameObject* a = nullptr;
    std::uint32_t aBody = 0;

    // Puts every point of `contact` to the hook and adds the accepted ones.
    // `b` null: static geometry, body B the static body.
    void Points(const Collision2D::ShapeContact& contact, GameObject* b, std::uint32_t bBody,
                const Math::Point2D& anchorA, const Math::Point2D& anchorB, std::int32_t dynamicFlag) {
        // A negative point count yields no points and a count above 4 is capped, so a count of 6
        // is served as 4 points.
        const std::int32_t points = std::clamp(contact.numberOfIntersectedPoints, 0, 4);
        for (std::int32_t j = 0; j < points; ++j) {
            float restitution = kDefaultRestitution;
            float friction = kDefaultFriction;
            // The flag is process-wide and cleared before every point, so a one-way choice made by
            // the hook for one point never carries over to the next point or body.
            Game::SetOneWayCollision(false);
            if (!game.OnContact(a, b, &restitution, &friction)) continue;
            // A hook's value, or a point far beyond the bodies' range (static
            // geometry may lie anywhere), that cannot be solved drops the
            // point.
            if (!Physics2D::Contact::AcceptsValues(contact.contactPoint[j], contact.normal[j], anchorA, anchorB,
                                                   contact.penetrationDistance, restitution, friction))
                continue;
            Core::SmartPointer<Physics2D::Contact> made(ENGINE_NEW Physics2D::Contact(
                contact.contactPoint[j], contact.normal[j], anchorA, anchorB, contact.penetrationDistance,
                restitution, friction, dynamicFlag));
            // The flag is read after the hook ran: a one-way point, like static geometry, is added
            // against body 0 instead of B's body.
            engine.AddContact(aBody, Game::GetOneWayCollision() ? 0u : bBody, made);
        }
    }

    void Body(std::uint32_t id, GameObject* owner) {
        a = owner;
        aBody = id;
        const CollisionQuery query = owner->GetCollisionQuery();
        const std::int32_t shapes = query.GetNumberOfCollidedSprites(true);
        for (std::int32_t i = 0; i < shapes; ++i) {
            const Collision2D::DGEO_C* contact = query.GetCollidedSprite(i);
            if (!contact) continue;
            // An other owner that is not a GameObject leaves b null, so the contact is handled as
            // with static geometry: no second object for the hook, body 0, and a
            // default-constructed anchor B.
            auto* b = dynamic_cast<GameObject*>(contact->otherOwner);
            const Math::Point2D anchorA = contact->contactPosition;
            Math::Point2D anchorB;
            std::uint32_t bBody = 0;
            if (b) {
                anchorB = b->GetPosition();
                // A negative rigid-body id becomes 0, so an object without a body is solved
                // against body 0.
                bBody = static_cast<std::uint32_t>(std::max(b->GetRigidBodyId(), 0));
                // B's own record of this pair places B at the contact.
                const CollisionQuery other = b->GetCollisionQuery();
                const std::int32_t otherShapes = other.GetNumberOfCollidedSprites(true);
                // When B's record has no entry for A, anchor B stays at B's position; when it has
                // several, the last one wins.
                for (std::int32_t k = 0; k < otherShapes; ++k)
                    if (const Collision2D::DGEO_C* back = other.GetCollidedSprite(k); back && back->otherOwner == a)
                        anchorB = back->contactPosition;
            }
            // A negative current count counts as none, and the loop also stops at the vector's
            // size, so a stale count above the stored sub-contacts reads nothing beyond them.
            const auto segments = static_cast<std::size_t>(std::max(contact->currentLineSegmentsNumber, 0));
            for (std::size_t s = 0; s < segments && s < contact->lineSegments.size(); ++s)
                Points(contact->lineSegments[s], b, bBody, anchorA, anchorB, 1);
            const auto circles = static_cast<std::size_t>(std::max(contact->currentCirclesNumber, 0));
            for (std::size_t c = 0; c < circles && c < contact->circles.size(); ++c)
                Points(contact->circles[c], b, bBody, anchorA, anchorB, 1);
        }
        // Static segment and circle contacts anchor A at their contact position and B at the
        // origin, with dynamic flag 0 and no second object.
        const Math::Point2D origin(0.0f, 0.0f);
        const std::int32_t segments = query.GetNumberOfCollidedLineSegments();
        for (std::int32_t i = 0; i < segments; ++i)
            if (const Collision2D::LNS_C* contact = query.GetCollidedLineSegment(i))
                Points(*contact, nullptr, 0, contact->contactPosition, origin, 0);
        const std::int32_t circles = query.GetNumberOfCollidedCircles();
        for (std::int32_t i = 0; i < circles; ++i)
            if (const Collision2D::CIR_C* contact = query.GetCollidedCircle(i))
                Points(*contact, nullptr, 0, contact->contactPosition, origin, 0);
    }
};

}  // namespace

// Nothing happens for a null engine or game; `game` is cast to Game unchecked, so the caller must
// pass the Game itself.
void Game::BuildContactList(Physics2D::PhysicsEngine* engine, void* game) {
    if (!engine || !game) return;
    Builder builder{*static_cast<Game*>(game), *engine};
    const std::uint32_t slots = engine->GetBodySlotCount();
    // Ids run from 1 up to and including the slot count; id 0 is the body static and one-way
    // contacts go against.
    for (std::uint32_t id = 1; id <= slots; ++id) {
        const Core::SmartPointer<Physics2D::RigidBody> body = engine->GetRigidBody(id);
        // A body nothing owns (an object the last load could not name) adds
        // nothing.
        if (!body || !body->GetOwner()) continue;
        // The owner is cast to GameObject unchecked; LinkRigidBodyCallbacks only ever sets owners
        // to level objects.
        builder.Body(id, static_cast<GameObject*>(body->GetOwner()));
    }
}

// Owners are first cleared on every body, so after a load a body that no held object names stays
// ownerless and BuildContactList skips it.
void LinkRigidBodyCallbacks(Physics2D::PhysicsEngine& engine, const Level* level) {
    const std::uint32_t slots = engine.GetBodySlotCount();
    for (std::uint32_t id = 1; id <= slots; ++id) {
        if (const Core::SmartPointer<Physics2D::RigidBody> body = engine.GetRigidBody(id)) {
            body->SetUpdateCallback(&GameObject::RigidBodyUpdateCallback);
            body->SetPostCollisionCallback(&GameObject::RigidBodyPostCollisionCallback);
            body->SetOwner(nullptr);
        }
    }
    if (!level) return;
    Layer::ObjectList objects;
    for (std::uint32_t i = 0; i < level->GetLayersCount(); ++i)
        if (const Layer* layer = level->GetLayer(i)) layer->GetHeldObjects(objects);
    for (const auto& object : objects) {
        // An id of 0 or below means the object has no rigid body.
        if (!object || object->GetRigidBodyId() <= 0) continue;
        if (const auto body = engine.GetRigidBody(static_cast<std::uint32_t>(object->GetRigidBodyId())))
            body->SetOwner(object.Get());
    }
}

namespace {

// Collects the held objects of every layer in layer order; a null level yields an empty list.
Layer::ObjectList HeldObjects(const Level* level) {
    Layer::ObjectList objects;
    if (!level) return objects;
    for (std::uint32_t i = 0; i < level->GetLayersCount(); ++i)
        if (const Layer* layer = level->GetLayer(i)) layer->GetHeldObjects(objects);
    return objects;
}

}  // namespace

CollisionActorLinks GatherCollisionActorLinks(const Level* level,
                                              const std::vector<Collision2D::CollisionActor*>& assets) {
    CollisionActorLinks links;
    for (const auto& object : HeldObjects(level)) {
        const Collision2D::DynamicObject* dynamic = object ? object->GetCollisionObject() : nullptr;
        if (!dynamic || !dynamic->GetCollisionActor()) continue;
        // The asset index is the position of the actor's pointer in `assets`; an actor that is not
        // among them produces no link.
        const auto asset = std::find(assets.begin(), assets.end(), dynamic->GetCollisionActor());
        if (asset == assets.end()) continue;
        const std::pair<std::uint32_t, std::uint32_t> link(object->GetCollisionId(),
                                                           static_cast<std::uint32_t>(asset - assets.begin()));
        // An object the layer lists twice (live and named) is one link.
        if (std::find(links.begin(), links.end(), link) == links.end()) links.push_back(link);
    }
    return links;
}

void LinkCollisionObjects(const Level* level, const CollisionActorLinks& links,
                          const std::vector<Collision2D::CollisionActor*>& assets) {
    // Without a current collision engine (no Game or after shut-down) nothing is re-linked.
    Collision2D::CollisionEngine* engine = Game::CurrentCollisionEngine();
    if (!engine) return;
    for (const auto& object : HeldObjects(level)) {
        // A collision id of 0 is skipped, as is an id the engine no longer knows.
        if (!object || object->GetCollisionId() == 0) continue;
        Collision2D::MainCollisionObject* collision = engine->GetObject(object->GetCollisionId());
        if (!collision) continue;
        // The owner is restored even for an object with no dynamic collision object; only the
        // actor step below needs one.
        collision->SetOwner(object.Get());
        Collision2D::DynamicObject* dynamic = object->GetCollisionObject();
        if (!dynamic) continue;
        // Every link carrying this object's id is applied in turn, so the last one wins; an index
        // beyond the assets is skipped.
        for (const auto& [id, asset] : links)
            if (id == object->GetCollisionId() && asset < assets.size())
                dynamic->SetCollisionActor(assets[asset], dynamic->GetCurrentAnimation(),
                                           dynamic->GetCurrentFrameIndex());
    }
}

}  // namespace Kivo
