engine_benchmark(SceneGraphBenchmark DEPS engine)

# The sprite scene on the real entry point (a program, not a Google Benchmark
# case: it prints frames per second). Pool allocations are counted through a
# wrap of the pool's allocation function.
add_executable(bench_SpriteSheet ${CMAKE_CURRENT_SOURCE_DIR}/SpriteSheetBenchmark.cpp)
engine_add_entry_point(bench_SpriteSheet)
engine_link(bench_SpriteSheet engine)
target_link_options(bench_SpriteSheet PRIVATE "LINKER:--wrap=_ZN4Core12PoolAllocateEm")
