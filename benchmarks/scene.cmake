engine_benchmark(SceneGraphBenchmark DEPS engine)

# The sprite scene on the real entry point (a program, not a Google Benchmark
# case: it prints frames per second). Pool allocations are counted through a
# wrap of the pool's allocation function.
add_executable(bench_SpriteSheet ${CMAKE_CURRENT_SOURCE_DIR}/SpriteSheetBenchmark.cpp)
engine_add_entry_point(bench_SpriteSheet)
engine_link(bench_SpriteSheet engine)
target_link_options(bench_SpriteSheet PRIVATE "LINKER:--wrap=_ZN4Core12PoolAllocateEm")

# The same scene drawn by a popular 2D framework's own renderer, to set the
# frame rates side by side; built only when the framework's development files
# are found.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(PEER_SDL2 QUIET IMPORTED_TARGET sdl2)
endif()
if(PEER_SDL2_FOUND)
  add_executable(bench_SpriteSheetPeer ${CMAKE_CURRENT_SOURCE_DIR}/SpriteSheetPeer.cpp)
  target_link_libraries(bench_SpriteSheetPeer PRIVATE PkgConfig::PEER_SDL2)
endif()
