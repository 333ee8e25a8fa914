#pragma once
// A contact between two bodies (either may be the static body): row 0 keeps
// them from moving into each other along the normal (with restitution in the
// velocity step, pushing out the depth in the position step), row 1 applies
// Coulomb friction along the tangent, bounded by the friction coefficient
// times row 0's value.

#include "Physics_Joint.h"

namespace Physics2D {

class Contact : public Joint {
    CORE_DECLARE_CLASS(Contact)
public:
    Contact() : Joint(7, 2, 1) {}
    // `position1` and `position2`: each body's position when the contact was
    // made. The normal is normalised (a nearly zero one is kept as given).
    // A value out of range (Physics2D::InRange) or a zero normal is refused:
    // the contact is left empty (IsInRange false) and AddContact refuses it.
    Contact(const Math::Point2D& point, const Math::Vector2D& normal, const Math::Point2D& position1,
            const Math::Point2D& position2, float depth, float restitution, float friction, std::int32_t dynamicFlag);

    void Initialize() override;
    void FillRows() override;
    bool FillsWholeRows() const override { return true; }
    // The penetration left along the normal after the bodies moved since the
    // last fill: 0 once they are apart or have crossed.
    float RemainingDepth();
    // Takes RemainingDepth as the depth of the next position correction.
    void RefreshDepth() { depth_ = RemainingDepth(); }
    // True when every value the solver reads from the contact is in range
    // and the normal is not zero.
    bool IsInRange() const;
    // True when a contact made of these values would be in range (nothing
    // is refused).
    static bool AcceptsValues(const Math::Point2D& point, const Math::Vector2D& normal, const Math::Point2D& position1,
                              const Math::Point2D& position2, float depth, float restitution, float friction);

    // The setters refuse a value out of range (false; the old value stays).
    bool SetPosition1(const Math::Point2D& position);
    bool SetPosition2(const Math::Point2D& position);
    const Math::Point2D& GetPosition1() const { return position1_; }
    const Math::Point2D& GetPosition2() const { return position2_; }
    const Math::Vector2D& GetNormal() const { return normal_; }
    const Math::Point2D& GetPoint() const { return point_; }
    float GetDepth() const { return depth_; }
    bool SetDepth(float depth);
    float GetRestitution() const { return restitution_; }
    float GetFriction() const { return friction_; }
    std::int32_t GetDynamicFlag() const { return dynamicFlag_; }

    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

protected:
    std::int32_t KindRows() const override { return 2; }

private:
    Math::Point2D point_;
    Math::Vector2D normal_;
    Math::Vector2D tangent_;
    Math::Point2D position1_;
    Math::Point2D position2_;
    Math::Vector2D offset1_;
    Math::Vector2D offset2_;
    Math::Vector2D separationThen_;
    Math::Vector2D separationNow_;
    Math::Point2D reservedPoint_;
    float reserved1_ = 0.0f;
    float reserved2_ = 0.0f;
    Math::Point2D localAnchor1_;
    Math::Point2D localAnchor2_;
    Math::Point2D worldAnchor1_;
    Math::Point2D worldAnchor2_;
    Math::Point2D currentAnchor1_;
    Math::Point2D currentAnchor2_;
    Math::Vector2D lever1_;
    Math::Vector2D lever2_;
    float depth_ = 0.0f;
    float restitution_ = 0.0f;
    float friction_ = 0.0f;
    std::int32_t dynamicFlag_ = 0;
};

}  // namespace Physics2D
