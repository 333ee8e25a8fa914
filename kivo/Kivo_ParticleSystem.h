#pragma once
// Particle systems: game objects that spray short-lived textured quads
// (smoke, clouds, sparks, rain).
//
// Kivo::ParticleSystemBase is the drawable part. It owns an
// Engine::ParticleSystem node under its scene node and writes straight into
// that node's drawing records (ten floats: x, y, z, scale x, scale y, angle,
// red, green, blue, alpha); the blend factors and the HUD flag live in the
// node. Textures are "<exe>\Resources\ParticleSystems\" + file name and a
// loaded system fetches its texture again by that name.
//
// Kivo::ParticleSystem is the simulation on the processor: a fixed pool of
// particle records (one per drawing record), an emitter that gives each new
// particle its birth position and direction, an emission rate with a
// fractional carry, gravity, random ranges for the life time, speed, spin,
// colours and scales, recycling, and self-destruction once a non-recycling
// system has run dry. Every draw goes through the framework's random
// functions, in a fixed order. The pool and the drawing records are sized at
// construction (or by Load) and never grow: an update allocates nothing.
//
// Records, little-endian. Base, after the game object's: texture file name
// (string), u32 count, count drawing records (10 f32 each), f32 bounding
// size, i32 source and destination blend factors, HUD byte, local
// coordinates byte. System, after the base: u32 record count (equal to the
// base's count), each particle record (89 bytes: see Particle), gravity,
// previous position, the four colour and four scale range ends, the emitter
// (an object reference), i32 direction mode, u32 dead and emitted counts,
// f32 life, rotation, speed and rate ranges and the carry, and the recycle,
// destroy-if-not-recycling and first-update bytes. A load reads the whole
// record before it changes the system's own fields; a short stream, a count
// that does not match the pool, a float that is not finite or a flag other
// than 0 or 1 fails the file.

#include "Core_SmartPointer.h"
#include "Core_String.h"
#include "Engine_ParticleSystem.h"
#include "Kivo_GameObject.h"
#include "Kivo_ParticleEmitter.h"
#include "Math_Color.h"
#include "Math_Point2D.h"
#include "Math_Vector2D.h"

#include <cstdint>
#include <vector>

namespace Kivo {

class Viewport;

class ParticleSystemBase : public GameObject {
    CORE_DECLARE_CLASS(ParticleSystemBase)
public:
    using DrawingRecord = Engine::ParticleSystem::Particle;

    // No node, no particles, local coordinates (what Load completes).
    ParticleSystemBase();
    // The texture (with mipmaps) from the texture cache, a node of `count`
    // drawing records under the scene node, the bounding size (the side of
    // the square culling box), local coordinates on.
    ParticleSystemBase(const Core::String& texturePath, std::uint32_t count, float boundingSize);
    // The node is cloned.
    ParticleSystemBase(const ParticleSystemBase& other);

    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

    // The node's blend factors (engine codes; 6 and 7 at first), kept as
    // given.
    void SetSrcBlendFactor(std::int32_t factor);
    std::int32_t GetSrcBlendFactor() const;
    void SetDstBlendFactor(std::int32_t factor);
    std::int32_t GetDstBlendFactor() const;
    // Drawn in window coordinates.
    void SetHUDObject(bool hud);
    bool IsHUDObject() const;
    // On: the particles live in the object's coordinates and move with it;
    // off: they stay where they were born in the world.
    void SetUseLocalCoordinates(bool local);
    bool GetUseLocalCoordinates() const { return useLocalCoordinates_; }

    // False for none or a viewport without a camera; otherwise whether the
    // node's world box is not entirely outside the camera's frustum.
    bool IsInViewport(Viewport* viewport);
    // The current level's viewport of that index (false past the last).
    bool IsInViewport(std::uint32_t viewportIndex);

    std::uint32_t GetParticleCount() const { return count_; }
    float GetBoundingSize() const { return boundingSize_; }
    // The node's texture file name; empty without one.
    Core::String GetTextureFileName() const;
    const Core::SmartPointer<Engine::ParticleSystem>& GetEngineParticleSystem() const { return node_; }
    // The node's drawing records (GetParticleCount of them); null without a
    // node.
    DrawingRecord* GetDrawingRecords() { return drawing_; }

protected:
    // The base part of a record, read before anything changes.
    struct BaseRecord {
        Core::String textureName;
        std::vector<DrawingRecord> drawing;
        float boundingSize = 0.0f;
        std::int32_t sourceBlend = 0;
        std::int32_t destinationBlend = 0;
        bool hud = false;
        bool local = true;
    };
    void SaveBase(Core::File& file);
    // Reads the base fields (not the game object's) into `record`.
    void ReadBase(Core::File& file, BaseRecord& record);
    // A new node of the record's texture and drawing records replaces the
    // current one.
    void ApplyBase(const BaseRecord& record);

    DrawingRecord* drawing_ = nullptr;
    std::uint32_t count_ = 0;

private:
    void HangNode(const Core::SmartPointer<Engine::ParticleSystem>& node);

    Core::SmartPointer<Engine::ParticleSystem> node_;
    float boundingSize_ = 0.0f;
    bool useLocalCoordinates_ = true;
};

// One simulated particle: 89 bytes in a record (colours 4 f32 each, points
// and vectors 2 f32 each, four f32, the alive byte).
struct Particle {
    Math::Color startingColor{1.0f, 1.0f, 1.0f, 1.0f};
    Math::Color endingColor{1.0f, 1.0f, 1.0f, 1.0f};
    Math::Point2D position;
    Math::Point2D birthPosition;
    Math::Vector2D velocity;
    Math::Vector2D startingScale;
    Math::Vector2D endingScale;
    float angle = 0.0f;          // degrees
    float rotationSpeed = 0.0f;  // degrees added per update when spinning
    float lifeTime = 0.0f;       // seconds
    float age = 0.0f;            // seconds since birth
    bool alive = false;
};

// The settings of a particle system, as level code and scripts give them.
struct ParticleParameters {
    Math::Vector2D gravity;  // units per second squared
    Math::Color startingColorA{0.0f, 0.0f, 0.0f, 1.0f};
    Math::Color startingColorB{0.0f, 0.0f, 0.0f, 1.0f};
    Math::Color endingColorA{0.0f, 0.0f, 0.0f, 1.0f};
    Math::Color endingColorB{0.0f, 0.0f, 0.0f, 1.0f};
    Math::Vector2D startingScaleA;
    Math::Vector2D startingScaleB;
    Math::Vector2D endingScaleA;
    Math::Vector2D endingScaleB;
    std::int32_t directionMode = 0;
    float lifeMin = 0.0f;  // seconds
    float lifeMax = 0.0f;
    float rotationMin = 0.0f;  // degrees per update
    float rotationMax = 0.0f;
    float speedMin = 0.0f;  // units per second
    float speedMax = 0.0f;
    float rateMin = 0.0f;  // particles per second
    float rateMax = 0.0f;
    bool recycle = true;
    bool destroyIfNotRecycling = true;
};

class ParticleSystem : public ParticleSystemBase {
    CORE_DECLARE_CLASS(ParticleSystem)
public:
    // Bytes of one particle in a record.
    static constexpr std::uint32_t kParticleRecordSize = 89;

    // Creation by class name: no particles, no emitter; Load fills it.
    ParticleSystem();
    // The base with the first three; a point emitter at (0, 0) with angles 0
    // to 360; recycling and destroy-if-not-recycling on; white colours, unit
    // scales, life time 1, no spin or speed, an emission rate of `count` per
    // second, direction mode 0. Each particle is then drawn dead (see Reset).
    ParticleSystem(const Core::String& texturePath, std::uint32_t count, float boundingSize,
                   const Math::Vector2D& gravity);
    // The emitter is the source emitter's clone (with its script, see
    // ParticleEmitter::LoadClonedScript).
    ParticleSystem(const ParticleSystem& other);

    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

    // One simulation step of dt seconds, then the game object's update. A
    // non-recycling system that has emitted and lost every particle destroys
    // itself instead (and does nothing more). Without an emitter nothing is
    // emitted and the living particles age on.
    void Update(float dt) override;
    // Every particle dead and drawn again from the ranges; counters and carry
    // cleared.
    void Reset();
    // Runs Update(0.01) seconds x 100 times (nothing for seconds not above 0
    // or not finite); stops early once the system has destroyed itself.
    void WarmUp(float seconds);

    // ---- parameters (kept as given; a minimum above its maximum draws
    // between the two)

    // Null is accepted; the system emits nothing until it has one again.
    void SetEmitter(ParticleEmitter* emitter) { emitter_ = emitter; }
    ParticleEmitter* GetEmitter() const { return emitter_.Get(); }
    void SetGravity(const Math::Vector2D& gravity) { params_.gravity = gravity; }
    const Math::Vector2D& GetGravity() const { return params_.gravity; }
    void SetEmissionRate(float min, float max) { params_.rateMin = min, params_.rateMax = max; }
    void SetRecycleParticles(bool recycle) { params_.recycle = recycle; }
    bool GetRecycleParticles() const { return params_.recycle; }
    void SetDestroyIfNotRecycling(bool destroy) { params_.destroyIfNotRecycling = destroy; }
    bool GetDestroyIfNotRecycling() const { return params_.destroyIfNotRecycling; }
    void SetParticleStartingColor(const Math::Color& a, const Math::Color& b) {
        params_.startingColorA = a, params_.startingColorB = b;
    }
    void SetParticleEndingColor(const Math::Color& a, const Math::Color& b) {
        params_.endingColorA = a, params_.endingColorB = b;
    }
    void SetParticleLifeTime(float min, float max) { params_.lifeMin = min, params_.lifeMax = max; }
    void SetParticleRotationSpeed(float min, float max) { params_.rotationMin = min, params_.rotationMax = max; }
    void SetParticleSpeed(float min, float max) { params_.speedMin = min, params_.speedMax = max; }
    void SetParticleStartingScale(const Math::Vector2D& a, const Math::Vector2D& b) {
        params_.startingScaleA = a, params_.startingScaleB = b;
    }
    void SetParticleEndingScale(const Math::Vector2D& a, const Math::Vector2D& b) {
        params_.endingScaleA = a, params_.endingScaleB = b;
    }
    // 0: a particle faces its velocity; 1: it spins at a drawn rotation
    // speed; other values: it spins at the speed its record already holds.
    void SetParticleDirection(std::int32_t mode) { params_.directionMode = mode; }
    // Every setting at once (what the getters of the ranges read).
    const ParticleParameters& GetParameters() const { return params_; }

    // ---- state

    const std::vector<Particle>& GetParticles() const { return particles_; }
    std::uint32_t GetDeadCount() const { return deadCount_; }
    std::uint32_t GetEmittedCount() const { return emittedCount_; }
    float GetCarry() const { return carry_; }
    std::uint32_t GetAliveCount() const;

private:
    // Dead, age and angle 0, no spin, then drawn again: the emitter's
    // position and direction with dt 0, speed, life time, scales, colours.
    void Rebirth(Particle& particle);
    // The life time, scales and colours drawn from the ranges, in that order.
    void DrawLooks(Particle& particle);
    // Births `particle` at this step (see Update).
    void Emit(Particle& particle, ParticleEmitter& emitter, float dt, const Math::Point2D& position,
              const Math::Vector2D& displacement);
    void WriteDrawingRecord(std::size_t index);

    std::vector<Particle> particles_;
    ParticleParameters params_;
    Math::Point2D previousPosition_;
    Core::SmartPointer<ParticleEmitter> emitter_;
    std::uint32_t deadCount_ = 0;
    std::uint32_t emittedCount_ = 0;
    float carry_ = 0.0f;  // in [0, 1)
    bool firstUpdate_ = true;
};

}  // namespace Kivo
