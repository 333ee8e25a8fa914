// Particle systems without a Game (no renderer, so no texture): emission
// with its carry and the pool cap, the death rule, world-coordinate births,
// self-destruction, warm-up, the drawing records handed to the engine node,
// and the save record with damaged records refused.

#include "Kivo_ParticleSystem.h"

#include "Core_ClassRegistry.h"
#include "Core_MemoryFile.h"
#include "Core_SmartPointer.h"
#include "Kivo_Random.h"
#include "Math_Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using Core::SmartPointer;
using Kivo::ParticleSystem;

// Builds a system with an empty texture name, a pool of count particles, a bounding size of 100
// and zero gravity. A single life time makes every particle's death time predictable.
SmartPointer<ParticleSystem> MakeSystem(std::uint32_t count, float life = 10.0f) {
    SmartPointer<ParticleSystem> system(ENGINE_NEW ParticleSystem("", count, 100.0f, {0.0f, 0.0f}));
    system->SetParticleLifeTime(life, life);
    return system;
}

// Returns the raw saved record, so records can be compared byte for byte.
std::vector<unsigned char> SaveBytes(Core::Object& object) {
    Core::MemoryFile file;
    object.Save(file);
    return file.GetBuffer().bytes;
}

// Each row gives the particles born per update and the fractional carry left over. At a rate of 30
// and a step of 0.05, 1.5 are due per update, so the births alternate 1, 2 with carry 0.5, 0. A
// pool of 3 fills after two updates, yet its carry keeps alternating. At a rate of 1000, 50 are
// due but only 4 fit, and the excess is dropped rather than carried.
TEST(ParticleSystemTest, EmissionCarriesFractionsAndStopsAtAFullPool) {
    struct Row {
        const char* name;
        std::uint32_t count;
        float rate;
        std::vector<std::uint32_t> emitted;  // per update
        std::vector<float> carry;
    };
    const Row rows[] = {
        {"1.5 per update", 100, 30.0f, {1, 2, 1, 2, 1, 2}, {0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f}},
        {"pool of 3", 3, 30.0f, {1, 2, 0, 0}, {0.5f, 0.0f, 0.5f, 0.0f}},
        {"more than the pool at once", 4, 1000.0f, {4, 0}, {0.0f, 0.0f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SmartPointer<ParticleSystem> system = MakeSystem(row.count);
        system->SetEmissionRate(row.rate, row.rate);
        std::uint32_t alive = 0;
        for (std::size_t i = 0; i < row.emitted.size(); ++i) {
            system->Update(0.05f);
            const std::uint32_t now = system->GetAliveCount();
            // The life time is 10 s, so nothing dies during these updates, and the rise in the
            // alive count equals the births.
            EXPECT_EQ(now - alive, row.emitted[i]) << "update " << i;
            EXPECT_NEAR(system->GetCarry(), row.carry[i], 1e-5f) << "update " << i;
            alive = now;
        }
    }
}

// A pool of one with life 0.5 s and speed 8 along angle 0. The references to the particle and its
// drawing record are taken once and read after each update, so both stay at the same slot across
// updates. Each update moves the particle 8 × 0.25 = 2 along x.
TEST(ParticleSystemTest, AParticleDiesInTheUpdateAfterItsAgeReachesItsLifeTime) {
    SmartPointer<ParticleSystem> system = MakeSystem(1, 0.5f);
    system->SetEmitter(ENGINE_NEW Kivo::PointEmitter({0.0f, 0.0f}, 0.0f, 0.0f));
    system->SetParticleSpeed(8.0f, 8.0f);
    system->SetEmissionRate(4.0f, 4.0f);  // one per 0.25 s update
    const Kivo::Particle& particle = system->GetParticles()[0];
    const auto& drawn = system->GetDrawingRecords()[0];

    system->Update(0.25f);  // born and aged in the same update
    EXPECT_TRUE(particle.alive);
    EXPECT_FLOAT_EQ(particle.age, 0.25f);
    EXPECT_FLOAT_EQ(drawn.x, 2.0f);
    system->Update(0.25f);  // age == life time: still alive
    EXPECT_TRUE(particle.alive);
    EXPECT_FLOAT_EQ(drawn.x, 4.0f);
    EXPECT_GT(drawn.scaleX, 0.0f);
    system->Update(0.25f);
    // At an age of 0.75, past the 0.5 life time, the particle dies and is not replaced in the same
    // update.
    EXPECT_FALSE(particle.alive);
    EXPECT_EQ(system->GetDeadCount(), 1u);
    // The dead record keeps its place and colour, at scale 0.
    EXPECT_EQ(drawn.scaleX, 0.0f);
    EXPECT_EQ(drawn.scaleY, 0.0f);
    EXPECT_FLOAT_EQ(drawn.x, 4.0f);
    EXPECT_FLOAT_EQ(drawn.alpha, 1.0f);
}

// The emitter point (10, 0) is turned 90° to (0, 10) and then moved by the object's (100, 0),
// giving a birth at (100, 10). A rate of 20 over 0.05 s gives exactly one birth.
TEST(ParticleSystemTest, WorldCoordinatesTurnAndPlaceTheBirthWithTheObject) {
    SmartPointer<ParticleSystem> system = MakeSystem(1);
    system->SetEmitter(ENGINE_NEW Kivo::PointEmitter({10.0f, 0.0f}, 0.0f, 0.0f));
    system->SetUseLocalCoordinates(false);
    system->SetPosition(100.0f, 0.0f);
    system->SetRotationAngle(90.0f);
    system->SetEmissionRate(20.0f, 20.0f);
    system->Update(0.05f);
    const Kivo::Particle& particle = system->GetParticles()[0];
    ASSERT_TRUE(particle.alive);
    EXPECT_NEAR(particle.birthPosition.x, 100.0f, 1e-4f);
    EXPECT_NEAR(particle.birthPosition.y, 10.0f, 1e-4f);
    EXPECT_NEAR(system->GetDrawingRecords()[0].x, 100.0f, 1e-4f);
    EXPECT_NEAR(system->GetDrawingRecords()[0].y, 10.0f, 1e-4f);
    // The engine node is told that the records are already in world space.
    EXPECT_FALSE(system->GetEngineParticleSystem()->GetUseLocalCoordinates());
}

TEST(ParticleSystemTest, DirectionModesSetTheAngle) {
    struct Row {
        const char* name;
        std::int32_t mode;
        float emitterAngle;
        float spin;
        float expected;  // after two updates
    };
    const Row rows[] = {
        {"facing up", 0, 90.0f, 0.0f, 90.0f},
        {"facing left", 0, 180.0f, 0.0f, 180.0f},
        {"spinning 2 per update", 1, 0.0f, 2.0f, 4.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SmartPointer<ParticleSystem> system = MakeSystem(1);
        system->SetEmitter(ENGINE_NEW Kivo::PointEmitter({0.0f, 0.0f}, row.emitterAngle, row.emitterAngle));
        system->SetParticleSpeed(1.0f, 1.0f);
        system->SetParticleDirection(row.mode);
        system->SetParticleRotationSpeed(row.spin, row.spin);
        system->SetEmissionRate(100.0f, 100.0f);
        system->Update(0.01f);
        system->Update(0.5f);
        // Comparing cosines and sines accepts angles that differ by whole turns.
        const float angle = system->GetParticles()[0].angle * 0.017453292f;
        EXPECT_NEAR(std::cos(angle), std::cos(row.expected * 0.017453292f), 1e-5f);
        EXPECT_NEAR(std::sin(angle), std::sin(row.expected * 0.017453292f), 1e-5f);
    }
}

TEST(ParticleSystemTest, ANonRecyclingSystemDestroysItselfTheUpdateAfterTheLastDeath) {
    // A pool of 10 with life 0.5 s. A rate of 1000 over 0.25 s is far more than the pool, so it
    // fills in the first update.
    SmartPointer<ParticleSystem> system = MakeSystem(10, 0.5f);
    system->SetRecycleParticles(false);
    system->SetEmissionRate(1000.0f, 1000.0f);
    system->SetLifeTime(100.0f);  // so that the object's age counts its updates
    system->Update(0.25f);
    EXPECT_EQ(system->GetAliveCount(), 10u);
    EXPECT_EQ(system->GetEmittedCount(), 10u);
    system->Update(0.25f);  // age 0.5: alive, nothing more emitted
    EXPECT_EQ(system->GetEmittedCount(), 10u);
    EXPECT_EQ(system->GetAliveCount(), 10u);
    system->Update(0.25f);  // all die; the update still runs to its end
    EXPECT_EQ(system->GetAliveCount(), 0u);
    EXPECT_EQ(system->GetDeadCount(), 10u);
    // The death of the last particle does not request destruction in that same update.
    EXPECT_FALSE(system->IsDestroyRequested());
    EXPECT_FLOAT_EQ(system->GetAge(), 0.75f);
    system->Update(0.25f);
    EXPECT_TRUE(system->IsDestroyRequested());
    // The update that requests destruction does nothing else, so the object's age stays at 0.75.
    EXPECT_FLOAT_EQ(system->GetAge(), 0.75f);  // nothing else ran

    // Reset starts it over; without destroy-if-not-recycling it just stops.
    SmartPointer<ParticleSystem> idle = MakeSystem(2, 0.25f);
    idle->SetRecycleParticles(false);
    idle->SetDestroyIfNotRecycling(false);
    idle->SetEmissionRate(1000.0f, 1000.0f);
    for (int i = 0; i < 6; ++i) idle->Update(0.25f);
    EXPECT_FALSE(idle->IsDestroyRequested());
    EXPECT_EQ(idle->GetAliveCount(), 0u);
    idle->Reset();
    // Reset clears the emitted count, which lets emission start again on the next update.
    EXPECT_EQ(idle->GetEmittedCount(), 0u);
    idle->Update(0.25f);
    EXPECT_EQ(idle->GetAliveCount(), 2u);
}

// Counts OnUpdate calls and checks that each gets a step of exactly 0.01 s, which is how WarmUp is
// seen to divide its time.
class CountingSystem : public ParticleSystem {
public:
    CountingSystem() : ParticleSystem("", 4, 10.0f, {0.0f, 0.0f}) {}
    void OnUpdate(float dt) override {
        ++updates;
        EXPECT_EQ(dt, 0.01f);
    }
    int updates = 0;
};

TEST(ParticleSystemTest, WarmUpRunsHundredthSecondUpdates) {
    const struct {
        float seconds;
        int updates;
    } rows[] = {{0.5f, 50}, {0.019f, 1}, {0.0f, 0}, {-1.0f, 0}, {std::nanf(""), 0},
                {std::numeric_limits<float>::infinity(), 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.seconds);
        SmartPointer<CountingSystem> system(ENGINE_NEW CountingSystem());
        system->WarmUp(row.seconds);
        EXPECT_EQ(system->updates, row.updates);
    }
}

TEST(ParticleSystemTest, TheEngineNodeHoldsTheDrawingRecordsAndSettings) {
    // A pool of 64 with life 0.3 s and a rate of 200. In steady state about 200 × 0.3 = 60
    // particles are alive, so some pool slots are dead after the 0.5 s warm-up.
    SmartPointer<ParticleSystem> system = MakeSystem(64, 0.3f);
    system->SetEmitter(ENGINE_NEW Kivo::DiskEmitter({0.0f, 0.0f}, 20.0f));
    system->SetParticleSpeed(10.0f, 40.0f);
    system->SetEmissionRate(200.0f, 200.0f);
    system->SetParticleStartingColor({1.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.5f, 0.0f, 1.0f});
    system->SetSrcBlendFactor(1);
    system->SetDstBlendFactor(1);
    system->SetHUDObject(true);
    // Seeding makes the warm-up repeatable. The random state is not restored afterwards.
    Math::SeedRandom(7);
    system->WarmUp(0.5f);
    const Engine::ParticleSystem& node = *system->GetEngineParticleSystem();
    ASSERT_EQ(node.GetParticleCount(), 64);
    // The node's particle pointer is the system's own drawing-record array.
    EXPECT_EQ(node.GetParticles(), system->GetDrawingRecords());  // handed over, not copied
    EXPECT_EQ(node.GetSourceBlend(), 1);
    EXPECT_EQ(node.GetDestinationBlend(), 1);
    EXPECT_TRUE(node.GetScreenSpace());
    EXPECT_TRUE(node.GetUseLocalCoordinates());
    int alive = 0;
    for (int i = 0; i < 64; ++i) {
        const auto& record = node.GetParticles()[i];
        if (system->GetParticles()[i].alive) {
            ++alive;
            // The disk radius 20 plus at most 40 × 0.3 = 12 of travel keeps live records within 32
            // of the origin, well inside 50.
            EXPECT_LE(std::fabs(record.x), 50.0f);
            EXPECT_LE(std::fabs(record.y), 50.0f);
            EXPECT_GT(record.scaleX, 0.0f);
            // Both starting colours have red 1, and the test expects the record's red channel to
            // be 1.
            EXPECT_EQ(record.red, 1.0f);
        } else {
            EXPECT_EQ(record.scaleX, 0.0f);
            EXPECT_EQ(record.scaleY, 0.0f);
        }
    }
    EXPECT_GT(alive, 0);
    EXPECT_LT(alive, 64);
}

// A system in motion: world coordinates, gravity, spin, colour and scale
// ranges, a moving object.
SmartPointer<ParticleSystem> MakeBusySystem() {
    // A pool of 12 with a bounding size of 300 and gravity (0, -9.8).
    SmartPointer<ParticleSystem> system(ENGINE_NEW ParticleSystem("", 12, 300.0f, {0.0f, -9.8f}));
    system->SetEmitter(ENGINE_NEW Kivo::CircleEmitter({5.0f, 5.0f}, 10.0f));
    system->SetUseLocalCoordinates(false);
    system->SetEmissionRate(20.0f, 45.0f);
    system->SetParticleLifeTime(0.2f, 0.6f);
    system->SetParticleSpeed(5.0f, 30.0f);
    system->SetParticleDirection(1);
    system->SetParticleRotationSpeed(-3.0f, 3.0f);
    system->SetParticleStartingScale({1.0f, 1.0f}, {2.0f, 3.0f});
    system->SetParticleEndingScale({0.1f, 0.1f}, {0.2f, 0.2f});
    system->SetParticleEndingColor({0.0f, 0.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 1.0f, 0.2f});
    return system;
}

// Each frame moves the object 1.5 along x and runs a 1/30 s update. It then records x and y for
// every pool slot, with -1 for a dead slot, so the result has 2 × 12 floats per frame.
std::vector<float> RunAndTrace(ParticleSystem& system, int frames) {
    std::vector<float> trace;
    for (int f = 0; f < frames; ++f) {
        system.SetPosition(system.GetPositionX() + 1.5f, 0.0f);
        system.Update(1.0f / 30.0f);
        for (const Kivo::Particle& p : system.GetParticles()) {
            trace.push_back(p.alive ? p.position.x : -1.0f);
            trace.push_back(p.alive ? p.position.y : -1.0f);
        }
    }
    return trace;
}

TEST(ParticleSystemTest, ALoadedSystemGoesOnExactlyAsTheSavedOne) {
    // The source is run 20 frames so that it is saved with particles in flight and a nonzero
    // carry.
    Math::SeedRandom(11);
    SmartPointer<ParticleSystem> source = MakeBusySystem();
    RunAndTrace(*source, 20);
    const std::vector<unsigned char> bytes = SaveBytes(*source);

    SmartPointer<Core::Object> created(Core::CreateObject("Kivo::ParticleSystem"));
    auto* loaded = dynamic_cast<ParticleSystem*>(created.Get());
    ASSERT_NE(loaded, nullptr);
    Core::MemoryFile in(bytes);
    loaded->Load(in);
    ASSERT_FALSE(in.HasFailed());
    EXPECT_EQ(in.GetRemaining(), 0u);
    EXPECT_EQ(SaveBytes(*loaded), bytes);
    ASSERT_NE(loaded->GetEmitter(), nullptr);
    EXPECT_STREQ(loaded->GetEmitter()->GetClassName(), "Kivo::CircleEmitter");
    EXPECT_EQ(loaded->GetParticleCount(), 12u);
    EXPECT_EQ(loaded->GetEngineParticleSystem()->GetParticleCount(), 12);
    // The clone is taken before any further running, so it starts from the same state as the
    // loaded system.
    SmartPointer<ParticleSystem> copy(static_cast<ParticleSystem*>(loaded->Clone()));

    // Restoring the captured random state before each run feeds the source, the loaded system and
    // the copy the same random values. Their traces must then match exactly, not just closely.
    const std::uint32_t state = Math::GetRandomState();
    const std::vector<float> expected = RunAndTrace(*source, 100);
    Math::SetRandomState(state);
    EXPECT_EQ(RunAndTrace(*loaded, 100), expected);

    // A clone continues the same way too, with an emitter of its own.
    Math::SetRandomState(state);
    // The clone has its own emitter rather than sharing the loaded system's.
    EXPECT_NE(copy->GetEmitter(), loaded->GetEmitter());
    EXPECT_EQ(RunAndTrace(*copy, 100), expected);
}

TEST(ParticleSystemTest, TheDrawablePartLoadsOnItsOwn) {
    Math::SeedRandom(5);
    SmartPointer<ParticleSystem> source = MakeBusySystem();
    source->SetSrcBlendFactor(1);
    source->SetDstBlendFactor(9);
    source->SetHUDObject(true);
    RunAndTrace(*source, 10);
    Core::MemoryFile out;
    // Only the drawable part is saved: the game object and base records, without the simulation.
    source->ParticleSystemBase::Save(out);

    SmartPointer<Kivo::ParticleSystemBase> base(
        static_cast<Kivo::ParticleSystemBase*>(Core::CreateObject("Kivo::ParticleSystemBase")));
    EXPECT_EQ(base->GetEngineParticleSystem(), nullptr);  // Load makes the node
    Core::MemoryFile in(out.GetBuffer().bytes);
    base->Load(in);
    ASSERT_FALSE(in.HasFailed());
    EXPECT_EQ(in.GetRemaining(), 0u);
    const Engine::ParticleSystem* node = base->GetEngineParticleSystem().Get();
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->GetParticleCount(), 12);
    // The loaded node's 12 drawing records must match the source's byte for byte.
    EXPECT_EQ(std::memcmp(node->GetParticles(), source->GetDrawingRecords(), 12 * sizeof(*node->GetParticles())), 0);
    EXPECT_EQ(base->GetBoundingSize(), 300.0f);
    EXPECT_EQ(node->GetSourceBlend(), 1);
    EXPECT_EQ(node->GetDestinationBlend(), 9);
    EXPECT_TRUE(node->GetScreenSpace());
    // Local coordinates are off because MakeBusySystem turns them off.
    EXPECT_FALSE(node->GetUseLocalCoordinates());
    // Load must leave exactly one child under the scene node.
    EXPECT_EQ(base->GetSceneNode()->GetChildCount(), 1);
}

TEST(ParticleSystemTest, DamagedRecordsAreRefusedAndLeaveAWorkingSystem) {
    Math::SeedRandom(3);
    SmartPointer<ParticleSystem> source = MakeBusySystem();
    RunAndTrace(*source, 5);
    const std::vector<unsigned char> bytes = SaveBytes(*source);
    // Where the simulation's part starts: after the game object and base.
    Core::MemoryFile basePart;
    source->ParticleSystemBase::Save(basePart);
    // The base-only save is a prefix of the full record, so its size is where the simulation part
    // begins.
    const std::size_t systemAt = basePart.GetSize();
    // This offset assumes the base record ends with a 4-byte drawing count, 12 drawing records of
    // 40 bytes each, and then 14 bytes made of three 4-byte values and two single bytes.
    const std::size_t drawingCountAt = systemAt - (4 + 4 + 4 + 1 + 1) - 12 * 40 - 4;
    // The simulation part starts with a 4-byte particle count, and the first particle follows it.
    // Within a particle, the rows below use offset 40 for the birth position, 84 for the age and
    // 88 for the alive byte.
    const std::size_t firstParticle = systemAt + 4;

    auto withU32 = [&](std::size_t at, std::uint32_t value) {
        std::vector<unsigned char> b = bytes;
        std::memcpy(&b[at], &value, 4);
        return b;
    };
    auto withFloat = [&](std::size_t at, float value) {
        std::vector<unsigned char> b = bytes;
        std::memcpy(&b[at], &value, 4);
        return b;
    };
    auto withByte = [&](std::size_t at, unsigned char value) {
        std::vector<unsigned char> b = bytes;
        b[at] = value;
        return b;
    };
    struct Row {
        std::string name;
        std::vector<unsigned char> bytes;
    };
    // The pool has 12 slots, so particle counts of 11, 13 or the largest u32 must all be refused.
    // drawingCountAt + 4 is the first float of the first drawing record.
    std::vector<Row> rows = {
        {"particle count beyond the pool", withU32(systemAt, 13)},
        {"particle count below the pool", withU32(systemAt, 11)},
        {"huge particle count", withU32(systemAt, 0xFFFFFFFFu)},
        {"huge drawing count", withU32(drawingCountAt, 0x7FFFFFFFu)},
        {"NaN age", withFloat(firstParticle + 84, std::nanf(""))},
        {"infinite birth position", withFloat(firstParticle + 40, std::numeric_limits<float>::infinity())},
        {"alive byte 2", withByte(firstParticle + 88, 2)},
        {"NaN drawing record", withFloat(drawingCountAt + 4, std::nanf(""))},
        {"texture name leaving its folder", {}},
    };
    {
        // No renderer, so the saved texture name is empty (a length of 0 right
        // after the game object's record): put in one that climbs out.
        Core::MemoryFile file;
        // The game object's record ends where the texture name's length begins.
        source->GameObject::Save(file);
        const std::size_t nameAt = file.GetSize();
        // In C++ this literal is the text ..\x.png, which is a path that steps into the parent
        // folder.
        file << Core::String("..\\x.png");
        std::vector<unsigned char> spliced = file.GetBuffer().bytes;
        // The original name is empty, so only its 4-byte length is skipped before the rest of the
        // record is copied in unchanged.
        spliced.insert(spliced.end(), bytes.begin() + static_cast<std::ptrdiff_t>(nameAt + 4), bytes.end());
        rows.back().bytes = spliced;
    }
    // Cuts every 7 bytes from 0 upward give prefixes of many lengths without trying every one.
    for (std::size_t cut = 0; cut < bytes.size(); cut += 7)
        rows.push_back({"cut at " + std::to_string(cut),
                        std::vector<unsigned char>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut))});

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each damaged record is loaded into both a default system and a configured busy one, so a
        // refusal must leave either kind unchanged.
        for (bool fresh : {true, false}) {
            SmartPointer<ParticleSystem> target =
                fresh ? SmartPointer<ParticleSystem>(static_cast<ParticleSystem*>(Core::CreateObject("Kivo::ParticleSystem")))
                      : MakeBusySystem();
            const std::uint32_t countBefore = target->GetParticleCount();
            Core::MemoryFile in(row.bytes);
            target->Load(in);
            EXPECT_TRUE(in.HasFailed());
            // The pool and the drawing records still match, and it runs.
            EXPECT_EQ(target->GetParticleCount(), countBefore);
            EXPECT_EQ(target->GetParticles().size(), target->GetParticleCount());
            // The update must run without fault after the refused load.
            target->Update(0.05f);
        }
    }
}

}  // namespace
