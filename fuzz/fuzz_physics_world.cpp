// Saved physics worlds: the input is read as one object reference to a
// Physics2D::PhysicsEngine. A damaged world fails the read; a world that
// loads is stepped twice (velocity and position steps) and saved again, which
// must not crash whatever the loaded numbers are. The engine-wide values are
// put back after every input.

#include "Core_MemoryFile.h"
#include "Core_SmartPointer.h"
#include "Physics_Globals.h"
#include "Physics_PhysicsEngine.h"

#include <cstddef>
#include <cstdint>

namespace {

struct EngineWideValues {
    float plusInfinity = Physics2D::PlusInfinity;
    float step = Physics2D::SimulationStep;
    float inverseStep = Physics2D::SimulationInverseStep;
    float maximumStep = Physics2D::MaximumSimulationStep;
    float scale = Physics2D::Scale;
    float epsilon = Physics2D::Epsilon;
    float angularFactor = Physics2D::AngularSpeedFactor;
    bool postCollision = Physics2D::PostCollisionMode;
    Physics2D::RigidBody* staticBody = Physics2D::StaticBody;

    ~EngineWideValues() {
        Physics2D::PlusInfinity = plusInfinity;
        Physics2D::SimulationStep = step;
        Physics2D::SimulationInverseStep = inverseStep;
        Physics2D::MaximumSimulationStep = maximumStep;
        Physics2D::Scale = scale;
        Physics2D::Epsilon = epsilon;
        Physics2D::AngularSpeedFactor = angularFactor;
        Physics2D::PostCollisionMode = postCollision;
        Physics2D::StaticBody = staticBody;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1u << 20) return 0;
    EngineWideValues restore;
    Core::SmartPointer<Physics2D::PhysicsEngine> engine;
    {
        Core::MemoryFile file(data, static_cast<std::uint32_t>(size));
        engine = file.ReadObjectAs<Physics2D::PhysicsEngine>();
        if (file.HasFailed()) return 0;
    }
    if (!engine) return 0;
    for (int frame = 0; frame < 2; ++frame) {
        engine->Update(1.0f / 60.0f);
        engine->PostCollisionUpdate(1.0f / 60.0f);
    }
    Core::MemoryFile out;
    out.WriteObject(engine.Get());
    return 0;
}
