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

void WriteVector(Core::File& file, const Math::Vector2D& v) { file << v.x << v.y; }
void ReadVector(Core::File& file, Math::Vector2D& v) {
    ReadFinite(file, v.x);
    ReadFinite(file, v.y);
}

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

void ParticleSystem::Save(Core::File& file) {
    GameObject::Save(file);
    SaveBase(file);
    file << static_cast<std::uint32_t>(particles_.size());
    for (const Particle& particle : particles_) WriteParticle(file, particle);
    WriteVector(file, gravity_);
    Records::WritePoint(file, previousPosition_);
    WriteColor(file, startingColorA_);
    WriteColor(file, startingColorB_);
    WriteColor(file, endingColorA_);
    WriteColor(file, endingColorB_);
    WriteVector(file, startingScaleA_);
    WriteVector(file, startingScaleB_);
    WriteVector(file, endingScaleA_);
    WriteVector(file, endingScaleB_);
    file << emitter_;
    file << directionMode_ << deadCount_ << emittedCount_;
    file << lifeMin_ << lifeMax_ << rotationMin_ << rotationMax_ << speedMin_ << speedMax_ << rateMin_ << rateMax_;
    file << carry_;
    file << recycle_ << destroyIfNotRecycling_ << firstUpdate_;
}

void ParticleSystem::Load(Core::File& file) {
    GameObject::Load(file);
    BaseRecord base;
    ReadBase(file, base);
    if (file.HasFailed()) return;

    // Everything into a copy first: the system changes only when the whole
    // record is sound.
    std::uint32_t count = 0;
    Core::ReadCount(file, count, kParticleRecordSize);
    // One particle per drawing record, always.
    if (!file.HasFailed() && count != base.drawing.size()) file.SetFailed();
    if (file.HasFailed()) return;
    std::vector<Particle> particles(count);
    for (std::uint32_t i = 0; i < count && !file.HasFailed(); ++i) ReadParticle(file, particles[i]);
    Math::Vector2D gravity;
    Math::Point2D previousPosition;
    Math::Color colors[4];
    Math::Vector2D scales[4];
    ReadVector(file, gravity);
    Records::ReadPoint(file, previousPosition);
    for (Math::Color& color : colors) ReadColor(file, color);
    for (Math::Vector2D& scale : scales) ReadVector(file, scale);
    Core::SmartPointer<ParticleEmitter> emitter;
    file >> emitter;
    std::int32_t directionMode = 0;
    std::uint32_t deadCount = 0, emittedCount = 0;
    file >> directionMode >> deadCount >> emittedCount;
    float ranges[8] = {};
    for (float& value : ranges) ReadFinite(file, value);
    float carry = 0.0f;
    ReadFinite(file, carry);
    bool recycle = true, destroyIfNotRecycling = true, firstUpdate = true;
    ReadFlag(file, recycle);
    ReadFlag(file, destroyIfNotRecycling);
    ReadFlag(file, firstUpdate);
    if (file.HasFailed()) return;

    ApplyBase(base);
    particles_ = std::move(particles);
    gravity_ = gravity;
    previousPosition_ = previousPosition;
    startingColorA_ = colors[0];
    startingColorB_ = colors[1];
    endingColorA_ = colors[2];
    endingColorB_ = colors[3];
    startingScaleA_ = scales[0];
    startingScaleB_ = scales[1];
    endingScaleA_ = scales[2];
    endingScaleB_ = scales[3];
    emitter_ = emitter;
    directionMode_ = directionMode;
    deadCount_ = deadCount;
    emittedCount_ = emittedCount;
    lifeMin_ = ranges[0];
    lifeMax_ = ranges[1];
    rotationMin_ = ranges[2];
    rotationMax_ = ranges[3];
    speedMin_ = ranges[4];
    speedMax_ = ranges[5];
    rateMin_ = ranges[6];
    rateMax_ = ranges[7];
    carry_ = carry;
    recycle_ = recycle;
    destroyIfNotRecycling_ = destroyIfNotRecycling;
    firstUpdate_ = firstUpdate;
}

}  // namespace Kivo
