/*
 * Owns a world of rigid bodies under 1-based ids, plus joints and contacts, and advances it in two
 * kinds of step. Update gathers the active constraints, collects the bodies they touch, fills and
 * solves the constraint rows, and integrates every body. PostCollisionUpdate lets an optional
 * callback refill the contact list, keeps a bounded number of last frame's contacts that share a
 * body with a new one, solves again and moves the collected bodies by the results. Both publish
 * this engine's static body and set the engine-wide step first, and neither runs inside a step.
 */
#include "Physics_PhysicsEngine.h"

#include "Core_File.h"
#include "Physics_Globals.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Physics2D {

CORE_IMPLEMENT_CLASS_NO_CLONE(Physics2D::PhysicsEngine, "Physics2D::PhysicsEngine")

namespace {
constexpr std::int32_t kRecordTag = 245;

// The step a frame of length `dt` is simulated with: no time for a length
// that is not finite, negative or too short to integrate, at most
// MaximumSimulationStep otherwise. Sets the engine-wide step and inverse.
void SetStep(float dt) {
    // The test is written negated so that NaN, which fails every comparison, also becomes 0, as do
    // +infinity and anything under kShortestStep. If MaximumSimulationStep were 0.02, a dt of 0.05
    // would give a step of 0.02 and an inverse of 50.
    if (!(dt >= kShortestStep && dt <= std::numeric_limits<float>::max())) dt = 0.0f;
    SimulationStep = dt > MaximumSimulationStep ? MaximumSimulationStep : dt;
    SimulationInverseStep = SimulationStep == 0.0f ? 0.0f : 1.0f / SimulationStep;
}

// The sign is ignored, so -2 is accepted exactly when 2 is.
bool IsScale(float scale) {
    const float size = std::fabs(scale);
    return size >= PhysicsEngine::kSmallestScale && size <= PhysicsEngine::kLargestScale;
}
}  // namespace

// The static body has zero mass and inertia, so both its inverses are 0 and nothing moves it. It
// stands in for a missing body in joints and contacts and is published through the global
// StaticBody.
PhysicsEngine::PhysicsEngine() {
    PlusInfinity = std::numeric_limits<float>::max();
    staticBody_ = ENGINE_NEW RigidBody(MassProperties(0.0f, 0.0f, Math::Point2D()), RigidBody::kEuler, nullptr,
                                       nullptr, nullptr);
    StaticBody = staticBody_.Get();
}

PhysicsEngine::~PhysicsEngine() {
    // The global is cleared only while it still names this engine's static body, so another
    // engine's published body survives this one's destruction.
    if (StaticBody == staticBody_.Get()) StaticBody = nullptr;
}

// Re-points the global StaticBody at this engine's static body. The steps, AddJoint and
// RemoveRigidBody call this before they rely on the global.
void PhysicsEngine::Publish() const { StaticBody = staticBody_.Get(); }

// Id n is slot n - 1 of bodies_. Id 0, ids past the end and freed slots (which are reset to null)
// all give null.
RigidBody* PhysicsEngine::Find(std::uint32_t id) const {
    if (id == 0 || id > bodies_.size()) return nullptr;
    return bodies_[id - 1].Get();
}

// Returns the new id, or 0 for a null, refused or out-of-range body. Freed ids are reused
// last-freed first: after removing ids 3 then 5, the next add gets 5 and the one after that gets
// 3.
std::uint32_t PhysicsEngine::AddRigidBody(const Core::SmartPointer<RigidBody>& body) {
    if (!body) return 0;
    if (stepping_) return Refuse("adding a body during a step"), 0;
    if (!body->IsInRange()) return Refuse("a body whose mass, pose or velocity is out of range"), 0;
    body->UpdateTransform(false);
    if (!freeIds_.empty()) {
        const std::uint32_t id = freeIds_.back();
        freeIds_.pop_back();
        bodies_[id - 1] = body;
        return id;
    }
    bodies_.push_back(body);
    return static_cast<std::uint32_t>(bodies_.size());
}

std::uint32_t PhysicsEngine::CloneRigidBody(std::uint32_t id, void* owner) {
    RigidBody* body = Find(id);
    if (!body) return 0;
    if (stepping_) return Refuse("adding a body during a step"), 0;
    // The copy gets `owner` and a fresh id through AddRigidBody, which applies the same checks as
    // for any new body.
    return AddRigidBody(Core::SmartPointer<RigidBody>(ENGINE_NEW RigidBody(*body, owner)));
}

bool PhysicsEngine::RemoveRigidBody(std::uint32_t id) {
    RigidBody* body = Find(id);
    if (!body) return false;
    // Holding the body keeps the pointer compared below valid even if bodies_ held the last
    // reference. Removal is not refused during a step, which is how a body's callback may remove
    // bodies inside Update.
    Core::SmartPointer<RigidBody> keep(body);
    // The slot stays as a null entry so that every other id keeps its index.
    bodies_[id - 1].Reset();
    Publish();
    // Each side that used the body is bound to the static body on its own,
    // so a joint with the body on both sides lets go of it entirely.
    for (const auto& joint : joints_) {
        bool changed = false;
        if (joint->GetBody1() == body) {
            joint->SetBody1(staticBody_.Get());
            changed = true;
        }
        if (joint->GetBody2() == body) {
            joint->SetBody2(staticBody_.Get());
            changed = true;
        }
        // Re-measures the joint's rest state against the static body now bound in the body's
        // place.
        if (changed) joint->Initialize();
    }
    // Contacts on the body are dropped rather than rebound.
    contacts_.erase(std::remove_if(contacts_.begin(), contacts_.end(),
                                   [body](const Core::SmartPointer<Contact>& c) {
                                       return c->GetBody1() == body || c->GetBody2() == body;
                                   }),
                    contacts_.end());
    freeIds_.push_back(id);
    return true;
}

Core::SmartPointer<RigidBody> PhysicsEngine::GetRigidBody(std::uint32_t id) const {
    return Core::SmartPointer<RigidBody>(Find(id));
}

bool PhysicsEngine::SetMassProperties(std::uint32_t id, const MassProperties& massProperties) {
    RigidBody* body = Find(id);
    return body && body->SetMassProperties(massProperties);
}

bool PhysicsEngine::GetMassProperties(std::uint32_t id, MassProperties& massProperties) const {
    const RigidBody* body = Find(id);
    if (!body) return false;
    const MassProperties& m = body->GetMassProperties();
    // SetRaw hands back the body's stored inverses exactly, rather than inverses recomputed from
    // mass and inertia.
    massProperties.SetRaw(m.GetMass(), m.GetInverseMass(), m.GetInertia(), m.GetInverseInertia(), m.GetCenterOfMass());
    return true;
}

bool PhysicsEngine::SetRigidBodyPosition(std::uint32_t id, const Math::Point2D& position) {
    RigidBody* body = Find(id);
    return body && body->SetPosition(position);
}

bool PhysicsEngine::SetRigidBodyOrientation(std::uint32_t id, float degrees) {
    RigidBody* body = Find(id);
    return body && body->SetOrientation(degrees);
}

bool PhysicsEngine::SetRigidBodyVelocity(std::uint32_t id, const Math::Vector2D& velocity) {
    RigidBody* body = Find(id);
    // Velocities cross this interface in user units. With Scale 2, setting (1, 0) stores (2, 0),
    // and reading it back gives (1, 0). Angular velocity is not scaled.
    return body && body->SetVelocity(velocity * Scale);
}

bool PhysicsEngine::GetRigidBodyVelocity(std::uint32_t id, Math::Vector2D& velocity) const {
    const RigidBody* body = Find(id);
    if (!body) return false;
    velocity = body->GetVelocity() / Scale;
    return true;
}

bool PhysicsEngine::SetRigidBodyAngularVelocity(std::uint32_t id, float degreesPerSecond) {
    RigidBody* body = Find(id);
    return body && body->SetAngularVelocity(degreesPerSecond);
}

bool PhysicsEngine::GetRigidBodyAngularVelocity(std::uint32_t id, float& degreesPerSecond) const {
    const RigidBody* body = Find(id);
    if (!body) return false;
    degreesPerSecond = body->GetAngularVelocity();
    return true;
}

bool PhysicsEngine::GetRigidBodyCenterOfMass(std::uint32_t id, Math::Point2D& center) const {
    const RigidBody* body = Find(id);
    if (!body) return false;
    center = body->GetWorldCenterOfMass();
    return true;
}

bool PhysicsEngine::AddRigidBodyForce(std::uint32_t id, const Core::SmartPointer<Force>& force, std::uint32_t& slot) {
    RigidBody* body = Find(id);
    if (!body) return false;
    slot = body->AddForce(force);
    // A null force counts as success even without a slot; any other force succeeds only if the
    // body gave it a slot.
    return slot != Forces::kNoSlot || !force;
}

bool PhysicsEngine::RemoveRigidBodyForce(std::uint32_t id, std::uint32_t slot) {
    RigidBody* body = Find(id);
    return body && body->RemoveForce(slot);
}

bool PhysicsEngine::RemoveAllRigidBodyForces(std::uint32_t id) {
    RigidBody* body = Find(id);
    return body && body->RemoveAllForces();
}

Core::SmartPointer<Contact> PhysicsEngine::AddContact(std::uint32_t id1, std::uint32_t id2,
                                                      const Core::SmartPointer<Contact>& contact) {
    // A missing id binds that side to the static body with its contact point zeroed. If both ids
    // are missing, the contact is not kept and an empty pointer is returned, although its bodies
    // have already been set.
    if (!contact) return {};
    if (!contact->IsInRange()) return Refuse("a contact out of range"), Core::SmartPointer<Contact>();
    RigidBody* body1 = Find(id1);
    RigidBody* body2 = Find(id2);
    contact->SetBody1(body1 ? body1 : staticBody_.Get());
    contact->SetBody2(body2 ? body2 : staticBody_.Get());
    if (!body1) contact->SetPosition1(Math::Point2D());
    if (!body2) contact->SetPosition2(Math::Point2D());
    if (!body1 && !body2) return {};
    contact->Initialize();
    contacts_.push_back(contact);
    return contact;
}

Core::SmartPointer<Joint> PhysicsEngine::AddJoint(std::uint32_t id1, std::uint32_t id2,
                                                  const Core::SmartPointer<Joint>& joint) {
    // Missing sides are bound to the static body as in AddContact. The engine publishes and
    // refreshes both transforms so that Initialize measures the rest state from the bodies'
    // current poses. If both ids are missing, the joint is not kept.
    if (!joint) return {};
    RigidBody* body1 = Find(id1);
    RigidBody* body2 = Find(id2);
    joint->SetBody1(body1 ? body1 : staticBody_.Get());
    joint->SetBody2(body2 ? body2 : staticBody_.Get());
    if (!body1 && !body2) return {};
    Publish();
    joint->GetBody1()->UpdateTransform(false);
    joint->GetBody2()->UpdateTransform(false);
    joint->Initialize();
    joints_.push_back(joint);
    return joint;
}

// Removes only the first entry holding the joint, whereas RemoveContact removes every entry
// holding the contact.
void PhysicsEngine::RemoveJoint(Joint* joint) {
    auto it = std::find_if(joints_.begin(), joints_.end(),
                           [joint](const Core::SmartPointer<Joint>& j) { return j.Get() == joint; });
    if (it != joints_.end()) joints_.erase(it);
}

void PhysicsEngine::RemoveContact(Contact* contact) {
    contacts_.erase(std::remove_if(contacts_.begin(), contacts_.end(),
                                   [contact](const Core::SmartPointer<Contact>& c) { return c.Get() == contact; }),
                    contacts_.end());
}

// Fills active_, the list that the later stages read: CollectBodies takes its bodies and
// AssembleAndSolve takes its rows, in that order.
void PhysicsEngine::GatherConstraints(bool postCollision) {
    active_.clear();
    if (!postCollision) {
        for (const auto& joint : joints_)
            if (joint->IsActive()) active_.push_back(joint.Get());
        for (const auto& contact : contacts_)
            if (contact->IsActive()) active_.push_back(contact.Get());
        return;
    }
    // The contacts, then every joint that reaches a body they touch, directly
    // or through other such joints.
    closure_.clear();
    // The bodies carrying this mark form the closure.
    const std::uint32_t inClosure = NextMark();
    auto join = [&](RigidBody* body) {
        if (body->mark == inClosure) return false;
        body->mark = inClosure;
        closure_.push_back(body);
        return true;
    };
    for (const auto& contact : contacts_) {
        if (!contact->IsActive()) continue;
        join(contact->GetBody1());
        join(contact->GetBody2());
        active_.push_back(contact.Get());
    }
    const std::size_t firstJoint = active_.size();
    // After each body joins, the scan restarts from the first joint, because joints already passed
    // may now touch the closure. For example, a contact on A pulls in joint A-B and adds B; the
    // rescan pulls in B-C and adds C; a scan that adds no body ends the loop. The static body is
    // marked like any other, so a contact with it pulls in every active joint that has it on a
    // side.
    bool grew = true;
    while (grew) {
        grew = false;
        for (const auto& joint : joints_) {
            if (!joint->IsActive()) continue;
            RigidBody* b1 = joint->GetBody1();
            RigidBody* b2 = joint->GetBody2();
            const bool touches1 = b1->mark == inClosure;
            const bool touches2 = b2->mark == inClosure;
            if (!touches1 && !touches2) continue;
            // A joint with both sides already inside is listed once and does not grow the closure.
            if (std::find(active_.begin() + firstJoint, active_.end(), joint.Get()) == active_.end())
                active_.push_back(joint.Get());
            if (!touches1 || !touches2) {
                join(touches1 ? b2 : b1);
                grew = true;
                break;  // scan again from the first joint
            }
        }
    }
}

// Lists each body of the active constraints once, in first-seen order. Position i in this list is
// the solver's body slot i (see AssembleAndSolve). Returns the count.
std::uint32_t PhysicsEngine::CollectBodies() {
    stepBodies_.clear();
    const std::uint32_t collected = NextMark();
    for (Joint* constraint : active_) {
        for (RigidBody* body : {constraint->GetBody1(), constraint->GetBody2()}) {
            if (body->mark == collected) continue;
            body->mark = collected;
            stepBodies_.emplace_back(body);
        }
    }
    return static_cast<std::uint32_t>(stepBodies_.size());
}

void PhysicsEngine::AssembleAndSolve(bool postCollision) {
    std::uint32_t rows = 0;
    for (Joint* constraint : active_) {
        constraint->PrepareRows();
        // A negative row count is treated as 0.
        rows += static_cast<std::uint32_t>(std::max(constraint->GetRows(), 0));
    }
    // Rows are cleared only for the kinds whose fills leave some of theirs.
    solver_.Allocate(rows, static_cast<std::uint32_t>(stepBodies_.size()), false);
    // Forces are set on every body in the world, not only the collected ones. They are cleared for
    // the post-collision solve and computed over the step otherwise.
    for (const auto& body : bodies_) {
        if (!body) continue;
        if (postCollision) {
            body->ClearForceAndTorque();
        } else {
            body->ComputeForces(SimulationStep);
        }
    }
    // Each constraint's rows get their bodies and are filled in one visit
    // (the forces read nothing of the rows, the fills only their own).
    std::uint32_t offset = 0;
    for (Joint* constraint : active_) {
        const std::uint32_t count = static_cast<std::uint32_t>(std::max(constraint->GetRows(), 0));
        if (count == 0) continue;
        // A row mostly keeps its bodies from step to step: only a change
        // touches their counts.
        RigidBody* const body1 = constraint->GetBody1();
        RigidBody* const body2 = constraint->GetBody2();
        for (std::uint32_t r = 0; r < count; ++r) {
            ConstraintRow& record = solver_.GetRecord(offset + r);
            if (record.body1.Get() != body1) record.body1 = body1;
            if (record.body2.Get() != body2) record.body2 = body2;
        }
        if (!constraint->FillsWholeRows()) solver_.ClearRows(offset, count);
        constraint->SetRowBlock(solver_.GetBlock(offset));
        constraint->FillRows();
        for (std::uint32_t r = 0; r < count; ++r) {
            ConstraintRow& record = solver_.GetRecord(offset + r);
            // A fill names a dependent row by its index within the constraint. This turns it into
            // a solver index, and any index outside the constraint into -1. For example, with
            // offset 7 and count 3, index 1 becomes 8 and index 3 becomes -1.
            const std::int32_t d = record.dependentRow;
            record.dependentRow =
                d >= 0 && static_cast<std::uint32_t>(d) < count ? static_cast<std::int32_t>(offset) + d : -1;
        }
        offset += count;
    }
    // Gives each collected body its solver result slot; the step functions clear these slots
    // afterwards.
    for (std::uint32_t i = 0; i < stepBodies_.size(); ++i) stepBodies_[i]->SetResultSlot(solver_.GetBodySlot(i));
    solver_.Solve();
}

void PhysicsEngine::Update(float dt) {
    if (stepping_) return (void)Refuse("a step inside a step");
    Publish();
    // A frame of no measurable length (a script passing 0/0, a clock that
    // went backwards) is a frame of no time, not a NaN in every body.
    SetStep(dt);
    // A step of nothing moves nothing (and would divide by zero in a spring).
    if (SimulationStep == 0.0f) return;
    GatherConstraints(false);
    CollectBodies();
    AssembleAndSolve(false);
    // The bodies' callbacks run in here: they may remove bodies (each is
    // held while it is integrated) but not add any or empty the world.
    stepping_ = true;
    // Every body is integrated, not only the collected ones. An index loop over bodies_ holds up
    // here because removal only nulls a slot and adding is refused while stepping_ is set.
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
        const Core::SmartPointer<RigidBody> body = bodies_[i];
        if (!body) continue;
        body->Integrate(SimulationStep);
        body->SetResultSlot(nullptr);
    }
    stepping_ = false;
    // A body removed by a callback is no longer reached by the loop above, so the slots are
    // cleared again through stepBodies_.
    for (const auto& body : stepBodies_) body->SetResultSlot(nullptr);
    stepBodies_.clear();
    active_.clear();
}

void PhysicsEngine::PostCollisionUpdate(float dt) {
    if (stepping_) return (void)Refuse("a step inside a step");
    Publish();
    SetStep(dt);
    // The solver stays in its post-collision mode until the end of this function, whether or not a
    // solve happens.
    solver_.SetMode(true);

    // The contact list is rebuilt on every call, even when the step is 0 and nothing is solved.
    previousContacts_.swap(contacts_);
    contacts_.clear();
    // Whatever sits in contacts_ once the callback returns is this frame's new contact list.
    // Without a callback the list stays empty and no previous contact is kept.
    if (contactListUpdate_) contactListUpdate_(this, contactListUpdateData_);

    // Last frame's contacts that share a moving body with a new one stay.
    // A new contact's walk over the previous list is the merge of two lists
    // made once: the previous contacts (in list order) by their first body
    // and by their second body; a taken contact is left empty.
    keptContacts_.clear();
    if (!contacts_.empty()) {
        const std::uint32_t seen = NextMark();
        std::uint32_t bodyCount = 0;
        const std::size_t previousCount = previousContacts_.size();
        Reserve(previousBodies_, previousCount);
        previousBodies_.resize(previousCount);
        // Numbers each distinct body of the previous contacts 0, 1, 2 and so on by first
        // appearance, and records each contact's pair of numbers.
        for (std::size_t p = 0; p < previousCount; ++p) {
            RigidBody* sides[2] = {previousContacts_[p]->GetBody1(), previousContacts_[p]->GetBody2()};
            for (RigidBody* body : sides) {
                if (body->mark == seen) continue;
                body->mark = seen;
                body->matchIndex = bodyCount++;
            }
            previousBodies_[p] = {sides[0]->matchIndex, sides[1]->matchIndex};
        }
        // A counting sort is done per side: start[k] is where body k's run begins in the list, and
        // each run lists contact indices in ascending order. For example, previous contacts (A,B),
        // (C,A), (A,D) number the bodies A0 B1 C2 D3, and side 0 gets start 0,2,2,3,3 and list
        // 0,2,1.
        for (int side = 0; side < 2; ++side) {
            std::vector<std::uint32_t>& start = byBodyStart_[side];
            std::vector<std::uint32_t>& list = byBody_[side];
            Reserve(start, bodyCount + 1);
            start.assign(bodyCount + 1, 0u);
            for (const auto& bodies : previousBodies_) ++start[(side == 0 ? bodies.first : bodies.second) + 1];
            for (std::uint32_t k = 0; k < bodyCount; ++k) start[k + 1] += start[k];
            Reserve(list, previousCount);
            list.resize(previousCount);
            Reserve(cursor_, bodyCount);
            cursor_.assign(start.begin(), start.end() - 1);
            for (std::size_t p = 0; p < previousCount; ++p)
                list[cursor_[side == 0 ? previousBodies_[p].first : previousBodies_[p].second]++] =
                    static_cast<std::uint32_t>(p);
        }
        RigidBody* const fixed = staticBody_.Get();
        constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
        std::uint32_t total = 0;
        const std::size_t newCount = contacts_.size();
        // The loop stops once keptContactLimit_ contacts have been kept in total.
        for (std::size_t c = 0; c < newCount && total < keptContactLimit_; ++c) {
            const Contact* contact = contacts_[c].Get();
            // The stretch of each list that matches this contact's side (none
            // for the static body or a body no previous contact has).
            std::uint32_t at[2] = {0, 0}, end[2] = {0, 0};
            RigidBody* sides[2] = {contact->GetBody1(), contact->GetBody2()};
            for (int side = 0; side < 2; ++side) {
                RigidBody* body = sides[side];
                // Only moving bodies match. A static side, or a body that no previous contact has,
                // leaves its stretch empty.
                if (body == fixed || body->mark != seen) continue;
                at[side] = byBodyStart_[side][body->matchIndex];
                end[side] = byBodyStart_[side][body->matchIndex + 1];
            }
            std::uint32_t forThis = 0;
            // Merging by the smallest index visits the previous contacts that share either body in
            // list order, and takes a previous contact found in both runs only once. At most
            // keptContactLimitPerContact_ contacts are kept per new contact; contacts already
            // taken for an earlier new contact are skipped without counting.
            while (forThis < keptContactLimitPerContact_) {
                const std::uint32_t first = at[0] < end[0] ? byBody_[0][at[0]] : kNone;
                const std::uint32_t second = at[1] < end[1] ? byBody_[1][at[1]] : kNone;
                const std::uint32_t p = std::min(first, second);
                if (p == kNone) break;
                if (first == p) ++at[0];
                if (second == p) ++at[1];
                Core::SmartPointer<Contact>& previous = previousContacts_[p];
                if (!previous) continue;  // already kept
                // A kept contact is re-measured from the current transforms before it joins the
                // list.
                previous->Initialize();
                keptContacts_.push_back(std::move(previous));
                previous.Reset();
                ++total;
                ++forThis;
            }
        }
    }
    Reserve(contacts_, contacts_.size() + keptContacts_.size());
    // Kept contacts go after the new ones.
    contacts_.insert(contacts_.end(), keptContacts_.begin(), keptContacts_.end());
    keptContacts_.clear();
    previousContacts_.clear();

    // With a zero step the lists are updated but nothing moves.
    if (SimulationStep != 0.0f) {
        GatherConstraints(true);
        CollectBodies();
        AssembleAndSolve(true);
        const float h2 = SimulationStep * SimulationStep;
        stepping_ = true;
        for (const auto& body : stepBodies_) {
            const float* slot = body->GetResultSlot();
            if (!slot) continue;
            // Each collected body moves by its three solver results times the step squared. For
            // example, a step of 0.01 and a result of 50 give a move of 0.005.
            body->Displace(h2 * slot[0], h2 * slot[1], h2 * slot[2]);
            body->SetResultSlot(nullptr);
            body->UpdateTransform(true);
        }
        stepping_ = false;
        // Every contact, new or kept, is re-measured after the moves.
        for (const auto& contact : contacts_) {
            contact->Initialize();
            contact->RefreshDepth();
        }
        active_.clear();
    }
    solver_.SetMode(false);
}

bool PhysicsEngine::Reset() {
    // Empties the world but keeps the static body, the solver settings, the kept-contact limits
    // and the engine-wide values.
    if (stepping_) return Refuse("emptying the world during a step");
    bodies_.clear();
    freeIds_.clear();
    stepBodies_.clear();
    joints_.clear();
    contacts_.clear();
    closure_.clear();
    keptContacts_.clear();
    previousContacts_.clear();
    active_.clear();
    return true;
}

void PhysicsEngine::SetAccuracy(std::uint32_t iterations) {
    // Values below 10 become 10 (asking for 5 gives 10), and values above the solver's loadable
    // maximum become that maximum.
    solver_.SetIterations(std::clamp<std::uint32_t>(iterations, 10, ConstraintSolver::kMaximumLoadedIterations));
}

bool PhysicsEngine::SetScale(float scale) {
    // Zero is turned down quietly with false; other values outside the scale bounds go through
    // Refuse.
    if (scale == 0.0f) return false;
    if (!IsScale(scale)) return Refuse("a scale out of range");
    Scale = scale;
    return true;
}

void PhysicsEngine::Save(Core::File& file) {
    file << kRecordTag;
    file.WriteObject(staticBody_.Get());
    file << static_cast<std::uint32_t>(freeIds_.size());
    // Free ids are written top of the stack first. Load reverses them back, so the next add after
    // a load reuses the same id it would have reused before saving.
    for (auto it = freeIds_.rbegin(); it != freeIds_.rend(); ++it) file << *it;
    file << static_cast<std::uint32_t>(bodies_.size());
    for (const auto& body : bodies_) file.WriteObject(body.Get());
    file << static_cast<std::uint32_t>(stepBodies_.size());
    for (const auto& body : stepBodies_) file.WriteObject(body.Get());
    file << static_cast<std::uint32_t>(joints_.size());
    for (const auto& joint : joints_) file.WriteObject(joint.Get());
    solver_.Save(file);
    file << keptContactLimit_ << keptContactLimitPerContact_;
    // Load reads these six values back into values[0] to values[5], in this order.
    file << PlusInfinity << SimulationStep << SimulationInverseStep << MaximumSimulationStep << Scale << Epsilon;
}

void PhysicsEngine::Load(Core::File& file) {
    // The bodies' and joints' records carry engine-wide values too: they
    // count only if the whole record is accepted.
    EngineWideLoad engineWide;
    // Apart from the solver, which loads in place, each part is read into locals and committed
    // only after the checks below pass.
    std::int32_t tag = 0;
    file >> tag;  // not checked
    if (file.HasFailed()) return;
    Core::SmartPointer<RigidBody> staticBody(file.ReadObjectAs<RigidBody>());
    std::uint32_t count = 0;
    if (file.HasFailed() || !staticBody || !Core::ReadCount(file, count, sizeof(std::uint32_t))) {
        file.SetFailed();
        return;
    }
    std::vector<std::uint32_t> freeTopFirst(count);
    for (auto& id : freeTopFirst) file >> id;
    if (file.HasFailed() || !Core::ReadCount(file, count, 1)) return;
    std::vector<Core::SmartPointer<RigidBody>> bodies;
    bodies.reserve(count);
    for (std::uint32_t i = 0; i < count && !file.HasFailed(); ++i) bodies.emplace_back(file.ReadObjectAs<RigidBody>());
    if (file.HasFailed() || !Core::ReadCount(file, count, 1)) return;
    std::vector<Core::SmartPointer<RigidBody>> stepBodies;
    stepBodies.reserve(count);
    for (std::uint32_t i = 0; i < count && !file.HasFailed(); ++i)
        stepBodies.emplace_back(file.ReadObjectAs<RigidBody>());
    if (file.HasFailed() || !Core::ReadCount(file, count, 1)) return;
    std::vector<Core::SmartPointer<Joint>> joints;
    joints.reserve(count);
    for (std::uint32_t i = 0; i < count && !file.HasFailed(); ++i) joints.emplace_back(file.ReadObjectAs<Joint>());
    if (file.HasFailed()) return;
    ConstraintSolver& solver = solver_;
    solver.Load(file);
    std::uint32_t keptLimit = 0, keptPerContact = 0;
    float values[6] = {};
    file >> keptLimit >> keptPerContact;
    for (float& value : values) file >> value;
    if (file.HasFailed()) return;

    // The record must describe a world the steps can run on.
    std::vector<bool> freed(bodies.size(), false);
    for (std::uint32_t id : freeTopFirst) {
        // Each free id must be in range, listed once and name a null slot. With bodies (X, null,
        // Y), a free list of 2 passes, while a list of 2, 2 or of 1 fails.
        if (id == 0 || id > bodies.size() || freed[id - 1] || bodies[id - 1]) {
            file.SetFailed();
            return;
        }
        freed[id - 1] = true;
    }
    for (const auto& body : bodies) {
        // The static body may not also sit in an id slot.
        if (body.Get() == staticBody.Get()) {
            file.SetFailed();
            return;
        }
    }
    for (const auto& body : stepBodies) {
        if (!body) {
            file.SetFailed();
            return;
        }
    }
    for (const auto& joint : joints) {
        if (!joint || !joint->GetBody1() || !joint->GetBody2()) {
            file.SetFailed();
            return;
        }
    }
    // Values no setter can produce (a zero scale divides every velocity read
    // back, a step bound of zero or below freezes or reverses time, and a NaN
    // spreads into every body) mark a damaged record.
    for (float value : values) {
        if (!std::isfinite(value)) {
            file.SetFailed();
            return;
        }
    }
    // Checks that PlusInfinity is above 0, MaximumSimulationStep is at least kShortestStep, the
    // scale is within its bounds, Epsilon is not negative and the two kept-contact limits are in
    // range. The saved step and its inverse need only be finite.
    if (values[0] <= 0.0f || values[3] < kShortestStep || !IsScale(values[4]) || values[5] < 0.0f ||
        keptLimit > kLargestKeptContactLimit || keptPerContact > kLargestKeptContactLimitPerContact) {
        file.SetFailed();
        return;
    }

    staticBody_ = staticBody;
    StaticBody = staticBody_.Get();
    // freeIds_ is replaced, while the loaded bodies, step bodies and joints are appended to the
    // current lists.
    freeIds_.assign(freeTopFirst.rbegin(), freeTopFirst.rend());
    bodies_.insert(bodies_.end(), bodies.begin(), bodies.end());
    stepBodies_.insert(stepBodies_.end(), stepBodies.begin(), stepBodies.end());
    joints_.insert(joints_.end(), joints.begin(), joints.end());
    keptContactLimit_ = keptLimit;
    keptContactLimitPerContact_ = keptPerContact;
    PlusInfinity = values[0];
    SimulationStep = values[1];
    SimulationInverseStep = values[2];
    MaximumSimulationStep = values[3];
    Scale = values[4];
    Epsilon = values[5];
    engineWide.Accept();
}

}  // namespace Physics2D
