#pragma once
// The physics values shared by every engine, body, joint and contact of the
// process. They travel in the records of a saved world and are overwritten
// when one is loaded.

namespace Physics2D {

class RigidBody;

// The largest float once an engine has been constructed (0 before).
extern float PlusInfinity;
inline float MinusInfinity() { return -PlusInfinity; }

// The step of the current Update or PostCollisionUpdate, and its inverse
// (0 for a step of 0).
extern float SimulationStep;
extern float SimulationInverseStep;
// A longer frame is simulated as one step of this length.
extern float MaximumSimulationStep;
// Linear velocities, forces and torques are stored multiplied by it.
extern float Scale;
// Velocities at most this large read back as 0.
extern float Epsilon;
// The static body of the most recently constructed or loaded engine (not
// counted: the engine holds it). Null when that engine is gone.
extern RigidBody* StaticBody;
// Angular speeds are bounded by AngularSpeedFactor x Scale radians per second.
extern float AngularSpeedFactor;
// Set while the solver works on the position correction; contacts read it.
extern bool PostCollisionMode;

// Degrees to radians and back, with the single-precision constants the
// engine has always used.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;

}  // namespace Physics2D
