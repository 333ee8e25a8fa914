#pragma once
// The physics values shared by every engine, body, joint and contact of the
// process. They travel in the records of a saved world and are overwritten
// when one is loaded.

#include "Math_Matrix3.h"

#include <cstddef>
#include <initializer_list>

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

// Values a public entry point refuses: a caller passing one has a bug (a
// saved world with one is merely damaged and fails its load quietly). The
// handler hears about each refusal; the default handler stops debug builds
// and ignores it in release builds. Setting null restores the default; the
// previous handler is returned.
using RefusalHandler = void (*)(const char* what);
RefusalHandler SetRefusalHandler(RefusalHandler handler);
// Tells the handler about a refused value; returns false for `return
// Refuse("...")`.
bool Refuse(const char* what);

// The bound on every coordinate, velocity, force and torque the engine
// accepts: twice its square stays a finite float.
constexpr float kLargestMagnitude = 1e18f;
// Masses and inertias other than 0 lie between these (an inverse outside
// them is not a number the solver can carry).
constexpr float kSmallestMass = 1e-12f;
constexpr float kLargestMass = 1e12f;
// A frame shorter than this is a frame of no time.
constexpr float kShortestStep = 1e-6f;

// An affine transform of a point, worked out as Math::Matrix3's product with a
// point is, here where the compiler can inline it (the contacts' hot paths
// apply one per anchor and step).
inline Math::Point2D Transform(const Math::Matrix3& t, const Math::Point2D& p) {
    const float* m = t.m;
    return {m[0] * p.x + m[1] * p.y + m[2], m[3] * p.x + m[4] * p.y + m[5]};
}

// Makes room for `n` elements with half as much again to spare, so that a
// vector sized by step (assign sizes exactly) stops allocating once the
// world has settled to about the same size.
template <typename Vector>
void Reserve(Vector& vector, std::size_t n) {
    if (vector.capacity() < n) vector.reserve(n + n / 2);
}

// True when the value is finite and within kLargestMagnitude.
inline bool InRange(float value) { return value >= -kLargestMagnitude && value <= kLargestMagnitude; }
// True when every one of the values is finite (the check of loaded records).
bool AllFinite(std::initializer_list<float> values);
bool AllFinite(const float* values, std::size_t count);

// A mass or inertia with its inverse: 0 with 0, or in range with its
// reciprocal (to a few units in the last place).
bool IsMassPair(float value, float inverse);

// While an engine's record is read, the engine-wide values that its bodies'
// and joints' records carry are held back; they are applied when the whole
// record is accepted, and dropped otherwise. Records read outside an
// engine's apply their values at once.
class EngineWideLoad {
public:
    EngineWideLoad();
    ~EngineWideLoad();
    EngineWideLoad(const EngineWideLoad&) = delete;
    EngineWideLoad& operator=(const EngineWideLoad&) = delete;
    void Accept() { accepted_ = true; }

    static void SetAngularSpeedFactor(float factor);
    static void SetPostCollisionMode(bool mode);

private:
    bool accepted_ = false;
};

// Degrees to radians and back, with the single-precision constants the
// engine has always used.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;

}  // namespace Physics2D
