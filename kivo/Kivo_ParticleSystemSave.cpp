// Kivo::ParticleSystem: the save record.

#include "Kivo_ParticleSystem.h"

#include "Core_File.h"
#include "Kivo_Records.h"

namespace Kivo {

using Records::ReadColor;
using Records::ReadFinite;
using Records::ReadFlag;
using Records::WriteColor;

namespace {

// Two floats, x then y; ReadVector reads them back through ReadFinite.
void WriteVector(Core::File& file, const Math::Vector2D& v) { file << v.x << v.y; }
void ReadVector(Core::File& file, Math::Vector2D& v) {
    ReadFinite(file, v.x);
    ReadFinite(file, v.y);
}

// The field order must mirror ReadParticle exactly, and the bytes written must agree with
// kParticleRecordSize, which Load gives to Core::ReadCount.
void WriteParticle(Core::File& file, const Particle& p) {
    WriteColor(file, p.startingColor);
    WriteColor(file, p.endingColor);
    Records::WritePoint(file, p.position);
    Records::WritePoint(file, p.birthPosition);
    WriteVector(file, p.velocity);
    WriteVector(file, p.startingScale);
    WriteVector(file, p.endingScale);
    file << p.angle << p.rotationSpeed << p.lifeTime << p.age << p.alive;
}

// A non-finite float or a flag byte above 1 fails the file; the fields read before that keep their
// values.
void ReadParticle(Core::File& file, Particle& p) {
    ReadColor(file, p.startingColor);
    ReadColor(file, p.endingColor);
    Records::ReadPoint(file, p.position);
    Records::ReadPoint(file, p.birthPosition);
    ReadVector(file, p.velocity);
    ReadVector(file, p.startingScale);
    ReadVector(file, p.endingScale);
    ReadFinite(file, p.angle);
    ReadFinite(file, p.rotationSpeed);
    ReadFinite(file, p.lifeTime);
    ReadFinite(file, p.age);
    ReadFlag(file, p.alive);
}

}  // namespace

// Writes the shared base record first, then the particle list with a u32 count, then the
// parameters and the emission state; the order mirrors Load field by field.
void ParticleSystem::Save(Core::File& file) {
    GameObject::Save(file);
    SaveBase(file);
    file << static_cast<std::uint32_t>(particles_.size());
    for (const Particle& particle : particles_) WriteParticle(file, particle);
    const ParticleParameters& p = params_;
    WriteVector(file, p.gravity);
    Records::WritePoint(file, previousPosition_);
    for (const Math::Color* color : {&p.startingColorA, &p.startingColorB, &p.endingColorA, &p.endingColorB})
        WriteColor(file, *color);
    for (const Math::Vector2D* scale : {&p.startingScaleA, &p.startingScaleB, &p.endingScaleA, &p.endingScaleB})
        WriteVector(file, *scale);
    // The emitter is written as an object reference, not by value.
    file << emitter_;
    file << p.directionMode << deadCount_ << emittedCount_;
    file << p.lifeMin << p.lifeMax << p.rotationMin << p.rotationMax << p.speedMin << p.speedMax << p.rateMin
         << p.rateMax;
    file << carry_;
    file << p.recycle << p.destroyIfNotRecycling << firstUpdate_;
}

void ParticleSystem::Load(Core::File& file) {
    GameObject::Load(file);
    BaseRecord base;
    ReadBase(file, base);
    if (file.HasFailed()) return;

    // Everything into copies first: the system changes only when the whole
    // record is sound.
    std::uint32_t count = 0;
    // For example, a base record with 5 drawing records and a particle count of 4 fails here,
    // before any particle is read.
    Core::ReadCount(file, count, kParticleRecordSize);
    // One particle per drawing record, always.
    if (!file.HasFailed() && count != base.drawing.size()) file.SetFailed();
    if (file.HasFailed()) return;
    std::vector<Particle> particles(count);
    for (std::uint32_t i = 0; i < count && !file.HasFailed(); ++i) ReadParticle(file, particles[i]);
    ParticleParameters p;
    Math::Point2D previousPosition;
    ReadVector(file, p.gravity);
    Records::ReadPoint(file, previousPosition);
    for (Math::Color* color : {&p.startingColorA, &p.startingColorB, &p.endingColorA, &p.endingColorB})
        ReadColor(file, *color);
    for (Math::Vector2D* scale : {&p.startingScaleA, &p.startingScaleB, &p.endingScaleA, &p.endingScaleB})
        ReadVector(file, *scale);
    Core::SmartPointer<ParticleEmitter> emitter;
    file >> emitter;
    std::uint32_t deadCount = 0, emittedCount = 0;
    // These three values are read without range checks; only the floats and flags below are
    // validated.
    file >> p.directionMode >> deadCount >> emittedCount;
    for (float* value : {&p.lifeMin, &p.lifeMax, &p.rotationMin, &p.rotationMax, &p.speedMin, &p.speedMax, &p.rateMin,
                         &p.rateMax})
        ReadFinite(file, *value);
    float carry = 0.0f;
    ReadFinite(file, carry);
    bool firstUpdate = true;
    ReadFlag(file, p.recycle);
    ReadFlag(file, p.destroyIfNotRecycling);
    ReadFlag(file, firstUpdate);
    if (file.HasFailed()) return;

    // Runs only after every read has succeeded; ApplyBase replaces the node, and the members are
    // then assigned from the copies.
    ApplyBase(base);
    particles_ = std::move(particles);
    params_ = p;
    previousPosition_ = previousPosition;
    emitter_ = emitter;
    deadCount_ = deadCount;
    emittedCount_ = emittedCount;
    carry_ = carry;
    firstUpdate_ = firstUpdate;
}

}  // namespace Kivo
