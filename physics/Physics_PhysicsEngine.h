#pragma once
// The 2D physics world: the rigid bodies under positive identifiers (1, 2,
// ...; a freed identifier is reused last-freed first; 0 and unknown
// identifiers name no body), the joints, the contacts of the current frame
// and one constraint solver.
//
// Each frame runs Update (forces, velocity constraints, integration) before
// the collision step and PostCollisionUpdate (the owner's callback adds this
// frame's contacts; a position correction moves bodies out of penetration)
// after it. The world never calls the collision engine.

#include "Core_ClassRegistry.h"
#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Physics_ConstraintSolver.h"
#include "Physics_Contact.h"
#include "Physics_Joint.h"
#include "Physics_RigidBody.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Physics2D {

class PhysicsEngine : public Core::Object {
    CORE_DECLARE_CLASS_NO_CLONE(PhysicsEngine)
public:
    using ContactListUpdate = void (*)(PhysicsEngine* engine, void* data);

    static constexpr std::uint32_t kKeptContactLimit = 500;
    static constexpr std::uint32_t kKeptContactLimitPerContact = 25;
    // A load refuses kept-contact limits beyond these.
    static constexpr std::uint32_t kLargestKeptContactLimit = 10 * kKeptContactLimit;
    static constexpr std::uint32_t kLargestKeptContactLimitPerContact = 10 * kKeptContactLimitPerContact;
    // The magnitudes SetScale and a load accept.
    static constexpr float kSmallestScale = 1e-6f;
    static constexpr float kLargestScale = 1e6f;

    // Publishes its static body as StaticBody and PlusInfinity as the largest
    // float.
    PhysicsEngine();
    ~PhysicsEngine() override;
    PhysicsEngine(const PhysicsEngine&) = delete;
    PhysicsEngine& operator=(const PhysicsEngine&) = delete;

    // 0 for null, for a body whose mass, pose or velocity is out of range
    // (RigidBody::IsInRange) and during a step (from a body's callback).
    std::uint32_t AddRigidBody(const Core::SmartPointer<RigidBody>& body);
    std::uint32_t CloneRigidBody(std::uint32_t id, void* owner);
    // Also from a body's callback during a step.
    bool RemoveRigidBody(std::uint32_t id);
    Core::SmartPointer<RigidBody> GetRigidBody(std::uint32_t id) const;

    // The setters fail for a missing body and for a value the body refuses
    // (RigidBody's setters; a velocity is checked once scaled).
    bool SetMassProperties(std::uint32_t id, const MassProperties& massProperties);
    bool GetMassProperties(std::uint32_t id, MassProperties& massProperties) const;
    bool SetRigidBodyPosition(std::uint32_t id, const Math::Point2D& position);
    bool SetRigidBodyOrientation(std::uint32_t id, float degrees);
    // Interface velocities: stored times Scale, handed out divided by it.
    bool SetRigidBodyVelocity(std::uint32_t id, const Math::Vector2D& velocity);
    bool GetRigidBodyVelocity(std::uint32_t id, Math::Vector2D& velocity) const;
    bool SetRigidBodyAngularVelocity(std::uint32_t id, float degreesPerSecond);
    bool GetRigidBodyAngularVelocity(std::uint32_t id, float& degreesPerSecond) const;
    bool GetRigidBodyCenterOfMass(std::uint32_t id, Math::Point2D& center) const;
    bool AddRigidBodyForce(std::uint32_t id, const Core::SmartPointer<Force>& force, std::uint32_t& slot);
    bool RemoveRigidBodyForce(std::uint32_t id, std::uint32_t slot);
    bool RemoveAllRigidBodyForces(std::uint32_t id);

    // Binds the contact to the bodies of id1 and id2 (the static body for a
    // missing one, whose recorded position becomes (0, 0)) and appends it.
    // Empty when the contact is empty or both bodies are missing; a contact
    // out of range (Contact::IsInRange) is refused.
    Core::SmartPointer<Contact> AddContact(std::uint32_t id1, std::uint32_t id2,
                                           const Core::SmartPointer<Contact>& contact);
    Core::SmartPointer<Joint> AddJoint(std::uint32_t id1, std::uint32_t id2, const Core::SmartPointer<Joint>& joint);
    void RemoveJoint(Joint* joint);
    void RemoveContact(Contact* contact);

    // A frame whose length is not finite, is negative or is shorter than
    // kShortestStep is a frame of no time.
    void Update(float dt);
    void PostCollisionUpdate(float dt);
    // Empties the world; the static body, the solver settings, the callback
    // and the engine-wide values stay. Refused (false) during a step.
    bool Reset();

    void SetContactListUpdate(ContactListUpdate callback) { contactListUpdate_ = callback; }
    ContactListUpdate GetContactListUpdate() const { return contactListUpdate_; }
    void SetContactListUpdateData(void* data) { contactListUpdateData_ = data; }
    void* GetContactListUpdateData() const { return contactListUpdateData_; }
    // Solver sweeps: n, at least 10 and at most the most a load accepts.
    void SetAccuracy(std::uint32_t iterations);
    std::uint32_t GetAccuracy() const { return solver_.GetIterations(); }
    // Scale = s unless s is 0 (false); a magnitude outside kSmallestScale ..
    // kLargestScale or not a number is refused (false).
    bool SetScale(float scale);

    RigidBody* GetStaticBody() const { return staticBody_.Get(); }
    std::uint32_t GetBodySlotCount() const { return static_cast<std::uint32_t>(bodies_.size()); }
    const std::vector<Core::SmartPointer<Contact>>& GetContacts() const { return contacts_; }
    const std::vector<Core::SmartPointer<Joint>>& GetJoints() const { return joints_; }
    ConstraintSolver& GetSolver() { return solver_; }

    // A load fails the file (leaving the engine-wide values alone, those of
    // the bodies' and joints' records included) on damaged counts, a free
    // identifier that is out of range, repeated or names a filled slot, the
    // static body inside the table, a joint without both bodies, a value
    // that is not finite, a scale outside kSmallestScale .. kLargestScale, or
    // kept-contact limits beyond the largest.
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

private:
    RigidBody* Find(std::uint32_t id) const;
    // Makes this engine's static body the one joints compare with: the
    // engine being stepped is the current one, even when another engine was
    // constructed since (a load that failed, say) and is gone.
    void Publish() const;
    void GatherConstraints(bool postCollision);
    std::uint32_t CollectBodies();
    // Row assembly; `postCollision` picks the body preparation.
    void AssembleAndSolve(bool postCollision);
    std::uint32_t NextMark() { return ++mark_ == 0 ? ++mark_ : mark_; }

    ContactListUpdate contactListUpdate_ = nullptr;
    void* contactListUpdateData_ = nullptr;
    Core::SmartPointer<RigidBody> staticBody_;
    std::vector<Core::SmartPointer<RigidBody>> bodies_;
    std::vector<std::uint32_t> freeIds_;  // the back is the top
    std::vector<Core::SmartPointer<RigidBody>> stepBodies_;
    std::vector<Core::SmartPointer<Joint>> joints_;
    std::vector<Core::SmartPointer<Contact>> contacts_;
    std::vector<Core::SmartPointer<Contact>> previousContacts_;
    std::vector<Joint*> active_;  // held by the joint and contact lists
    std::vector<RigidBody*> closure_;
    std::vector<Core::SmartPointer<Contact>> keptContacts_;
    // Scratch of the matching: each previous contact's bodies (as numbered
    // for the matching), and the previous contacts listed by first and by
    // second body (byBodyStart_[side][k] is where body k's stretch begins).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> previousBodies_;
    std::vector<std::uint32_t> byBodyStart_[2];
    std::vector<std::uint32_t> byBody_[2];
    std::vector<std::uint32_t> cursor_;
    ConstraintSolver solver_;
    std::uint32_t keptContactLimit_ = kKeptContactLimit;
    std::uint32_t keptContactLimitPerContact_ = kKeptContactLimitPerContact;
    std::uint32_t mark_ = 0;
    bool stepping_ = false;  // the bodies' callbacks may be running
};

}  // namespace Physics2D
