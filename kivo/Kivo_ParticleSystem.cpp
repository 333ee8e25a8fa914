// Kivo::ParticleSystem: the simulation.

#include "Kivo_ParticleSystem.h"

#include "Kivo_Random.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace Kivo {

// Runs the particle simulation on top of the drawable base, which has already sized the drawing
// records to count_. Each Update draws a rate, turns rate times dt plus the carried fraction into
// a whole number of births, and capped at the pool size. Births go to dead slots in pool order
// through Emit, which asks the emitter for a position and direction. Living particles then age
// along a closed-form gravity path, and every slot's drawing record is rewritten. A non-recycling
// system stops emitting after one pool's worth and destroys itself once that many have died.
CORE_IMPLEMENT_CLASS(Kivo::ParticleSystem, "Kivo::ParticleSystem")

namespace {

// Degree and radian conversion factors; kWarmUpStep is the fixed step WarmUp feeds to Update, 100
// steps per simulated second.
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kWarmUpStep = 0.01f;

// Turns v by `degrees` counter-clockwise through its polar form.
Math::Vector2D Rotate(const Math::Vector2D& v, float degrees) {
    // A zero vector stays zero: atan2(0, 0) gives 0 and the length is 0.
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    const float angle = std::atan2(v.y, v.x) + degrees * kRadiansPerDegree;
    return {length * std::cos(angle), length * std::sin(angle)};
}

Math::Vector2D ToVector(const Math::Point2D& p) { return {p.x, p.y}; }
Math::Point2D ToPoint(const Math::Vector2D& v) { return {v.x, v.y}; }

}  // namespace

ParticleSystem::ParticleSystem() = default;

namespace {

// The settings of a new system of `count` particles.
ParticleParameters DefaultParameters(const Math::Vector2D& gravity, std::uint32_t count) {
    ParticleParameters p;
    p.gravity = gravity;
    p.startingColorA = p.startingColorB = p.endingColorA = p.endingColorB = Math::Color(1.0f, 1.0f, 1.0f, 1.0f);
    p.startingScaleA = p.startingScaleB = p.endingScaleA = p.endingScaleB = Math::Vector2D(1.0f, 1.0f);
    p.lifeMin = p.lifeMax = 1.0f;
    // With rate min and max both equal to the count, a default system emits a full pool's worth
    // per second; speed stays 0, so particles rest where they are born.
    p.rateMin = p.rateMax = static_cast<float>(count);
    return p;
}

}  // namespace

ParticleSystem::ParticleSystem(const Core::String& texturePath, std::uint32_t count, float boundingSize,
                               const Math::Vector2D& gravity)
    : ParticleSystemBase(texturePath, count, boundingSize),
      params_(DefaultParameters(gravity, count_)),
      emitter_(ENGINE_NEW PointEmitter({0.0f, 0.0f}, 0.0f, 360.0f)) {
    // One particle per drawing record, index for index; a dead particle's record gets zero scale,
    // so nothing shows until the first emission.
    particles_.resize(count_);
    for (std::size_t i = 0; i < particles_.size(); ++i) {
        Rebirth(particles_[i]);
        WriteDrawingRecord(i);
    }
}

ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : ParticleSystemBase(other),
      particles_(other.particles_),
      params_(other.params_),
      previousPosition_(other.previousPosition_),
      emitter_(other.emitter_ ? static_cast<ParticleEmitter*>(other.emitter_->Clone()) : nullptr),
      deadCount_(other.deadCount_),
      emittedCount_(other.emittedCount_),
      carry_(other.carry_),
      firstUpdate_(other.firstUpdate_) {
    // A scripted emitter's copy runs its source's script as itself.
    if (emitter_) emitter_->LoadClonedScript(*other.emitter_);
}

// Counts by scanning the pool; deadCount_ is a running total of deaths and is not used here.
std::uint32_t ParticleSystem::GetAliveCount() const {
    std::uint32_t alive = 0;
    for (const Particle& particle : particles_) alive += particle.alive ? 1u : 0u;
    return alive;
}

// The draws happen in a fixed order, so a given random sequence always yields the same looks.
void ParticleSystem::DrawLooks(Particle& p) {
    p.lifeTime = RandomFloatInRange(params_.lifeMin, params_.lifeMax);
    p.startingScale = ToVector(RandomPointBetween(ToPoint(params_.startingScaleA), ToPoint(params_.startingScaleB)));
    p.endingScale = ToVector(RandomPointBetween(ToPoint(params_.endingScaleA), ToPoint(params_.endingScaleB)));
    p.startingColor = RandomColorBetween(params_.startingColorA, params_.startingColorB);
    p.endingColor = RandomColorBetween(params_.endingColorA, params_.endingColorB);
}

void ParticleSystem::Rebirth(Particle& p) {
    p.age = 0.0f;
    p.alive = false;
    p.angle = 0.0f;
    p.rotationSpeed = 0.0f;
    Math::Vector2D direction;
    // Without an emitter, birthPosition keeps whatever the slot held before.
    if (emitter_) emitter_->GetPositionAndDirection(0.0f, p.birthPosition, direction);
    p.velocity = direction * RandomFloatInRange(params_.speedMin, params_.speedMax);
    DrawLooks(p);
}

void ParticleSystem::Reset() {
    // Rebirth may run the emitter's script, which can replace emitter_; the held reference keeps
    // the old emitter alive until the loop ends.
    const Core::SmartPointer<ParticleEmitter> hold = emitter_;  // as in Update
    carry_ = 0.0f;
    deadCount_ = 0;
    emittedCount_ = 0;
    previousPosition_ = GetPosition();
    firstUpdate_ = true;
    for (std::size_t i = 0; i < particles_.size(); ++i) {
        Rebirth(particles_[i]);
        WriteDrawingRecord(i);
    }
}

void ParticleSystem::WarmUp(float seconds) {
    if (!(seconds > 0.0f) || !std::isfinite(seconds)) return;
    // Truncated, not rounded: 0.255 seconds gives 25 steps. The step count is capped at the u32
    // maximum.
    const double steps = std::trunc(static_cast<double>(seconds) * 100.0);
    const auto count = static_cast<std::uint64_t>(std::min(steps, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
    for (std::uint64_t i = 0; i < count && !HasEnded(); ++i) Update(kWarmUpStep);
}

void ParticleSystem::Emit(Particle& p, ParticleEmitter& emitter, float dt, const Math::Point2D& position,
                          const Math::Vector2D& displacement) {
    // An emitter that writes nothing, such as an unscripted base emitter, leaves the particle's
    // previous velocity as its direction.
    Math::Vector2D direction = p.velocity;
    emitter.GetPositionAndDirection(dt, p.birthPosition, direction);
    if (GetUseLocalCoordinates()) {
        p.velocity = direction * RandomFloatInRange(params_.speedMin, params_.speedMax);
    } else {
        // World mode example: rotation 90, emitter offset (10, 0) and position (5, 5) give a birth
        // point of (5, 15). The object's displacement this step is also added to the velocity.
        const float r = GetRotationAngle();
        p.birthPosition = position + Rotate(ToVector(p.birthPosition), r);
        direction = Rotate(direction, r);
        p.velocity = direction * RandomFloatInRange(params_.speedMin, params_.speedMax) + displacement;
    }
    DrawLooks(p);
    p.alive = true;
    // In any other mode the particle keeps its earlier rotationSpeed: 0 after Rebirth, or the
    // value from its previous life.
    if (params_.directionMode == 1) p.rotationSpeed = RandomFloatInRange(params_.rotationMin, params_.rotationMax);
}

void ParticleSystem::Update(float dt) {
    assert(std::isfinite(dt));
    if (!std::isfinite(dt)) return;
    const float rate = RandomFloatInRange(params_.rateMin, params_.rateMax);
    // Example: rate 30, dt 0.05 and carry 0.7 give total 2.2, so 2 particles are emitted and a
    // carry of 0.2 is kept.
    const float total = rate * dt + carry_;
    const float whole = std::floor(total);
    // A non-finite or negative total (hostile rates or steps) emits nothing
    // and does not poison the carry.
    const bool usable = std::isfinite(total) && whole >= 0.0f;
    carry_ = usable ? total - whole : 0.0f;
    const std::uint32_t n = static_cast<std::uint32_t>(particles_.size());
    std::uint32_t toEmit = !usable ? 0u : whole >= static_cast<float>(n) ? n : static_cast<std::uint32_t>(whole);

    // Recycling clears both counters every step, so it never runs dry; otherwise emission ends
    // once one pool's worth has been emitted.
    if (params_.recycle) {
        deadCount_ = 0;
        emittedCount_ = 0;
    } else if (emittedCount_ >= n) {
        toEmit = 0;
        if (params_.destroyIfNotRecycling && deadCount_ >= n) {
            Destroy();
            return;
        }
    }
    // Held for the whole update: a script the emitter runs may hand the
    // system another emitter meanwhile.
    const Core::SmartPointer<ParticleEmitter> emitter = emitter_;
    if (!emitter) toEmit = 0;
    else emitter->Update(dt);

    const Math::Point2D position = GetPosition();
    // On the first update the previous position is set to the current one, so the displacement is
    // zero and no velocity jump comes from earlier movement.
    if (firstUpdate_) {
        previousPosition_ = position;
        firstUpdate_ = false;
    }
    const Math::Vector2D displacement = position - previousPosition_;
    previousPosition_ = position;

    for (std::size_t i = 0; i < particles_.size(); ++i) {
        Particle& p = particles_[i];
        // A particle born here ages by dt in the same pass, so it is never drawn at age 0.
        if (!p.alive && toEmit > 0) {
            Emit(p, *emitter, dt, position, displacement);
            ++emittedCount_;
            --toEmit;
        }
        if (p.alive) {
            p.age += dt;
            // The particle dies only once age exceeds lifeTime; a life time of 0 therefore
            // survives exactly one step.
            if (p.age > p.lifeTime) {
                p.alive = false;
                p.age = 0.0f;
                p.startingScale = Math::Vector2D(0.0f, 0.0f);
                p.endingScale = Math::Vector2D(0.0f, 0.0f);
                ++deadCount_;
            } else {
                const float age = p.age;
                // Position is computed from the age directly, not integrated, so the path does not
                // depend on the step sizes.
                p.position = p.birthPosition + p.velocity * age + params_.gravity * 0.5f * age * age;
                if (params_.directionMode == 0) {
                    const Math::Vector2D v = p.velocity + params_.gravity * age;
                    // The particle faces its current velocity v + g·age, with the angle given in
                    // degrees.
                    p.angle = std::atan2(v.y, v.x) * kDegreesPerRadian;
                } else {
                    // Spin is added once per update, not scaled by dt, so its speed follows the
                    // frame rate.
                    p.angle += p.rotationSpeed;
                }
            }
        }
        WriteDrawingRecord(i);
    }
    GameObject::Update(dt);
}

void ParticleSystem::WriteDrawingRecord(std::size_t index) {
    DrawingRecord& d = drawing_[index];
    const Particle& p = particles_[index];
    if (!p.alive) {
        d.scaleX = 0.0f;
        d.scaleY = 0.0f;
        return;
    }
    // t is the fraction of life used; for example, age 0.5 of a life of 2 puts scales and colours
    // a quarter of the way to their ending values. A life time of 0 uses the starting values.
    const float t = p.lifeTime != 0.0f ? p.age / p.lifeTime : 0.0f;
    d.x = p.position.x;
    d.y = p.position.y;
    d.z = 0.0f;
    d.scaleX = p.startingScale.x + (p.endingScale.x - p.startingScale.x) * t;
    d.scaleY = p.startingScale.y + (p.endingScale.y - p.startingScale.y) * t;
    d.rotation = p.angle;
    d.red = p.startingColor.r + (p.endingColor.r - p.startingColor.r) * t;
    d.green = p.startingColor.g + (p.endingColor.g - p.startingColor.g) * t;
    d.blue = p.startingColor.b + (p.endingColor.b - p.startingColor.b) * t;
    d.alpha = p.startingColor.a + (p.endingColor.a - p.startingColor.a) * t;
}

}  // namespace Kivo
