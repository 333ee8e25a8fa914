#pragma once
// The content snapshot: a canonical text of a freshly built level, every
// value its tables' rows set, as the built objects report them (with their
// collision objects, bodies and forces, the HUD flag and the sound state).
// The table generator writes, from the tables alone, the text each level's
// build must give; CheckLevelSnapshot compares the two.
//
// Take the dump in OnLevelBuilt, before the level's first update: the
// factory's slots and fields still describe the level then.

#include <cstdint>
#include <string>
#include <string_view>

class MyLevelFactory;

namespace GameContent {

// The snapshot of level `level`, which `factory` has just built, from the
// objects in its slots.
std::string DumpLevel(const MyLevelFactory& factory, std::uint32_t level);

// Empty when the texts agree; otherwise the first difference, naming the
// object and the field. With `client`, the expected text is first made a
// network client's: no collision objects and no bodies (with no forces).
std::string CompareSnapshots(std::string_view expected, std::string_view actual, bool client = false);

// Dumps level `level` and compares it with the snapshot the factory's tables
// give for it ("no snapshot" when the tables have none).
std::string CheckLevelSnapshot(const MyLevelFactory& factory, std::uint32_t level, bool client = false);

}  // namespace GameContent
