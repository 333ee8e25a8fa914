#pragma once

// Paths of this build (its folders and programs) that a test or benchmark
// program reads. The build names each on the program's files as a call to
// Get (engine_build_paths in cmake/EngineModule.cmake) and writes the paths
// into one small file of the program, so that the compiler cache can share
// every other file between clones of the repository.
namespace BuildPaths {

// The path the build gave under `name`; the program ends with a message on
// stderr when it gave none.
const char* Get(const char* name);

}  // namespace BuildPaths
