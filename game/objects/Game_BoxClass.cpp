/*
 * Each frame, after any restart reset, the box gets a fresh single downward gravity force; physics
 * does the rest.
 */
#include "Game_BoxClass.h"

#include "Game_MyGame.h"
#include "Physics_Force.h"

CORE_IMPLEMENT_CLASS(BoxClass, "BoxClass")

void BoxClass::OnStart() {
    RememberStartPose(*this, startX, startY, startAngle);
}

void BoxClass::OnUpdate(float) {
    if (IsRestartFrame()) RestoreStartPose(*this, startX, startY, startAngle);
    Core::SmartPointer<Physics2D::Force> gravity(
        ENGINE_NEW Physics2D::GravityForce(Math::Vector2D(0.0f, -1.0f), 10.0f));
    // Clearing before adding keeps exactly one gravity force; without it a new force would pile up
    // every frame.
    RemoveAllForces();
    AddForce(gravity);
}
