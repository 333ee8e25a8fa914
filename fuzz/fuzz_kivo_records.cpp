// Saved framework records: particle emitters and state machines. The first
// input byte chooses the reader: 0 to 6 load the rest directly into an
// emitter of each kind made by class name, 7 reads it as an object reference
// to any emitter, 8 loads it into a freshly built two-level state machine. A
// record that loads is used (emitters emit, the machine runs a few frames
// with its conditions switching and a state request) and saved again, which
// must not crash whatever the loaded numbers are.
//
// The seeds are written by the engine's own writers through this harness:
//   KIVO_RECORDS_WRITE_SEEDS=<source>/fuzz/corpus/kivo_records fuzz/fuzz_kivo_records
// (in the build folder) writes them and exits.

#include "Core_ClassRegistry.h"
#include "Core_MemoryFile.h"
#include "Core_SmartPointer.h"
#include "FuzzSupport.h"
#include "Kivo_ParticleEmitter.h"
#include "Kivo_Random.h"
#include "Kivo_StateMachineBuilder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Class names indexed by selector 0 to 6, in the same order as the emitters in WriteSeeds, so seed
// emitter-k is loaded back into an emitter of the same kind.
const char* const kKinds[] = {"Kivo::ParticleEmitter", "Kivo::PointEmitter",     "Kivo::LineEmitter",
                              "Kivo::CircleEmitter",   "Kivo::DiskEmitter",      "Kivo::RectangleEmitter",
                              "Kivo::FilledRectangleEmitter"};

// Owner of the machine: RunMachine advances frame before each update, Enter resets timer and Work
// adds dt, so Late turns true after two 1/60 steps (0.033 > 0.02) but not after one (0.0167).
struct Owner {
    int frame = 0;
    float timer = 0.0f;
    void Enter(float) { timer = 0.0f; }
    void Work(float dt) { timer += dt; }
    bool Odd(float) { return frame % 2 == 1; }
    bool Late(float) { return timer > 0.02f; }
};

// Rows refer to callbacks and conditions by these names, so a name used in a row must appear here.
const Kivo::StateCallbackName<Owner> kCallbacks[] = {{"Enter", &Owner::Enter}, {"Work", &Owner::Work}};
const Kivo::StateConditionName<Owner> kConditions[] = {{"Odd", &Owner::Odd}, {"Late", &Owner::Late}};
// BUSY names "Inner", the second table entry, which nests the inner machine under that state.
const Kivo::StateRow kOuter[] = {{"IDLE", "Enter", "Work", nullptr, 0.0f, nullptr},
                                 {"BUSY", "Enter", nullptr, nullptr, 0.01f, "Inner"},
                                 {"DONE", nullptr, "Work", "Enter", 0.0f, nullptr}};
const Kivo::TransitionRow kOuterTransitions[] = {
    {"IDLE", "BUSY", "Odd", 0.0f}, {"BUSY", "DONE", "Late", 0.05f}, {"DONE", "IDLE", "Odd", 0.02f}};
const Kivo::StateRow kInner[] = {{"A", "Enter", "Work", nullptr, 0.0f, nullptr},
                                 {"B", nullptr, "Work", "Enter", 0.0f, nullptr}};
const Kivo::TransitionRow kInnerTransitions[] = {{"A", "B", "Odd", 0.0f}, {"B", "A", "Late", 0.0f}};
// "Outer" is the root passed to BuildStateMachine; IDLE and A are the start states of the two
// levels.
const Kivo::MachineRows kTable[] = {{"Outer", "IDLE", kOuter, kOuterTransitions},
                                    {"Inner", "A", kInner, kInnerTransitions}};

// The owner is held by pointer, so it must outlive the returned machine.
Core::SmartPointer<Kivo::StateMachine<Owner>> BuildMachine(Owner& owner) {
    return Kivo::BuildStateMachine<Owner>(kTable, "Outer", {kCallbacks, kConditions}, &owner).machine;
}

// At i == 3 a DONE request is made between updates, so any run of more than three frames also
// covers a requested change.
void RunMachine(Kivo::StateMachine<Owner>& machine, Owner& owner, int frames) {
    for (int i = 0; i < frames; ++i) {
        owner.frame++;
        if (i == 3) machine.ChangeState("DONE");
        machine.UpdateWithOwner(1.0f / 60.0f);
    }
}

// Fixed draws replace random ones for this scope, so each call gives the same results, with values
// at 0 and 32767 covering both ends.
void UseEmitter(Kivo::ParticleEmitter& emitter) {
    const int draws[] = {0, 32767, 16384, 1, 32766, 8192, 24576, 3};
    Kivo::ScopedRandomDraws fake(draws);
    Math::Point2D position;
    Math::Vector2D direction;
    for (int i = 0; i < 3; ++i) emitter.GetPositionAndDirection(1.0f / 60.0f, position, direction);
    emitter.Update(1.0f / 60.0f);
    Core::MemoryFile out;
    emitter.Save(out);
}

std::vector<std::uint8_t> Record(std::uint8_t selector, const Core::MemoryFile& file) {
    return FuzzSupport::SelectorRecord(selector, file.GetData(), file.GetSize());
}

void WriteSeeds(const std::string& folder) {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
    Core::SmartPointer<Kivo::ParticleEmitter> emitters[] = {
        Core::SmartPointer<Kivo::ParticleEmitter>(ENGINE_NEW Kivo::ParticleEmitter()),
        Core::SmartPointer<Kivo::ParticleEmitter>(ENGINE_NEW Kivo::PointEmitter({1, 2}, 10, 80)),
        Core::SmartPointer<Kivo::ParticleEmitter>(ENGINE_NEW Kivo::LineEmitter({-5, 0}, {5, 0})),
        Core::SmartPointer<Kivo::ParticleEmitter>(ENGINE_NEW Kivo::CircleEmitter({0, 0}, 50)),
        Core::SmartPointer<Kivo::ParticleEmitter>(ENGINE_NEW Kivo::DiskEmitter({3, 3}, 20)),
        Core::SmartPointer<Kivo::ParticleEmitter>(ENGINE_NEW Kivo::RectangleEmitter(0, 0, 64, 32)),
        Core::SmartPointer<Kivo::ParticleEmitter>(ENGINE_NEW Kivo::FilledRectangleEmitter(-575, 230, 3500, 10)),
    };
    // Only the base emitter gets a script name, so just its seed carries that field.
    emitters[0]->SetScriptName("Sparks.lua");
    for (std::uint8_t kind = 0; kind < 7; ++kind) {
        Core::MemoryFile file;
        emitters[kind]->Save(file);
        seeds.push_back({"emitter-" + std::to_string(kind) + ".bin", Record(kind, file)});
    }
    Core::MemoryFile reference;
    // The disk emitter is written as an object reference, the form selector 7 reads.
    reference.WriteObject(emitters[4].Get());
    seeds.push_back({"emitter-reference.bin", Record(7, reference)});
    // Runs of 5 and 9 frames pass the request at i == 3; runs of 0 and 2 do not, so the seeds hold
    // machines both before and after it.
    for (int frames : {0, 2, 5, 9}) {
        Owner owner;
        auto machine = BuildMachine(owner);
        RunMachine(*machine, owner, frames);
        Core::MemoryFile file;
        machine->Save(file);
        seeds.push_back({"machine-" + std::to_string(frames) + ".bin", Record(8, file)});
    }
    FuzzSupport::WriteSeedsAndExit(folder, seeds);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("KIVO_RECORDS_WRITE_SEEDS")) WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Empty input has no selector byte, and anything over 64 KiB is skipped.
    if (size == 0 || size > 1u << 16) return 0;
    // The modulo maps every first byte to a reader, so no input is wasted.
    const std::uint8_t selector = data[0] % 9;
    Core::MemoryFile file(data + 1, static_cast<std::uint32_t>(size - 1));
    if (selector < 7) {
        // A registered name must create an emitter, so a missing class or a wrong type aborts
        // instead of being skipped.
        Core::SmartPointer<Kivo::ParticleEmitter> emitter(
            dynamic_cast<Kivo::ParticleEmitter*>(Core::CreateObject(kKinds[selector])));
        if (!emitter) std::abort();
        // The load result is not checked; the emitter is used and saved whatever numbers were
        // read.
        emitter->Load(file);
        UseEmitter(*emitter);
    } else if (selector == 7) {
        Core::SmartPointer<Kivo::ParticleEmitter> emitter(file.ReadObjectAs<Kivo::ParticleEmitter>());
        // A reference that reads but leaves the file failed is not used.
        if (emitter && !file.HasFailed()) UseEmitter(*emitter);
    } else {
        Owner owner;
        auto machine = BuildMachine(owner);
        if (!machine) std::abort();
        machine->Load(file);
        // Six frames pass i == 3, so a loaded machine also sees the DONE request.
        RunMachine(*machine, owner, 6);
        Core::MemoryFile out;
        machine->Save(out);
    }
    return 0;
}
