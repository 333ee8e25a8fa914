#pragma once
// Stream helpers and engine-wide value guards shared by the physics tests.

#include "Core_MemoryFile.h"
#include "Core_SmartPointer.h"
#include "Physics_Globals.h"

#include <cstdint>
#include <vector>

namespace PhysicsTest {

using Bytes = std::vector<unsigned char>;

inline Bytes SaveObject(Core::Object* object) {
    Core::MemoryFile file;
    file.WriteObject(object);
    return file.GetBuffer().bytes;
}

// Reads one object of class T from `bytes`; `failed` tells whether the file
// failed.
template <typename T>
Core::SmartPointer<T> LoadObject(const Bytes& bytes, bool& failed) {
    Core::MemoryFile file(bytes);
    Core::SmartPointer<T> object(file.ReadObjectAs<T>());
    failed = file.HasFailed();
    return object;
}

// Restores the engine-wide values a test changes.
class GlobalsGuard {
public:
    GlobalsGuard()
        : plus_(Physics2D::PlusInfinity), step_(Physics2D::SimulationStep),
          inverse_(Physics2D::SimulationInverseStep), maximum_(Physics2D::MaximumSimulationStep),
          scale_(Physics2D::Scale), epsilon_(Physics2D::Epsilon), factor_(Physics2D::AngularSpeedFactor),
          mode_(Physics2D::PostCollisionMode) {}
    ~GlobalsGuard() {
        Physics2D::PlusInfinity = plus_;
        Physics2D::SimulationStep = step_;
        Physics2D::SimulationInverseStep = inverse_;
        Physics2D::MaximumSimulationStep = maximum_;
        Physics2D::Scale = scale_;
        Physics2D::Epsilon = epsilon_;
        Physics2D::AngularSpeedFactor = factor_;
        Physics2D::PostCollisionMode = mode_;
    }

private:
    float plus_, step_, inverse_, maximum_, scale_, epsilon_, factor_;
    bool mode_;
};

// Counts the values the engine refuses instead of stopping the test (a
// debug build stops on a refusal by default).
class RefusalCounter {
public:
    RefusalCounter() : previous_(Physics2D::SetRefusalHandler(&Count)) { Total() = 0; }
    ~RefusalCounter() { Physics2D::SetRefusalHandler(previous_); }
    RefusalCounter(const RefusalCounter&) = delete;
    RefusalCounter& operator=(const RefusalCounter&) = delete;
    static int& Total() {
        static int total = 0;
        return total;
    }

private:
    static void Count(const char*) { ++Total(); }
    Physics2D::RefusalHandler previous_;
};

// Little-endian writers for hand-made corrupt streams.
inline void PutU32(Bytes& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}
inline void PutF32(Bytes& bytes, float value) {
    std::uint32_t bits;
    static_assert(sizeof bits == sizeof value);
    __builtin_memcpy(&bits, &value, 4);
    PutU32(bytes, bits);
}

// `bytes` with the `occurrence`-th (from 0) f32 equal to `from` replaced by
// `to` (unchanged when there is no such occurrence).
inline Bytes WithF32(Bytes bytes, float from, float to, int occurrence = 0) {
    unsigned char pattern[4], value[4];
    __builtin_memcpy(pattern, &from, 4);
    __builtin_memcpy(value, &to, 4);
    for (std::size_t at = 0; at + 4 <= bytes.size(); ++at) {
        if (__builtin_memcmp(&bytes[at], pattern, 4) != 0 || occurrence-- > 0) continue;
        __builtin_memcpy(&bytes[at], value, 4);
        break;
    }
    return bytes;
}

// `bytes` with the u32 at `at` replaced (unchanged when it does not fit).
inline Bytes WithU32(Bytes bytes, std::size_t at, std::uint32_t value) {
    if (at + 4 > bytes.size()) return bytes;
    for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<unsigned char>(value >> (8 * i));
    return bytes;
}

}  // namespace PhysicsTest
