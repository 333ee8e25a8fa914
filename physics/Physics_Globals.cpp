/*
 * Defines the engine-wide physics values, the replaceable handler that hears about refused values,
 * and the checks used on loaded records. It also holds engine-wide values read during an engine's
 * load until that load is accepted.
 */
#include "Physics_Globals.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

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

namespace {

void DefaultRefusal(const char* what) {
#ifndef NDEBUG
    std::fprintf(stderr, "Physics: refused %s\n", what);
    std::abort();
#else
    (void)what;
#endif
}

RefusalHandler gRefusal = &DefaultRefusal;

// The values held back while an engine's record is read.
int gLoadDepth = 0;
bool gHasFactor = false;
float gFactor = 0.0f;
bool gHasMode = false;
bool gMode = false;

}  // namespace

RefusalHandler SetRefusalHandler(RefusalHandler handler) {
    const RefusalHandler previous = gRefusal;
    // Null restores the default, so gRefusal is never null and Refuse can call it without a check.
    gRefusal = handler ? handler : &DefaultRefusal;
    return previous;
}

bool Refuse(const char* what) {
    gRefusal(what);
    return false;
}

bool AllFinite(std::initializer_list<float> values) { return AllFinite(values.begin(), values.size()); }

bool AllFinite(const float* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i])) return false;
    return true;
}

bool IsMassPair(float value, float inverse) {
    if (value == 0.0f) return inverse == 0.0f;
    // The negated comparison also rejects not-a-number. A value of 4 with inverse 0.25 gives a
    // product of 1 (true), but 0.26 gives 1.04 (false).
    if (!(value >= kSmallestMass && value <= kLargestMass)) return false;
    return std::fabs(value * inverse - 1.0f) <= 1e-5f;
}

EngineWideLoad::EngineWideLoad() {
    // Only the outermost load clears the held values; nested loads share them.
    if (gLoadDepth++ == 0) gHasFactor = gHasMode = false;
}

EngineWideLoad::~EngineWideLoad() {
    // Only the outermost load applies the held values, and only when that outer load was accepted;
    // Accept on a nested one has no effect.
    if (--gLoadDepth != 0 || !accepted_) return;
    if (gHasFactor) AngularSpeedFactor = gFactor;
    if (gHasMode) PostCollisionMode = gMode;
}

void EngineWideLoad::SetAngularSpeedFactor(float factor) {
    // Outside any load the value applies at once. Inside one, a later call overwrites an earlier
    // one, so the last value read wins.
    if (gLoadDepth == 0) {
        AngularSpeedFactor = factor;
        return;
    }
    gHasFactor = true;
    gFactor = factor;
}

void EngineWideLoad::SetPostCollisionMode(bool mode) {
    if (gLoadDepth == 0) {
        PostCollisionMode = mode;
        return;
    }
    gHasMode = true;
    gMode = mode;
}

}  // namespace Physics2D
