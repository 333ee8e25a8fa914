#pragma once
// Joints tie two rigid bodies together through rows of the constraint
// solver: each row is a Jacobian of six numbers (body 1 linear x, y and
// angular, body 2 likewise), a right side, a softness and bounds. Either body
// may be the world's static body. Contacts are joints too (Physics_Contact.h).

#include "Core_ClassRegistry.h"
#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Math_Point2D.h"
#include "Physics_ConstraintSolver.h"
#include "Physics_RigidBody.h"

#include <cstdint>

namespace Physics2D {

class Joint : public Core::Object {
public:
    Joint() = default;

    // Measures the joint's rest state from its bodies' current transforms.
    virtual void Initialize() {}
    // Sets the row count of the coming solve.
    virtual void PrepareRows() { rows_ = maximumRows_; }
    // Writes rows 0 to GetRows() - 1 of the row block.
    virtual void FillRows() = 0;
    // True when the fill writes every value of its rows but their ties to
    // other rows (so the solver need not clear them first).
    virtual bool FillsWholeRows() const { return false; }

    void SetActive(bool active) { active_ = active; }
    bool IsActive() const { return active_; }
    RigidBody* GetBody1() const { return body1_.Get(); }
    RigidBody* GetBody2() const { return body2_.Get(); }
    void SetBody1(RigidBody* body) { body1_ = body; }
    void SetBody2(RigidBody* body) { body2_ = body; }
    std::int32_t GetTypeCode() const { return typeCode_; }
    std::int32_t GetMaximumRows() const { return maximumRows_; }
    std::int32_t GetRows() const { return rows_; }
    bool IsContact() const { return contactFlag_ != 0; }
    float GetErrorReduction() const { return errorReduction_; }
    void SetRowBlock(const RowBlock& block) { block_ = block; }

    // Type, row counts, active flag, error reduction, the engine-wide
    // post-collision flag, the contact flag and both bodies. A load fails
    // the file when the maximum row count is not the kind's own (the fill
    // writes exactly that many rows).
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

protected:
    Joint(std::int32_t typeCode, std::int32_t maximumRows, std::uint8_t contactFlag)
        : typeCode_(typeCode), maximumRows_(maximumRows), contactFlag_(contactFlag) {}

    // Row r's six Jacobian entries.
    float* Row(int r) { return block_.jacobian + 6 * r; }
    void SetRow(int r, float j0, float j1, float j2, float j3, float j4, float j5) {
        float* row = Row(r);
        row[0] = j0;
        row[1] = j1;
        row[2] = j2;
        row[3] = j3;
        row[4] = j4;
        row[5] = j5;
    }
    // The kind's fill writes this many rows without its optional one.
    virtual std::int32_t KindRows() const = 0;

    std::int32_t typeCode_ = 0;
    std::int32_t maximumRows_ = 0;
    std::int32_t rows_ = 0;
    bool active_ = true;
    RowBlock block_;
    float errorReduction_ = 0.0f;
    std::uint8_t contactFlag_ = 0;
    Core::SmartPointer<RigidBody> body1_;
    Core::SmartPointer<RigidBody> body2_;
};

// A pin at two anchors: row 0 holds them together along an axis (a spring
// when the stiffness is not 0), row 1 across it, and an optional row 2
// keeps the relative angle within plus or minus the angle limit of its rest
// value. Hinge and spring are the same joint under other class names.
class JointNail : public Joint {
    CORE_DECLARE_CLASS(JointNail)
public:
    JointNail() : Joint(1, 2, 0) {}
    // World anchors and axis; stiffness k and damping c (0 and 0: rigid);
    // angle limit in degrees; error reduction per step.
    JointNail(const Math::Point2D& anchor1, const Math::Point2D& anchor2, const Math::Vector2D& axis, float stiffness,
              float damping, float angleLimit, float errorReduction);

    void Initialize() override;
    void PrepareRows() override;
    void FillRows() override;
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

    const Math::Vector2D& GetAxis() const { return axis_; }
    const Math::Point2D& GetWorldAnchor1() const { return worldAnchor1_; }
    const Math::Point2D& GetWorldAnchor2() const { return worldAnchor2_; }
    float GetRestAngle() const { return restAngle_; }

protected:
    explicit JointNail(std::int32_t typeCode) : Joint(typeCode, 2, 0) {}
    std::int32_t KindRows() const override { return 2; }
    // The wrapped relative angle past the rest angle, in degrees.
    float RelativeAngle() const;

    Math::Vector2D axis_;
    Math::Vector2D perpendicular_;
    Math::Vector2D localAxis_;
    Math::Vector2D worldAxis_;
    float stiffness_ = 0.0f;
    float damping_ = 0.0f;
    float angleLimit_ = 0.0f;
    Math::Point2D localAnchor1_;
    Math::Point2D localAnchor2_;
    Math::Point2D worldAnchor1_;
    Math::Point2D worldAnchor2_;
    Math::Vector2D lever1_;
    Math::Vector2D lever2_;
    float restAngle_ = 0.0f;
};

class JointHinge : public JointNail {
    CORE_DECLARE_CLASS(JointHinge)
public:
    JointHinge() : JointNail(2) {}
    JointHinge(const Math::Point2D& anchor1, const Math::Point2D& anchor2, const Math::Vector2D& axis, float angleLimit,
               float errorReduction)
        : JointNail(anchor1, anchor2, axis, 0.0f, 0.0f, angleLimit, errorReduction) {
        typeCode_ = 2;
    }
};

class JointSpring : public JointNail {
    CORE_DECLARE_CLASS(JointSpring)
public:
    JointSpring() : JointNail(3) {}
    JointSpring(const Math::Point2D& anchor1, const Math::Point2D& anchor2, const Math::Vector2D& axis, float stiffness,
                float damping, float angleLimit, float errorReduction)
        : JointNail(anchor1, anchor2, axis, stiffness, damping, angleLimit, errorReduction) {
        typeCode_ = 3;
    }
};

// Body 2 slides along an axis fixed in body 1: row 0 locks the relative
// angle, row 1 the motion across the axis.
class JointSlider : public Joint {
    CORE_DECLARE_CLASS(JointSlider)
public:
    JointSlider() : Joint(4, 2, 0) {}
    JointSlider(const Math::Vector2D& axis, float errorReduction);

    void Initialize() override;
    void FillRows() override;
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

protected:
    std::int32_t KindRows() const override { return 2; }

private:
    Math::Vector2D localAxis_;
    Math::Vector2D axis_;
    Math::Vector2D localSeparation_;
    Math::Vector2D separation_;
    Math::Vector2D error_;
    float restAngle_ = 0.0f;
};

// Body 2 keeps its offset from body 1 and their relative angle.
class JointFixed : public Joint {
    CORE_DECLARE_CLASS(JointFixed)
public:
    // Error reduction 0.7.
    JointFixed() : JointFixed(0.7f) {}
    // The factor is clamped to 0..1.
    explicit JointFixed(float errorReduction);

    void Initialize() override;
    void FillRows() override;
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

protected:
    std::int32_t KindRows() const override { return 3; }

private:
    Math::Vector2D localOffset_;
    Math::Vector2D offset_;
    Math::Vector2D error_;
    float restAngle_ = 0.0f;
};

// Drives the relative angular velocity towards a speed (radians per second)
// with a bounded effort.
class JointAngularMotor : public Joint {
    CORE_DECLARE_CLASS(JointAngularMotor)
public:
    JointAngularMotor() : Joint(6, 1, 0) {}
    JointAngularMotor(float speed, float maximum) : Joint(6, 1, 0), speed_(speed), maximum_(maximum) {}

    void FillRows() override;
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

protected:
    std::int32_t KindRows() const override { return 1; }

private:
    float speed_ = 0.0f;
    float maximum_ = 0.0f;
};

}  // namespace Physics2D
