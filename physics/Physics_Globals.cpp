#include "Physics_Globals.h"

namespace Physics2D {

float PlusInfinity = 0.0f;
float SimulationStep = 0.0f;
float SimulationInverseStep = 0.0f;
float MaximumSimulationStep = 0.02f;
float Scale = 1.0f;
float Epsilon = 1e-10f;
RigidBody* StaticBody = nullptr;
float AngularSpeedFactor = 6.2831855f;
bool PostCollisionMode = false;

}  // namespace Physics2D
